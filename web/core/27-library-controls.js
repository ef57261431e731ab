// The library page's genre control and its "clear the filters" button.

// The select is rebuilt only when the genres or the language changed: a search
// redraws the page with the same options.
const GENRE_CONTROL = { index: null, locale: null, select: null };

// One group per family, its first option the whole family, then its genres; the choice survives the repaint.
function renderGenreControl() {
  const select = byId('genreFilter');
  if (!select) return;
  const index = VexMoraLibrary.genreIndex(S.tracks);
  const locale = globalThis.VexMoraI18n?.getLocale?.() ?? '';
  if (GENRE_CONTROL.index === index && GENRE_CONTROL.locale === locale && GENRE_CONTROL.select === select) return;
  Object.assign(GENRE_CONTROL, { index, locale, select });
  const previous = select.value;
  const all = document.createElement('option');
  all.value = '';
  writeText(all, 'Tous les genres');
  const groups = VexMoraLibrary.genreTree(S.tracks).map((group) => {
    const optgroup = document.createElement('optgroup');
    optgroup.label = VexMoraLibrary.familyLabel(group.family);
    const whole = document.createElement('option');
    whole.value = VexMoraLibrary.familyValue(group.family);
    whole.textContent = VexMoraLibrary.familyAllLabel(group.family);
    optgroup.append(whole, ...group.subgenres.map((genre) => {
      const option = document.createElement('option');
      option.value = genre.label;
      // A genre is the collection's own word: shown as written in every language.
      writeText(option, rawText(genre.label));
      return option;
    }));
    return optgroup;
  });
  select.replaceChildren(all, ...groups);
  select.value = [...select.options].some((option) => option.value === previous) ? previous : '';
}

function resetLibraryFilters() {
  VexMoraLibrary.reset();
  renderLibrary();
  byId('search')?.focus();
}

// Model tests load the library files without the interface core, hence the test.
if (typeof onCore === 'function') {
  onCore('render:library', renderGenreControl);
  onCore('bind', () => byId('resetLibraryFilters')?.addEventListener('click', resetLibraryFilters));
}
