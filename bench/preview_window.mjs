// Playback of the large roll (500 sections, 5,000 names) in the preview player
// of the real application window, at 1920×1080 and 3840×2160 with the backing
// store the player gives those frames, shadows on and off: frames drawn per
// second and the share of animation frames missed over ten seconds. The roll
// runs at 60 fps so that every animation frame has a new frame to draw.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/preview_window.mjs
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";

const seconds = Number(process.env.BENCH_SECONDS ?? 10);
const app = await App.launch({ env: JSON.parse(process.env.BENCH_ENV ?? "{}") });
try {
  await app.setScriptTimeout(600000);
  await loadBundle(app, "preview", "orvanePreview");
  for (const [w, h] of [[1920, 1080], [3840, 2160]]) {
    for (const [shadows, sprites] of [[false, true], [true, false], [true, true]]) {
      const r = await probeOf(app, "orvanePreview", "play", w, h, 60, shadows, seconds, sprites);
      console.log(
        `${w}x${h} shadows ${shadows ? (sprites ? "on, line sprites" : "on, drawn direct") : "off             "}: backing ${r.canvas} shown ${r.shown}; ` +
          `${(r.drawn / r.elapsed).toFixed(1)} frames drawn/s, ${(r.frames / r.elapsed).toFixed(1)} animation frames/s, ` +
          `missed ${r.missed} of ${r.expected} (${((100 * r.missed) / Math.max(1, r.expected)).toFixed(1)} %) over ${r.elapsed.toFixed(1)} s; drawing ${r.drawMs.toFixed(1)} ms a frame (whole tick ${r.tickMs.toFixed(1)} ms); paused ${r.idleFrames} animation frames/s; timeline built in ${r.buildMs.toFixed(0)} ms`,
      );
    }
  }
} finally {
  await app.close();
}
