// Playback of the large roll (500 sections, 5,000 names) in the preview player
// of the real application window, at 1920×1080 and 3840×2160 with the backing
// store the player gives those frames, shadows on and off: frames drawn per
// second and the share of animation frames missed over ten seconds. The roll
// runs at 60 fps so that every animation frame has a new frame to draw.
// Beside each run, a bare page in the same web view that only repaints a
// canvas of the same backing and shown size every animation frame: its rate is
// the limit of the window's compositing, and the player's rate over it is the
// figure that counts. Two more bare pages split that limit: the backing at the
// shown size (no scaling) and a canvas kept on the processor.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/preview_window.mjs
import { loadavg } from "node:os";
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";

const seconds = Number(process.env.BENCH_SECONDS ?? 10);
const app = await App.launch({ env: JSON.parse(process.env.BENCH_ENV ?? "{}") });
const size = (text) => text.split("x").map(Number);
const pct = (r) => ((100 * r.missed) / Math.max(1, r.expected)).toFixed(1);
try {
  await app.setScriptTimeout(600000);
  await loadBundle(app, "preview", "orvanePreview");
  for (const [w, h] of [
    [1920, 1080],
    [3840, 2160],
  ]) {
    let shown = null;
    for (const [shadows, sprites] of [
      [false, true],
      [true, false],
      [true, true],
    ]) {
      const r = await probeOf(app, "orvanePreview", "play", w, h, 60, shadows, seconds, sprites);
      const [bw, bh] = size(r.canvas);
      const [sw, sh] = size(r.shown);
      shown = [bw, bh, sw, sh];
      const limit = await probeOf(app, "orvanePreview", "bare", bw, bh, sw, sh, seconds);
      const drawn = r.drawn / r.elapsed;
      console.log(
        `${w}x${h} shadows ${shadows ? (sprites ? "on, line sprites" : "on, drawn direct") : "off             "}: backing ${r.canvas} shown ${r.shown}; ` +
          `${drawn.toFixed(1)} frames drawn/s, ${(r.frames / r.elapsed).toFixed(1)} animation frames/s, ` +
          `missed ${r.missed} of ${r.expected} (${pct(r)} %) over ${r.elapsed.toFixed(1)} s; drawing ${r.drawMs.toFixed(1)} ms a frame (whole tick ${r.tickMs.toFixed(1)} ms); ` +
          `paused ${r.idleFrames} animation frames/s; timeline built in ${r.buildMs.toFixed(0)} ms\n` +
          `    bare canvas page ${limit.fps.toFixed(1)} frames/s (missed ${pct(limit)} %); player/bare ${(drawn / limit.fps).toFixed(2)}; ` +
          `load ${loadavg()[0].toFixed(1)}`,
      );
    }
    const [bw, bh, sw, sh] = shown;
    const unscaled = await probeOf(app, "orvanePreview", "bare", sw, sh, sw, sh, seconds);
    const cpu = await probeOf(app, "orvanePreview", "bare", bw, bh, sw, sh, seconds, { willReadFrequently: true });
    console.log(
      `    bare page, backing at the shown size ${sw}x${sh}: ${unscaled.fps.toFixed(1)} frames/s; ` +
        `backing ${bw}x${bh} kept on the processor: ${cpu.fps.toFixed(1)} frames/s`,
    );
  }
} finally {
  await app.close();
}
