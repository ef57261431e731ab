// Full-screen activity overlay: one blocking operation with a title, a
// detail, a percentage and the elapsed seconds.

function vmActivityElapsedTick() {
  const el = byId('activityElapsed');
  if (el && S.activityStarted) writeText(el, Math.floor((Date.now() - S.activityStarted) / 1000) + ' s');
}

function vmStopActivityClock() {
  if (S.activityTimer) clearInterval(S.activityTimer);
  S.activityTimer = null;
}

function showActivity(title, detail, percent) {
  const box = byId('activityOverlay');
  if (S.activityCloseTimer) clearTimeout(S.activityCloseTimer);
  S.activityCloseTimer = null;
  if (!box) return;
  box.className = 'activityOverlay';
  box.setAttribute('aria-busy', 'true');
  writeText(byId('activityTitle'), title || 'Quarnel travaille…');
  writeText(byId('activityDetail'), detail || 'Traitement en cours');
  setActivityProgress(percent == null ? 3 : percent);
  S.activityStarted = Date.now();
  vmStopActivityClock();
  vmActivityElapsedTick();
  S.activityTimer = setInterval(vmActivityElapsedTick, 500);
}

function setActivity(title, detail, percent) {
  if (title) writeText(byId('activityTitle'), title);
  if (detail) writeText(byId('activityDetail'), detail);
  if (percent != null) setActivityProgress(percent);
}

function setActivityProgress(percent) {
  const n = Number(percent);
  const value = Number.isFinite(n) ? Math.max(0, Math.min(100, n)) : 0;
  const bar = byId('activityProgress');
  if (bar) bar.style.width = value + '%';
  writeText(byId('activityPercent'), Math.round(value) + '%');
}

function finishActivity(msg, type, delay) {
  const box = byId('activityOverlay');
  vmStopActivityClock();
  vmActivityElapsedTick();
  setActivityProgress(100);
  if (!box) return;
  const state = type === 'bad' ? 'error' : 'done';
  box.className = 'activityOverlay ' + state;
  box.setAttribute('aria-busy', 'false');
  if (msg) writeText(byId('activityDetail'), msg);
  if (S.activityCloseTimer) clearTimeout(S.activityCloseTimer);
  S.activityCloseTimer = setTimeout(() => {
    S.activityCloseTimer = null;
    if (box.classList.contains('done') || box.classList.contains('error')) box.className = 'activityOverlay hidden';
  }, delay == null ? 850 : delay);
}

function failActivity(msg) {
  finishActivity(msg || 'Une erreur est survenue', 'bad', 1800);
}

function vmActivityVisible() {
  const box = byId('activityOverlay');
  return !!box && !box.classList.contains('hidden');
}

// An element with its text written through the text system.
function vmElement(tag, text, props) {
  const el = document.createElement(tag);
  if (props) Object.assign(el, props);
  if (text != null) writeText(el, text);
  return el;
}

// Buttons of the core's own panels. A property handler, so that a
// confirmation given for the click also answers the question the handler
// asks after its first await.
function vmCoreButton(id, text, onClick) {
  const b = vmElement('button', text, { type: 'button', id, className: 'btn' });
  b.onclick = onClick;
  return b;
}
