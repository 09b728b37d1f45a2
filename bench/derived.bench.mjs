// The editor's derived work on the large roll (500 sections, 5,000 names) as
// the workers and the page share it, edit after edit, in Node with the fixed
// fallback measurer: the layout worker's timeline and the findings worker's
// counts per edit, each beside the same for the roll seen for the first time
// (nothing kept applies); the lines and segments each timeline sends the page;
// what the page allocates taking a timeline in (garbage, a count that does not
// drift with load either); and the heap
// each side holds after a collection (a count that does not drift with load),
// with the roll open and after scripted editing, beside the roll's own heap.
// The worker and the page are loaded as separate copies of the modules, as in
// the window. Names are of made-up syllables, as rarely near each other as on a
// real roll; --numbered takes the editor benchmark's "Person Number 1" to 5,000,
// whose million near pairs make the first check slow.
// Run: node --expose-gc bench/derived.bench.mjs [--edits N] [--numbered]
import { allocatedMb, loadModules } from "./pure.mjs";

if (typeof gc !== "function") throw new Error("run with node --expose-gc");
const args = process.argv.slice(2);
const edits = Number(args[args.indexOf("--edits") + 1]) || 600;
const numbered = args.includes("--numbered");

const inputs = {
  layout: "src/layout/index.ts",
  rules: "src/rules/rollFindings.ts",
  rollWire: "src/rules/rollWire.ts",
  timelineWire: "src/rules/timelineWire.ts",
  roll: "e2e-entry/largeRoll.ts",
  edit: "src/edit/index.ts",
  playback: "src/workspace/preview/playback.ts",
};
const worker = await loadModules(inputs);
const page = await loadModules(inputs);
for (const side of [worker, page]) side.layout.setMeasureContext(null);

const heapMb = () => {
  gc();
  gc();
  return process.memoryUsage().heapUsed / 2 ** 20;
};
const f = (x) => x.toFixed(1);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const empty = heapMb();
let history = page.edit.newHistory(numbered ? page.roll.largeRoll() : page.roll.withMadeUpNames(page.roll.largeRoll()));
const rollMb = heapMb() - empty;

// The page's ends of the wires and the worker's.
const rollOut = page.rollWire.rollSender();
const rollIn = worker.rollWire.rollReceiver();
const timelineOut = worker.timelineWire.timelineSender();
const timelineIn = page.timelineWire.timelineReceiver();
let shown = null;
let sentLines = 0;
let segmentsSent = 0;
let allLines = 0;

// One settled roll through both workers, its timeline taken in by the page.
function derive(roll) {
  const got = rollIn.decode(structuredClone(rollOut.encode(roll)));
  let t0 = performance.now();
  const timeline = worker.layout.buildTimeline(got);
  const layoutMs = performance.now() - t0;
  const wire = structuredClone(timelineOut.encode(timeline));
  for (const s of wire.segments) {
    // A segment alike to the one at its place before goes as that place.
    if ("same" in s) continue;
    segmentsSent++;
    for (const part of s.layout.lines.parts) if ("fresh" in part) sentLines += part.fresh.length;
  }
  for (const s of timeline.segments) allLines += s.layout.lines.length;
  shown = timelineIn.decode(wire);
  t0 = performance.now();
  worker.rules.rollCountsOf(got, timeline);
  return { layoutMs, countsMs: performance.now() - t0 };
}

let t0 = performance.now();
derive(history.present);
const firstMs = performance.now() - t0;
const openMb = heapMb() - empty;

// A person editing: five keys into a name, then the next row's name, an undo
// every twenty keys, and now and then a row added near the top, which moves
// every block below it.
const pairs = history.present.blocks.filter((b) => b.type === "pairs");
const timings = [];
let editedMb = 0;
function edit(k) {
  const block = pairs[Math.floor(k / 5) % pairs.length];
  const current = history.present.blocks.find((b) => b.id === block.id);
  const row = current.rows[Math.floor(k / 5) % current.rows.length];
  history = page.edit.historyStep(history, {
    type: "updateRow",
    blockId: block.id,
    rowId: row.id,
    patch: { name: `${row.name}x` },
  });
  if (k % 20 === 19) history = page.edit.historyStep(history, { type: "undo" });
  if (k % 25 === 24) history = page.edit.historyStep(history, { type: "addRow", blockId: pairs[1].id });
}
for (let k = 0; k < edits; k++) {
  edit(k);
  timings.push(derive(history.present));
  if (k === Math.min(99, edits - 1)) editedMb = heapMb() - empty;
}
const endMb = heapMb() - empty;

// What the page allocates taking in a timeline (the copy off the channel, reading
// it, the preview's on-screen index), per edit: garbage the page's collector
// promotes in part, which is most of the web process's growth while editing.
const wires = [];
for (let k = edits; k < edits + 50; k++) {
  edit(k);
  const got = rollIn.decode(structuredClone(rollOut.encode(history.present)));
  wires.push(timelineOut.encode(worker.layout.buildTimeline(got)));
}
const takenKb =
  ((await allocatedMb(() => {
    for (const wire of wires) page.playback.buildOnScreenIndex(timelineIn.decode(structuredClone(wire)));
  })) *
    1024) /
  wires.length;

// The same edit as a roll seen for the first time.
const fresh = [];
for (let i = 0; i < 3; i++) {
  const roll = structuredClone(history.present);
  let t = performance.now();
  worker.layout.buildTimeline(roll);
  const layoutMs = performance.now() - t;
  t = performance.now();
  worker.rules.rollCountsOf(roll);
  fresh.push({ layoutMs, countsMs: performance.now() - t });
}

const names = numbered ? "numbered names" : "made-up names";
console.log(`large roll (${names}): first timeline and counts ${f(firstMs)} ms; ${edits} edits`);
console.log(
  `per edit ms: timeline median ${f(median(timings.map((t) => t.layoutMs)))} (a roll seen for the first time ${f(median(fresh.map((t) => t.layoutMs)))}); ` +
    `counts median ${f(median(timings.map((t) => t.countsMs)))} (first time ${f(median(fresh.map((t) => t.countsMs)))})`,
);
console.log(
  `timeline lines sent to the page: ${sentLines} of ${allLines} (${f((sentLines / allLines) * 100)} %); ` +
    `segments sent ${segmentsSent} of ${(edits + 1) * shown.segments.length} (${shown.segments.length} a timeline)`,
);
console.log(`page allocates taking a timeline in KB per edit: ${f(takenKb)}`);
console.log(
  `heap held MB (both sides): the roll alone ${f(rollMb)}; roll open, laid out and checked ${f(openMb)}; ` +
    `after 100 edits ${f(editedMb)}; after ${edits} edits ${f(endMb)} (${f(((endMb - openMb) / openMb) * 100)} % over the roll open; goal <= 10 %)`,
);
