// Measuring 10,000 strings through the real canvas of the application window,
// with the calls the shared measurer makes per string (font, letter spacing,
// measureText), in a shipped font and in the fallback font.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/measure_window.mjs
import { App } from "../e2e/harness.mjs";

const app = await App.launch();
try {
  await app.setScriptTimeout(600000);
  const figures = await app.evaluate(`
    await document.fonts.load('600 64px "Barlow Condensed"');
    const ctx = new OffscreenCanvas(8, 8).getContext('2d');
    const strings = Array.from({ length: 10000 }, (_, i) => 'SECOND ASSISTANT DIRECTOR ' + i + ' MARGUERITE OKONKWO');
    const out = {};
    for (const [label, font] of [['Barlow Condensed', '600 64px "Barlow Condensed"'], ['fallback font', '600 64px "__orvane_no_such_family__"']]) {
      for (let run = 0; run < 2; run++) {
        const t0 = performance.now();
        let sum = 0;
        for (const s of strings) { ctx.font = font; ctx.letterSpacing = '2.56px'; sum += ctx.measureText(s).width; }
        out[label] = { ms: Math.round(performance.now() - t0), sum: Math.round(sum) };
      }
    }
    return out;`);
  for (const [k, v] of Object.entries(figures)) console.log(`measureText of 10,000 strings, ${k}: ${v.ms} ms`);
} finally {
  await app.close();
}
