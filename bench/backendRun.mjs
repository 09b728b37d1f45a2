// Shared by the benchmarks against the local backend: timing of async work, and
// the backend started here with the client side run in a child process that
// trusts its certificate authority (the CA is made at start).
import { spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Median milliseconds of `runs` awaited calls of `fn(i)`. */
export async function timedRuns(fn, runs) {
  const ms = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    await fn(i);
    ms.push(performance.now() - t);
  }
  return median(ms);
}

/**
 * Starts the local backend, runs `script` again with "--client" against it and
 * hands the child's last printed JSON line to `after` with the backend, which
 * is stopped afterwards.
 */
export async function withClientChild(script, after) {
  const { clientEnv, start } = await import(pathToFileURL(path.join(root, "backend/local/index.mjs")).href);
  const b = await start();
  try {
    const child = spawn(process.execPath, [script, "--client"], {
      env: { ...process.env, ...clientEnv(b) },
      stdio: ["ignore", "pipe", "inherit"],
    });
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
    });
    const code = await new Promise((r) => child.on("close", r));
    if (code !== 0) throw new Error("the client side failed");
    await after(b, JSON.parse(out.trim().split("\n").pop()));
  } finally {
    await b.stop();
  }
}
