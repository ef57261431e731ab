// A CDP sampling profile of a page lined up with the page's long tasks, so a
// benchmark can say which functions made a long gap between frames.
//
//   const profile = await startTaskProfile(page);
//   ...work...
//   const tasks = await profile.stop(50);   // tasks over 50 ms, with their samples
//   printTasks(tasks, marks);               // marks: [[text, performance.now()]]
//
// Times are the page's performance.now(): a marked spin in the page lines the
// profile's clock up with it.

const SPIN_MS = 15;

export async function startTaskProfile(page, intervalUs = 250) {
  const cdp = await page.context().newCDPSession(page);
  return startTaskProfileOver(cdp, (expression) => page.evaluate(expression), intervalUs);
}

// The same over any DevTools session (`send`, `detach`) and an evaluator of
// expressions in its page: the built program's pages are reached this way.
export async function startTaskProfileOver(cdp, evaluate, intervalUs = 250) {
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: intervalUs });
  await cdp.send('Profiler.start');
  const spunAt = await evaluate(`((ms) => {
    window.__benchLongTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__benchLongTasks.push([entry.startTime, entry.duration]);
    }).observe({ type: 'longtask' });
    const started = performance.now();
    const benchProfileMarker = () => { while (performance.now() - started < ms) { /* spin */ } };
    benchProfileMarker();
    return started;
  })(${SPIN_MS})`);
  return {
    async stop(overMs = 50) {
      const { profile } = await cdp.send('Profiler.stop');
      await cdp.detach();
      const tasks = await evaluate('window.__benchLongTasks');
      return samplesByTask(profile, spunAt, tasks.filter(([, duration]) => duration > overMs));
    },
  };
}

function samplesByTask(profile, spunAt, longTasks) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children || []) parent.set(child, node.id);
  const name = (node) => {
    const frame = node.callFrame;
    const file = frame.url ? frame.url.split('/').pop() : '';
    return `${frame.functionName || '(anonymous)'}${file ? ` ${file}:${frame.lineNumber + 1}` : ''}`;
  };
  const stack = (id) => {
    const names = [];
    for (let at = id; at !== undefined; at = parent.get(at)) names.push(name(byId.get(at)));
    return names;
  };
  let time = profile.startTime;
  const times = profile.timeDeltas.map((delta) => (time += delta));
  const markerAt = times.find((_, i) => stack(profile.samples[i]).some((entry) => entry.startsWith('benchProfileMarker')));
  const offset = markerAt === undefined ? 0 : markerAt / 1000 - spunAt;
  const tasks = longTasks.map(([begin, duration]) => ({ start: begin, end: begin + duration, self: new Map(), tree: { ms: 0, children: new Map() } }));
  for (let i = 0; i < profile.samples.length; i++) {
    const at = times[i] / 1000 - offset;
    const task = tasks.find((t) => at >= t.start && at < t.end);
    const node = byId.get(profile.samples[i]);
    if (!task || node.callFrame.functionName === '(idle)') continue;
    const step = i + 1 < times.length ? (times[i + 1] - times[i]) / 1000 : 0;
    const names = stack(node.id);
    task.self.set(names[0], (task.self.get(names[0]) || 0) + step);
    let branch = task.tree;
    for (let k = names.length - 1; k >= 0; k--) {
      if (!branch.children.has(names[k])) branch.children.set(names[k], { ms: 0, children: new Map() });
      branch = branch.children.get(names[k]);
      branch.ms += step;
    }
  }
  return tasks;
}

const top = (map, n) => [...map].sort((a, b) => b[1] - a[1]).slice(0, n);

// The call tree of a task, each call with the time spent in it and below it,
// down to the calls that took at least `floorMs`.
function printTree(branch, floorMs, depth) {
  for (const [entry, child] of [...branch.children].sort((a, b) => b[1].ms - a[1].ms)) {
    if (child.ms < floorMs) break;
    console.log(`      ${child.ms.toFixed(1).padStart(7)} ms  ${'  '.repeat(depth)}${entry}`);
    printTree(child, floorMs, depth + 1);
  }
}

export function printTasks(tasks, marks = [], floorMs = 8) {
  for (const s of tasks) {
    const mark = marks.filter(([, t]) => t <= s.start).at(-1);
    console.log(`  task of ${(s.end - s.start).toFixed(0)} ms at ${s.start.toFixed(0)} ms, after "${mark ? mark[0] : ''}"`);
    console.log('    calls:');
    printTree(s.tree, floorMs, 0);
    console.log('    by self time:');
    for (const [entry, ms] of top(s.self, 6)) console.log(`      ${ms.toFixed(1).padStart(7)} ms  ${entry}`);
  }
}
