// A play button of the track already loaded pauses or resumes it instead of
// starting it again, and the button of the playing track shows a pause icon.
(function (root) {
  'use strict';

  const PLAY_GLYPH = /^[▶►⏵]\uFE0E?$/;
  const CONTROL = 'button, [role="button"], [data-vm-lib-play], [data-every-audio], [data-listen-site], .vm41-cover';
  const RETRY_MS = 100;
  const RETRIES = 100;

  function trackId(track) {
    const id = track && track.id;
    return id === null || id === undefined ? '' : String(id);
  }

  // "listen", "pause" or "resume" for a click on the target's button.
  function decide(current, target, audio) {
    const a = trackId(current);
    const b = trackId(target);
    if (!a || !b || a !== b || !audio || !audio.loaded) return 'listen';
    return audio.paused ? 'resume' : 'pause';
  }

  const model = { decide, trackId };
  if (!root.document) {
    root.VexMoraPlayState = model;
    return;
  }

  const doc = root.document;
  const saved = new WeakMap();
  let clicked = null;
  let framed = false;

  const audioElement = () => doc.getElementById('mainAudio');

  function audioState() {
    const audio = audioElement();
    return { loaded: !!audio && !!audio.currentSrc, paused: !audio || audio.paused };
  }

  function snapshotTrack() {
    const b = root.VexMoraBridge;
    const snapshot = b && typeof b.playerSnapshot === 'function' ? b.playerSnapshot() : null;
    return snapshot ? snapshot.track : null;
  }

  function i18nText(key, french) {
    const i18n = root.VexMoraI18n;
    return i18n && typeof i18n.t === 'function' ? i18n.t(key) : french;
  }

  function iconHolder(el) {
    const inner = el.querySelector('.vm-lib-playhint, [data-vm-play-icon]');
    if (inner) return inner;
    return el.querySelector('img') ? null : el;
  }

  function replaceable(holder) {
    const text = holder.textContent.trim();
    if (PLAY_GLYPH.test(text)) return true;
    return !text && holder.children.length === 1;
  }

  function pauseIcon() {
    const icon = doc.createElement('span');
    icon.className = 'vm-pause-icon';
    icon.setAttribute('aria-hidden', 'true');
    icon.append(doc.createElement('i'), doc.createElement('i'));
    return icon;
  }

  function showPlaying(el) {
    if (saved.has(el)) return;
    const holder = iconHolder(el);
    const keep = { label: el.getAttribute('aria-label'), holder, nodes: null };
    if (holder && replaceable(holder)) {
      keep.nodes = [...holder.childNodes];
      holder.replaceChildren(pauseIcon());
    }
    saved.set(el, keep);
    el.setAttribute('aria-label', i18nText('wx.pause', 'Pause'));
    el.setAttribute('aria-pressed', 'true');
  }

  function showStopped(el) {
    const keep = saved.get(el);
    if (!keep) return;
    saved.delete(el);
    if (keep.nodes) keep.holder.replaceChildren(...keep.nodes);
    el.setAttribute('aria-label', keep.label || i18nText('look.lib.preview', 'Préécouter'));
    el.removeAttribute('aria-pressed');
  }

  function paint() {
    framed = false;
    const id = trackId(snapshotTrack());
    const playing = !!id && !audioState().paused;
    for (const el of doc.querySelectorAll('[data-vm-play-id]')) {
      const current = !!id && el.getAttribute('data-vm-play-id') === id;
      const on = current && playing;
      el.classList.toggle('vm-is-current', current);
      el.classList.toggle('vm-is-playing', on);
      if (on) showPlaying(el);
      else if (el.classList.contains('vm-play-was-on')) showStopped(el);
      el.classList.toggle('vm-play-was-on', on);
    }
  }

  function schedule() {
    if (framed) return;
    framed = true;
    (root.requestAnimationFrame || ((fn) => root.setTimeout(fn, 16)))(paint);
  }

  function wrap(listen) {
    const routed = listen.listen;
    listen.listen = function (queue, position) {
      const target = Array.isArray(queue) ? queue[position] : null;
      const choice = decide(snapshotTrack(), target, audioState());
      if (clicked && target) clicked.setAttribute('data-vm-play-id', trackId(target));
      let answer;
      if (choice === 'pause') {
        audioElement().pause();
        answer = 'player';
      } else if (choice === 'resume') {
        Promise.resolve(audioElement().play()).catch(() => {});
        answer = 'player';
      } else {
        answer = routed.call(listen, queue, position);
      }
      schedule();
      return answer;
    };
  }

  function install(tries) {
    const listen = root.VexMoraListen;
    if (!listen || typeof listen.listen !== 'function') {
      if (tries < RETRIES) root.setTimeout(() => install(tries + 1), RETRY_MS);
      return;
    }
    wrap(listen);
    const audio = audioElement();
    if (audio) for (const name of ['play', 'playing', 'pause', 'ended', 'emptied', 'loadstart']) audio.addEventListener(name, schedule);
    new MutationObserver(schedule).observe(doc.body, { childList: true, subtree: true });
  }

  doc.addEventListener('click', (event) => {
    clicked = event.target && event.target.closest ? event.target.closest(CONTROL) : null;
    root.setTimeout(() => { clicked = null; }, 0);
  }, true);

  root.VexMoraPlayState = model;
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', () => install(0));
  else install(0);
})(typeof window !== 'undefined' ? window : globalThis);
