/* A set built around one chosen track: the Create-a-set fields are filled as by
   hand (imposed opening, family, tempo window, energy), the three proposals are
   generated, and the DJ's own settings are kept apart until given back.
   The plan, the guess and the banner chips are pure and run without a page. */
(function (root) {
  'use strict';

  const STORE = 'quarnel:set-from-track';
  const FIELDS = ['genGenre1', 'genGenre2', 'genGenre3', 'genDuration', 'genBpmMin', 'genBpmMax', 'genMode',
    'genEnergyStart', 'genEnergyEnd', 'genCount', 'genSeed', 'briefSources', 'briefContext', 'briefStyle'];
  const RESET = { briefContext: 'free', briefStyle: 'coherent', briefSources: 'all' };
  const STATE_FIELDS = ['studio', 'anchors', 'subPrefs', 'avoidRepeats', 'djPreset', 'seedId'];
  const BANNER_ID = 'vmProductStartTrackBanner';
  const BANNER_CLASS = 'vmSetFromTrackBanner';
  const GENERATE_DELAY_MS = 60;
  const LATE_PAINT_MS = 1500;

  const OWN_TEXTS = {
    missing: { fr: 'Morceau introuvable', en: 'Track not found', es: 'Pista no encontrada', it: 'Brano non trovato', 'zh-CN': '找不到该曲目' },
    unsaved: {
      fr: 'Départ choisi, sauvegarde non confirmée', en: 'Opening chosen, save not confirmed',
      es: 'Inicio elegido, guardado no confirmado', it: 'Apertura scelta, salvataggio non confermato', 'zh-CN': '已选择开场曲，保存未确认',
    },
    imposed: { fr: 'Départ imposé : ', en: 'Imposed opening: ', es: 'Inicio impuesto: ', it: 'Apertura imposta: ', 'zh-CN': '指定开场：' },
    remove: { fr: 'Retirer', en: 'Remove', es: 'Quitar', it: 'Rimuovi', 'zh-CN': '移除' },
    automatic: { fr: 'Automatique', en: 'Automatic', es: 'Automático', it: 'Automatico', 'zh-CN': '自动' },
  };

  // ---- pure part ----------------------------------------------------------

  function num(value) {
    const n = Number(value);
    return Number.isFinite(n) ? n : 0;
  }

  function autoPlan(track, energyOf) {
    const plan = {};
    const bpm = Math.round(num(track?.bpm));
    let e = 0;
    try { e = num(typeof energyOf === 'function' ? energyOf(track) : track?.energy); } catch (_) { e = num(track?.energy); }
    if (e > 0 && e <= 10) e *= 10;
    if (bpm >= 60 && bpm <= 220) { plan.bpmMin = bpm - 3; plan.bpmMax = bpm + 6; }
    if (e > 0) {
      plan.energyStart = Math.round(Math.min(90, Math.max(20, e)));
      plan.energyEnd = Math.min(95, plan.energyStart + 25);
    }
    return plan;
  }

  function usableFamily(name) {
    const text = String(name || '');
    return text && text !== 'Other' ? text : '';
  }

  function guessFamily(tracks, plan, familyOf) {
    if (!plan || plan.bpmMin === undefined || typeof familyOf !== 'function') return '';
    const counts = new Map();
    let best = '', top = 0;
    for (const t of Array.isArray(tracks) ? tracks : []) {
      const bpm = num(t?.bpm);
      if (!String(t?.genre || '').trim() || !bpm || bpm < plan.bpmMin || bpm > plan.bpmMax) continue;
      const family = usableFamily(familyOf(t.genre));
      if (!family) continue;
      const n = (counts.get(family) || 0) + 1;
      counts.set(family, n);
      if (n > top) { top = n; best = family; }
    }
    return best;
  }

  function chips(track, plan, family, minutes, guessed) {
    const list = [{ key: 'look.sft.chipOpen', text: 'En ouverture' }];
    if (family) list.push(guessed ? { key: 'look.sft.chipGuess', text: 'Genre deviné :', value: family } : { text: family });
    if (plan?.bpmMin !== undefined) list.push({ text: `${plan.bpmMin}–${plan.bpmMax} BPM` });
    if (track?.key) list.push({ key: 'look.sft.chipKey', text: 'Clé de départ', value: String(track.key) });
    if (plan?.energyStart !== undefined) list.push({ key: 'look.sft.chipEnergy', text: 'Énergie', value: `${plan.energyStart} → ${plan.energyEnd}` });
    if (num(minutes) > 0) list.push({ text: `${num(minutes)} min` });
    return list;
  }

  // A quoted CSS url(): quotes, backslashes and line breaks are escaped, so no
  // address can close the string or the declaration.
  function cssUrl(url) {
    return `url("${String(url).replace(/["\\\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}")`;
  }

  const api = { STORE, FIELDS, RESET, autoPlan, guessFamily, chips, cssUrl };
  root.VexMoraSetFromTrack = api;
  const doc = root.document;
  if (!doc) return;

  // ---- page part ----------------------------------------------------------

  const B = () => root.VexMoraBridge;
  const I = () => root.VexMoraI18n;
  const byId = (id) => doc.getElementById(id);
  const state = () => B()?.state || {};
  const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));
  const findTrack = (id) => (state().tracks || []).find((t) => t && String(t.id) === String(id)) || null;

  function own(name) {
    const lang = String(I()?.getLocale?.() || 'fr');
    const row = OWN_TEXTS[name];
    return row[lang] || row[lang.split('-')[0]] || row.fr;
  }

  function keyText(key, french) {
    const value = I()?.t?.(key);
    return value && value !== key ? value : french;
  }

  function toast(message, tone) {
    B()?.showToast?.(message, tone);
  }

  function familyOf(genre) {
    return usableFamily(root.VexMoraLibrary?.genreFamily?.(String(genre || '')));
  }

  function readMemo() {
    try {
      const memo = JSON.parse(root.localStorage.getItem(STORE) || 'null');
      return memo && typeof memo === 'object' ? memo : null;
    } catch (_) { return null; }
  }

  function writeMemo(memo) {
    try { root.localStorage.setItem(STORE, JSON.stringify(memo)); return true; } catch (_) { return false; }
  }

  function dropMemo() {
    try { root.localStorage.removeItem(STORE); } catch (_) { /* nothing stored */ }
  }

  function putValue(id, value, withEvent) {
    const el = byId(id);
    if (!el) return;
    if (el.type === 'checkbox') el.checked = !!value;
    else {
      const text = value === undefined || value === null ? '' : String(value);
      if (el.tagName === 'SELECT' && text && ![...el.options].some((o) => o.value === text)) {
        const option = doc.createElement('option');
        option.value = text;
        option.textContent = text;
        el.appendChild(option);
      }
      el.value = text;
    }
    if (withEvent) el.dispatchEvent(new root.Event('change', { bubbles: true }));
  }

  function fieldDefault(id, fallback) {
    const el = byId(id);
    return el && el.defaultValue !== '' ? el.defaultValue : fallback;
  }

  function ownSettings() {
    const s = state();
    const fields = {};
    for (const id of FIELDS) {
      const el = byId(id);
      if (el) fields[id] = el.value;
    }
    const settings = { fields, auto: !!byId('briefAutoTempo')?.checked };
    for (const name of STATE_FIELDS) settings[name] = copy(s[name]);
    return settings;
  }

  function resetSettings(plan) {
    const s = state();
    if ((s.studio?.context || '') !== RESET.briefContext) putValue('briefContext', RESET.briefContext, true);
    Object.assign(s, { anchors: { start: '', peak: '', end: '' }, subPrefs: {}, avoidRepeats: false, djPreset: 'club', seedId: '' });
    s.studio = { ...s.studio, journey: false, required: [], avoidArtists: '', b2b: false, direction: RESET.briefStyle, source: RESET.briefSources };
    putValue('briefStyle', RESET.briefStyle);
    putValue('briefSources', RESET.briefSources);
    for (const id of ['genGenre1', 'genGenre2', 'genGenre3', 'genSeed', 'briefGenre']) putValue(id, '');
    const minutes = fieldDefault('genDuration', '90');
    putValue('genDuration', minutes);
    putValue('briefDuration', minutes);
    putValue('genCount', fieldDefault('genCount', ''));
    if (plan.bpmMin !== undefined) {
      s.studio = { ...s.studio, briefTempo: 'manual' };
      putValue('briefAutoTempo', false);
      putValue('genBpmMin', plan.bpmMin);
      putValue('genBpmMax', plan.bpmMax);
    }
    if (plan.energyStart !== undefined) {
      putValue('genMode', 'smart');
      putValue('genEnergyStart', plan.energyStart);
      putValue('genEnergyEnd', plan.energyEnd);
      putValue('briefEnergy', 'custom');
    }
  }

  function trackText(track) {
    return [track?.artist, track?.name].map((v) => String(v || '').trim()).filter(Boolean).join(' — ');
  }

  function placeBanner(banner) {
    const page = byId('generator');
    if (!page || banner.parentNode === page) return;
    const strip = [...page.children].find((el) => el.classList.contains('vm-ux-tabs'));
    if (strip) strip.after(banner);
    else page.prepend(banner);
  }

  function saveState() {
    try {
      const answer = B()?.save?.();
      if (answer === false) toast(own('unsaved'), 'bad');
      else if (answer && typeof answer.then === 'function') {
        answer.then((ok) => { if (ok === false) toast(own('unsaved'), 'bad'); }, (e) => toast(String(e?.message || e), 'bad'));
      }
    } catch (e) { toast(String(e?.message || e), 'bad'); }
  }

  function startSetFromTrack(track, options = {}) {
    const lib = track ? findTrack(track.id) : null;
    if (!lib) { toast(own('missing'), 'bad'); return false; }
    const s = state();
    const anchors = s.anchors && typeof s.anchors === 'object' && !Array.isArray(s.anchors) ? s.anchors : { start: '', peak: '', end: '' };
    s.anchors = { start: '', peak: '', end: '', ...anchors, start: String(lib.id) };
    s.seedId = '';
    putValue('genSeed', '');
    const label = byId('anchor-start-label');
    if (label) label.textContent = trackText(lib);
    const given = Object.prototype.hasOwnProperty.call(options, 'family');
    const family = given ? String(options.family || '') : familyOf(lib.genre);
    root.VexMoraProductUX?.navigate?.('generator', 'criteria');
    if (!given && family) putValue('briefGenre', family, true);
    const old = byId(BANNER_ID);
    if (old) old.remove();
    const banner = doc.createElement('div');
    banner.id = BANNER_ID;
    banner.className = 'vmStartTrackBanner';
    const text = doc.createElement('span');
    text.textContent = own('imposed') + trackText(lib) + (family ? ` · ${family}` : '');
    const remove = doc.createElement('button');
    remove.type = 'button';
    remove.className = 'btn';
    remove.textContent = own('remove');
    remove.addEventListener('click', () => {
      if (String(state().anchors?.start || '') === String(lib.id)) {
        state().anchors = { ...state().anchors, start: '' };
        if (label) label.textContent = own('automatic');
        saveState();
      }
      banner.remove();
    });
    banner.append(text, ' ', remove);
    placeBanner(banner);
    saveState();
    return true;
  }

  function ensureStartEntry() {
    const product = root.VexMoraProductUX;
    if (product && typeof product.startSetFromTrack !== 'function') product.startSetFromTrack = startSetFromTrack;
    return product?.startSetFromTrack;
  }

  function create(track) {
    const start = ensureStartEntry();
    if (!track || typeof start !== 'function') return false;
    const lib = findTrack(track.id);
    if (!lib) return start(track);
    const memo = readMemo();
    const kept = memo?.own || ownSettings();
    const plan = autoPlan(lib, B()?.trackEnergy);
    resetSettings(plan);
    const family = familyOf(lib.genre);
    const guessed = family ? '' : guessFamily(state().tracks, plan, (g) => root.VexMoraLibrary?.genreFamily?.(g));
    if (!String(lib.genre || '').trim()) {
      state().studio = { ...state().studio, direction: 'free' };
      putValue('briefStyle', 'free');
    }
    const chosen = family || guessed;
    putValue('genGenre1', chosen);
    putValue('briefGenre', chosen);
    if (!start(lib, { family: chosen })) return false;
    const shownFamily = byId('briefGenre')?.value || '';
    const minutes = num(byId('genDuration')?.value);
    const info = { id: String(lib.id), name: String(lib.name || ''), artist: String(lib.artist || ''), genre: String(lib.genre || '') };
    const stored = writeMemo({
      own: kept, track: String(lib.id), trackInfo: info,
      chips: chips(lib, plan, shownFamily, minutes, !!guessed && guessed === shownFamily),
    });
    if (stored) paintBanner();
    else byId(BANNER_ID)?.remove();
    root.setTimeout(() => byId('generateBtn')?.click(), GENERATE_DELAY_MS);
    return true;
  }

  function restore() {
    const memo = readMemo();
    const kept = memo?.own;
    if (!kept || typeof kept !== 'object') return false;
    const fields = kept.fields || {};
    for (const id of FIELDS) if (Object.prototype.hasOwnProperty.call(fields, id)) putValue(id, fields[id]);
    const s = state();
    for (const name of STATE_FIELDS) if (kept[name] !== undefined) s[name] = copy(kept[name]);
    putValue('briefAutoTempo', !!kept.auto);
    putValue('briefDuration', fields.genDuration ?? '');
    const label = byId('anchor-start-label');
    if (!s.anchors?.start && label) label.textContent = keyText('look.sft.automatic', own('automatic'));
    putValue('briefGenre', fields.genGenre1 || '', true);
    putValue('genGenre2', fields.genGenre2 || '');
    putValue('genGenre3', fields.genGenre3 || '');
    if (kept.studio) s.studio = { ...s.studio, journey: kept.studio.journey };
    if (!kept.auto) {
      putValue('genBpmMin', fields.genBpmMin ?? '');
      putValue('genBpmMax', fields.genBpmMax ?? '');
    }
    saveState();
    dropMemo();
    removeBanner();
    return true;
  }

  function removeBanner() {
    const banner = byId(BANNER_ID);
    if (banner && banner.classList.contains(BANNER_CLASS)) banner.remove();
  }

  function node(tag, className, text) {
    const el = doc.createElement(tag);
    if (className) el.className = className;
    if (text !== undefined) el.textContent = text;
    return el;
  }

  function chipText(chip) {
    if (!chip || typeof chip !== 'object') return '';
    const label = chip.key ? keyText(chip.key, String(chip.text || '')) : String(chip.text || '');
    return chip.value !== undefined && chip.value !== '' ? `${label} ${chip.value}` : label;
  }

  function openAdjust() {
    const fold = byId('vmGenMore');
    if (!fold) return;
    if ('open' in fold) fold.open = true;
    fold.scrollIntoView?.({ behavior: 'smooth', block: 'start' });
  }

  function paintBanner() {
    const memo = readMemo();
    const page = byId('generator');
    if (!memo || !memo.track || !page) { removeBanner(); return; }
    const track = findTrack(memo.track) || memo.trackInfo || {};
    let banner = byId(BANNER_ID);
    if (!banner) banner = node('div');
    banner.id = BANNER_ID;
    banner.className = `vmStartTrackBanner ${BANNER_CLASS}`;
    banner.textContent = '';
    banner.hidden = false;
    banner.style.display = '';
    const art = node('div', 'vmSftArt');
    art.setAttribute('aria-hidden', 'true');
    const url = root.VexMoraLook?.trackArtwork?.(track);
    if (url) art.style.backgroundImage = cssUrl(url);
    const body = node('div', 'vmSftBody');
    const name = String(track.name || '');
    const artist = String(track.artist || '');
    const list = node('div', 'vmSftChips');
    for (const chip of Array.isArray(memo.chips) ? memo.chips : []) list.appendChild(node('span', 'vmSftChip', chipText(chip)));
    body.append(
      node('p', 'vmSftEyebrow', keyText('look.sft.eyebrow', 'Set créé à partir de ce titre')),
      node('h3', 'vmSftTitle', artist ? `${name} — ${artist}` : name),
      list,
      node('p', 'vmSftNote small', keyText('look.sft.note', 'Réglages automatiques, séparés des tiens : tes propres réglages restent de côté jusqu’au retour.')),
    );
    const actions = node('div', 'vmSftActions');
    const adjust = node('button', 'btn', keyText('look.sft.adjust', 'Ajuster ces réglages'));
    adjust.type = 'button';
    adjust.addEventListener('click', openAdjust);
    const back = node('button', 'btn primary', keyText('look.sft.back', '↩ Revenir à mes réglages'));
    back.type = 'button';
    back.addEventListener('click', () => restore());
    actions.append(adjust, back);
    banner.append(art, body, actions);
    placeBanner(banner);
  }

  Object.assign(api, { create, restore, paintBanner, startSetFromTrack });
  ensureStartEntry();
  root.addEventListener('vexmora:workspace-ready', ensureStartEntry);
  root.addEventListener('vexmora:navigation', (event) => {
    if (event.detail?.id === 'generator') root.setTimeout(paintBanner, 0);
  });
  root.addEventListener('vexmora:language-changed', () => { if (byId(BANNER_ID)?.classList.contains(BANNER_CLASS)) paintBanner(); });
  const late = () => root.setTimeout(paintBanner, LATE_PAINT_MS);
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', late, { once: true });
  else late();
})(typeof window !== 'undefined' ? window : globalThis);
