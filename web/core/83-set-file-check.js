// The check of the current set's local files through the desktop host, the
// warning about files that can no longer be used, and the "?" help of the
// generator and studio settings.

// A host that never answers must not hold the check run forever.
const FILE_CHECK_TIMEOUT_MS = 15000;
const FOLDER_NOTICE_MS = 8000;

const setFileCheck = {
  busy: false,
  // Paths asked once per loaded native index, whatever the answer; failures are kept apart.
  asked: new Set(),
  failed: new Set(),
  index: null,
};

function checkedPath(t) {
  const native = coreService('nativeAudioStatus')?.(t);
  const absolute = String(native?.entry?.absolutePath ?? '').trim();
  return absolute || String(t?.location ?? '').trim();
}

// A new native index forgets what was asked of the previous one.
function followNativeIndex() {
  const index = playerState()?.native ?? null;
  if (index !== setFileCheck.index) {
    setFileCheck.index = index;
    setFileCheck.asked.clear();
    setFileCheck.failed.clear();
  }
}

function desktopHostReady() {
  return !!globalThis.VEXMORA_DESKTOP && typeof globalThis.__QUARNEL__?.core?.invoke === 'function';
}

function checkableTracks(tracks) {
  return (Array.isArray(tracks) ? tracks : []).filter((t) => t && isLocalTrack(t) && !vmTrackAllowedInSet(t)
    && vmTrackAllowedForPreparation(t) && !setFileCheck.asked.has(checkedPath(t)));
}

