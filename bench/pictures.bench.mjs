// Logo treatment and text measurement on the web side, under node: keying and
// toning a 4096 x 4096 logo, and measuring 10,000 strings through the module
// (fallback rules, and a stub context that stands for the canvas calls).
// Run: node bench/pictures.bench.mjs   (the real canvas: bench/measure_window.mjs)
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const web = join(root, "web");
const require = createRequire(join(web, "package.json"));
const { build } = await import(pathToFileURL(require.resolve("rolldown")).href);

const out = mkdtempSync(join(tmpdir(), "pictures-bench-"));
await build({
  input: { treatment: join(web, "src/render/logoTreatment.ts"), measure: join(web, "src/layout/measure.ts") },
  output: { dir: out, format: "esm", entryFileNames: "[name].mjs" },
  logLevel: "silent",
});
const treatment = await import(pathToFileURL(join(out, "treatment.mjs")).href);
const measure = await import(pathToFileURL(join(out, "measure.mjs")).href);
rmSync(out, { recursive: true, force: true });

// A logo on an off-white background: a ring and a bar with soft (antialiased) edges.
function logo(size) {
  const px = new Uint8ClampedArray(size * size * 4);
  const c = size / 2;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const r = Math.hypot(x - c, y - c);
      const ring = Math.max(0, Math.min(1, size * 0.05 - Math.abs(r - size * 0.3)));
      const bar = Math.abs(y - c) < size * 0.04 && Math.abs(x - c) < size * 0.35 ? 1 : 0;
      const ink = Math.max(ring, bar);
      const i = (y * size + x) * 4;
      px[i] = 250 - ink * 230;
      px[i + 1] = 248 - ink * 200;
      px[i + 2] = 245 - ink * 40;
      px[i + 3] = 255;
    }
  }
  return px;
}

const SIZE = 4096;
const source = logo(SIZE);
const times = [];
for (let run = 0; run < 3; run++) {
  const px = source.slice();
  const t0 = performance.now();
  treatment.applyLogoTreatment(px, SIZE, SIZE, { key: true, tone: "black" });
  times.push(performance.now() - t0);
}
times.sort((a, b) => a - b);
console.log(`logo treatment 4096x4096 (key + black tone): ${times[1].toFixed(0)} ms (median of 3)`);
{
  const px = source.slice();
  const t0 = performance.now();
  treatment.keyBackground(px, SIZE, SIZE);
  const ink = treatment.inkBounds(px, SIZE, SIZE);
  console.log(
    `ink of a 4096x4096 logo (key + bounds): ${(performance.now() - t0).toFixed(0)} ms -> ${ink.map((v) => v.toFixed(3)).join(", ")}`,
  );
}

const style = {
  fontFamily: "Barlow Condensed",
  weight: 600,
  italic: false,
  underline: false,
  fontSize: 64,
  leading: 1.2,
  tracking: 40,
  textCase: "upper",
  color: "#fff",
};
const strings = Array.from({ length: 10000 }, (_, i) => `Second Assistant Director ${i} Marguerite Okonkwo`);
const stub = {
  font: "",
  letterSpacing: "0px",
  fontVariantCaps: "normal",
  measureText: (t) => ({ width: t.length * 30 }),
};
for (const [label, ctx] of [
  ["fallback rules", null],
  ["stub context", stub],
]) {
  measure.setMeasureContext(ctx);
  let sum = 0;
  const t0 = performance.now();
  for (const s of strings) sum += measure.measureText(s, style);
  console.log(
    `measureText of 10,000 strings, ${label}: ${(performance.now() - t0).toFixed(1)} ms (sum ${Math.round(sum)})`,
  );
}
