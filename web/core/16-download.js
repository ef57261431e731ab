// Every file the core writes for the user goes through the export client.

const DOWNLOAD_UNAVAILABLE = ['ui.fff9e1215607', 'Export indisponible : relance Quarnel.'];

function download(name, text, type) {
  const exports = globalThis.VexMoraExports;
  if (!exports || typeof exports.save !== 'function') {
    showToast(coreText(DOWNLOAD_UNAVAILABLE[0], DOWNLOAD_UNAVAILABLE[1]), 'bad');
    return Promise.resolve({ saved: false, error: 'EXPORT_TRANSPORT_UNAVAILABLE' });
  }
  return exports.save(name, text, type);
}
