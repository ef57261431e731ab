// A page of the main site in chromium with a generated collection of `tracks`
// tracks parsed and saved, the starting point of the benchmarks on a big library.
import { waitForCoreReady } from '../tests/support/pages.mjs';
import { generateCollection } from './gen-collection.mjs';

export async function storedLibraryPage(site, page, tracks) {
  const tab = await site.page(page);
  await waitForCoreReady(tab);
  const library = await tab.evaluate(async (text) => {
    const bridge = VexMoraBridge;
    bridge.state.tracks = await bridge.libraryTools.parseXML(text, 'bench.xml');
    return { stored: await bridge.save(), tracks: bridge.state.tracks.length };
  }, generateCollection(tracks, 7));
  if (!library.stored) throw new Error('the library could not be stored');
  return { tab, library };
}
