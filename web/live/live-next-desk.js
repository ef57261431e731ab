/* The NEXT selection on the LIVE desk: add, remove and clear with their
   notices, its rows on the page, copying a search and the two exports. The
   engine creates it and hands in the library, sources, files and storage. */
(function (root) {
  'use strict';

  const Next = root.VexMoraLiveNext;
  const XML_NAME = 'VEXMORA_NEXT_Rekordbox.xml';
  const TXT_NAME = 'VEXMORA_NEXT_Recherches.txt';
  const CLEAR_QUESTION = 'Vider uniquement la sélection QUARNEL NEXT de cette installation ?';

  // The clipboard, else an off-screen text area and the browser's copy command.
  function commandCopy(value) {
    const doc = root.document;
    const area = doc.createElement('textarea');
    area.value = value;
    area.setAttribute('readonly', '');
    area.className = 'vm-live-offscreen';
    doc.body.appendChild(area);
    area.select();
    let ok = false;
    try {
      ok = doc.execCommand('copy');
    } catch {
      ok = false;
    }
    area.remove();
    return ok;
  }

  async function copyText(value) {
    try {
      await root.navigator.clipboard.writeText(value);
      return true;
    } catch {
      return commandCopy(value);
    }
  }

  function create(deps) {
    const doc = root.document;
    const I = root.VexMoraI18n;
    const raw = (value) => I.raw(String(value ?? ''));
    const byId = (id) => doc.getElementById(id);
    let selection = Next.empty();
    let restored = null;
    let restoredFrom = null;

    function notice(french, good) {
      const node = byId('vmLiveNextStatus');
      if (node) {
        I.text(node, french);
        node.setAttribute('data-tone', good ? 'good' : 'warn');
      }
      const bridge = root.VexMoraBridge;
      if (bridge && typeof bridge.showToast === 'function') bridge.showToast(I.message(french), good ? 'good' : 'bad');
    }

    // Restored rows follow the library: a new track list finds the entries again.
    function rows() {
      const tracks = deps.tracks();
      if (!restored || restoredFrom !== tracks) {
        restored = Next.restoreNext(selection.entries, tracks);
        restoredFrom = tracks;
      }
      return restored;
    }

    function changed(next) {
      selection = next;
      restored = null;
      let saved = true;
      try {
        Next.store(selection);
      } catch (error) {
        saved = false;
        notice('Liste NEXT non sauvegardée localement : ' + raw(error && error.message ? error.message : error), false);
      }
      draw();
      deps.publish();
      return saved;
    }

    function add(track) {
      if (!track) return false;
      const result = Next.add(selection, track, Date.now());
      if (result.outcome === 'duplicate') {
        notice('Ce titre et cette source sont déjà dans QUARNEL NEXT.', false);
        return false;
      }
      if (result.outcome === 'full') {
        notice('QUARNEL NEXT est limitée à 60 titres pour garder une sélection utilisable en LIVE.', false);
        return false;
      }
      if (changed(result.selection)) notice('Ajouté à QUARNEL NEXT : ' + raw(result.entry.artist) + ' — ' + raw(result.entry.name), true);
      return true;
    }

    function remove(id, fingerprint) {
      const next = Next.remove(selection, id, fingerprint);
      if (!next) return false;
      changed(next);
      return true;
    }

    async function clear() {
      if (!selection.entries.length) return false;
      const safety = root.VexMoraSafety;
      const ok = safety && typeof safety.ask === 'function'
        ? await safety.ask({ titleKey: 'live.next.clear.title', bodyKey: 'live.next.clear', confirmKey: 'live.next.clear.confirm' })
        : root.confirm(I.message(CLEAR_QUESTION));
      if (!ok) return false;
      changed(Next.empty());
      return true;
    }

    function fallbackField(value) {
      const field = byId('vmLiveCopyFallback');
      if (!field) return;
      field.hidden = false;
      field.value = value;
      field.focus();
      field.select();
    }

    async function copySearch(track, full) {
      const value = track ? Next.searchText(track, full) : '';
      if (!value) {
        notice('Titre indisponible pour la recherche.', false);
        return false;
      }
      const ok = await copyText(value);
      if (!ok) {
        fallbackField(value);
        notice('Copie automatique non disponible. Sélectionne le champ de recherche affiché, puis copie-le manuellement.', false);
        return false;
      }
      notice('Recherche copiée : « ' + raw(value) + ' ». Dans Rekordbox, ouvre Collection puis colle dans Recherche.', true);
      return true;
    }

    function exporter() {
      const exports = root.VexMoraExports;
      return exports && typeof exports.save === 'function' ? exports : null;
    }

    async function exportXml() {
      const result = Next.buildRekordboxXML(rows().map((row) => row.track), deps.sourceOf, deps.fileStatus, Next.PLAYLIST);
      if (!result.xml) {
        notice('Aucun fichier local exportable. Les sources streaming se retrouvent via la recherche ; les entrées absentes restent dans ta sélection.', false);
        return { saved: false, result };
      }
      const exports = exporter();
      try {
        if (!exports) throw new Error(I.message('Export indisponible : relance Quarnel.'));
        const saved = await exports.save(XML_NAME, result.xml, 'application/xml;charset=utf-8');
        if (saved && saved.error) throw new Error(saved.error);
        if (saved && saved.saved) {
          const skipped = result.skipped.length;
          const extra = skipped ? ' · ' + raw(skipped) + ' piste(s) ignorée(s) (streaming, absentes ou chemin indisponible)' : '';
          notice('XML créé : ' + raw(result.exported.length) + ' piste(s) locale(s)' + extra
            + '. Il faut importer/rafraîchir le XML dans Rekordbox ; ce n’est pas une synchro en direct.', true);
        }
        return { saved: !!(saved && saved.saved), result };
      } catch (error) {
        notice('Impossible de créer le XML : ' + raw(error && error.message ? error.message : error), false);
        return { saved: false, result };
      }
    }

    function searchList(list, now) {
      const when = new Date(now).toLocaleString('fr-FR');
      const lines = ['QUARNEL NEXT · recherches manuelles Rekordbox', 'Créé le ' + when, 'La recherche ne prouve pas la disponibilité du morceau en streaming.', ''];
      list.forEach((row, i) => {
        const item = row.track || { artist: row.entry.artist, name: row.entry.name };
        const source = row.track ? deps.sourceOf(row.track) : null;
        const label = row.track ? (source && source.label) || 'Source inconnue' : 'Entrée non retrouvée';
        lines.push((i + 1) + '. ' + Next.searchText(item, true) + ' · ' + label);
      });
      return lines.join('\n');
    }

    async function exportSearches() {
      const list = rows();
      if (!list.length) {
        notice('Ajoute d’abord des morceaux à QUARNEL NEXT.', false);
        return { saved: false };
      }
      const exports = exporter();
      try {
        if (!exports) throw new Error(I.message('Export indisponible : relance Quarnel.'));
        const saved = await exports.save(TXT_NAME, searchList(list, Date.now()), 'text/plain;charset=utf-8');
        if (saved && saved.error) throw new Error(saved.error);
        if (saved && saved.saved) notice('Liste texte exportée : ' + raw(list.length) + ' titre(s).', true);
        return { saved: !!(saved && saved.saved) };
      } catch (error) {
        notice('Impossible de créer la liste texte : ' + raw(error && error.message ? error.message : error), false);
        return { saved: false };
      }
    }

    // ---- drawing ----------------------------------------------------------

    function button(french, handler) {
      const node = doc.createElement('button');
      node.type = 'button';
      node.className = 'btn small';
      I.text(node, french);
      node.addEventListener('click', handler);
      return node;
    }

    function rowNode(row, i) {
      const { entry, track } = row;
      const item = doc.createElement('li');
      item.className = 'vm-live-next-row';
      const source = track ? deps.sourceOf(track) : null;
      const label = track ? (source && source.label) || 'Source inconnue' : '';
      item.dataset.vmTrackId = entry.id;
      item.dataset.vmArtist = track ? String(track.artist ?? '') : entry.artist;
      item.dataset.vmTitle = track ? String(track.name || track.title || '') : entry.name;
      item.dataset.vmSource = label;
      item.dataset.vmLocation = track ? String(track.location ?? '') : entry.location;
      const number = doc.createElement('b');
      number.textContent = String(i + 1);
      const name = doc.createElement('span');
      name.className = 'vm-live-next-name';
      name.setAttribute('data-i18n-ignore', '');
      name.textContent = (track ? track.artist : entry.artist) + ' — ' + (track ? track.name || track.title : entry.name);
      const meta = doc.createElement('small');
      if (track) {
        // The source label is ours to translate; BPM and key are data.
        const bpm = Number(track.bpm) ? Number(track.bpm).toFixed(1) : '—';
        meta.setAttribute('data-i18n-ignore', '');
        meta.textContent = I.message(label) + ' · ' + bpm + ' BPM · ' + (track.key || '—');
      } else {
        I.text(meta, 'Introuvable après réimport XML · export bloqué');
      }
      item.append(number, name, meta);
      if (deps.played(track || entry)) {
        const played = doc.createElement('em');
        I.text(played, '✓ DÉJÀ JOUÉ · conservé dans ta sélection');
        item.append(played);
      }
      const actions = doc.createElement('span');
      actions.className = 'vm-live-next-actions';
      const drag = track && deps.dragNode ? deps.dragNode(track) : null;
      if (drag) actions.append(drag);
      if (track) actions.append(button('Copier titre', () => copySearch(track, false)), button('Artiste + titre', () => copySearch(track, true)));
      actions.append(button('Retirer', () => remove(entry.id, entry.fingerprint)));
      item.append(actions);
      return item;
    }

    function draw() {
      const list = byId('vmLiveNextList');
      if (!list) return;
      const all = rows();
      const count = byId('vmLiveNextCount');
      if (count) I.text(count, raw(all.length) + ' sélectionné(s) · conservés pendant le mix');
      if (!all.length) {
        const hint = doc.createElement('li');
        hint.className = 'vm-live-hint';
        I.text(hint, 'Ajoute des suggestions pour constituer ta playlist de préparation. La liste reste fixe quand le deck change.');
        list.replaceChildren(hint);
        return;
      }
      list.replaceChildren(...all.map(rowNode));
    }

    function load() {
      selection = Next.load();
      restored = null;
      draw();
    }

    return { load, add, remove, clear, notice, copySearch, exportXml, exportSearches, draw, rows, entries: () => selection.entries.slice() };
  }

  root.VexMoraLiveNextDesk = Object.freeze({ create, copyText });
})(typeof window !== 'undefined' ? window : globalThis);
