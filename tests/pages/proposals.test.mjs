// The proposals panel on the served main page: the status line in two
// languages, the cards, and a proposal chosen or refused as the current set.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

// A page with a library and a comparison of three entries for it: fluid, the same order again, a failure.
async function comparedPage() {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK } });
  await waitForCoreReady(tab);
  await tab.evaluate(() => {
    const keys = ['8A', '9A', '8B', '7A', '9B', '10A'];
    S.tracks = Array.from({ length: 60 }, (_, i) => ({ id: `t${i}`, name: `Song ${i}`, artist: `Artist ${i % 20}`, genre: 'Tech House',
      bpm: 122 + (i % 7), key: keys[i % 6], energy: 40 + (i * 7) % 50, duration: 300, location: `https://www.beatport.com/track/x/${i}` }));
    S.tracks[1].name = '<img src=x onerror="window.__pwned=1">';
    const gate = { pass: true, score: 84, label: 'VALIDÉ', coherence: { average: 72, worst: 55 }, warnings: [] };
    const proposal = (variant, diversity) => ({ variant, tracks: structuredClone(S.tracks.slice(0, 12)), recipe: captureRecipe(),
      lockedPositions: [0, 2], quality: gate, repairs: variant === 'fluid' ? 2 : 0, ...(diversity === undefined ? {} : { diversity }) });
    S.event = { venue: 'Earlier evening' };
    S.loadedSetId = 'saved-1';
    Object.assign(VMPLUS, { basis: variantBasis(), phase: 'ready', completed: 3,
      variants: [proposal('fluid'), proposal('progressive', 0), { variant: 'intense', error: 'Aucun set de qualité trouvé.' }] });
    go('generator');
    renderVariants();
  });
  return tab;
}

const statusText = (tab, state) => tab.evaluate((fields) => {
  Object.assign(VMPLUS, { mainBusy: false, stale: false, retry: false, error: '', ...fields });
  renderComparisonStatus();
  const line = document.getElementById('variantStatus');
  return [line.getAttribute('data-phase'), line.textContent];
}, state);

test('the status line follows the phases in French and in English, without the repeated error tail', async () => {
  const tab = await comparedPage();
  const cases = [
    [{ phase: 'idle' }, 'idle', 'Les trois propositions seront préparées avec le prochain set.', 'Three proposals will be prepared with the next set.'],
    [{ phase: 'ready', mainBusy: true }, 'main', 'Génération du set principal. Les trois propositions suivront automatiquement.', 'Generating the main set. Three proposals will follow automatically.'],
    [{ phase: 'running', completed: 1, active: 'progressive', retry: true }, 'running',
      '1 / 3 proposition(s) préparée(s) · recherche en cours : Progressive · recherche complémentaire, contraintes conservées',
      '1 / 3 proposal(s) prepared · searching: Progressive · additional search, constraints retained'],
    [{ phase: 'running', completed: 0, active: '' }, 'running', '0 / 3 proposition(s) préparée(s) · recherche en cours : Fluide', '0 / 3 proposal(s) prepared · searching: Fluid'],
    [{ phase: 'ready', completed: 3 }, 'ready', '2 / 3 proposition(s) disponibles. Consulte les contrôles qualité de chaque profil.',
      '2 / 3 proposal(s) available. Review the quality checks for each profile.'],
    [{ phase: 'ready', stale: true }, 'stale', 'Comparaison périmée : les critères ou la collection ont changé. Régénère les propositions avant de les adopter.',
      'Outdated comparison: criteria or collection changed. Regenerate proposals before adopting them.'],
  ];
  for (const [state, phase, fr, en] of cases) {
    assert.deepEqual(await statusText(tab, state), [phase, fr]);
    await tab.evaluate(() => VexMoraI18n.setLocale('en'));
    assert.equal(await tab.textContent('#variantStatus'), en, 'repainted on the language change');
    assert.deepEqual(await statusText(tab, state), [phase, en]);
    await tab.evaluate(() => VexMoraI18n.setLocale('fr'));
  }
  const words = 'La préparation n’a pas abouti. Le set précédent est conservé.';
  for (const error of ['Durée cible 60 min impossible. Le set précédent est conservé.', 'Durée cible 60 min impossible.  Le set précédent est conservé ']) {
    assert.deepEqual(await statusText(tab, { phase: 'error', error }), ['error', `${words} Durée cible 60 min impossible.`]);
  }
  assert.deepEqual(await statusText(tab, { phase: 'error', error: '' }), ['error', words]);
  assert.deepEqual(await statusText(tab, { phase: 'error', error: 'Le set précédent est conservé.' }), ['error', words]);

  // While the main set is generated the run's buttons are disabled and the grid says it is busy.
  await statusText(tab, { mainBusy: true });
  assert.deepEqual(await tab.evaluate(() => ['generateBtn', 'buildVariants'].map((id) => document.getElementById(id).disabled)
    .concat(document.getElementById('variantResults').getAttribute('aria-busy'), document.querySelector('[data-use-variant]').disabled)), [true, true, 'true', true]);
  await statusText(tab, { phase: 'ready' });
  assert.deepEqual(await tab.evaluate(() => ['generateBtn', 'buildVariants'].map((id) => document.getElementById(id).disabled)), [false, false]);
  assert.equal(await tab.textContent('#buildVariants'), 'Régénérer les trois propositions');
  assert.deepEqual(tab.errors, []);
});

