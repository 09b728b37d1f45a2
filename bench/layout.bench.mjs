// Layout of a large roll (500 blocks, 5,000 names built from the starter
// templates) with the fixed fallback measurer: milliseconds per whole-roll
// document and per layout. Run: node bench/layout.bench.mjs
// The real canvas measurer in the application window: bench/layout_window.mjs.
import { loadModules, time } from "./pure.mjs";

// The web sources are TypeScript; bundled once for Node.
const { layout, roll: rollModule } = await loadModules({
  layout: "src/layout/index.ts",
  roll: "e2e-entry/largeRoll.ts",
});
const { largeRoll } = rollModule;
// Node has no canvas: the shared measurer follows the fixed fallback rules.
layout.setMeasureContext(null);
const fallbackMeasurer = layout.sharedMeasurer;

const roll = largeRoll();
const names = roll.blocks.reduce((n, b) => n + (b.type === "pairs" || b.type === "names" ? b.rows.length : 0), 0);
for (let i = 0; i < 10; i++) layout.layoutDoc(layout.rollLayoutDoc(roll), fallbackMeasurer);

const docT = time(() => layout.rollLayoutDoc(roll), 30);
const layT = time(() => layout.layoutDoc(docT.value, fallbackMeasurer), 30);
const bothT = time(() => layout.layoutDoc(layout.rollLayoutDoc(roll), fallbackMeasurer), 30);

const f = (x) => x.toFixed(2);
console.log(
  `roll: ${roll.blocks.length} blocks, ${names} names, ${docT.value.blocks.length} layout items, ${layT.value.lines.length} lines`,
);
console.log(`rollLayoutDoc ms: median ${f(docT.median)} min ${f(docT.min)}`);
console.log(`layoutDoc ms: median ${f(layT.median)} min ${f(layT.min)}`);
console.log(`rollLayoutDoc + layoutDoc ms: median ${f(bothT.median)} min ${f(bothT.min)}`);
