import { openSite, waitForCoreReady } from '../support/pages.mjs';
const site = await openSite();
const tab = await site.page('index.html', { host: { commands: {} } });
await waitForCoreReady(tab);
await tab.waitForFunction(() => window.VexMoraCreateSet?.browser?.mounted, null, { timeout: 20000 });
await tab.evaluate(() => {
  const S = VexMoraBridge.state;
  const keys = ['8A', '9A', '8B', '7A', '9B', '10A'];
  const tracks = Array.from({ length: 60 }, (_, i) => ({ id: `t${i}`, name: `Song ${i}`, artist: `Artist ${i % 20}`, genre: 'Tech House',
      bpm: 122 + (i % 7), key: keys[i % 6], energy: 40 + (i * 7) % 50, duration: 300, location: `https://www.beatport.com/track/x/${i}` }));
  VexMoraBridge.libraryTools.applySnapshot({ tracks });
  S.generated = S.tracks.slice(0, 12);
  VexMoraBridge.navigate('generator');
  VexMoraBridge.renderSet();
});
await tab.waitForTimeout(800);
console.log(await tab.evaluate(() => [document.querySelectorAll('#setList > [data-vm13-row]').length, document.querySelectorAll('.vm13-transition').length, document.querySelectorAll('.vm-gen-why').length, !document.getElementById('vmGenWheel').hidden]));
await tab.evaluate(() => document.getElementById('vmGenDetail').scrollIntoView());
await tab.waitForTimeout(300);
await tab.screenshot({ path: '/tmp/gen2.png' });
console.log(tab.errors);
await site.close();
