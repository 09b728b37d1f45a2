// Layout of a large roll (500 blocks, 5,000 names built from the starter
// templates) with the fixed fallback measurer: milliseconds per whole-roll
// document and per layout. Run: node bench/layout.bench.mjs
// The real canvas measurer in the application window: bench/layout_window.mjs.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const web = join(root, "web");
const require = createRequire(join(web, "package.json"));
const { build } = await import(pathToFileURL(require.resolve("rolldown")).href);

// The web sources are TypeScript; bundle them once into a temporary folder.
const out = mkdtempSync(join(tmpdir(), "layout-bench-"));
await build({
  input: {
    layout: join(web, "src/layout/index.ts"),
    roll: join(web, "e2e-entry/largeRoll.ts"),
  },
  output: { dir: out, format: "esm", entryFileNames: "[name].mjs" },
  logLevel: "silent",
});
const layout = await import(pathToFileURL(join(out, "layout.mjs")).href);
const { largeRoll } = await import(pathToFileURL(join(out, "roll.mjs")).href);
rmSync(out, { recursive: true, force: true });
// Node has no canvas: the shared measurer follows the fixed fallback rules.
layout.setMeasureContext(null);
const fallbackMeasurer = layout.sharedMeasurer;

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
