// Runs every e2e test file (tests/*.test.mjs) in order. A file exports
// `tests`: a list of { name, run(app) } sharing one launched application, or
// `standalone`: a list of { name, run() } that manage what they start.
import { readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { App, Skip } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const outIndex = process.argv.indexOf("--out");
const out = outIndex > 0 ? process.argv[outIndex + 1] : null;
const only = process.argv.filter((a, i) => i > 1 && !a.startsWith("--") && process.argv[i - 1] !== "--out");

let passed = 0,
  failed = 0,
  skipped = 0;
const files = readdirSync(join(here, "tests"))
  .filter((f) => f.endsWith(".test.mjs"))
  .sort()
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o)));

// A bound on one test, for a call that never returns (every wait inside a test has its own bound); the other
// tests still run and the run still reports.
const testBoundMs = 15 * 60 * 1000;

function withinBound(fn) {
  let timer;
  const bound = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`the test ran past ${testBoundMs / 60000} minutes`)), testBoundMs);
  });
  return Promise.race([fn(), bound]).finally(() => clearTimeout(timer));
}

async function attempt(name, fn) {
  const started = Date.now();
  try {
    await withinBound(fn);
    passed++;
    console.log(`  ok   ${name} (${Date.now() - started} ms)`);
  } catch (e) {
    if (e instanceof Skip) {
      skipped++;
      console.log(`  skip ${name}: ${e.message}`);
      return;
    }
    failed++;
    console.log(
      `  FAIL ${name}\n       ${String((e && e.stack) || e)
        .split("\n")
        .join("\n       ")}`,
    );
  }
}

for (const file of files) {
  console.log(`e2e ${file}`);
  const mod = await import(pathToFileURL(join(here, "tests", file)).href);
  for (const t of mod.standalone ?? []) await attempt(t.name, () => t.run());
  if (mod.tests?.length) {
    let app;
    try {
      app = await App.launch(mod.launch ?? {});
    } catch (e) {
      for (const t of mod.tests)
        await attempt(t.name, () => {
          throw e;
        });
      continue;
    }
    for (const t of mod.tests) await attempt(t.name, () => t.run(app));
    await app.close();
  }
}

console.log(`e2e: ${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ""}`);
if (out) writeFileSync(out, JSON.stringify({ passed, failed, skipped }));

process.exit(failed ? 1 : 0);
