// What the audio analysis shows: its panel with the summary of profiles, the
// per-track badge, the engine label, and its boxes in the diagnostics and the
// self-test.

const AUDIO_PANEL_TEXTS = {
  heading: ['ui.46e7254aba58', 'Analyse audio locale'],
  steps: ['ui.c574069b8f55', '1. Connecte ton dossier · 2. Analyse les fichiers reliés au XML · 3. Régénère ton set. Le calcul lit réellement le son, sans lecture audible ni envoi sur Internet. Le streaming reste disponible avec ses métadonnées.'],
  connect: ['ui.8a84ffb02d18', 'Connecter mon dossier'],
  start: ['ui.3b41e76ffd1a', 'Analyser les morceaux locaux'],
  stop: ['ui.5130281b4441', 'Arrêter'],
  limitsTitle: ['ui.0580e413ce86', 'Résultats et limites'],
  limits: ['ui.5f93112bafca', 'Le générateur compare l’intensité sonore, la répartition des graves, la brillance et la dynamique des fichiers analysés. L’intensité sonore n’est pas une reconnaissance du genre ou de l’énergie musicale. BPM et tonalité sont des estimations expérimentales affichées pour contrôle ; ils ne remplacent pas ceux du XML. Fichiers traités un par un, maximum 100 Mo et 20 minutes. Les formats non décodables sont signalés. Les résultats sont sauvegardés, pas les fichiers audio. Reconnecte le dossier après actualisation.'],
  measured: ['ui.7a1d012f4bb8', '{status} · {n} titres analysés.'],
  summaryTitle: ['ui.66417e2dde97', 'Audio Intelligence V2.2'],
  summaryCounts: ['ui.f03f33812a93', '{v2} profils V2 · {measured} morceaux avec mesures audio au total. '],
  summaryRoles: ['ui.e9390b16c4a5', 'Rôles dominants : {roles}.'],
  summaryRerun: ['ui.e800e8436b5f', 'Relance l’analyse pour calculer drive, impact, contraste et rôle DJ.'],
  diagTitle: ['ui.678c49e9d6e2', 'Audio Intelligence V2.2 :'],
  diagCount: ['ui.e7eab2bc68a1', '{n} profil(s) V2'],
  diagIndices: ['ui.62b1c5fa4701', 'Indices :'],
  diagIndicesValue: ['ui.c499e6df9b47', 'énergie DJ, drive, contraste, build, impact, respiration, position du pic'],
  diagRoles: ['ui.2b6258fec3d5', 'Rôles :'],
  diagRolesValue: ['ui.58642d9a7fc9', 'ouverture, groove, build, impact, respiration, peak, final'],
  diagPrinciple: ['ui.9f24e0de2c76', 'Principe :'],
  diagPrincipleValue: ['ui.28b224012f60', 'le signal guide la programmation ; BPM/tonalité XML restent prioritaires.'],
  testPassed: ['ui.31eef73e747c', 'TESTS AUDIO V2.2 RÉUSSIS'],
  testFailed: ['ui.496d2e061147', 'TEST AUDIO V2.2 ÉCHOUÉ'],
  testDetail: ['ui.efe038d6525d', 'rôle {role} · énergie {energy}/100 · montée {rise} · pic {peak}'],
  testBadProfile: ['ui.1dd8240acbf9', 'profil audio V2 invalide'],
  testBadFit: ['ui.8db8f21de017', 'adéquation de rôle indisponible'],
};
const audioPanelText = textTable(AUDIO_PANEL_TEXTS);

// The badge is markup handed to the library rows: its texts are French, like
// the rest of that table, and every value goes through esc.
const AUDIO_BADGE = {
  title: 'Audio Intelligence · énergie DJ {energy}/100 · rôle {role}',
  signal: 'Signal : intensité {i}/100 · drive {d}/100 · contraste {c}/100 · impact {m}/100 · respiration {b}/100.',
  rhythm: 'Rythme : pulsation {p}/100 · densité de transitoires {t}/100 · pic vers {peak} % du morceau. Confiance du profil : {confidence} %. Ces indices servent à programmer le set, pas à identifier avec certitude un drop.',
  bpm: 'BPM audio indicatif : {bpm} BPM (indice {confidence} %)',
  noBpm: 'BPM audio indicatif : indéterminé',
  key: ' · tonalité audio indicative : {key}',
  noKey: ' · tonalité audio indicative : indéterminée',
  xml: '. Le BPM et la tonalité XML restent prioritaires pour les contraintes strictes.',
};

function badgeText(template, values) {
  return template.replace(/\{(\w+)\}/g, (whole, name) => esc(values[name]));
}

function audioMeasuredCount() {
  return S.tracks.reduce((n, t) => n + (audioMeasured(t) ? 1 : 0), 0);
}

