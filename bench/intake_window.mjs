// Reading source files in the application window: 100 text PDFs of one to
// three pages read cold (nothing cached) and warm (every read from the
// cache), and a 2,000-row crew workbook parsed on its worker and read whole.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/intake_window.mjs
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";

const probe = (app, name, ...args) => probeOf(app, "orvaneIntake", name, ...args);
const f = (x) => x.toFixed(0);

const app = await App.launch();
try {
  await app.setScriptTimeout(600000);
  await loadBundle(app, "intake", "orvaneIntake");
  const salt = Math.random().toString(36).slice(2, 8);
  const cold = await probe(app, "textPdfs", 100, salt);
  const warm = await probe(app, "textPdfs", 100, salt);
  const warm2 = await probe(app, "textPdfs", 100, salt);
  console.log(
    `100 text PDFs of one to three pages: cold ${f(cold.ms)} ms (${cold.cached} cached, ${cold.errors} errors), ` +
      `warm ${f(warm.ms)} ms and ${f(warm2.ms)} ms (${warm.cached} cached); goal warm < 2000 ms`,
  );
  const books = [];
  for (let i = 0; i < 3; i++) books.push(await probe(app, "workbook", 2000));
  const best = (k) => Math.min(...books.map((b) => b[k]));
  console.log(
    `2,000-row workbook: parsed on the worker in ${f(best("parseMs"))} ms, crew grid read in ${f(best("gridMs"))} ms, ` +
      `read whole (a fresh workbook worker included) in ${f(best("readMs"))} ms ` +
      `(${books[0].rows} rows, ${books[0].credits} credits${books[0].error ? `, ${books[0].error}` : ""}); goal < 500 ms`,
  );
} finally {
  await app.close();
}
