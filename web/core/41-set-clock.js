// Planned playing time of a track at its place in a set, and the set clock.

function positiveSeconds(value) {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

// Every track after the first loses 45 s to the overlap of the mix.
const MIX_OVERLAP_SECONDS = 45;

function trackSeconds(t, i) {
  const planned = positiveSeconds(t?.setPlaySeconds);
  if (planned) return planned;
  const length = positiveSeconds(t?.audioDuration) || positiveSeconds(t?.duration) || 300;
  return Math.max(30, length - (i > 0 ? MIX_OVERLAP_SECONDS : 0));
}

function clock(s) {
  const n = Number(s);
  const total = Number.isFinite(n) && n > 0 ? Math.round(n) : 0;
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const sec = String(total % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${sec}` : `${m}:${sec}`;
}

function estimatedSetSec(list) {
  if (!Array.isArray(list)) return 0;
  let sum = 0;
  for (let i = 0; i < list.length; i += 1) sum += trackSeconds(list[i], i);
  return sum;
}