function audioV2Tracks() {
  return S.tracks.filter(vmAudioV2Measured);
}

function audioAnalysisBadge(t) {
  const p = vmAudioProfile(t);
  const structure = structureBadgeBlock(t);
  if (!p) return structure && `<details class="vmAudioBadge"><summary>Structure DJ estimée</summary>${structure}</details>`;
  const r = (v) => Math.round(Number(v) || 0);
  const raw = Array.isArray(t.audioSections) ? t.audioSections.slice(0, 12).map((v) => Math.max(0, audioStored(v) ?? 0)) : [];
  const top = Math.max(0.000001, ...raw);
  const bars = raw.map((v) => `<i class="vmAudioBar vmAudioBar${Math.round(2 + (42 * v) / top)}"></i>`).join('');
  const bpm = Number(t.audioBpm) > 0
    ? badgeText(AUDIO_BADGE.bpm, { bpm: r(t.audioBpm), confidence: r(100 * (audioStored(t.audioBpmConfidence) ?? 0)) })
    : AUDIO_BADGE.noBpm;
  const key = t.audioKey ? badgeText(AUDIO_BADGE.key, { key: t.audioKey }) : AUDIO_BADGE.noKey;
  return '<details class="vmAudioBadge"><summary>'
    + badgeText(AUDIO_BADGE.title, { energy: r(p.energy), role: VEXMORA_AUDIO_V22.roleLabels[p.role] || p.role })
    + '</summary><p>' + badgeText(AUDIO_BADGE.signal, {
      i: r(t.audioIntensity), d: r(p.drive), c: r(p.contrast), m: r(p.impact), b: r(p.breath),
    }) + '</p><div class="vmAudioBars" aria-hidden="true">' + bars + '</div><p>'
    + badgeText(AUDIO_BADGE.rhythm, {
      p: r(p.pulse), t: r(p.transients), peak: r(100 * p.peakPosition), confidence: r(100 * p.confidence),
    }) + '</p><p>' + bpm + key + AUDIO_BADGE.xml + '</p>' + structure + '</details>';
}

// The four most frequent roles of the version-2 profiles.
function dominantRoles(tracks) {
  const counts = new Map();
  for (const t of tracks) {
    const role = vmAudioProfile(t)?.role;
    if (role) counts.set(role, (counts.get(role) || 0) + 1);
  }
  return [...counts].sort((a, b) => b[1] - a[1]).slice(0, 4)
    .map(([role, n]) => `${plainText(coreText(...roleLabelText(role)))} ${n}`).join(' · ');
}

const ROLE_LABEL_KEYS = {
  opener: 'ui.3bf302140b68', groove: 'ui.e1701d4fff2e', build: 'ui.bdd254b65baa', impact: 'ui.d1f23f0d1361',
  breath: 'ui.6f9bb82d4505', peak: 'ui.a57feec7a920', closer: 'ui.f4ed8fa656b7',
};

function roleLabelText(role) {
  return [ROLE_LABEL_KEYS[role], VEXMORA_AUDIO_V22.roleLabels[role] || role];
}

function audioPanel() {
  let panel = byId('localAnalysis');
  if (panel) return panel;
  const home = byId('libraryAnalysisHome');
  if (!home) return null;
  panel = vmElement('div', null, { id: 'localAnalysis', className: 'panel vmLocalAnalysis' });
  const buttons = vmElement('div', null, { className: 'vmLocalAnalysisActions' });
  buttons.append(
    vmCoreButton('analysisConnect', audioPanelText('connect'), connectAudioFolder),
    vmCoreButton('analysisStart', audioPanelText('start'), startAudioAnalysis),
    vmCoreButton('analysisStop', audioPanelText('stop'), () => cancelAudioAnalysisV2182()),
  );
  buttons.children[1].classList.add('primary');
  const status = vmElement('p', null, { id: 'analysisStatus', className: 'small' });
  status.setAttribute('role', 'status');
  status.setAttribute('aria-live', 'polite');
  const limits = vmElement('details', null, { className: 'vmLocalAnalysisLimits' });
  limits.append(vmElement('summary', audioPanelText('limitsTitle')), vmElement('p', audioPanelText('limits'), { className: 'small' }),
    vmElement('div', null, { id: 'analysisIssues', className: 'vmAnalysisIssues' }));
  panel.append(vmElement('h3', audioPanelText('heading')), vmElement('p', audioPanelText('steps'), { className: 'small' }),
    buttons, status, vmElement('div', null, { id: 'audioV22Summary', className: 'vmAudioSummary' }), limits);
  home.append(panel);
  return panel;
}

