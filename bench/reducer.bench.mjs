// Reducer cost on a large roll: one keystroke into a name, and one structural
// action (moving a block, which also passes the split normalisation), on a
// roll of 500 blocks holding 5,000 names.
// Run: node bench/reducer.bench.mjs   (from the repository root, after scripts/deps)
import { createServer } from "../web/node_modules/vite/dist/node/index.js";
import { fileURLToPath } from "node:url";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const server = await createServer({
  root: webRoot,
  configFile: false,
  logLevel: "error",
  server: { middlewareMode: true, hmr: false },
});
try {
  const model = await server.ssrLoadModule("/src/model/index.ts");
  const edit = await server.ssrLoadModule("/src/edit/index.ts");
  const { blankRoll, newDefaultRollConfig } = model;
  const { reduceRoll, historyStep, newHistory } = edit;

  const base = blankRoll(newDefaultRollConfig());
  const blocks = [];
  for (let b = 0; b < 500; b++) {
    const rows = [];
    for (let r = 0; r < 10; r++)
      rows.push({ id: `r${b}_${r}`, role: r === 0 ? `Role ${b}` : "", name: `Person ${b}-${r}` });
    blocks.push({
      id: `b${b}`,
      type: "pairs",
      heading: `SECTION ${b}`,
      rows,
      ...(b % 50 === 1 ? { split: { id: `s${b}`, lane: "left" } } : {}),
    });
    if (b % 50 === 1)
      blocks.push({
        id: `p${b}`,
        type: "logo",
        picture: true,
        heading: "",
        logos: [],
        columns: 1,
        gridRows: 1,
        logoHeight: 900,
        gapX: 0,
        gapY: 0,
        split: { id: `s${b}`, lane: "right" },
      });
  }
  const roll = {
    ...base,
    blocks,
    splits: Object.fromEntries(blocks.filter((b) => b.split).map((b) => [b.split.id, {}])),
  };
  const names = blocks.reduce((n, b) => n + (b.rows?.length ?? 0), 0);

  function time(label, n, make) {
    for (let i = 0; i < 200; i++) make(i);
    const t0 = performance.now();
    for (let i = 0; i < n; i++) make(i);
    const ms = (performance.now() - t0) / n;
    console.log(`${label.padEnd(58)} ${ms.toFixed(4)} ms`);
  }

  console.log(`roll: ${roll.blocks.length} blocks, ${names} names`);
  let typed = roll;
  time("reduceRoll, typing into one name (updateRow)", 5000, (i) => {
    typed = reduceRoll(typed, { type: "updateRow", blockId: "b250", rowId: "r250_5", patch: { name: `Person ${i}` } });
  });
  time("reduceRoll, structural (reorderBlocks)", 2000, (i) => {
    reduceRoll(roll, { type: "reorderBlocks", from: i % 400, to: 420 });
  });
  time("reduceRoll, structural (setBlockMeta on a split block)", 2000, (i) => {
    reduceRoll(roll, { type: "setBlockMeta", id: "b51", patch: { card: i % 2 ? {} : undefined } });
  });
  let h = newHistory(roll);
  time("history step, typing into one name (merged)", 5000, (i) => {
    h = historyStep(h, { type: "updateRow", blockId: "b250", rowId: "r250_5", patch: { name: `P ${i}` } });
  });
} finally {
  await server.close();
}
