// The diagnostics page: what this browser offers, the library's size, and the
// self-test built from the stability checks of every concern.

const DIAG_TEXTS = {
  javascript: ['ui.497753e6b895', 'JavaScript :'],
  storage: ['ui.36e909b9a66f', 'Stockage local :'],
  storageMissing: ['ui.8cdaf93b6bc8', 'indisponible, mais l’application peut fonctionner sans'],
  missing: ['ui.ddfdbea266ea', 'INDISPONIBLE'],
  library: ['ui.5652902aeafe', 'Bibliothèque :'],
  tracks: ['ui.37e7382dd9e2', '{n} piste(s)'],
  browser: ['ui.ee5ceb2c6b03', 'Navigateur :'],
  qa: ['ui.d6075a0a38e9', 'V3.3 Stability QA : {n}/{total} tests réussis'],
};

const VEXMORA_V33 = { version: '3.3', startedAt: Date.now(), qaRuns: 0, lastQA: null };

const diagText = textTable(DIAG_TEXTS);

function diagLine(label, value) {
  const line = document.createElement('div');
  const bold = document.createElement('b');
  const span = document.createElement('span');
  writeText(bold, label);
  writeText(span, value);
  line.append(bold, ' ', span);
  return line;
}

function diagBoxElement(good, lines) {
  const box = document.createElement('div');
  box.className = 'notice ' + (good ? 'good' : 'warn');
  for (const [label, value] of lines) box.appendChild(diagLine(label, value));
  return box;
}

function rawText(value) {
  const runtime = i18n();
  return runtime ? runtime.raw(value) : String(value);
}

function diagnostics() {
  const target = byId('diagBox');
  if (!target) return;
  const has = (name) => (typeof globalThis[name] === 'function' ? 'OK' : diagText('missing'));
  const box = diagBoxElement(typeof globalThis.DOMParser === 'function', [
    [diagText('javascript'), 'OK'],
    ['DOMParser :', has('DOMParser')],
    ['FileReader :', has('FileReader')],
    ['Blob :', has('Blob')],
    [diagText('storage'), storageOK() ? 'OK' : diagText('storageMissing')],
    [diagText('library'), diagText('tracks', { n: S.tracks.length })],
    [diagText("browser"), rawText(navigator.userAgent)],
  ]);
  target.replaceChildren(box);
  runHooks('diagnostics', target);
}

// Each check answers {name, ok, detail}; a check that throws fails with its message.
const STABILITY_CHECKS = [
  () => ({ name: 'Navigation integrity', ok: !!byId('zove') && !!byId('settings'), detail: 'main workspaces present' }),
  () => ({ name: 'Persistence ready', ok: PERSIST.ready, detail: 'mode ' + (PERSIST.ready ? PERSIST.mode : 'not selected') }),
];

function runStabilityQA() {
  const rows = [];
  const checks = [...STABILITY_CHECKS, ...(coreHooks.get('stability-qa') || [])];
  for (const check of checks) {
    try {
      for (const row of [].concat(check())) rows.push({ name: row.name, ok: row.ok === true, detail: String(row.detail ?? '') });
    } catch (error) {
      rows.push({ name: check.name || 'check', ok: false, detail: errorMessage(error) });
    }
  }
  VEXMORA_V33.qaRuns += 1;
  VEXMORA_V33.lastQA = { at: new Date().toISOString(), tests: rows };
  return rows;
}

function selfTest() {
  const target = byId('diagBox');
  const rows = runStabilityQA();
  const passed = rows.filter((row) => row.ok).length;
  if (!target) return rows;
  const box = document.createElement('div');
  box.className = 'notice ' + (passed === rows.length ? 'good' : 'warn');
  box.dataset.selfTest = 'stability';
  const heading = document.createElement('b');
  writeText(heading, diagText('qa', { n: passed, total: rows.length }));
  box.appendChild(heading);
  for (const row of rows) {
    const line = document.createElement('div');
    line.textContent = (row.ok ? '✓ ' : '⚠ ') + row.name + ' · ' + row.detail;
    box.appendChild(line);
  }
  target.appendChild(box);
  return rows;
}
