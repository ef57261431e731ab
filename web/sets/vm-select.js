/* Styled drop-down lists on the create-a-set page: the control keeps its value,
   listeners and closed look; only the list that opens is ours, driven by the
   pointer and the keyboard. The model half runs without a page. */
(function (root) {
  'use strict';
  if (root.VexMoraSelect) return;

  const SCOPE = '#generator';

  function optionRow(option, value, groupDisabled) {
    const text = String(option.text ?? option.textContent ?? '').trim();
    return {
      option: true,
      value: String(option.value ?? ''),
      label: text || String(option.label ?? ''),
      disabled: !!option.disabled || !!groupDisabled,
      hidden: !!option.hidden,
      selected: String(option.value ?? '') === value,
    };
  }

  function rows(control) {
    const value = String(control.value ?? '');
    const out = [];
    for (const child of Array.from(control.children || [])) {
      const tag = String(child.tagName || '').toUpperCase();
      if (tag === 'OPTGROUP') {
        out.push({ group: true, label: String(child.label ?? '') });
        for (const option of Array.from(child.children || [])) out.push(optionRow(option, value, child.disabled));
      } else if (tag === 'OPTION') out.push(optionRow(child, value, false));
    }
    return out;
  }

  function nextEnabled(list, from, step) {
    for (let i = from + step; i >= 0 && i < list.length; i += step) {
      const row = list[i];
      if (row && !row.group && !row.disabled && !row.hidden) return i;
    }
    return -1;
  }

  function eligible(control) {
    if (!control || String(control.tagName || '').toUpperCase() !== 'SELECT') return false;
    if (control.multiple || control.disabled || Number(control.size) > 1) return false;
    return typeof control.closest === 'function' && !!control.closest(SCOPE);
  }

  // The event type names why the value changed; both events are sent either way.
  function choose(control, value) {
    const wanted = String(value ?? '');
    if (String(control.value ?? '') === wanted) return false;
    control.value = wanted;
    const make = (name) => {
      const Ctor = root.Event;
      return typeof Ctor === 'function' ? new Ctor(name, { bubbles: true }) : { type: name, bubbles: true };
    };
    control.dispatchEvent(make('input'));
    control.dispatchEvent(make('change'));
    return true;
  }

  const model = { SCOPE, rows, nextEnabled, eligible, choose };

  // ---------------------------------------------------------------- browser half

  function browserPart(doc) {
    const st = { control: null, list: null, rows: [], active: -1, lines: [] };

    function close(focus) {
      if (!st.list) return;
      const control = st.control;
      st.list.remove();
      st.list = null;
      st.control = null;
      st.rows = [];
      st.lines = [];
      st.active = -1;
      control.setAttribute('aria-expanded', 'false');
      if (focus) control.focus({ preventScroll: true });
    }

    function labelOf(control) {
      if (control.getAttribute('aria-label')) return control.getAttribute('aria-label');
      const label = control.labels && control.labels[0];
      return label ? label.textContent.trim() : '';
    }

    function setActive(index) {
      if (index < 0) return;
      st.active = index;
      st.lines.forEach((line, i) => { if (line) line.classList.toggle('vm-select-active', i === index); });
      const line = st.lines[index];
      if (line) line.scrollIntoView({ block: 'nearest' });
    }

    function place(control, list) {
      const host = control.closest('.vm-gen-field') || control;
      const box = host.getBoundingClientRect();
      const own = control.getBoundingClientRect();
      const vw = root.innerWidth;
      const vh = root.innerHeight;
      const base = Math.max(box.width, own.width, 180);
      const width = Math.min(base, Math.max(base, Math.min(420, vw - 16)));
      const below = vh - own.bottom - 12;
      const above = own.top - 12;
      const up = below < 220 && above > below;
      const height = Math.max(120, Math.min(360, up ? above : below));
      list.style.width = `${Math.round(width)}px`;
      list.style.maxHeight = `${Math.round(height)}px`;
      list.style.left = `${Math.round(Math.min(Math.max(8, box.left), Math.max(8, vw - width - 8)))}px`;
      if (up) {
        list.style.top = '';
        list.style.bottom = `${Math.round(vh - own.top + 6)}px`;
      } else list.style.top = `${Math.round(own.bottom + 6)}px`;
      list.classList.toggle('vm-select-up', up);
    }

    function open(control) {
      close(false);
      const shown = rows(control).filter((r) => !r.hidden);
      if (!shown.some((r) => r.option)) return false;
      const list = doc.createElement('div');
      list.className = 'vm-select-list';
      list.setAttribute('role', 'listbox');
      const name = labelOf(control);
      if (name) list.setAttribute('aria-label', name);
      st.lines = shown.map((row, index) => {
        const line = doc.createElement('div');
        if (row.group) {
          line.className = 'vm-select-group';
          line.setAttribute('role', 'presentation');
        } else {
          line.className = 'vm-select-option';
          line.setAttribute('role', 'option');
          line.setAttribute('aria-selected', row.selected ? 'true' : 'false');
          if (row.disabled) line.setAttribute('aria-disabled', 'true');
          line.addEventListener('pointermove', () => { if (!row.disabled) setActive(index); });
          line.addEventListener('click', () => pick(index));
        }
        line.textContent = row.label || '\u00a0';
        list.appendChild(line);
        return line;
      });
      list.addEventListener('pointerdown', (event) => event.preventDefault());
      st.control = control;
      st.list = list;
      st.rows = shown;
      doc.body.appendChild(list);
      control.setAttribute('aria-expanded', 'true');
      place(control, list);
      const selected = shown.findIndex((r) => r.option && r.selected && !r.disabled);
      setActive(selected >= 0 ? selected : nextEnabled(shown, -1, 1));
      return true;
    }

    function pick(index) {
      const row = st.rows[index];
      if (!row || row.group || row.disabled) return;
      const control = st.control;
      close(true);
      choose(control, row.value, 'pick');
    }

    function onPointerDown(event) {
      if (st.list && !st.list.contains(event.target) && event.target !== st.control) close(false);
      if (event.button !== 0) return;
      const control = event.target.closest ? event.target.closest('select') : null;
      if (!eligible(control)) return;
      event.preventDefault();
      if (st.control === control) {
        close(true);
        return;
      }
      control.focus({ preventScroll: true });
      open(control);
    }

    const OPENERS = new Set(['Enter', ' ', 'F4']);

    function onKeyDown(event) {
      if (st.list) {
        const key = event.key;
        if (key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          close(true);
        } else if (key === 'Tab') close(false);
        else if (key === 'ArrowDown' || key === 'ArrowUp') {
          event.preventDefault();
          const next = nextEnabled(st.rows, st.active, key === 'ArrowDown' ? 1 : -1);
          if (next >= 0) setActive(next);
        } else if (key === 'Home' || key === 'End') {
          event.preventDefault();
          setActive(key === 'Home' ? nextEnabled(st.rows, -1, 1) : nextEnabled(st.rows, st.rows.length, -1));
        } else if (key === 'Enter' || key === ' ') {
          event.preventDefault();
          pick(st.active);
        }
        return;
      }
      const control = event.target;
      if (!eligible(control)) return;
      const alt = event.altKey && (event.key === 'ArrowDown' || event.key === 'ArrowUp');
      if (!OPENERS.has(event.key) && !alt) return;
      event.preventDefault();
      open(control);
    }

    const closeQuietly = () => close(false);

    function install() {
      doc.addEventListener('pointerdown', onPointerDown, true);
      doc.addEventListener('mousedown', (event) => { if (event.button === 0 && eligible(event.target.closest && event.target.closest('select'))) event.preventDefault(); }, true);
      doc.addEventListener('keydown', onKeyDown, true);
      root.addEventListener('resize', closeQuietly);
      root.addEventListener('blur', closeQuietly);
      root.addEventListener('vexmora:navigation', closeQuietly);
      doc.addEventListener('scroll', (event) => { if (st.list && !st.list.contains(event.target)) close(false); }, true);
    }

    return { install, open, close, isOpen: () => !!st.list };
  }

  const api = Object.assign({}, model);
  if (typeof window !== 'undefined' && typeof document !== 'undefined') {
    api.browser = browserPart(document);
    api.browser.install();
  }
  root.VexMoraSelect = api;
})(typeof window !== 'undefined' ? window : globalThis);
