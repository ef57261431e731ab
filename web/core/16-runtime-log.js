// The log of runtime errors kept for the diagnostics page: the newest twenty,
// each message cut short so a huge error never fills the record.

const RUNTIME_LOG_ROWS = 20;
const RUNTIME_MESSAGE_CHARS = 800;
const RUNTIME_TEXTS = {
  unknown: ['ui.8f5d4150fc16', 'Erreur inconnue'],
  script: ['ui.27018c2107f9', 'Erreur JavaScript'],
  promise: ['ui.cd713aa6ef1f', 'Promesse rejetée'],
};

function runtimeMessage(value, fallback) {
  const text = String(value ?? '').slice(0, RUNTIME_MESSAGE_CHARS);
  return text || plainText(coreText(RUNTIME_TEXTS[fallback][0], RUNTIME_TEXTS[fallback][1]));
}

function logRuntimeError(kind, message) {
  VEXMORA_V3.runtimeErrors += 1;
  VEXMORA_V3.runtimeLog.unshift({ at: new Date().toISOString(), kind, message: runtimeMessage(message, 'unknown') });
  VEXMORA_V3.runtimeLog.length = Math.min(VEXMORA_V3.runtimeLog.length, RUNTIME_LOG_ROWS);
}

function rejectionText(reason) {
  if (reason && typeof reason.message === 'string' && reason.message) return reason.message;
  try {
    return reason === undefined || reason === null ? '' : String(reason);
  } catch (error) {
    return '';
  }
}

function installRuntimeLog() {
  if (typeof window === 'undefined' || typeof window.addEventListener !== 'function') return;
  window.addEventListener('error', (event) => logRuntimeError('error', event?.message || runtimeMessage('', 'script')));
  window.addEventListener('unhandledrejection', (event) => logRuntimeError('promise', rejectionText(event?.reason) || runtimeMessage('', 'promise')));
}

installRuntimeLog();
