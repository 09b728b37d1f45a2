// The seeded damaged-files loop of the readers' tests (45 damaged copies of
// each fixture), read in one child process per reader, for the code before
// (another checkout's web folder, /work/main/web by default) and after (this
// one), in the same run: per reader the worst time of one file, the child's
// peak memory beside its memory when idle, and the files that hung, threw or
// got a message that is not the system's own.
// Run: node bench/damaged_files.bench.mjs [--before DIR] [--count N]
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { bundleReaders, damagedSet, fixtures, readInChildren, thisWeb } from "../web/tools/damagedFiles.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const before = arg("--before", "/work/main/web");
const count = Number(arg("--count", 45));

const out = mkdtempSync(join(tmpdir(), "damaged-bench-"));
try {
  const after = await bundleReaders(thisWeb, join(out, "after"), { crafting: true });
  const lib = await import(pathToFileURL(after).href);
  const texts = [
    lib.intakeTexts,
    lib.browserOnlyMessages,
    lib.readFailureTexts,
    lib.workbookTexts,
    lib.delimitedTexts,
  ].flatMap((o) => Object.values(o).filter((v) => typeof v === "string"));
  const systems = (t) =>
    t === null || texts.includes(t) || /^The sheet “.*” has more than/.test(t) || /^No text could be found/.test(t);
  const base = await fixtures(after);
  const files = damagedSet(base, count, 52);

  console.log(`${files.length} damaged files (seed 52), ${count} per reader; load ${loadavg()[0].toFixed(1)}`);
  const runs = [["after", after]];
  if (existsSync(before)) runs.unshift(["before", await bundleReaders(before, join(out, "before"))]);
  for (const [label, bundle] of runs) {
    console.log(`\n${label}: reader    worst ms   peak MB (idle MB)   hangs threw raw`);
    for (const reader of Object.keys(base)) {
      const group = files.filter((f) => f.reader === reader);
      const idle = (await readInChildren(bundle, [base.mp3]))[0].mb;
      const results = await readInChildren(bundle, group, { perFileMs: 60000 });
      const worst = Math.max(...results.map((r) => r.ms ?? 60000));
      const peak = Math.max(...results.map((r) => r.mb ?? 0));
      const hangs = results.filter((r) => r.hang).length;
      const threw = results.filter((r) => r.threw).length;
      const raw = results.filter((r) => r.error !== undefined && !systems(r.error)).length;
      console.log(
        `  ${reader.padEnd(14)} ${worst.toFixed(0).padStart(8)} ${peak.toFixed(0).padStart(9)} (${idle.toFixed(0)})` +
          `${String(hangs).padStart(12)} ${String(threw).padStart(5)} ${String(raw).padStart(3)}`,
      );
    }
  }
} finally {
  rmSync(out, { recursive: true, force: true });
}
