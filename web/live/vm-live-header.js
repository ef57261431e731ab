// The LIVE page's header: its full-screen button shows the LIVE page alone.
(function () {
  'use strict';

  function toggle() {
    const page = document.getElementById('live');
    if (!page) return;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (typeof page.requestFullscreen === 'function') page.requestFullscreen().catch(() => {});
  }

  function install() {
    const button = document.getElementById('vmLiveFullscreen');
    if (!button) return false;
    button.addEventListener('click', toggle);
    return true;
  }

  window.VexMoraLiveHeader = { install, toggle };
  install();
})();
