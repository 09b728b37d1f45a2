// Builds the test-only drawing bundle (build/e2e-web/draw.js) and loads it into
// the real web view. The text goes in as the WebDriver script itself, which the
// page's content security policy does not govern; nothing is added to the app.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { root } from "./harness.mjs";

let text;

export function drawBundle() {
  if (text === undefined) {
    execFileSync("npx", ["--no-install", "vite", "build", "--config", "vite.e2e.config.ts"], { cwd: join(root, "web"), stdio: "inherit" });
    text = readFileSync(join(root, "build", "e2e-web", "draw.js"), "utf8");
  }
  return text;
}

export async function loadDrawing(app) {
  const loaded = await app.execute(`${drawBundle()}\n;return typeof globalThis.orvaneDraw;`);
  if (loaded !== "object") throw new Error(`drawing bundle did not load: ${loaded}`);
}

// Runs one probe of the bundle in the page and answers its result.
export function probe(app, name, ...args) {
  return app.evaluate(`return await globalThis.orvaneDraw[${JSON.stringify(name)}](...a);`, args);
}