function withTimeout(promise) {
  let timer;
  const late = new Promise((resolve, reject) => { timer = setTimeout(() => reject(new Error('FILE_CHECK_TIMEOUT')), FILE_CHECK_TIMEOUT_MS); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

async function vmCheckSetFilesNow(tracks) {
  const validate = coreService('nativeValidateTrack');
  if (!nativeReady() || !validate || !desktopHostReady()) return;
  followNativeIndex();
  const list = checkableTracks(tracks);
  if (!list.length || setFileCheck.busy) return;
  setFileCheck.busy = true;
  try {
    for (const t of list) {
      const path = checkedPath(t);
      if (setFileCheck.asked.has(path)) continue;
      setFileCheck.asked.add(path);
      try {
        await withTimeout(Promise.resolve().then(() => validate(t)));
      } catch (error) {
        setFileCheck.failed.add(path);
      }
    }
  } finally {
    setFileCheck.busy = false;
  }
  try {
    coreService('renderSet')?.();
  } catch (error) {
    // The set view draws again on its next use.
  }
}

// A file whose check failed stays "unchecked" for the gate, but the set cannot count on it.
function unusableSetTrack(t) {
  if (!vmTrackAllowedForPreparation(t)) return true;
  return isLocalTrack(t) && !vmTrackAllowedInSet(t) && setFileCheck.failed.has(checkedPath(t));
}

function paintSetAvailabilityWarning() {
  const list = byId('setList');
  if (!list) return;
  list.querySelector('.setAvailabilityWarning')?.remove();
  const n = S.generated.filter((t) => t && unusableSetTrack(t)).length;
  if (n <= 0) return;
  const box = document.createElement('div');
  box.className = 'warnbox setAvailabilityWarning';
  const strong = document.createElement('strong');
  writeText(strong, `${n} fichier(s) local(aux) de ce set ne sont plus accessibles.`);
  const rest = document.createElement('span');
  writeText(rest, 'Ils peuvent provenir d’un ancien set ou d’un dossier déconnecté. Les nouvelles générations et les ajouts manuels les excluent. Reconnecte le bon dossier ou remplace ces titres.');
  box.append(strong, document.createElement('br'), rest);
  list.prepend(box);
}

function afterSetRendered() {
  followNativeIndex();
  vmCheckSetFilesNow(S.generated);
  paintSetAvailabilityWarning();
}

// After a folder connected in the browser: the screens redraw and the missing files are named.
function afterBrowserFolderConnected() {
  repaintGenerator('generator');
  coreService('renderSet')?.();
  const m = vmUnavailableLocalCount(S.generated);
  if (m > 0) showToast(`${m} fichier(s) du set actuel sont introuvables dans le dossier connecté. Les prochaines générations les excluent.`, 'bad', FOLDER_NOTICE_MS);
}

// ---- parameter help -----------------------------------------------------------

const VM_HELP_V23 = Object.freeze([
  ['genDuration', 'Durée totale visée du set. Le moteur ajuste le nombre de morceaux et leur temps prévu pour s’en approcher.'],
  ['genCount', 'Nombre maximum de morceaux. Une durée cible peut conduire Quarnel à en utiliser moins.'],
  ['genBpmMin', 'BPM minimum autorisé dans la sélection automatique.'],
  ['genBpmMax', 'BPM maximum autorisé dans la sélection automatique.'],
  ['genEnergyStart', 'Niveau d’énergie visé au début du set. C’est une cible de programmation, pas un volume audio.'],
  ['genEnergyEnd', 'Niveau d’énergie visé vers la fin du set.'],
  ['genMode', 'Forme générale de la courbe d’énergie.'],
  ['genGenre1', 'Genre ou famille dominant au début du parcours.'],
  ['genGenre2', 'Genre ou famille utilisé au milieu du parcours.'],
  ['genGenre3', 'Genre ou famille utilisé pour la dernière partie.'],
  ['genSeed', 'Morceau de départ imposé. Il doit respecter les contraintes et être disponible.'],
  ['studio-context', 'Contexte de jeu. Il influence les préférences de construction sans modifier les fichiers.'],
  ['studio-direction', 'Méthode de construction : cohérence générale, festival, techno, mélodique ou mode libre.'],
  ['studio-maxTrackMinutes', 'Exclut automatiquement les fichiers anormalement longs de la génération. 0 désactive cette limite.'],
  ['studio-playMinutes', 'Temps de jeu prévu par morceau pour calculer la durée du set. Le fichier audio n’est jamais coupé.'],
  ['studio-bpmStart', 'BPM souhaité pour les premiers titres. 0 laisse Quarnel le choisir.'],
  ['studio-bpmEnd', 'BPM souhaité pour les derniers titres. 0 laisse Quarnel le choisir.'],
  ['studio-decade', 'Favorise uniquement les titres dont l’année appartient à la décennie choisie.'],
  ['studio-chronology', 'Récompense les progressions d’année croissantes quand les années sont renseignées.'],
  ['studio-mood', 'Utilise tes repères personnels d’ambiance comme préférence.'],
  ['studio-vocals', 'Favorise les morceaux chantés ou instrumentaux selon tes repères personnels.'],
  ['studio-hitRatio', 'Proportion souhaitée de titres marqués connus pour ton public. −1 laisse ce critère libre.'],
  ['studio-artist', 'Favorise les titres de cet artiste déjà présents dans ta bibliothèque.'],
  ['studio-harmonic', 'En mode Libre, stricte interdit les tonalités inconnues ou incompatibles ; souple les pénalise seulement.'],
  ['studio-level', 'Écart maximum de BPM toléré entre deux morceaux pour les constructions guidées.'],
  ['studio-favorites', 'Ajoute un bonus aux morceaux que tu as marqués favoris.'],
  ['studio-source', 'Limite les sources autorisées. Un local connu comme introuvable est désormais exclu même si Local est autorisé.'],
  ['studio-journey', 'Active un voyage en trois grandes étapes de genre/énergie, en plus du parcours narratif interne.'],
  ['studio-stage1', 'Poids relatif de la première étape. Exemple 1/2/1 = 25 % / 50 % / 25 %.'],
  ['studio-stage2', 'Poids relatif de l’étape centrale.'],
  ['studio-stage3', 'Poids relatif de la dernière étape.'],
  ['studio-energy1', 'Énergie cible de la première étape.'],
  ['studio-energy2', 'Énergie cible de l’étape centrale.'],
  ['studio-energy3', 'Énergie cible de la dernière étape.'],
  ['studio-b2b', 'Répartit les positions entre deux DJ par blocs.'],
  ['studio-rotation', 'Nombre de morceaux joués avant de passer à l’autre DJ.'],
  ['studio-dj1', 'Nom affiché pour le premier DJ en mode B2B.'],
  ['studio-dj2', 'Nom affiché pour le second DJ en mode B2B.'],
  ['studio-djGenre1', 'Genre favorisé dans les positions du DJ 1.'],
  ['studio-djGenre2', 'Genre favorisé dans les positions du DJ 2.'],
  ['profileSelect', 'Un profil DJ est simplement une sauvegarde de tes réglages de génération (contexte, transitions, sources, voyage, titres imposés…). Ce n’est ni un compte utilisateur ni une analyse automatique de ton style.'],
]);

function translatedAttr(el, name, value) {
  if (i18n()) i18n().attr(el, name, value);
  else el.setAttribute(name, value);
}

function vmAddHelp(id, text) {
  const control = byId(id);
  if (!control || !text) return;
  translatedAttr(control, 'title', text);
  const label = document.querySelector(`label[for="${CSS.escape(id)}"]`) || control.closest('label');
  if (!label || label.querySelector('.paramHelp')) return;
  const tip = document.createElement('span');
  tip.className = 'paramHelp';
  tip.tabIndex = 0;
  tip.setAttribute('role', 'button');
  translatedAttr(tip, 'aria-label', `Aide : ${text}`);
  tip.setAttribute('data-tip', text);
  tip.setAttribute('data-i18n-ignore', '');
  tip.textContent = '?';
  // The tip explains the setting; it must not tick a box or focus a field through its label.
  tip.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
  });
  label.appendChild(tip);
}

function vmInstallParameterHelp() {
  for (const [id, text] of VM_HELP_V23) vmAddHelp(id, text);
  const toolbar = document.querySelector('#generatorStudio .profileToolbar');
  if (!toolbar || byId('profileDjExplainer')) return;
  const box = document.createElement('div');
  box.id = 'profileDjExplainer';
  box.className = 'profileDjExplainer';
  const strong = document.createElement('strong');
  writeText(strong, 'Profil DJ, c’est quoi ?');
  const rest = document.createElement('span');
  writeText(rest, ' Une mémoire de tes réglages préférés pour regénérer rapidement un type de set (ex. « Techno club », « Festival 90 min », « Warm-up »). Il enregistre les paramètres et titres imposés ; il ne copie pas le style d’un DJ et n’analyse pas automatiquement ta façon de mixer.');
  box.append(strong, rest);
  toolbar.after(box);
}

function vmInstallV23() {
  vmInstallParameterHelp();
  const marker = byId('engine');
  if (marker && !String(marker.textContent).includes('ERREUR')) engineMark('V2.5 STARTUP UX OK');
  repaintGenerator('generator');
  try {
    coreService('renderSet')?.();
  } catch (error) {
    console.warn(`[VexMora] Set view not drawn at start-up: ${error && error.message}`);
  }
}

onCore('set-rendered', afterSetRendered);
onCore('boot:engine-additions', vmInstallV23);
onCore('browser-folder-connected', afterBrowserFolderConnected);
