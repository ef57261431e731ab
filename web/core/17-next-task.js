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
// `sliceMs`, and answers what it returns.
async function runInSlices(steps, pause = nextTask, sliceMs = 8) {
  try {
    let started = performance.now();
    let step = steps.next();
    while (!step.done) {
      if (performance.now() - started >= sliceMs) {
        await pause();
        started = performance.now();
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
