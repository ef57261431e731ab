// Covers from MusicBrainz and its Cover Art Archive for tracks whose files carry
// none. The host sends the search (one shared pace for the whole program); this
// module ranks the recordings with DJ-aware title rules, checks the image and
// keeps the cover's https address on the track, so later starts skip it.
(function () {
  'use strict';
  const root = window;
  if (root.VexMoraArtworkExternal) return;

  const VERSION = 'online-mb1';
  const MB_DELAY = 1100;
  const OFFLINE_STREAK = 6;
  const SAVE_EVERY = 25;
  const MIN_SCORE = 78;
  const MAX_RELEASES = 3;
  const MAX_CANDIDATES = 3;
  const IMAGE_TIMEOUT = 9000;
  const UPDATE_COALESCE = 1500;
  const HAS_ART = /^(https?:|data:image\/|blob:)/i;
  const ARTIST_STOP = new Set(['and', 'x', 'vs', 'versus', 'feat', 'featuring', 'ft', 'with']);
  const KEYS = {
    'Trouver les pochettes manquantes': 'ui.a5017ae36881',
    'Arrêter la recherche': 'ui.5c316fbd532a',
    'Recherche des pochettes en cours': 'ui.a385728a53af',
    ' · déjà en cours': 'ui.152d028cfb82',
    'Aucun titre sans pochette à chercher.': 'ui.9675b9615dd6',
    'Pochettes en ligne : {i} / {n} · {found} trouvée(s) · {miss} sans correspondance · {err} erreur(s)': 'ui.935c51f28ca4',
    'Arrêté : aucun service ne répond (Internet coupé ?)': 'ui.e3f99b24db02',
    'Arrêté': 'ui.4b5c575af222',
    'Terminé': 'ui.f28acc85bfcb',
    ' · {found} pochette(s) ajoutée(s) · {miss} sans correspondance · {err} erreur(s).': 'ui.3688eae65cd8',
    ' Elles sont gardées : aucune nouvelle recherche au prochain démarrage.': 'ui.328de6026d30',
    'Arrêt demandé…': 'ui.76156199708a',
    'recherche disponible dans l’appli installée': 'ui.aba65769eab8',
  };

  // ---- pure model ------------------------------------------------------------

  function norm(text) {
    return String(text ?? '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
      .replace(/&/g, ' and ').replace(/[^a-z0-9]+/g, ' ').trim();
  }

  function tokens(artist) {
    return norm(artist).split(' ').filter((w) => w && !ARTIST_STOP.has(w));
  }

  function overlap(a, b) {
    const A = new Set(a);
    const B = new Set(b);
    if (!A.size || !B.size) return 0;
    let shared = 0;
    for (const t of A) if (B.has(t)) shared++;
    return shared / Math.max(A.size, B.size);
  }

  const FEAT = /\s*[([]?\s*\b(?:feat|featuring|ft)\b\.?\s[^)\]]*[)\]]?/gi;
  const VERSION_WORDS = /\b(?:remix|mix|edit|version|rework|extended|radio|club|dub|instrumental|clean|explicit)\b/i;
  const BASE_DROP = new Set(['extended', 'original', 'radio', 'club', 'dub', 'mix', 'edit', 'version', 'instrumental', 'clean', 'explicit']);
  const REMIX_DROP = new Set(['remix', 'rework', 'mix', 'extended', 'radio', 'club', 'edit', 'version']);

  function titleBase(title) {
    const text = String(title ?? '').replace(FEAT, ' ')
      .replace(/[([]([^)\]]*)[)\]]/g, (group, inside) => (VERSION_WORDS.test(inside) ? ' ' : group));
    return norm(text).split(' ').filter((w) => w && !BASE_DROP.has(w)).join(' ');
  }

  function namedRemix(title) {
    const groups = String(title ?? '').match(/[([][^)\]]*[)\]]/g) || [];
    const group = groups.find((g) => /\b(?:remix|rework)\b/i.test(g));
    if (!group) return '';
    return norm(group).split(' ').filter((w) => w && !REMIX_DROP.has(w)).join(' ');
  }

  function artistScore(artist, credit) {
    const a = norm(artist);
    const b = norm(credit);
    if (!a || !b) return 0;
    if (a === b) return 50;
    const ta = tokens(artist);
    const tb = tokens(credit);
    const o = overlap(ta, tb);
    if (o >= 0.99) return 48;
    if (o >= 0.75) return 43;
    if (o >= 0.5) return tb.every((t) => ta.includes(t)) ? 40 : 32;
    if (a.includes(b) || b.includes(a)) return 30;
    return 0;
  }

  function trackTitle(track) {
    return String(track && (track.name || track.title) || '');
  }

  function score(track, row) {
    let total = artistScore(track.artist, row.artistName);
    const title = trackTitle(track);
    const nt = norm(title);
    const nr = norm(row.trackName);
    const bt = titleBase(title);
    const br = titleBase(row.trackName);
    if (nt && nt === nr) total += 50;
    else if (bt && bt === br) total += 44;
    else if (bt && br && (bt.includes(br) || br.includes(bt))) total += 28;
    const rt = namedRemix(title);
    const rr = namedRemix(row.trackName);
    if (rt && rr) total += overlap(rt.split(' '), rr.split(' ')) >= 0.6 ? 10 : -28;
    else if (rt) total -= 14;
    else if (rr) total -= 6;
    const mine = Number(track.duration || track.totalTime || 0);
    const theirs = Number(row.trackTimeMillis || 0) / 1000;
    if (mine > 0 && theirs > 0) {
      const gap = Math.abs(mine - theirs);
      if (gap <= 4) total += 8;
      else if (gap <= 12) total += 5;
      else if (gap >= 90) total -= 4;
    }
    return total;
  }

  function durationSeconds(track) {
    const d = Number(track && (track.duration || track.totalTime));
    return Number.isFinite(d) && d > 0 ? Math.round(d) : 0;
  }

  function signature(track) {
    return norm(track.artist) + '|' + norm(trackTitle(track)) + '|' + durationSeconds(track);
  }

  function checkedMark(track) {
    return VERSION + '|' + signature(track);
  }

  function hasArt(track) {
    return !!track && (HAS_ART.test(String(track.artworkUrl || '')) || !!track.artworkCacheKey);
  }

  function queryText(track) {
    const base = (titleBase(trackTitle(track)) || norm(trackTitle(track))).replace(/"/g, '');
    const artist = String(track.artist || '').trim().replace(/"/g, '');
    return 'recording:"' + base + '"' + (artist ? ' AND artist:"' + artist + '"' : '');
  }

  const TYPE_RANK = { single: 0, ep: 1, album: 2 };

  function releaseOrder(releases) {
    return (Array.isArray(releases) ? releases : [])
      .filter((r) => r && r.id && (r.status || 'Official') === 'Official'
        && !((r['release-group'] && r['release-group']['secondary-types']) || []).length)
      .map((r, i) => ({ r, i, rank: TYPE_RANK[String((r['release-group'] || {})['primary-type'] || '').toLowerCase()] ?? 3 }))
      .sort((x, y) => x.rank - y.rank || x.i - y.i)
      .slice(0, MAX_RELEASES)
      .map((x) => x.r);
  }

  function creditText(credit) {
    return (Array.isArray(credit) ? credit : []).map((c) => String(c && c.name || '') + String(c && c.joinphrase || '')).join('');
  }

  function resultRows(answer, hosts) {
    const rows = [];
    for (const rec of (answer && Array.isArray(answer.recordings) ? answer.recordings : [])) {
      if (!rec) continue;
      for (const rel of releaseOrder(rec.releases)) {
        const id = encodeURIComponent(String(rel.id));
        rows.push({
          trackName: String(rec.title || ''),
          artistName: creditText(rec['artist-credit']),
          trackTimeMillis: Number(rec.length) || 0,
          art: 'https://' + hosts.coverArt + '/release/' + id + '/front-500',
          store: 'https://' + hosts.site + '/release/' + id,
        });
      }
    }
    return rows;
  }

  function ranked(track, rows) {
    return rows.map((row, i) => ({ row, score: score(track, row), i }))
      .filter((c) => c.score >= MIN_SCORE)
      .sort((a, b) => b.score - a.score || a.i - b.i)
      .slice(0, MAX_CANDIDATES);
  }

  const QUEUE_SLICE = 256;

  // The tracks still to search, those on screen first. A generator, so a big
  // library is walked in slices between yields instead of in one long task.
  function* queueSteps(tracks, visibleIds) {
    const wanted = (t) => t && !hasArt(t) && trackTitle(t).trim() && t.artworkExternalChecked !== checkedMark(t);
    const seen = new Set();
    const out = [];
    const byId = new Map();
    for (let i = 0; i < tracks.length; i++) {
      if (i % QUEUE_SLICE === QUEUE_SLICE - 1) yield;
      const t = tracks[i];
      if (t && t.id !== undefined) byId.set(String(t.id), t);
    }
    const add = (t) => {
      if (!wanted(t) || seen.has(t)) return;
      seen.add(t);
      out.push(t);
    };
    for (const id of visibleIds || []) add(byId.get(String(id)));
    for (let i = 0; i < tracks.length; i++) {
      if (i % QUEUE_SLICE === QUEUE_SLICE - 1) yield;
      add(tracks[i]);
    }
    return out;
  }

  function buildQueue(tracks, visibleIds) {
    return root.VexMoraLibrary.runSteps(queueSteps(tracks, visibleIds));
  }

  // In slices through the core's task runner; at once where no core runs.
  function buildQueueInSlices(tracks, visibleIds, slicer) {
    if (typeof slicer !== 'function') return Promise.resolve(buildQueue(tracks, visibleIds));
    return slicer(queueSteps(tracks, visibleIds));
  }

  const model = {
    VERSION, norm, tokens, overlap, titleBase, namedRemix, artistScore, score, signature, checkedMark, hasArt,
    queryText, releaseOrder, resultRows, ranked, buildQueue, buildQueueInSlices,
  };

  // ---- page ------------------------------------------------------------------

  function fill(text, params) {
    return String(text).replace(/\{(\w+)\}/g, (w, n) => (params && params[n] !== undefined ? String(params[n]) : ''));
  }

  function say(french, params) {
    const i18n = root.VexMoraI18n;
    const key = KEYS[french];
    return i18n && typeof i18n.t === 'function' && key ? i18n.t(key, params) : fill(french, params);
  }

  function hosts() {
    const s = root.VexMoraHostSettings && root.VexMoraHostSettings.covers;
    return { coverArt: (s && s.coverArtHost) || 'coverartarchive.org', site: (s && s.musicbrainzSiteHost) || 'musicbrainz.org' };
  }

  function host() {
    const desktop = root.__QUARNEL__;
    return desktop && desktop.core && typeof desktop.core.invoke === 'function' ? desktop.core : null;
  }

  function bridge() {
    return root.VexMoraBridge || null;
  }

  function libraryTracks() {
    const b = bridge();
    return b && b.state && Array.isArray(b.state.tracks) ? b.state.tracks : [];
  }

  // 'ok' when it loads wider than one pixel, 'refused' on an error or a 1-pixel image, 'timeout' otherwise.
  function checkImage(address) {
    return new Promise((resolve) => {
      if (typeof Image !== 'function') {
        resolve('timeout');
        return;
      }
      const img = new Image();
      const done = (verdict) => {
        clearTimeout(timer);
        img.onload = img.onerror = null;
        resolve(verdict);
      };
      const timer = setTimeout(() => {
        done('timeout');
        img.src = '';
      }, IMAGE_TIMEOUT);
      img.onload = () => done(img.naturalWidth > 1 ? 'ok' : 'refused');
      img.onerror = () => done('refused');
      img.src = address;
    });
  }

  let lastSearchAt = 0;
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // {row, score} when matched, null when answered without match; throws when there was no answer.
  async function musicbrainz(track) {
    const core = host();
    if (!core) throw new Error(say('recherche disponible dans l’appli installée'));
    const since = Date.now() - lastSearchAt;
    if (lastSearchAt && since < MB_DELAY) await wait(MB_DELAY - since);
    lastSearchAt = Date.now();
    const body = await core.invoke('native_musicbrainz_search', { query: queryText(track) });
    const answer = JSON.parse(typeof body === 'string' ? body : JSON.stringify(body));
    const candidates = ranked(track, resultRows(answer, hosts()));
    let timedOut = 0;
    for (const c of candidates) {
      const verdict = await api._checkImage(c.row.art);
      if (verdict === 'ok') return c;
      if (verdict === 'timeout') timedOut++;
    }
    // Images that never answered say nothing about the cover: try this track again later.
    if (candidates.length && timedOut === candidates.length) throw new Error('image host silent');
    return null;
  }

  const run = { busy: false, stop: false, last: '', state: 'completed', errors: 0, updateTimer: null };

  function status(text, bad) {
    run.last = text;
    const line = root.document && root.document.getElementById('vmArtworkExternalStatus');
    if (line) {
      line.textContent = text;
      line.style.color = bad ? '#ffb0bc' : '';
    }
    root.dispatchEvent(new CustomEvent('vexmora:artwork-online', { detail: { busy: run.busy, text, bad: !!bad } }));
  }

  function buttonText() {
    const button = root.document && root.document.getElementById('vmArtworkExternalFill');
    if (button) button.textContent = say(run.busy ? 'Arrêter la recherche' : 'Trouver les pochettes manquantes');
  }

  function announceLibrary() {
    if (run.updateTimer) return;
    run.updateTimer = setTimeout(() => {
      run.updateTimer = null;
      root.dispatchEvent(new CustomEvent('vexmora:library-updated', { detail: { kind: 'artwork' } }));
    }, UPDATE_COALESCE);
  }

  function visibleIds() {
    if (!root.document) return [];
    return [...root.document.querySelectorAll('#libraryList tr[data-library-row]')].map((tr) => tr.dataset.libraryRow);
  }

  function queue() {
    const b = bridge();
    return buildQueueInSlices(libraryTracks(), visibleIds(), b && b.runInSlices);
  }

  async function save() {
    const b = bridge();
    if (b && typeof b.save === 'function') await b.save();
  }

  async function start() {
    if (run.busy) {
      status((run.last || say('Recherche des pochettes en cours')) + say(' · déjà en cours'), false);
      return;
    }
    // Busy while the queue is built, so a second start waits its turn.
    run.busy = true;
    run.stop = false;
    const todo = await queue().catch(() => []);
    if (!todo.length || run.stop) {
      run.busy = false;
      run.stop = false;
      if (!todo.length) status(say('Aucun titre sans pochette à chercher.'), false);
      return;
    }
    run.state = 'running';
    buttonText();
    const n = todo.length;
    let found = 0;
    let miss = 0;
    let err = 0;
    let streak = 0;
    let changed = 0;
    let offline = false;
    const progress = (i) => say('Pochettes en ligne : {i} / {n} · {found} trouvée(s) · {miss} sans correspondance · {err} erreur(s)', { i, n, found, miss, err });
    status(progress(0) + '…', false);
    const changedOne = async () => {
      changed++;
      if (changed % SAVE_EVERY === 0) await save().catch(() => {});
    };
    for (let i = 0; i < n && !run.stop; i++) {
      const track = todo[i];
      let result;
      let answered = true;
      try {
        result = await musicbrainz(track);
      } catch (_) {
        answered = false;
      }
      if (answered && result) {
        const art = String(result.row.art);
        const store = String(result.row.store);
        track.artworkUrl = art.startsWith('https://') ? art : '';
        track.artworkSource = 'musicbrainz';
        track.artworkStoreUrl = store.startsWith('https://') ? store : '';
        track.artworkExternalScore = result.score;
        track.artworkExternalMissing = 0;
        track.artworkExternalChecked = checkedMark(track);
        found++;
        streak = 0;
        await changedOne();
        root.dispatchEvent(new CustomEvent('vexmora:artwork-updated', { detail: { id: track.id, ok: true, artworkUrl: track.artworkUrl } }));
        announceLibrary();
      } else if (run.stop) {
        break;
      } else if (answered) {
        track.artworkExternalChecked = checkedMark(track);
        track.artworkExternalMissing = 1;
        miss++;
        streak = 0;
        await changedOne();
      } else {
        err++;
        streak++;
        if (streak >= OFFLINE_STREAK) {
          offline = true;
          status(progress(i + 1), true);
          break;
        }
      }
      status(progress(i + 1), err > 0);
    }
    if (changed % SAVE_EVERY !== 0) await save().catch(() => {});
    const stopped = run.stop;
    run.busy = false;
    run.stop = false;
    run.errors = err;
    run.state = offline || err ? 'error' : 'completed';
    buttonText();
    let text = offline ? say('Arrêté : aucun service ne répond (Internet coupé ?)') : say(stopped ? 'Arrêté' : 'Terminé');
    text += say(' · {found} pochette(s) ajoutée(s) · {miss} sans correspondance · {err} erreur(s).', { found, miss, err });
    if (found) text += say(' Elles sont gardées : aucune nouvelle recherche au prochain démarrage.');
    status(text, offline || err > 0);
    announceLibrary();
  }

  function toggle() {
    if (run.busy) {
      run.stop = true;
      status(say('Arrêt demandé…'), false);
      return;
    }
    start();
  }

  const api = {
    ...model,
    run: () => start(),
    stop: () => {
      if (run.busy) run.stop = true;
    },
    isBusy: () => run.busy,
    feedbackState: () => ({ active: run.busy, state: run.busy ? 'running' : run.state, errors: run.errors }),
    _score: score,
    _titleBase: titleBase,
    _artistScore: artistScore,
    _queue: queue,
    _checkImage: checkImage,
    _musicbrainz: musicbrainz,
  };
  root.VexMoraArtworkExternal = api;

  let mountTries = 0;

  function mount() {
    const doc = root.document;
    if (!doc || doc.getElementById('vmArtworkExternalFill')) return;
    if (!doc.getElementById('vmArtworkLibraryDiagnostic') && mountTries++ < 20) {
      setTimeout(mount, 1000);
      return;
    }
    // Beside the local covers box, which moves with the music-folder panel.
    const anchor = doc.getElementById('vmArtworkLibraryDiagnostic') || doc.getElementById('settings');
    const box = doc.createElement('div');
    box.className = 'vm-artwork-external';
    const button = doc.createElement('button');
    button.type = 'button';
    button.id = 'vmArtworkExternalFill';
    button.className = 'btn';
    button.addEventListener('click', toggle);
    const line = doc.createElement('div');
    line.id = 'vmArtworkExternalStatus';
    line.className = 'muted small';
    box.append(button, line);
    if (anchor) anchor.appendChild(box);
    buttonText();
  }

  if (root.document) {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', mount);
    else mount();
    root.addEventListener('vexmora:language-changed', buttonText);
  }
})();
