// Credit rules on a large roll: lintRoll after one name edit on a roll of 5,000
// names (the editor runs it on every change, over the layout and timeline the
// preview already holds), the first run that fills the name memo, and
// lookupTitle over 10,000 distinct cell texts. Also what the editor does once
// typing pauses: a fresh layout and timeline of the edited roll, and the rules over them.
// Then the editor benchmark's names, "Person Number 1" to 5,000, over a million
// near pairs: the name rule counted (what the top bar asks) and listed after one
// edit, each with the heap it leaves held.
// Run: node --expose-gc bench/rules.bench.mjs   (from the repository root, after scripts/deps)
import { createServer } from "../web/node_modules/vite/dist/node/index.js";
import { loadavg } from "node:os";
import { fileURLToPath } from "node:url";
import { heapMb as heldMb, yardstick } from "./pure.mjs";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const server = await createServer({
  root: webRoot,
  configFile: false,
  logLevel: "error",
  server: { middlewareMode: true, hmr: false },
});
try {
  const model = await server.ssrLoadModule("/src/model/index.ts");
  const layoutMod = await server.ssrLoadModule("/src/layout/index.ts");
  const lint = await server.ssrLoadModule("/src/rules/lint.ts");
  const titles = await server.ssrLoadModule("/src/lexicon/titles.ts");
  const { blankRoll, newDefaultRollConfig } = model;
  const { layoutDoc, rollLayoutDoc, buildTimeline, sharedMeasurer } = layoutMod;
  const { lintRoll } = lint;
  const names = await server.ssrLoadModule("/src/rules/names.ts");
  const { lookupTitle, titleLexicon } = titles;

  // Names made of random syllables, so that near spellings are as rare as on a real roll.
  let seed = 11;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const syllables = "ka lo mi ra ve to su ne di ba po ler an es ton wick mar gen ius hal".split(" ");
  const word = (parts) => {
    let w = "";
    for (let i = 0; i < parts; i++) w += syllables[Math.floor(random() * syllables.length)];
    return w.charAt(0).toUpperCase() + w.slice(1);
  };
  const personName = () => `${word(2)} ${word(3)}`;
  const base = blankRoll(newDefaultRollConfig());
  const blocks = [{ id: "dir", type: "card", heading: "", label: "Directed by", lines: ["Ann Arkwell"] }];
  let k = 0;
  for (let b = 0; b < 500; b++) {
    const rows = [];
    for (let r = 0; r < 10; r++) {
      const title = titleLexicon[(b * 10 + r) % titleLexicon.length].title;
      rows.push({ id: `r${b}_${r}`, role: r % 3 === 0 ? title : "", name: personName() });
      k++;
    }
    blocks.push({ id: `b${b}`, type: "pairs", heading: `SECTION ${b}`, rows });
  }
  const roll = { ...base, blocks, creditOrder: "feature" };
  const layout = layoutDoc(rollLayoutDoc(roll), sharedMeasurer);
  const timeline = buildTimeline(roll);

  const t0 = performance.now();
  const first = lintRoll(roll, layout, timeline);
  const pairs = first.filter((f) => f.rule === "name-consistency").length;
  console.log(`roll: ${blocks.length} blocks, ${k} names; ${first.length} findings, ${pairs} of them near spellings`);
  console.log(`${"lintRoll, first run (fills the name memo)".padEnd(58)} ${(performance.now() - t0).toFixed(1)} ms`);

  const n = 200;
  let edited = roll;
  const t1 = performance.now();
  for (let i = 0; i < n; i++) {
    const rows = edited.blocks[251].rows.map((r, j) => (j === 5 ? { ...r, name: `Edited Person ${i}` } : r));
    edited = { ...edited, blocks: edited.blocks.map((b, j) => (j === 251 ? { ...b, rows } : b)) };
    lintRoll(edited, layout, timeline);
  }
  console.log(
    `${"lintRoll after one name edit (5,000 names)".padEnd(58)} ${((performance.now() - t1) / n).toFixed(2)} ms`,
  );

  // What the editor does once typing pauses: lay the edited roll out, build its timeline, run the rules.
  const cycles = 10;
  let layoutMs = 0;
  let lintMs = 0;
  for (let i = 0; i < cycles; i++) {
    const rows = edited.blocks[120].rows.map((r, j) => (j === 2 ? { ...r, name: `Paused Person ${i}` } : r));
    edited = { ...edited, blocks: edited.blocks.map((b, j) => (j === 120 ? { ...b, rows } : b)) };
    const a = performance.now();
    const laid = layoutDoc(rollLayoutDoc(edited), sharedMeasurer);
    const tl = buildTimeline(edited);
    const b = performance.now();
    lintRoll(edited, laid, tl);
    layoutMs += b - a;
    lintMs += performance.now() - b;
  }
  console.log(
    `${"editor pause: layout and timeline of the edited roll".padEnd(58)} ${(layoutMs / cycles).toFixed(1)} ms`,
  );
  console.log(`${"editor pause: lintRoll over that new layout".padEnd(58)} ${(lintMs / cycles).toFixed(1)} ms`);

  const words = ["Key", "Best Boy", "2nd", "Asst.", "Addl", "B Cam", "Rigging", "Set", "Lead", "Day"];
  const texts = [];
  for (let i = 0; texts.length < 10000; i++) {
    const entry = titleLexicon[i % titleLexicon.length];
    const form = i % 4;
    const text =
      form === 0
        ? `${entry.title} ${i}`
        : form === 1
          ? `${words[i % 10]} ${entry.title} (${i})`
          : form === 2
            ? `${entry.title} - Unit ${i}`
            : `Cell ${i} ${entry.department}`;
    texts.push(text);
  }
  // Beside the machine's pace in the same run: the same texts keyed, before and after the lookups.
  const paceBefore = yardstick(texts);
  const lexiconHeap = heldMb();
  const t2 = performance.now();
  let found = 0;
  for (const t of texts) if (lookupTitle(t)) found++;
  const lookupMs = performance.now() - t2;
  console.log(
    `${"lookupTitle over 10,000 distinct texts".padEnd(58)} ${lookupMs.toFixed(1)} ms (${found} titles); goal < 200 ms; ` +
      `yardstick: the texts keyed ${paceBefore.toFixed(1)} ms before and ${yardstick(texts).toFixed(1)} ms after; ` +
      `the lexicon's memory holds ${Math.max(0, heldMb() - lexiconHeap).toFixed(1)} MB; load ${loadavg()[0].toFixed(1)}`,
  );

  // The heap held after a full collection (with --expose-gc; else as it stands).
  const heapMb = () => {
    globalThis.gc?.();
    return process.memoryUsage().heapUsed / 1048576;
  };
  names.resetNameMemo();
  const similarBlocks = Array.from({ length: 500 }, (_, b) => ({
    id: `s${b}`,
    type: "names",
    heading: `SECTION ${b}`,
    rows: Array.from({ length: 10 }, (_, r) => ({ id: `s${b}_${r}`, name: `Person Number ${b * 10 + r + 1}` })),
  }));
  let similar = { ...base, blocks: similarBlocks };
  const emptyHeap = heapMb();
  const nameEdit = (i) => {
    const rows = similar.blocks[250].rows.map((r, j) => (j === 3 ? { ...r, name: `${r.name}x` } : r));
    similar = { ...similar, blocks: similar.blocks.map((b, j) => (j === 250 ? { ...b, rows } : b)) };
    return i;
  };
  const t3 = performance.now();
  const nearCount = names.nameConsistencyCount
    ? names.nameConsistencyCount(similar)
    : names.nameConsistencyFindings(similar).length;
  const fillMs = performance.now() - t3;
  const memoHeap = heapMb();
  console.log(
    `similar names: 5,000 names, ${nearCount} near spellings; filling the memo ${fillMs.toFixed(0)} ms, heap held ${(memoHeap - emptyHeap).toFixed(0)} MB`,
  );
  if (names.nameConsistencyCount) {
    const t4 = performance.now();
    for (let i = 0; i < 20; i++) names.nameConsistencyCount(similar, nameEdit(i));
    console.log(
      `${"  counted after one name edit".padEnd(58)} ${((performance.now() - t4) / 20).toFixed(2)} ms, heap held ${(heapMb() - emptyHeap).toFixed(0)} MB`,
    );
  }
  const t5 = performance.now();
  let listed;
  for (let i = 0; i < 3; i++) listed = names.nameConsistencyFindings(similar, nameEdit(i));
  console.log(
    `${"  listed after one name edit".padEnd(58)} ${((performance.now() - t5) / 3).toFixed(0)} ms, heap held ${(heapMb() - emptyHeap).toFixed(0)} MB (${listed.length} findings)`,
  );
} finally {
  await server.close();
}
