// Layout of the large roll (500 blocks, 5,000 names) with the real canvas
// measurer in the application window: milliseconds for rollLayoutDoc +
// layoutDoc on the page's first run, on fresh measuring contexts and on a warm
// one, with the fixed fallback measurer in the same page beside them; then
// where a first and a warm run spend their time, and a first run on the
// fallback measurer (each in a page of its own).
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/layout_window.mjs
import { App } from "../e2e/harness.mjs";
import { loadDrawing, probe } from "../e2e/drawBundle.mjs";

async function inWindow(fn) {
  const app = await App.launch();
  try {
    await app.setScriptTimeout(600000);
    await loadDrawing(app);
    return await fn(app);
  } finally {
    await app.close();
  }
}

// The web view's clock ticks in whole milliseconds.
const f = (x) => x.toFixed(0);
const stats = (runs, key) => {
  const ms = runs.map((x) => x[key]).sort((a, b) => a - b);
  return `median ${f(ms[Math.floor(ms.length / 2)])} min ${f(ms[0])}`;
};

const r = await inWindow((app) => probe(app, "layoutBench", 10, 20));
console.log(`roll: ${r.blocks} blocks, ${r.names} names, ${r.items} layout items, ${r.lines} lines`);
console.log(
  `first run (cold) ms: rollLayoutDoc ${f(r.first.doc)} layoutDoc ${f(r.first.layout)} both ${f(r.first.both)}`,
);
for (const [label, runs] of [
  ["fresh context", r.coldRuns],
  ["warm context, width cache", r.warmRuns],
  ["warm context, no width cache", r.uncachedRuns],
  ["fallback measurer", r.fallbackRuns],
]) {
  console.log(
    `${label} (${runs.length} runs) ms: rollLayoutDoc ${stats(runs, "doc")}; layoutDoc ${stats(runs, "layout")}; both ${stats(runs, "both")}`,
  );
}
for (const first of [true, false]) {
  const p = await inWindow((app) => probe(app, "layoutProfile", first));
  console.log(
    `${first ? "first" : "warm"} run, counted (sums of clock ticks): ${p.measureCalls} measureText (${p.distinct} distinct font+spacing+text) ` +
      `${f(p.measureMs)} ms, ${p.fontSets} font sets ${f(p.fontMs)} ms, ${p.spacingSets} letterSpacing sets ${f(p.spacingMs)} ms; ` +
      `run ${f(p.totalMs)} ms of which rollLayoutDoc ${f(p.docMs)} ms`,
  );
}
const fb = await inWindow((app) => probe(app, "layoutFirstFallback"));
console.log(`first run, fallback measurer ms: rollLayoutDoc ${f(fb.doc)} layoutDoc ${f(fb.layout)} both ${f(fb.both)}`);
