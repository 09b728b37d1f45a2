// Builds a test-only bundle (build/e2e-web/<entry>.js from web/e2e-entry/) and
// loads it into the real web view. The text goes in as the WebDriver script
// itself, which the page's content security policy does not govern; nothing is
// added to the app.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { root } from "./harness.mjs";

const texts = new Map();

export function bundle(entry = "draw") {
  if (!texts.has(entry)) {
    execFileSync("npx", ["--no-install", "vite", "build", "--config", "vite.e2e.config.ts"], {
      cwd: join(root, "web"),
      stdio: "inherit",
      env: { ...process.env, ORVANE_E2E_ENTRY: entry },
    });
    texts.set(entry, readFileSync(join(root, "build", "e2e-web", `${entry}.js`), "utf8"));
  }
  return texts.get(entry);
}

export const drawBundle = () => bundle("draw");

// Loads the entry's bundle; it publishes its probes as globalThis[global].
export async function loadBundle(app, entry, global) {
  const loaded = await app.execute(`${bundle(entry)}\n;return typeof globalThis.${global};`);
  if (loaded !== "object") throw new Error(`${entry} bundle did not load: ${loaded}`);
}

export const loadDrawing = (app) => loadBundle(app, "draw", "orvaneDraw");

// Runs one probe of a loaded bundle in the page and answers its result.
export function probeOf(app, global, name, ...args) {
  return app.evaluate(`return await globalThis.${global}[${JSON.stringify(name)}](...a);`, args);
}

export const probe = (app, name, ...args) => probeOf(app, "orvaneDraw", name, ...args);
