// The preparation page: the evening sheet of the current set, in set order with
// planned times counted from the start, and the evening's back-up tracks. It is
// rebuilt from S on every paint; the road map prints and copies it.

const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

function prepLocale() {
  const runtime = i18n();
  const locale = runtime && typeof runtime.getLocale === 'function' ? runtime.getLocale() : '';
  return locale || 'fr';
}

// A "YYYY-MM-DD" day read at noon, so no time zone moves it to a neighbour day.
function eveningDate(text, locale) {
  const value = String(text ?? '').trim();
  const day = ISO_DAY.exec(value);
  if (!day) return value;
  try {
    const date = new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3]), 12);
    // A day that does not exist (month 13) is shown as typed, not rolled over.
    if (date.getMonth() !== Number(day[2]) - 1 || date.getDate() !== Number(day[3])) return value;
    return date.toLocaleDateString(locale, { day: 'numeric', month: 'long', year: 'numeric' });
  } catch (error) {
    return value;
  }
}

function eveningLine(event, locale) {
  const date = eveningDate(event?.date, locale);
  const venue = String(event?.venue ?? '').trim();
  return [date, venue].filter(Boolean).join(' · ');
}

// Start and end of every track in the set clock, and the set's planned length.
function prepTimes(list) {
  let total = 0;
  const rows = list.map((t, i) => {
    const start = total;
    total += trackSeconds(t, i);
    return { start, end: total };
  });
  return { rows, total };
}

function prepNoteMarkup(t) {
  const note = String(t?.personalNote ?? '');
  return `<p class="prepNote">${note ? dataText(note) : ''}</p>`;
}

function prepTitleMarkup(t) {
  return `<b>${dataText(t?.artist)} — ${dataText(t?.name)}</b>`;
}

function prepTempoKey(t) {
  const bpm = positiveBpm(t) ? dataText(t.bpm) : '?';
  const key = t?.key ? dataText(t.key) : '?';
  return `${bpm} BPM · ${key}`;
}

function prepRowMarkup(t, i, next, time) {
  const played = S.played[String(t.id)] === true;
  const dj = t.setDJ ? ` · ${dataText(t.setDJ)}` : '';
  let passage = '';
  if (next) {
    passage = `<p class="small">Transition suivante : ${transition(t, next)}/100</p>${cueAssistance(t, next)}`;
  }
  return `<div class="track prepTrack${played ? ' played' : ''}">`
    + `<div class="num">${i + 1}</div><div class="prepBody">`
    + `<div class="prepRowTitle">${prepTitleMarkup(t)}</div>`
    + listenAnywhere(t)
    + `<p>${sourceBadge(t)} · ${prepTempoKey(t)}</p>`
    + `<p>${clock(time.start)} → ${clock(time.end)} · énergie ${energy(t)}${dj}</p>`
    + prepNoteMarkup(t)
    + passage
    + `<label class="noPrint small"><input type="checkbox" data-prep-played="${esc(String(t.id))}"${played ? ' checked' : ''}> Joué</label>`
    + '</div></div>';
}

function planBRowMarkup(t, j) {
  return '<div class="track"><div class="num">B</div><div class="prepBody">'
    + `<div class="prepRowTitle">${prepTitleMarkup(t)}</div>`
    + listenAnywhere(t)
    + `<p>${sourceBadge(t)}</p>`
    + `<p>${prepTempoKey(t)}</p>`
    + prepNoteMarkup(t)
    + `<button type="button" class="btn noPrint" data-prep-remove="${j}" data-vm-safe-managed>Retirer</button>`
    + '</div></div>';
}

function renderPrep() {
  const list = S.generated;
  const event = S.event || {};
  writeText(byId('prepTitle'), rawValue(byId('playlistName')?.value ?? ''));
  writeText(byId('prepEvent'), rawValue(eveningLine(event, prepLocale())));
  const notes = String(event.notes ?? '').trim();
  writeText(byId('prepNotes'), notes ? rawValue(event.notes) : 'Aucune consigne pour cette soirée.');
  const times = prepTimes(list);
  writeMarkup(byId('prepMain'), list.length
    ? list.map((t, i) => prepRowMarkup(t, i, list[i + 1], times.rows[i])).join('')
    : '<p class="empty">Génère ou charge un set pour préparer ta soirée.</p>');
  // The clock goes in as a raw value so the text system reads it as the number of its pattern.
  writeText(byId('prepTotal'), `${list.length} titres · ${rawValue(clock(times.total))} prévus`);
  const backups = Array.isArray(S.planB) ? S.planB : [];
  writeMarkup(byId('prepBackup'), backups.length
    ? backups.map(planBRowMarkup).join('')
    : '<p class="small">Ajoute quelques alternatives pour t’adapter au public.</p>');
}

function onPrepChange(event) {
  const box = event.target;
  if (!box || !box.hasAttribute || !box.hasAttribute('data-prep-played')) return;
  S.played[box.getAttribute('data-prep-played')] = box.checked === true;
  renderPrep();
}

function onPrepClick(event) {
  const button = event.target.closest ? event.target.closest('[data-prep-remove]') : null;
  if (!button) return;
  S.planB.splice(Number(button.getAttribute('data-prep-remove')), 1);
  save();
  renderPrep();
  renderPlanBResults(byId('planBSearch')?.value ?? '');
}

function bindPrep() {
  const page = byId('prep');
  if (!page) return;
  page.addEventListener('change', onPrepChange);
  page.addEventListener('click', onPrepClick);
  byId('prepPrint')?.addEventListener('click', () => window.print());
  byId('prepReset')?.addEventListener('click', () => {
    S.played = {};
    renderPrep();
  });
  byId('planBSearch')?.addEventListener('input', (event) => renderPlanBResults(event.target.value));
  window.addEventListener('vexmora:language-changed', () => { if (S.view === 'prep') renderPrep(); });
}

onCore('render:prep', renderPrep);
onCore('bind', bindPrep);
