// Texts of the duplicate report and the cleanup, carried in the five interface
// languages so both are written in the current language when drawn.

const DUPE_LANGS = ['fr', 'en', 'es', 'it', 'zh-CN'];

const DUPE_TEXTS = {
  compare: ['Comparer et choisir', 'Compare and choose', 'Comparar y elegir', 'Confronta e scegli', '比较并选择'],
  name: ['Nom', 'Name', 'Nombre', 'Nome', '曲名'],
  artist: ['Artiste', 'Artist', 'Artista', 'Artista', '艺术家'],
  format: ['Format', 'Format', 'Formato', 'Formato', '格式'],
  audioInfo: ['Informations audio', 'Audio information', 'Información de audio', 'Informazioni audio', '音频信息'],
  duration: ['Durée', 'Duration', 'Duración', 'Durata', '时长'],
  bpm: ['BPM', 'BPM', 'BPM', 'BPM', 'BPM'],
  key: ['Tonalité', 'Key', 'Tonalidad', 'Tonalità', '调性'],
  source: ['Source', 'Source', 'Fuente', 'Sorgente', '来源'],
  location: ['Emplacement', 'Location', 'Ubicación', 'Posizione', '位置'],
  removeOne: ['Retirer de Quarnel', 'Remove from Quarnel', 'Retirar de Quarnel', 'Rimuovi da Quarnel', '从 Quarnel 移除'],
  cleanupPreview: ['Aperçu du nettoyage', 'Cleanup preview', 'Vista previa de limpieza', 'Anteprima pulizia', '清理预览'],
  close: ['Fermer', 'Close', 'Cerrar', 'Chiudi', '关闭'],
  previous: ['Précédent', 'Previous', 'Anterior', 'Precedente', '上一页'],
  next: ['Suivant', 'Next', 'Siguiente', 'Successivo', '下一页'],
  groups: ['Groupes', 'Groups', 'Grupos', 'Gruppi', '分组'],
  plannedRemovals: ['À retirer', 'Remove', 'Retirar', 'Rimuovere', '待移除'],
  keptEntries: ['À conserver', 'Keep', 'Conservar', 'Conservare', '保留'],
  audioMeasured: ['Mesure audio disponible', 'Audio measurement available', 'Medición de audio disponible', 'Misura audio disponibile', '有音频测量结果'],
  'streaming-reference': ['Même référence de catalogue streaming', 'Same streaming catalog reference', 'Misma referencia de catálogo streaming', 'Stesso riferimento del catalogo streaming', '相同的流媒体曲库引用'],
  'local-reference': ['Références au même chemin local', 'References to the same local path', 'Referencias a la misma ruta local', 'Riferimenti allo stesso percorso locale', '相同本地路径的引用'],
  versions: ['Versions musicales différentes', 'Different musical versions', 'Versiones musicales diferentes', 'Versioni musicali diverse', '不同的音乐版本'],
  ambiguous: ['Groupe ambigu · décision requise', 'Ambiguous group · decision needed', 'Grupo ambiguo · decisión necesaria', 'Gruppo ambiguo · scelta necessaria', '分组不明确 · 需要人工选择'],
  allGroups: ['Tous les groupes', 'All groups', 'Todos los grupos', 'Tutti i gruppi', '所有分组'],
  showReferences: ['Voir les références', 'Show references', 'Ver referencias', 'Mostra riferimenti', '查看引用'],
  safeCopies: ['Copies aux références et données identiques · les autres doublons restent sélectionnables', 'Copies with identical references and data · other duplicates remain selectable', 'Copias con referencias y datos idénticos · otros duplicados siguen seleccionables', 'Copie con riferimenti e dati identici · gli altri duplicati restano selezionabili', '引用及数据相同的副本 · 其他重复记录仍可手动选择'],
  reviewGroups: ['Groupes à examiner · versions différentes ou preuves ambiguës', 'Groups to review · different versions or ambiguous evidence', 'Grupos por revisar · versiones distintas o pruebas ambiguas', 'Gruppi da esaminare · versioni diverse o prove ambigue', '待审核分组 · 不同版本或证据不明确'],
  validatedRemovals: ['Dernier retrait confirmé et enregistré · entrées encore retirées cette session', 'Last confirmed and saved removal · entries still removed this session', 'Última retirada confirmada y guardada · entradas aún retiradas en esta sesión', 'Ultima rimozione confermata e salvata · voci ancora rimosse in questa sessione', '最近已确认并保存的移除 · 本次会话中仍被移除的记录'],
  closing: ['Aucune entrée n’est présélectionnée. La sélection manuelle reste ouverte à tous les doublons. Tout sélectionner conserve au moins un exemplaire par groupe et protège les références existantes ; chaque retrait nécessite une confirmation. Aucun fichier audio ni XML Rekordbox n’est supprimé.', 'No entry is preselected. All duplicates can be selected manually. Select all keeps at least one entry per group and protects existing references; every removal requires confirmation. No audio file or Rekordbox XML is deleted.', 'No se preselecciona ninguna entrada. Todos los duplicados se pueden seleccionar manualmente. Seleccionar todo conserva al menos una entrada por grupo y protege las referencias existentes; cada retirada requiere confirmación. No se elimina audio ni XML Rekordbox.', 'Nessuna voce è preselezionata. Tutti i duplicati sono selezionabili manualmente. Seleziona tutto conserva almeno una voce per gruppo e protegge i riferimenti esistenti; ogni rimozione richiede conferma. Nessun file audio o XML Rekordbox viene eliminato.', '不预选任何记录。所有重复记录均可手动选择。全选会为每个分组至少保留一条记录，并保护现有引用；每次移除均需确认。不会删除音频文件或 Rekordbox XML。'],
  cleanTitle: ['Choisir les entrées à retirer', 'Choose entries to remove', 'Elegir entradas a retirar', 'Scegli le voci da rimuovere', '选择要移除的记录'],
  selectAll: ['Tout sélectionner', 'Select all', 'Seleccionar todo', 'Seleziona tutto', '全选'],
  deselectAll: ['Tout désélectionner', 'Deselect all', 'Deseleccionar todo', 'Deseleziona tutto', '全部取消选择'],
  apply: ['Supprimer la sélection', 'Delete selection', 'Eliminar selección', 'Elimina selezione', '删除所选记录'],
  chosen: ['Entrées sélectionnées', 'Selected entries', 'Entradas seleccionadas', 'Voci selezionate', '已选择记录'],
  planned: ['À supprimer', 'To delete', 'A eliminar', 'Da eliminare', '将删除'],
  ruleOnePerGroup: ['Au moins un exemplaire de chaque groupe doit être conservé. Décochez une autre entrée pour changer l’exemplaire conservé.', 'At least one entry in each group must be kept. Uncheck another entry to change which copy is retained.', 'Debe conservarse al menos una entrada por grupo. Desmarca otra entrada para cambiar la copia conservada.', 'Conserva almeno una voce per gruppo. Deseleziona un’altra voce per cambiare la copia conservata.', '每个分组必须至少保留一条记录。请先取消另一条记录的选择，才能更换保留项。'],
  scopeNote: ['La sélection concerne toutes les pages. Seules les entrées Quarnel sont retirées ; les fichiers audio, le XML Rekordbox et les sets enregistrés sont conservés.', 'Selection covers every page. Only Quarnel entries are removed; audio files, Rekordbox XML and saved sets are preserved.', 'La selección abarca todas las páginas. Solo se retiran entradas Quarnel; se conservan los audios, XML Rekordbox y sets guardados.', 'La selezione comprende tutte le pagine. Si rimuovono solo voci Quarnel; audio, XML Rekordbox e set salvati restano invariati.', '选择涵盖所有页面。仅移除 Quarnel 记录；保留音频文件、Rekordbox XML 和已保存歌单。'],
  idColumn: ['Référence Quarnel', 'Quarnel reference', 'Referencia Quarnel', 'Riferimento Quarnel', 'Quarnel 记录编号'],
  paging: ['Entrées', 'Entries', 'Entradas', 'Voci', '记录'],
  changed: ['La bibliothèque ou la sélection a changé. Relancez l’analyse des doublons avant de supprimer.', 'The library or selection changed. Analyze duplicates again before deleting.', 'La biblioteca o selección cambió. Analiza los duplicados de nuevo antes de eliminar.', 'La libreria o selezione è cambiata. Analizza di nuovo i duplicati prima di eliminare.', '曲库或选择已更改。删除前请重新分析重复项。'],
  selectAllNote: ['Tout sélectionner protège les références existantes, puis conserve un exemplaire par groupe (première entrée affichée si aucun exemplaire n’est déjà protégé). Vérifiez les cases avant confirmation.', 'Select all protects existing references, then keeps one entry per group (the first displayed entry if none is already protected). Review checkboxes before confirming.', 'Seleccionar todo protege las referencias existentes y conserva una entrada por grupo (la primera si ninguna está protegida). Revisa las casillas antes de confirmar.', 'Seleziona tutto protegge i riferimenti esistenti, poi conserva una voce per gruppo (la prima se nessuna è protetta). Controlla le caselle prima di confermare.', '全选会保护现有引用，再为每个分组保留一条记录（没有受保护项时保留显示的第一条）。请在确认前检查复选框。'],
  boxLabel: ['Sélectionner pour retrait', 'Select for removal', 'Seleccionar para retirar', 'Seleziona per rimuovere', '选择移除'],
  removalRefreshFailed: ['Retrait enregistré. L’actualisation de l’interface a échoué ; l’annulation reste disponible.', 'Removal saved. Interface refresh failed; undo remains available.', 'Retirada guardada. Falló la actualización de la interfaz; puedes deshacer.', 'Rimozione salvata. Aggiornamento interfaccia non riuscito; annullamento disponibile.', '移除已保存。界面刷新失败；仍可撤销。'],
  undoRefreshFailed: ['Annulation enregistrée. L’actualisation de l’interface a échoué ; rouvrez la Bibliothèque.', 'Undo saved. Interface refresh failed; reopen the Library.', 'Deshacer guardado. Falló la actualización; vuelve a abrir la Biblioteca.', 'Annullamento salvato. Aggiornamento interfaccia non riuscito; riapri la Libreria.', '撤销已保存。界面刷新失败；请重新打开曲库。'],
  protectedReference: ['Cette entrée est nécessaire à une ancre, un verrou, un profil ou une référence enregistrée. Elle est conservée pour protéger cette référence.', 'This entry is needed by an anchor, lock, profile or saved reference. It is retained to protect that reference.', 'Una ancla, bloqueo, perfil o referencia guardada necesita esta entrada. Se conserva para proteger la referencia.', 'Questa voce è necessaria a un punto fisso, blocco, profilo o riferimento salvato. Viene conservata per proteggerlo.', '锚点、锁定项、配置或已保存引用需要此记录。为保护引用，此记录将被保留。'],
  noLongerPresent: ['Ce doublon n’est plus présent. Actualise le rapport.', 'This duplicate is no longer present. Refresh the report.', 'Este duplicado ya no está presente. Actualiza el informe.', 'Questo duplicato non è più presente. Aggiorna il rapporto.', '此重复条目已不存在。请刷新报告。'],
  confirmTitleBefore: ['Confirmer le retrait exact de ', 'Confirm removal of exactly ', 'Confirmar retirada de ', 'Conferma rimozione di ', '确认移除 '],
  confirmTitleAfter: [' entrée(s) Quarnel', ' Quarnel entries', ' entradas Quarnel', ' voci Quarnel', ' 条 Quarnel 记录'],
  confirmBodyBefore: ['', '', '', '', '将从 Quarnel 曲库移除预览中的 '],
  confirmBodyAfter: [' entrée(s) listée(s) dans l’aperçu seront retirées de la bibliothèque Quarnel. Les fichiers audio et les sets sauvegardés seront conservés. Un point de récupération précède toute modification.', ' previewed entries will be removed from the Quarnel library. Audio files and saved sets are preserved. A recovery checkpoint precedes any change.', ' entradas de la vista previa se retirarán de Quarnel. Se conservan los archivos de audio y sets guardados. Se crea un punto de recuperación antes de modificar.', ' voci dell’anteprima saranno rimosse da Quarnel. File audio e set salvati restano invariati. Prima viene creato un punto di ripristino.', ' 条记录。音频文件与已保存歌单保持不变。修改前会创建恢复点。'],
};

// The text system's language; English for a language outside the five, French without the text system.
function dupeLanguage() {
  const runtime = globalThis.VexMoraI18n;
  if (!runtime || typeof runtime.getLocale !== 'function') return 'fr';
  const locale = String(runtime.getLocale() || '');
  return DUPE_LANGS.includes(locale) ? locale : 'en';
}

function dupeText(role) {
  const texts = DUPE_TEXTS[role];
  if (!texts) return '';
  const at = DUPE_LANGS.indexOf(dupeLanguage());
  return texts[at] || texts[1];
}

// "label : value" in French, "label: value" in English, Spanish and Italian, "label：value" in Chinese.
function dupeLabel(label, value) {
  const language = dupeLanguage();
  const colon = language === 'fr' ? ' : ' : language === 'zh-CN' ? '：' : ': ';
  return `${label}${colon}${value}`;
}

const DUPE_FLOW_TEXTS = {
  indexing: ['ui.47a4f230591a', 'Indexation {i} / {n} pistes…'],
  harvest: ['ui.f18f5c0dbad0', 'Comparaison des groupes {kind}…'],
};

const dupeProgressText = textTable(DUPE_FLOW_TEXTS);
