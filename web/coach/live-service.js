/* Page script of the hidden engine window: wires the coach's audio side to the
   host (music folder, local-file reads, folder updates). The advice pipeline
   feeds it the transition pair through `VexMoraLiveService.audio.request`. */
(function (root) {
  'use strict';
  const host = root.__QUARNEL__;
  const files = root.VexMoraLocalFile;
  const library = root.VexMoraLocalLibrary;
  const structure = root.VexMoraAudioStructure;
  const model = root.VexMoraCoachAudio;
  if (!host || !host.core || typeof host.core.invoke !== 'function' || !files || !library || !structure || !model) return;

  const audio = model.create({
    invoke: (cmd, args) => Promise.resolve().then(() => host.core.invoke(cmd, args)),
    read: (absolutePath) => files.read(files.url(absolutePath)),
    library,
    structure,
    xml: () => root.VexMoraRekordboxXml || null,
    onChange: () => root.dispatchEvent(new CustomEvent('vexmora-coach-audio-changed')),
  });

  root.VexMoraLiveService = Object.freeze({ audio });
  if (host.event && typeof host.event.listen === 'function') {
    host.event.listen('vexmora-music-folder-updated', () => audio.folderUpdated()).catch(() => {});
  }
  audio.start();
})(typeof window !== 'undefined' ? window : globalThis);