test('the cards: figures, the same-order note on the second only, a failed entry; choosing makes a new evening of copies', async () => {
  const tab = await comparedPage();
  const cards = await tab.$$eval('#variantResults .variantCard', (list) => list.map((c) => c.textContent));
  assert.equal(cards.length, 3);
  assert.equal(await tab.evaluate(() => document.getElementById('variantResults').firstElementChild.id), 'variantStatus');
  assert.match(cards[0], /^FluideQuality Gate 84\/100 · VALIDÉ12 titres · \d+ min · intensité moyenne \d+2 passage\(s\) renforcé\(s\)/);
  assert.doesNotMatch(cards[0], /diversité|Même ordre/);
  assert.match(cards[1], /intensité moyenne \d+ · diversité 0 %Même ordre qu’une autre proposition/);
  assert.match(cards[2], /^IntenseQuality Gate : aucune proposition fiableAucun set de qualité trouvé\.$/);
  assert.match(cards[0], /2\. Artist 1 — <img src=x onerror="window.__pwned=1">/);
  assert.equal(await tab.evaluate(() => window.__pwned), undefined);

  const before = await tab.evaluate(() => JSON.stringify(VMPLUS.variants));
  await tab.click('#variantResults [data-use-variant="0"]');
  const chosen = await tab.evaluate(() => ({
    view: S.view, name: document.getElementById('playlistName').value, loaded: S.loadedSetId, venue: S.event.venue || '',
    count: S.generated.length, copies: S.generated[0] !== VMPLUS.variants[0].tracks[0],
    locks: Object.keys(S.locks), lockedCopies: S.locks[0] === S.generated[0] && S.locks[2] === S.generated[2],
    report: S.generationReport, same: JSON.stringify(VMPLUS.variants),
  }));
  const { report, same, ...set } = chosen;
  assert.deepEqual(set, { view: 'set', name: 'Quarnel · Fluide', loaded: '', venue: '', count: 12, copies: true, locks: ['0', '2'], lockedCopies: true });
  assert.match(report, /^Variante Fluide · 12 titres · .*Quality Gate 84\/100 · VALIDÉ.* · contraintes de construction conservées\./);
  assert.equal(same, before, 'choosing leaves the comparison as it was');
});

test('choosing is refused once the criteria changed, from a replaced list, and while the free positions are regenerated', async () => {
  const tab = await comparedPage();
  const current = () => tab.evaluate(() => S.generated.map((t) => t.id).join(','));
  const kept = await current();
  const toast = () => tab.textContent('#toast');
  await tab.evaluate(() => { S.avoidRepeats = !S.avoidRepeats; });
  await tab.click('#variantResults [data-use-variant="0"]');
  assert.equal(await toast(), 'La collection ou les critères ont changé. Recalcule les propositions.');
  assert.equal(await current(), kept);
  await tab.waitForFunction(() => document.querySelector('[data-use-variant="0"]').disabled);
  assert.equal(await tab.getAttribute('#variantStatus', 'data-phase'), 'stale');

  // A card painted for an earlier list names a run that is over.
  assert.equal(await tab.evaluate(() => {
    Object.assign(VMPLUS, { basis: variantBasis(), stale: false });
    return useVariant(0, vmVariantRun - 1);
  }), false);
  assert.equal(await current(), kept);

  const refused = await tab.evaluate(async () => {
    S.generated = structuredClone(S.tracks.slice(20, 32));
    const regeneration = generate(true, {});
    const answer = useVariant(0, vmVariantRun);
    const text = document.getElementById('toast').textContent;
    await regeneration;
    return { answer, text, name: document.getElementById('playlistName').value };
  });
  assert.deepEqual(refused, { answer: false, text: 'Génération en cours : le set actuel ne peut pas être modifié.', name: 'Mon set' });
  assert.deepEqual(tab.errors, []);
});
