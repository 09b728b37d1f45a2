// Frame drawing in the real application window: milliseconds per frame for
// drawFrame and for reading its pixels back (getImageData on a canvas with
// willReadFrequently), on a busy frame (a names grid with shadows and a logo row);
// shadowed lines drawn directly and copied from their sprites, side by side.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/draw.mjs
import { App } from "../e2e/harness.mjs";
import { loadDrawing, probe } from "../e2e/drawBundle.mjs";

const app = await App.launch();
try {
  await app.setScriptTimeout(600000);
  await loadDrawing(app);
  const runs = [
    [1920, 1080, true, false],
    [1920, 1080, true, true],
    [3840, 2160, true, false],
    [3840, 2160, true, true],
    [1920, 1080, false, true],
    [3840, 2160, false, true],
  ];
  for (const [w, h, shadows, sprites] of runs) {
    const r = await probe(app, "bench", w, h, 30, shadows, sprites);
    console.log(
      `${`${w}x${h}`.padEnd(10)} ${shadows ? (sprites ? "shadowed, line sprites" : "shadowed, drawn direct") : "plain                 "}  drawFrame ${r.drawMs.toFixed(1).padStart(6)} ms   read-back ${r.readMs.toFixed(1).padStart(6)} ms   ` +
        `(${r.frames} frames, ${r.visibleLines} lines and ${r.visiblePictures} pictures on screen)`,
    );
  }
} finally {
  await app.close();
}
