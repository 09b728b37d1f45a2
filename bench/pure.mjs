// Shared by the benchmarks of pure web modules: bundles the named modules for
// Node, times a function over several runs, and measures the heap held, what a
// function allocates and the machine's pace in the same run.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const web = join(resolve(dirname(fileURLToPath(import.meta.url)), ".."), "web");

/** The modules (name → path under web/) bundled and loaded, by name. */
export async function loadModules(inputs) {
  const require = createRequire(join(web, "package.json"));
  const { build } = await import(pathToFileURL(require.resolve("rolldown")).href);
  const out = mkdtempSync(join(tmpdir(), "bench-"));
  try {
    const input = Object.fromEntries(Object.entries(inputs).map(([name, path]) => [name, join(web, path)]));
    await build({ input, output: { dir: out, format: "esm", entryFileNames: "[name].mjs" }, logLevel: "silent" });
    const loaded = {};
    for (const name of Object.keys(inputs)) loaded[name] = await import(pathToFileURL(join(out, `${name}.mjs`)).href);
    return loaded;
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

/** Median and best of `runs` timings in milliseconds, with the last run's value. */
export function time(fn, runs) {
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

export const f = (x) => x.toFixed(1);

/** The heap held after a full collection, in MB (with --expose-gc; else as it stands). */
export function heapMb() {
  globalThis.gc?.();
  return process.memoryUsage().heapUsed / 1048576;
}

/**
 * The MB a function allocates, collected or not, from the heap profiler's samples
 * (one every 4 KB): a count of garbage that does not drift with the machine's load.
 */
export async function allocatedMb(fn) {
  const { Session } = await import("node:inspector/promises");
  const session = new Session();
  session.connect();
  try {
    await session.post("HeapProfiler.enable");
    await session.post("HeapProfiler.startSampling", {
      samplingInterval: 4096,
      includeObjectsCollectedByMajorGC: true,
      includeObjectsCollectedByMinorGC: true,
    });
    fn();
    const { profile } = await session.post("HeapProfiler.stopSampling");
    let bytes = 0;
    const walk = (node) => {
      bytes += node.selfSize;
      node.children.forEach(walk);
    };
    walk(profile.head);
    return bytes / 1048576;
  } finally {
    session.disconnect();
  }
}

/**
 * The machine's pace in the same run: every text keyed (trimmed, lower-cased, its
 * spaces collapsed), the median of five passes in milliseconds.
 */
export function yardstick(texts) {
  return time(() => texts.map((t) => t.trim().toLowerCase().split(/\s+/).join(" ")), 5).median;
}