function connectAudioFolder() {
  const files = globalThis.VexMoraNativeFiles;
  if (files && typeof files.pick === 'function') return files.pick();
  byId('audioFolderInput')?.click();
  return undefined;
}

function startAudioAnalysis() {
  const files = globalThis.VexMoraNativeFiles;
  if (files && typeof files.runAnalysis === 'function') return files.runAnalysis();
  return runLocalAnalysis();
}

function renderAudioSummary(box) {
  const v2 = audioV2Tracks();
  const lead = audioPanelText('summaryCounts', { v2: v2.length, measured: audioMeasuredCount() });
  const tail = v2.length ? audioPanelText('summaryRoles', { roles: rawText(dominantRoles(v2)) }) : audioPanelText('summaryRerun');
  box.replaceChildren(vmElement('b', audioPanelText('summaryTitle')), ' ', vmElement('span', lead), vmElement('span', tail));
}

function renderAudioAnalysis() {
  const panel = audioPanel();
  if (panel) {
    byId('analysisStart').disabled = AA.busy;
    byId('analysisConnect').disabled = AA.busy;
    byId('analysisStop').disabled = !AA.busy;
    writeText(byId('analysisStatus'), audioPanelText('measured', { status: AA.status, n: audioMeasuredCount() }));
    const issues = byId('analysisIssues');
    issues.replaceChildren(...AA.issues.map((issue) => vmElement('div', issue)));
    renderAudioSummary(byId('audioV22Summary'));
  }
  globalThis.VexMoraWorkUX?.audioStatus?.();
}

// The synthetic version-2 track the self-test profiles.
const AUDIO_SELF_TEST_TRACK = Object.freeze({
  audioAnalysisVersion: 2, audioDuration: 300, audioIntensity: 72, audioDynamic: 11, audioBass: 0.42, audioCentroid: 1200,
  audioSections: Object.freeze([0.25, 0.3, 0.4, 0.48, 0.62, 0.78, 0.92, 0.7, 0.58, 0.74, 0.88, 0.65]),
  audioTransientDensity: 61, audioPulseStrength: 76, audioContrast: 52, audioDrive: 74, audioBuild: 70, audioImpact: 79,
  audioBreath: 36, audioPeakPosition: 0.55, audioDJEnergy: 78, audioRoleConfidence: 0.82,
});

function audioSelfTest(track = AUDIO_SELF_TEST_TRACK) {
  const profile = vmAudioProfile(track);
  if (!profile || !(profile.energy >= 60) || !profile.role) return { ok: false, error: audioPanelText('testBadProfile') };
  const phase = (id) => VM_PHASES.find((p) => p.id === id);
  const rise = vmRoleFit(track, phase('rise'));
  const peak = vmRoleFit(track, phase('peak'));
  if (!Number.isFinite(rise) || !Number.isFinite(peak)) return { ok: false, error: audioPanelText('testBadFit') };
  return { ok: true, role: coreText(...roleLabelText(profile.role)), energy: Math.round(profile.energy), rise: Math.round(rise), peak: Math.round(peak) };
}

function audioSelfTestBox(target) {
  const result = audioSelfTest();
  const box = result.ok
    ? headingBox(true, audioPanelText('testPassed'), [audioPanelText('testDetail', result)])
    : headingBox(false, audioPanelText('testFailed'), [result.error]);
  box.dataset.selfTest = 'audio';
  target.appendChild(box);
}

function audioDiagnosticsBox(target) {
  target.appendChild(diagBoxElement(true, [
    [audioPanelText('diagTitle'), audioPanelText('diagCount', { n: audioV2Tracks().length })],
    [audioPanelText('diagIndices'), audioPanelText('diagIndicesValue')],
    [audioPanelText('diagRoles'), audioPanelText('diagRolesValue')],
    [audioPanelText('diagPrinciple'), audioPanelText('diagPrincipleValue')],
  ]));
}

// The panel's and the badge's styles come with the page (vm-audio.css).
function installAudioLayer() {
  renderAudioAnalysis();
  if (!/ERREUR/.test(byId('engine')?.textContent || '')) engineMark('AUDIO INTELLIGENCE V2.2 OK');
}

onCore('boot:audio-styles', installAudioLayer);
onCore('refresh', renderAudioAnalysis);
// The role labels of the summary are written in the language of the moment.
if (typeof window !== 'undefined') window.addEventListener('vexmora:language-changed', () => renderAudioAnalysis());
onCore('diagnostics', audioDiagnosticsBox);
onCore('self-test', audioSelfTestBox);
// The library rows show the badge: it reaches them through the bridge.
Object.assign(VexMoraBridge.libraryTools, { analysisBusy: () => AA.busy, audioAnalysisBadge: (t) => audioAnalysisBadge(t) });
