// The bridge's last members: the cleanup, the library selection, the backups
// and the prepared set as the LIVE desk reads it.

const SCENE_TRACKS = 150;

function getSceneSnapshot() {
  const list = (Array.isArray(S.generated) ? S.generated : []).slice(0, SCENE_TRACKS).filter(Boolean)
    .map((t) => ({ id: t.id, name: t.name, artist: t.artist, bpm: t.bpm, key: t.key, energy: energy(t), genre: t.genre }));
  return { active: false, source: 'Set préparé', index: 0, list };
}

Object.assign(VexMoraBridge, {
  getSceneSnapshot: () => getSceneSnapshot(),
  prepareCleanup: (index, skipScan, individualId) => prepareCleanup(index, skipScan, individualId),
  cleanupPlan: () => cleanupPlan(),
  renderLibrarySelection: (filtered) => renderLibrarySelection(filtered),
  exportBackup: (kind) => exportBackup(kind),
  importBackup: (file) => importBackup(file),
});
Object.assign(VexMoraBridge.libraryTools, { clearFolderHandle: () => forgetFolderHandle() });
