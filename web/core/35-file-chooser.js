// The engine draws a file input's button and status in its own language, not
// the interface's: each file input is hidden behind a button and a status line
// of ours, written through the catalogue.

const FILE_CHOOSER_TEXTS = {
  chooseMany: ['ui.477d07ee6749', 'Choisir des fichiers'],
  chooseOne: ['ui.b3b5a5df06af', 'Choisir un fichier'],
  none: ['ui.0a2b4c92c628', 'Aucun fichier choisi'],
  many: ['ui.cdaad1e4d44c', '{n} fichiers choisis'],
};
const fileChooserText = textTable(FILE_CHOOSER_TEXTS);

function fileChoiceText(input) {
  const files = input.files ? [...input.files] : [];
  if (!files.length) return fileChooserText('none');
  return files.length === 1 ? rawText(files[0].name) : fileChooserText('many', { n: files.length });
}

function labelFileInput(input) {
  if (!input || input.dataset.vmChooser) return;
  input.dataset.vmChooser = '1';
  input.classList.add('vmFileHidden');
  input.tabIndex = -1;
  input.setAttribute('aria-hidden', 'true');
  const chooser = vmElement('span', null, { className: 'vmFileChooser' });
  const button = vmElement('button', fileChooserText(input.multiple ? 'chooseMany' : 'chooseOne'), { type: 'button', className: 'btn' });
  const status = vmElement('span', fileChoiceText(input), { className: 'vmFileStatus' });
  button.addEventListener('click', (event) => {
    event.preventDefault();
    input.click();
  });
  // Before the page's own handler, which empties the input to allow the same choice again.
  input.addEventListener('change', () => writeText(status, fileChoiceText(input)), true);
  chooser.append(button, status);
  input.after(chooser);
}

onCore('bind', () => labelFileInput(byId('xmlInput')));
