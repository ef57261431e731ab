// The health check of the diagnostics page: the page itself, the embedded
// bridge, the floating coach and the shared LIVE state, on demand only.

// Shared with the bridge service: the version family and the identity it answers with.
// The bridge identity the host compiles in, served to the pages as one script.
const bridgeSettings = () => globalThis.VexMoraHostSettings?.bridge ?? { version: '', serviceIdentity: '' };

const HEALTH_TEXTS = {
  title: ['ui.d71542752aca', 'État réel de Quarnel'],
  intro: ['ui.83bb10d8e28c', 'Contrôle à la demande : aucun scan musical supplémentaire.'],
  run: ['ui.e6e55fa4facb', 'Tester application, Bridge et Coach'],
  retry: ['ui.57c1d76591a5', 'Relancer le Bridge embarqué'],
  none: ['ui.6b54b63cebf6', 'Aucun test lancé.'],
  running: ['ui.8d13b5f8b21c', 'Contrôle en cours…'],
  pageError: ['ui.094f3471bceb', 'Interface : erreur signalée au démarrage'],
  pageOK: ['ui.5274ca2c55d1', 'Interface : page chargée · fonctions DJ à vérifier sur ce poste'],
  noHost: ['ui.bd4db2012a87', 'Bridge : contrôle natif disponible dans Quarnel Desktop Windows.'],
  shipped: ['ui.d7182f857e9c', 'Bridge livré : {answer}'],
  shippedYes: ['ui.3a3468fa89b2', 'oui'],
  shippedNo: ['ui.c7d2ae188d70', 'non · lancement par le projet source nécessaire'],
  starting: ['ui.9902018bf800', 'Démarrage du Bridge en cours…'],
  startError: ['ui.0c72925f7236', 'Démarrage : {error}'],
  log: ['ui.7d5fc90fbead', 'Journal : {path}'],
  bundleFailed: ['ui.0b95938e3871', 'État du bundle indisponible : {error}'],
  connected: ['ui.eef4fdbf7645', 'Bridge : connecté · {service}'],
  captureError: ['ui.63290c5de51a', 'Capture Rekordbox : erreur · {error}'],
  captureUnchecked: ['ui.f2e9d826b89a', 'Capture Rekordbox : non vérifiée par le ping ; charger un titre en LIVE pour confirmer'],
  unconfirmed: ['ui.9ea2e0e46d3f', 'Bridge : réponse reçue, mais identité V{family} non confirmée'],
  notConnected: ['ui.58d7f1fe259e', 'Bridge : non connecté · {error}'],
  coachOpen: ['ui.87d4a8952ef2', 'Coach flottant : fenêtre ouverte · superposition à vérifier sur le logiciel DJ'],
  coachClosed: ['ui.c1a6d7905618', 'Coach flottant : fenêtre fermée'],
  coachFailed: ['ui.07dd654c54aa', 'Coach flottant : état indisponible · {error}'],
  liveNone: ['ui.39847ceadc3d', 'LIVE partagé : aucune donnée LIVE confirmée'],
  liveFailed: ['ui.f32a8f7afd7b', 'LIVE partagé : état indisponible · {error}'],
  retrying: ['ui.b58daf994521', 'Relance du Bridge en cours…'],
  retryNoHost: ['ui.228ab1f03e38', 'Cette commande nécessite Quarnel Desktop Windows.'],
  retryNotShipped: ['ui.93413d35e9f3', 'Bridge non embarqué : utilise le lanceur du projet source.'],
  retryError: ['ui.ef000e0aba15', 'Relance : {error}'],
};

const healthText = textTable(HEALTH_TEXTS);

function hostCommands() {
  const host = globalThis.__QUARNEL__;
  return host && host.core && typeof host.core.invoke === 'function' ? (cmd, args) => host.core.invoke(cmd, args) : null;
}

const outside = (error) => liveText(errorMessage(error));

// A ping counts only from the service of the expected family answering with its own identity.
function verifiedPing(answer) {
  const data = answer && typeof answer === 'object' ? answer.data : null;
  if (!data || data.ok !== true || typeof data.version !== 'string' || typeof data.service !== 'string') return null;
  const { version, serviceIdentity } = bridgeSettings();
  const family = version !== '' && (data.version === version || data.version.startsWith(version + '.'));
  return family && data.service === serviceIdentity + data.version ? data : null;
}

