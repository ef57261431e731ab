// Content audit: entries that look like something other than one track (packs,
// archives, whole sets, too long or too short) are kept out of generation
// unless the DJ approved them; missing metadata is only reported.

const AUDIT_PACK = /\b(?:mashup|mash up|bootleg|remix|sample|dj|edit|essentials)\s+packs?\b|\bpacks?\s+(?:vol(?:ume)?\s*)?\d+\b/;
const AUDIT_ARCHIVE = /\.(?:zip|rar|7z)(?:[?#]|$)/i;
const AUDIT_FULL_SET = /\b(?:full set|dj set|live set|continuous mix|full album|mix complet|set complet|podcast|radio show|essential mix)\b/;
const AUDIT_PROMO = /\b(?:free download|download free|gratuit|out now|link in bio)\b/;
const AUDIT_NO_ARTIST = new Set(['artiste inconnu', 'unknown', 'unknown artist', 'various artists', 'va']);
const AUDIT_REASONS = {
  pack: 'Pack ou archive probable : ce libellé ne décrit pas forcément un titre individuel',
  fullSet: 'Set, émission ou mix complet probable',
  long: 'Durée supérieure à 20 minutes : mix long ou durée à vérifier',
  short: 'Moins de 45 secondes : extrait, sample ou durée à vérifier',
  promo: 'Mention promotionnelle dans le titre ; elle ne suffit pas à exclure un vrai morceau',
  artist: 'Artiste absent ou non identifié',
  genre: 'Genre absent : ne pas le déduire d’un nom de pack',
  bpm: 'BPM absent',
  key: 'Tonalité absente ou illisible',
  duration: 'Durée absente',
};

// The file name without its folder, query, fragment and extension; empty when it cannot be decoded.
function auditFileLeaf(location) {
  const bare = String(location ?? '').split(/[?#]/)[0];
  let decoded;
  try { decoded = decodeURIComponent(bare); } catch (error) { return ''; }
  const leaf = decoded.split(/[/\\]/).pop() || '';
  return normText(leaf.replace(/\.[a-z0-9]{2,5}$/i, ''));
}

function auditSeconds(t) {
  const measured = Number(t.audioDuration);
  if (Number.isFinite(measured) && measured !== 0) return measured;
  const listed = Number(t.duration);
  return Number.isFinite(listed) ? listed : 0;
}

function auditVerdict(t) {
  const title = normText(t.name);
  const leaf = auditFileLeaf(t.location);
  const either = (pattern) => pattern.test(title) || pattern.test(leaf);
  const seconds = auditSeconds(t);
  const blocking = [];
  const notes = [];
  if (either(AUDIT_PACK) || AUDIT_ARCHIVE.test(String(t.location ?? ''))) blocking.push(AUDIT_REASONS.pack);
  if (either(AUDIT_FULL_SET)) blocking.push(AUDIT_REASONS.fullSet);
  if (seconds > 1200) blocking.push(AUDIT_REASONS.long);
  else if (seconds > 0 && seconds < 45) blocking.push(AUDIT_REASONS.short);
  if (AUDIT_PROMO.test(title)) notes.push(AUDIT_REASONS.promo);
  const artist = String(t.artist ?? '').trim().toLowerCase();
  if (!artist || AUDIT_NO_ARTIST.has(artist)) notes.push(AUDIT_REASONS.artist);
  if (!String(t.genre ?? '').trim()) notes.push(AUDIT_REASONS.genre);
  if (!(Number(t.bpm) > 0)) notes.push(AUDIT_REASONS.bpm);
  if (!camelotParts(normalizeKey(t.key))) notes.push(AUDIT_REASONS.key);
  if (seconds === 0) notes.push(AUDIT_REASONS.duration);
  const approved = t.djContentApproved === true;
  const suspect = blocking.length > 0;
  return { blocked: suspect && !t.djContentApproved, suspect, approved, reasons: [...blocking, ...notes] };
}

// Recomputed only when a field the audit reads changes.
function inspectTrackContent(t) {
  if (!t || typeof t !== 'object') return { blocked: false, suspect: false, approved: false, reasons: [] };
  const key = [t.name, t.artist, t.genre, t.location, t.duration, t.audioDuration, t.bpm, t.key, t.djContentApproved === true].join('\u0001');
  const cached = VEXMORA_V32.contentCache.get(t);
  if (cached && cached.key === key) return cached.verdict;
  const verdict = auditVerdict(t);
  VEXMORA_V32.contentCache.set(t, { key, verdict });
  return verdict;
}

provideCore('inspectTrackContent', inspectTrackContent);
VexMoraLibrary.configure({ blockedContent: (track) => inspectTrackContent(track).blocked });

const AUDIT_VIEW_TEXTS = {
  approvedMessage: ['ui.1a7de03ba673', 'Contenu validé. Les autres filtres et contraintes restent actifs.'],
  withdrawnMessage: ['ui.661229195e86', 'Validation annulée : contrôle automatique réactivé.'],
  confirm: ['ui.32da6e208885', 'Confirmer : morceau individuel'],
  withdraw: ['ui.88e9c9786dcf', 'Annuler ma validation'],
  blocked: ['ui.49c1c6b5add2', '⚠ À vérifier · hors génération'],
  approved: ['ui.f071b6785419', 'Contenu validé manuellement'],
  notes: ['ui.2ac44247a31c', 'Métadonnées à vérifier'],
  summary: ['ui.8fd6caf871b6', 'Contrôle de la collection · {blocked} entrées écartées · {flagged} à vérifier sur {total}'],
  showBlocked: ['ui.0e9ba6f42a9d', 'Voir les entrées écartées'],
};

function auditText(name, params) {
  return coreText(AUDIT_VIEW_TEXTS[name][0], AUDIT_VIEW_TEXTS[name][1], params);
}

// The DJ confirms a suspect entry as one track, or withdraws that confirmation.
async function toggleContentApproval(id) {
  const track = S.tracks.find((t) => String(t?.id) === String(id));
  if (!track) return false;
  track.djContentApproved = track.djContentApproved !== true;
  libraryEdited();
  refreshAll();
  showToast(auditText(track.djContentApproved ? 'approvedMessage' : 'withdrawnMessage'), 'good');
  return save();
}

// The badge of a track in the library table: its label, the reasons, and the approval button when suspect.
function contentBadge(t) {
  const verdict = inspectTrackContent(t);
  if (!verdict.reasons.length) return null;
  let label = auditText('notes');
  if (verdict.blocked) label = auditText('blocked');
  else if (verdict.approved) label = auditText('approved');
  const badge = vmElement('span', null, { className: 'contentBadge' + (verdict.blocked ? ' blocked' : '') });
  badge.append(vmElement('b', label), ' · ', vmElement('span', rawText(verdict.reasons.map(plainText).join(' · '))));
  if (verdict.suspect) {
    const button = vmElement('button', auditText(verdict.approved ? 'withdraw' : 'confirm'), { type: 'button', className: 'btn small' });
    button.onclick = () => toggleContentApproval(t.id);
    badge.append(' ', button);
  }
  return badge;
}

function* contentCountSteps(tracks) {
  let blocked = 0;
  let flagged = 0;
  for (const t of tracks) {
    yield;
    const verdict = inspectTrackContent(t);
    if (verdict.blocked) blocked += 1;
    if (verdict.reasons.length) flagged += 1;
  }
  return { blocked, flagged, total: tracks.length };
}

function showBlockedContent() {
  VexMoraLibrary.apply({ ...VexMoraLibrary.filters(), personalFilter: 'content' });
  renderLibrary();
}

// The summary line above the library table, with the way to the entries kept out.
const libraryContentCounts = memoOnLibrary(() => runToEnd(contentCountSteps(S.tracks)), () => contentCountSteps(S.tracks));

function contentSummary() {
  const box = vmElement('div', null, { className: 'contentSummary' });
  box.append(vmElement('span', auditText('summary', libraryContentCounts())), ' ');
  const button = vmElement('button', auditText('showBlocked'), { type: 'button', className: 'btn small' });
  button.onclick = showBlockedContent;
  box.appendChild(button);
  return box;
}
