// Spell check and search cost: building the word set from the system list,
// one search over a roll of 5,000 names, and suggestions for 100 misspelt words.
// Run: node bench/spell.bench.mjs   (from the repository root, after scripts/deps)
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { createServer } from "../web/node_modules/vite/dist/node/index.js";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const server = await createServer({
  root: webRoot,
  configFile: false,
  logLevel: "error",
  server: { middlewareMode: true, hmr: false },
});
try {
  const spell = await server.ssrLoadModule("/src/lexicon/spell.ts");
  const search = await server.ssrLoadModule("/src/lexicon/search.ts");
  const model = await server.ssrLoadModule("/src/model/index.ts");

  const text = readFileSync("/usr/share/dict/words", "utf8");
  spell.registerWordListLoader(async () => text);
  let t0 = performance.now();
  const words = await spell.loadWordSet();
  console.log(
    `word set from /usr/share/dict/words (${words.size} words)`.padEnd(58),
    `${(performance.now() - t0).toFixed(1)} ms`,
  );

  const blocks = [];
  for (let b = 0; b < 500; b++) {
    const rows = [];
    for (let r = 0; r < 10; r++)
      rows.push({ id: `r${b}_${r}`, role: r === 0 ? `Role ${b}` : "", name: `Persón ${b}-${r} Surname` });
    blocks.push({ id: `b${b}`, type: "pairs", heading: `SECTION ${b}`, rows });
  }
  const roll = { ...model.blankRoll(model.newDefaultRollConfig()), blocks };
  for (let i = 0; i < 20; i++) search.searchOutline(roll, "person 42");
  const runs = 50;
  t0 = performance.now();
  let hits = 0;
  for (let i = 0; i < runs; i++) hits = search.searchOutline(roll, `person ${i % 10}`).length;
  console.log(
    `searchOutline over 5,000 names (${hits} hits)`.padEnd(58),
    `${((performance.now() - t0) / runs).toFixed(2)} ms`,
  );

  const misspelt = [
    "directr",
    "producr",
    "camra",
    "opertor",
    "editr",
    "musik",
    "desinger",
    "assistent",
    "coordinater",
    "wardobe",
  ];
  const list = Array.from({ length: 100 }, (_, i) => misspelt[i % misspelt.length] + (i >= 50 ? "s" : ""));
  t0 = performance.now();
  spell.spellSuggestions(words, "gafer");
  console.log("first suggestion (indexes the word set once)".padEnd(58), `${(performance.now() - t0).toFixed(1)} ms`);
  for (const w of list.slice(0, 10)) spell.spellSuggestions(words, w);
  t0 = performance.now();
  for (const w of list) spell.spellSuggestions(words, w);
  console.log(
    "spellSuggestions, 100 misspelt words (per word)".padEnd(58),
    `${((performance.now() - t0) / list.length).toFixed(2)} ms`,
  );
} finally {
  await server.close();
}
