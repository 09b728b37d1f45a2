// Layout of a large roll (500 blocks, 5,000 names built from the starter
// templates) with the fixed fallback measurer: milliseconds per whole-roll
// document and per layout. Run: node bench/layout.bench.mjs
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const web = join(root, "web");
const require = createRequire(join(web, "package.json"));
const { build } = await import(pathToFileURL(require.resolve("rolldown")).href);

// The web sources are TypeScript; bundle the two modules once into a temporary folder.
const out = mkdtempSync(join(tmpdir(), "layout-bench-"));
await build({
  input: {
    model: join(web, "src/model/index.ts"),
    layout: join(web, "src/layout/index.ts"),
  },
  output: { dir: out, format: "esm", entryFileNames: "[name].mjs" },
  logLevel: "silent",
});
const model = await import(pathToFileURL(join(out, "model.mjs")).href);
const layout = await import(pathToFileURL(join(out, "layout.mjs")).href);
rmSync(out, { recursive: true, force: true });
// Node has no canvas: the shared measurer follows the fixed fallback rules.
layout.setMeasureContext(null);
const fallbackMeasurer = layout.sharedMeasurer;

const BLOCKS = 500;
const NAMES = 5000;

function largeRoll() {
  const config = model.newRollConfig("film");
  const base = model.buildNewRoll({ config, kind: "full" });
  const templates = ["full", "simple", "episode", "episodeSimple"].flatMap(
    (kind) => model.buildNewRoll({ config, kind }).blocks,
  );
  const blocks = [];
  for (let i = 0; blocks.length < BLOCKS; i++) blocks.push(model.copyBlock(templates[i % templates.length]));
  const listBlocks = blocks.filter((b) => b.type === "pairs" || b.type === "names");
  let person = 0;
  listBlocks.forEach((b, i) => {
    const count = Math.floor(NAMES / listBlocks.length) + (i < NAMES % listBlocks.length ? 1 : 0);
    if (b.type === "names") {
      b.rows = Array.from({ length: count }, () => ({ id: model.newId("r"), name: `Person Number ${++person}` }));
      return;
    }
    // Role runs of 1 to 8 names, so every way of setting pairs is used.
    const rows = [];
    for (let run = 0; rows.length < count; run++) {
      const size = 1 + ((run * 5 + i) % 8);
      for (let k = 0; k < size && rows.length < count; k++) {
        rows.push({ id: model.newId("r"), role: k === 0 ? `Department Role ${run}` : "", name: `Person Number ${++person}` });
      }
    }
    b.rows = rows;
    if (i % 3 === 0) b.byCredit = true;
  });
  return { ...base, blocks };
}

function time(fn, runs) {
  const ms = [];
  let value;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    value = fn();
    ms.push(performance.now() - t0);
  }
  ms.sort((a, b) => a - b);
  return { median: ms[Math.floor(ms.length / 2)], min: ms[0], value };
}

const roll = largeRoll();
const names = roll.blocks.reduce((n, b) => n + (b.type === "pairs" || b.type === "names" ? b.rows.length : 0), 0);
for (let i = 0; i < 10; i++) layout.layoutDoc(layout.rollLayoutDoc(roll), fallbackMeasurer);

const docT = time(() => layout.rollLayoutDoc(roll), 30);
const layT = time(() => layout.layoutDoc(docT.value, fallbackMeasurer), 30);
const bothT = time(() => layout.layoutDoc(layout.rollLayoutDoc(roll), fallbackMeasurer), 30);

const f = (x) => x.toFixed(2);
console.log(`roll: ${roll.blocks.length} blocks, ${names} names, ${docT.value.blocks.length} layout items, ${layT.value.lines.length} lines`);
console.log(`rollLayoutDoc ms: median ${f(docT.median)} min ${f(docT.min)}`);
console.log(`layoutDoc ms: median ${f(layT.median)} min ${f(layT.min)}`);
console.log(`rollLayoutDoc + layoutDoc ms: median ${f(bothT.median)} min ${f(bothT.min)}`);
