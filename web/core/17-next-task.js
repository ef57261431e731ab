// A fresh task of the event loop. A message-channel task is used rather than a
// timer: nested zero-delay timers are clamped to 4 ms or more and background
// windows throttle them, which long batched work (big imports, the set search)
// cannot afford.
function nextTask() {
  if (typeof MessageChannel !== 'function') return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// Runs a generator of steps to its end, pausing whenever a slice has run
// `sliceMs`, and answers what it returns. A caller that keeps its own slice
// clock (`sliceStarted`, reset by its `pause`) has the work done before the
// call counted in the current slice.
async function runInSlices(steps, pause = nextTask, sliceMs = 8, sliceStarted = null) {
  try {
    let own = performance.now();
    const started = sliceStarted || (() => own);
    let step = steps.next();
    while (!step.done) {
      if (performance.now() - started() >= sliceMs) {
        await pause();
        own = performance.now();
      }
      step = steps.next();
    }
    return step.value;
  } finally {
    steps.return();
  }
}

// Runs a generator of steps to its end in the current task.
function runToEnd(steps) {
  let step = steps.next();
  while (!step.done) step = steps.next();
  return step.value;
}

const FILTER_SLICE = 256;

// Array filter over a big list, spread over tasks.
function filterInSlices(list, keep) {
  function* steps() {
    const kept = [];
    for (let i = 0; i < list.length; i++) {
      if (i % FILTER_SLICE === FILTER_SLICE - 1) yield;
      if (keep(list[i])) kept.push(list[i]);
    }
    return kept;
  }
  return runInSlices(steps());
}

// Array map over a big list, spread over tasks.
function mapInSlices(list, fn) {
  function* steps() {
    const out = new Array(list.length);
    for (let i = 0; i < list.length; i++) {
      if (i % FILTER_SLICE === FILTER_SLICE - 1) yield;
      out[i] = fn(list[i]);
    }
    return out;
  }
  return runInSlices(steps());
}

const SORT_RUN = 1024;

// A stable sort as steps: runs of `run` items sorted at once, then merged in
// passes, yielding every `run` items. For a comparator that is a total order
// it gives what Array.prototype.sort gives.
function* sortSteps(list, compare, run = SORT_RUN) {
  let from = list.slice();
  const n = from.length;
  for (let lo = 0; lo < n; lo += run) {
    const part = from.slice(lo, lo + run).sort(compare);
    for (let i = 0; i < part.length; i++) from[lo + i] = part[i];
    yield;
  }
  let to = new Array(n);
  for (let width = run; width < n; width *= 2) {
    let written = 0;
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(n, lo + width);
      const hi = Math.min(n, lo + 2 * width);
      let a = lo;
      let b = mid;
      for (let k = lo; k < hi; k++) {
        to[k] = b >= hi || (a < mid && compare(from[a], from[b]) <= 0) ? from[a++] : from[b++];
        if (++written % run === 0) yield;
      }
    }
    [from, to] = [to, from];
  }
  return from;
}