async function bundleLines(invoke) {
  try {
    const status = await invoke('native_bridge_bundle_status');
    const lines = [healthText('shipped', { answer: healthText(status?.bundled ? 'shippedYes' : 'shippedNo') })];
    if (status?.starting && !status.ready) lines.push(healthText('starting'));
    if (status?.error) lines.push(healthText('startError', { error: liveText(status.error) }));
    if (status?.logPath) lines.push(healthText('log', { path: liveText(status.logPath) }));
    return lines;
  } catch (error) {
    return [healthText('bundleFailed', { error: outside(error) })];
  }
}

async function pingLines(invoke) {
  try {
    const data = verifiedPing(await invoke('native_bridge_read', { route: 'ping' }));
    if (!data) return [healthText('unconfirmed', { family: bridgeSettings().version })];
    const scanError = data.capture?.scanError || data.scanError;
    return [healthText('connected', { service: liveText(data.service) }),
      scanError ? healthText('captureError', { error: liveText(scanError) }) : healthText('captureUnchecked')];
  } catch (error) {
    return [healthText('notConnected', { error: outside(error) })];
  }
}

async function coachLine(invoke) {
  try {
    return healthText((await invoke('native_live_coach_window_is_open')) === true ? 'coachOpen' : 'coachClosed');
  } catch (error) {
    return healthText('coachFailed', { error: outside(error) });
  }
}

function liveLine() {
  try {
    const state = coreService('liveState')?.();
    return state ? rawText(String(state)) : healthText('liveNone');
  } catch (error) {
    return healthText('liveFailed', { error: outside(error) });
  }
}

async function healthLines() {
  const engine = byId('engine')?.textContent || '';
  const lines = [healthText(engine.includes('ERREUR') ? 'pageError' : 'pageOK')];
  const invoke = hostCommands();
  if (!invoke) lines.push(healthText('noHost'));
  else lines.push(...(await bundleLines(invoke)), ...(await pingLines(invoke)), await coachLine(invoke));
  lines.push(liveLine());
  return lines;
}

function showHealth(lines, note) {
  const result = byId('vm41HealthResult');
  if (!result) return;
  const rows = lines.map((line) => vmElement('div', line));
  if (note) rows.unshift(vmElement('div', note, { className: 'warn' }));
  result.replaceChildren(...rows);
}

async function runHealthCheck(note) {
  const button = byId('vm41HealthRun');
  if (button) button.disabled = true;
  showHealth([healthText('running')]);
  try {
    showHealth(await healthLines(), note);
  } finally {
    if (button) button.disabled = false;
  }
}

async function retryBridge() {
  const button = byId('vm41BridgeRetry');
  if (button) button.disabled = true;
  showHealth([healthText('retrying')]);
  const invoke = hostCommands();
  let note = '';
  try {
    if (!invoke) note = healthText('retryNoHost');
    else if ((await invoke('native_bridge_bundle_status'))?.bundled === false) note = healthText('retryNotShipped');
    else await invoke('native_bridge_ensure');
  } catch (error) {
    note = healthText('retryError', { error: outside(error) });
  }
  if (button) button.disabled = false;
  await runHealthCheck(note);
}

function installHealthPanel() {
  const page = byId('diag');
  if (!page || byId('vm41Health')) return;
  const panel = vmElement('section', null, { id: 'vm41Health', className: 'panel' });
  panel.append(
    vmElement('h3', healthText('title')),
    vmElement('p', healthText('intro'), { className: 'muted' }),
    vmCoreButton('vm41HealthRun', healthText('run'), () => runHealthCheck('')),
    vmCoreButton('vm41BridgeRetry', healthText('retry'), retryBridge),
    vmElement('div', healthText('none'), { id: 'vm41HealthResult' }),
  );
  page.insertBefore(panel, page.querySelector('h3')?.nextSibling || page.firstChild);
}

onCore('bind', installHealthPanel);
