// Sheet mode cost: grid rows and cells of a roll of 500 blocks and 5,000 names
// after one edit, the work of one keystroke committed in a 6,000-row sheet
// (the edit applied, rows, cells and the drawn window made again), and the
// credits workbook of 6,000 rows written.
// Run: node bench/sheet.bench.mjs   (from the repository root, after scripts/deps)
import { fileURLToPath } from "node:url";
import { createServer } from "../web/node_modules/vite/dist/node/index.js";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const server = await createServer({
  root: webRoot,
  configFile: false,
  logLevel: "error",
  server: { middlewareMode: true, hmr: false },
});
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const line = (label, ms) => console.log(label.padEnd(62), `${ms.toFixed(2)} ms`);

try {
  const model = await server.ssrLoadModule("/src/model/index.ts");
  const sheet = await server.ssrLoadModule("/src/sheet/model.ts");
  const grid = await server.ssrLoadModule("/src/sheet/gridModel.ts");
  const book = await server.ssrLoadModule("/src/sheet/rollSheet.ts");
  const { applyActions } = await server.ssrLoadModule("/src/edit/actions.ts");
  const applyEdits = (roll, edits) => applyActions(roll, sheet.editActions(roll, edits));

  const rollOf = (blocks, perBlock) => {
    const out = [];
    for (let b = 0; b < blocks; b++) {
      const rows = [];
      for (let r = 0; r < perBlock; r++)
        rows.push({ id: `r${b}_${r}`, role: `Role ${r}`, name: `Person ${b}-${r} Surname` });
      out.push({ id: `b${b}`, type: "pairs", heading: `SECTION ${b}`, rows });
    }
    return { ...model.blankRoll(model.newDefaultRollConfig()), blocks: out };
  };

  // 500 blocks, 5,000 names: rows and cells after one edit.
  let roll = rollOf(500, 10);
  sheet.sheetCells(sheet.sheetRows(roll), true);
  const after = [];
  for (let i = 0; i < 30; i++) {
    roll = applyEdits(roll, [{ blockId: `b${i * 7}`, rowId: `r${i * 7}_3`, field: "name", value: `Edited ${i}` }]);
    const t0 = performance.now();
    const rows = sheet.sheetRows(roll);
    sheet.sheetCells(rows, true);
    after.push(performance.now() - t0);
  }
  line("sheetRows + cells, 500 blocks / 5,000 names, after one edit", median(after));

  // A keystroke committed in a 6,000-row sheet (545 sections of 10 credits).
  roll = rollOf(545, 10);
  let rows = sheet.sheetRows(roll);
  console.log(`  (${rows.length} grid rows)`);
  const keys = [];
  for (let i = 0; i < 30; i++) {
    const t0 = performance.now();
    roll = applyEdits(roll, [{ blockId: `b${i * 11}`, rowId: `r${i * 11}_2`, field: "role", value: `Grip ${i}` }]);
    rows = sheet.sheetRows(roll);
    sheet.sheetCells(rows, true);
    const table = grid.drawnTable(rows, true);
    grid.visibleLines(table, 100000, 800);
    keys.push(performance.now() - t0);
  }
  line("one keystroke committed, 6,000-row sheet (model and window)", median(keys));

  // The workbook of 6,000 rows.
  roll = rollOf(600, 10);
  await book.rollWorkbookBytes(rollOf(2, 2));
  const t0 = performance.now();
  const bytes = await book.rollWorkbookBytes(roll);
  line(`workbook export, 6,000 rows (${(bytes.length / 1024).toFixed(0)} KiB)`, performance.now() - t0);
} finally {
  await server.close();
}
