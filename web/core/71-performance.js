// The performance panel of the diagnostics page: boot, save and long-task
// counters, and the long-task observer that feeds them.

const PERF_TEXTS = {
  heading: ['ui.2e67a8e7d1ee', 'Performance Core V3.2'],
  intro: ['ui.5ea3976b5e02', 'Optimisations de fluidité uniquement : sauvegardes regroupées, import XML découpé, rendu progressif et mesures des tâches longues. La logique de génération DJ reste celle de la V3.1/V3.0.'],
  reset: ['ui.d81a4c390638', 'Réinitialiser les compteurs'],
  boot: ['ui.bf06731a48bf', 'Démarrage mesuré'],
  save: ['ui.d1b6393a9d24', 'Dernière sauvegarde'],
  tasks: ['ui.c412d83687e0', 'Tâches > 50 ms'],
  longTasks: ['ui.a667a2ced847', '{n} tâche(s) longue(s) détectée(s)'],
  noLongTask: ['ui.2a3cffa3921b', 'aucune tâche longue observée'],
  saves: ['ui.4ca3179af17f', ' · sauvegardes demandées : {requests} · écritures réelles : {writes} · regroupées : {coalesced}'],
  lastImport: ['ui.7383c902ebd2', ' · dernier import : {ms} ms'],
  lastRender: ['ui.dd2c134ff60b', ' · rendu bibliothèque : {ms} ms'],
};

const perfText = textTable(PERF_TEXTS);

function observeLongTasks() {
  if (typeof PerformanceObserver !== 'function') return;
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        VEXMORA_V32.longTasks += 1;
        VEXMORA_V32.longTaskMs += Math.round(entry.duration);
        VEXMORA_V32.lastLongTask = { at: new Date().toISOString(), ms: Math.round(entry.duration) };
      }
    }).observe({ entryTypes: ['longtask'] });
  } catch (error) {
    // This web view does not report long tasks: the counters stay at zero.
  }
}

function perfCard(value, label) {
  const card = vmElement('div', null, { className: 'qualityCounter' });
  card.append(vmElement('b', rawText(value)), vmElement('span', label));
  return card;
}

function perfLine() {
  const v = VEXMORA_V32;
  const parts = [v.longTasks ? perfText('longTasks', { n: v.longTasks }) : perfText('noLongTask'),
    perfText('saves', { requests: v.saveRequests, writes: v.saveWrites, coalesced: v.saveCoalesced })];
  if (v.lastImportMs) parts.push(perfText('lastImport', { ms: v.lastImportMs }));
  if (v.lastRenderMs) parts.push(perfText('lastRender', { ms: v.lastRenderMs }));
  return rawText(parts.map(plainText).join('') + '.');
}

function renderPerformanceReport() {
  const report = byId('v32PerformanceReport');
  if (!report) return;
  const cards = vmElement('div', null, { className: 'qualityCounters' });
  cards.append(
    perfCard(`${VEXMORA_V32.bootMs} ms`, perfText('boot')),
    perfCard(`${VEXMORA_V32.lastSaveMs} ms`, perfText('save')),
    perfCard(String(VEXMORA_V32.longTasks), perfText('tasks')),
  );
  report.replaceChildren(cards, vmElement('p', perfLine()));
}

function resetPerformanceCounters() {
  Object.assign(VEXMORA_V32, { longTasks: 0, longTaskMs: 0, saveRequests: 0, saveWrites: 0, saveCoalesced: 0 });
  renderPerformanceReport();
}

function installPerformancePanel() {
  const host = byId('diag');
  if (!host || byId('v32PerformancePanel')) return;
  const panel = vmElement('section', null, { id: 'v32PerformancePanel', className: 'panel' });
  panel.append(
    vmElement('h3', perfText('heading')),
    vmElement('p', perfText('intro'), { className: 'muted' }),
    vmElement('div', null, { id: 'v32PerformanceReport' }),
    vmCoreButton('v32ResetPerf', perfText('reset'), resetPerformanceCounters),
  );
  host.appendChild(panel);
  renderPerformanceReport();
}

observeLongTasks();
onCore('boot:backup-panel', installPerformancePanel);
onCore('render:performance', renderPerformanceReport);
onCore('navigated', (id) => { if (id === 'diag') renderPerformanceReport(); });
