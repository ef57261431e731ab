// The overlay, the validator and the import tools as the modules reach them.

Object.assign(VexMoraBridge, {
  showActivity: (title, detail, percent) => showActivity(title, detail, percent),
  setActivity: (title, detail, percent) => setActivity(title, detail, percent),
  setActivityProgress: (percent) => setActivityProgress(percent),
  finishActivity: (msg, type, delay) => finishActivity(msg, type, delay),
  failActivity: (msg) => failActivity(msg),
  validateBackup: (raw) => validateBackup(raw),
});

Object.assign(VexMoraBridge.libraryTools, {
  parseXML: (text, name, onProgress) => vmParseXMLAsyncV32(text, name, onProgress),
  mergeTracks: (current, incoming, onProgress) => vmMergeXMLTracksV1414(current, incoming, onProgress),
  importMaps: (list) => vmImportMapsV1414(list),
  resolveImport: (track, maps) => vmResolveImportMatchV1414(track, maps),
  checkpoint: (label, options) => vmCreateCheckpointV3(label, options),
  settleCheckpoints: (dropId) => vmSettleCheckpointsV3(dropId),
  mergeResolved: (current, incoming, maps, keeps) => vmMergeResolvedV1414(current, incoming, maps, keeps),
});
