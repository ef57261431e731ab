// The one road by which the interface hands a file to the user: the host's
// Save-As dialog and atomic write in the desktop program (checked byte for byte),
// the browser's save picker elsewhere.
(function () {
  'use strict';

  const WORDS = {
    fr: ['Enregistrer sous', 'Export enregistré', 'Export annulé', 'Export impossible', 'Ouvrir le dossier', 'Une destination doit être choisie dans la version Windows.'],
    en: ['Save as', 'Export saved', 'Export cancelled', 'Export failed', 'Open folder', 'Choose a destination in the Windows application.'],
    es: ['Guardar como', 'Exportación guardada', 'Exportación cancelada', 'Exportación imposible', 'Abrir la carpeta', 'Elige un destino en la aplicación de Windows.'],
    it: ['Salva con nome', 'Esportazione salvata', 'Esportazione annullata', 'Esportazione impossibile', 'Apri la cartella', 'Scegli una destinazione nell’applicazione Windows.'],
    'zh-CN': ['另存为', '导出已保存', '导出已取消', '导出失败', '打开文件夹', '请在 Windows 应用中选择保存位置。'],
  };
  const NOTICE_MS = 6500;
  const PROGRESS_MS = 10000;
  const NOT_CONFIRMED = 'EXPORT_WRITE_NOT_CONFIRMED';

  function currentLocale() {
    const runtime = globalThis.VexMoraI18n;
    const locale = runtime && typeof runtime.getLocale === 'function' ? runtime.getLocale() : '';
    return locale || 'fr';
  }

  function word(index, locale) {
    return (WORDS[locale || currentLocale()] || WORDS.en)[index];
  }

  function utf8Length(text) {
    return new TextEncoder().encode(String(text)).length;
  }

  function extensionOf(name) {
    const dot = String(name).lastIndexOf('.');
    return dot > 0 ? String(name).slice(dot) : '';
  }

  // A host answer proves the write only with a path, a receipt and every byte.
  function checkHostAnswer(answer, content) {
    if (answer === null || answer === undefined) return { saved: false, cancelled: true, native: true };
    const sound = typeof answer === 'object'
      && typeof answer.path === 'string' && answer.path !== ''
      && typeof answer.receipt === 'string' && answer.receipt !== ''
      && answer.bytes === utf8Length(content);
    if (!sound) throw new Error(NOT_CONFIRMED);
    return { saved: true, native: true, path: answer.path, bytes: answer.bytes, receipt: answer.receipt };
  }

  function hostInvoke() {
    const host = globalThis.__QUARNEL__;
    return host && host.core && typeof host.core.invoke === 'function' ? host.core.invoke.bind(host.core) : null;
  }

  function toast(message, type, duration) {
    const bridge = globalThis.VexMoraBridge;
    if (bridge && typeof bridge.showToast === 'function') bridge.showToast(message, type, duration);
  }

  function isAbort(error) {
    return error && (error.name === 'AbortError' || error.code === 20);
  }

  async function saveWithHost(invoke, name, content) {
    const answer = await invoke('native_export_text', { suggestedName: name, content, title: word(0) + ' — ' + name, locale: currentLocale() });
    return checkHostAnswer(answer, content);
  }

  async function saveWithPicker(name, content, type) {
    const mime = String(type).split(';')[0].trim();
    const accept = {};
    accept[mime] = extensionOf(name) ? [extensionOf(name)] : [];
    const handle = await globalThis.showSaveFilePicker({ suggestedName: name, types: [{ description: 'Quarnel', accept }] });
    const writable = await handle.createWritable();
    try {
      await writable.write(new Blob([content], { type: mime }));
      await writable.close();
    } catch (error) {
      try { await writable.abort(); } catch (ignored) { /* the first failure is the one reported */ }
      throw error;
    }
    const file = await handle.getFile();
    const bytes = utf8Length(content);
    if (file.size !== bytes) throw new Error(NOT_CONFIRMED);
    return { saved: true, native: false, path: file.name || name, bytes };
  }

  function activePage() {
    return document.querySelector('.section.active') || document.querySelector('main') || document.body;
  }

  function openFolderButton(receipt) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'btn';
    button.setAttribute('data-vm-safe-managed', '');
    button.textContent = word(4);
    button.addEventListener('click', () => {
      const invoke = hostInvoke();
      if (!invoke) return;
      Promise.resolve(invoke('native_open_export_folder', { receipt })).catch((error) => {
        toast(word(3) + ' : ' + String(error && error.message || error), 'bad', NOTICE_MS);
      });
    });
    return button;
  }

  function showResultBox(result) {
    if (typeof document === 'undefined') return;
    let box = document.getElementById('vmManualExportResult');
    if (!box) {
      box = document.createElement('div');
      box.id = 'vmManualExportResult';
      box.setAttribute('role', 'status');
    } else {
      box.textContent = '';
    }
    box.className = 'notice good vmManualExportResult';
    const text = document.createElement('span');
    text.textContent = word(1) + ' : ' + result.path;
    box.appendChild(text);
    if (result.receipt) box.appendChild(openFolderButton(result.receipt));
    const page = activePage();
    if (box.parentNode !== page || page.firstChild !== box) page.insertBefore(box, page.firstChild);
  }

  let busy = false;

  async function save(name, content, type) {
    if (busy) return { saved: false, busy: true };
    busy = true;
    const text = String(content ?? '');
    try {
      const invoke = hostInvoke();
      let result;
      if (invoke) {
        toast(word(0) + ' — ' + name, 'info', PROGRESS_MS);
        result = await saveWithHost(invoke, name, text);
      } else if (typeof globalThis.showSaveFilePicker === 'function') {
        result = await saveWithPicker(name, text, type || 'text/plain');
      } else {
        throw new Error(word(5));
      }
      if (result.saved) {
        toast(word(1) + ' : ' + result.path, 'good', NOTICE_MS);
        showResultBox(result);
      } else {
        toast(word(2), 'info', NOTICE_MS);
      }
      return result;
    } catch (error) {
      if (isAbort(error)) {
        toast(word(2), 'info', NOTICE_MS);
        return { saved: false, cancelled: true };
      }
      const message = String(error && error.message || error);
      toast(word(3) + ' : ' + message, 'bad', NOTICE_MS);
      return { saved: false, error: message };
    } finally {
      busy = false;
    }
  }

  globalThis.VexMoraExports = {
    save,
    model: { WORDS, word, utf8Length, checkHostAnswer, NOT_CONFIRMED },
  };
})();
