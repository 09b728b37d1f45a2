// Reading source files in the application window: 100 text PDFs of one to
// three pages read cold (nothing cached) and warm (every read from the
// cache), and a 2,000-row crew workbook read whole as a drop reads it (on the
// workers a drag over the window gets ready, and without them), with
// its stages each on a fresh worker (unpacked and parsed into rows; cells
// into credits) beside the same page's pace: a bare worker started and
// answering, and every cell of the sheet keyed on the page.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/intake_window.mjs [--workbook]
// (--workbook: the workbook's figures alone)
import { loadavg } from "node:os";
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { processCpuSeconds, webProcessMb } from "./webProcess.mjs";

const probe = (app, name, ...args) => probeOf(app, "orvaneIntake", name, ...args);
const f = (x) => x.toFixed(0);

const app = await App.launch();
try {
  await app.setScriptTimeout(600000);
  await loadBundle(app, "intake", "orvaneIntake");
  if (!process.argv.includes("--workbook")) {
    const salt = Math.random().toString(36).slice(2, 8);
    const cold = await probe(app, "textPdfs", 100, salt);
    const warm = await probe(app, "textPdfs", 100, salt);
    const warm2 = await probe(app, "textPdfs", 100, salt);
    console.log(
      `100 text PDFs of one to three pages: cold ${f(cold.ms)} ms (${cold.cached} cached, ${cold.errors} errors), ` +
        `warm ${f(warm.ms)} ms and ${f(warm2.ms)} ms (${warm.cached} cached); goal warm < 2000 ms`,
    );
  }
  const books = [];
  for (let i = 0; i < 5; i++) {
    const cpu = processCpuSeconds(app);
    const b = await probe(app, "workbook", 2000);
    books.push({ ...b, cpuMs: (processCpuSeconds(app) - cpu) * 1000 });
  }
  const median = (k) => books.map((b) => b[k]).sort((a, b) => a - b)[Math.floor(books.length / 2)];
  const best = (k) => Math.min(...books.map((b) => b[k]));
  console.log(
    `2,000-row workbook read whole, dropped after a drag over the window: median ${f(median("readMs"))} ms, ` +
      `best ${f(best("readMs"))} ms; goal < 500 ms ` +
      `(${books[0].rows} rows, ${books[0].credits} credits${books[0].error ? `, ${books[0].error}` : ""})`,
  );
  console.log(
    `  the same read on workers started by the read itself (median): ${f(median("unpreparedMs"))} ms; ` +
      `the drag's workers ready ${f(median("prepareMs"))} ms after it began (median)`,
  );
  console.log(
    `  its stages, each on a fresh worker (median): unpacked and parsed into rows ${f(median("parseMs"))} ms, ` +
      `cells into credits ${f(median("cellsMs"))} ms; the app's processor time over read and stages ${f(median("cpuMs"))} ms`,
  );
  console.log(
    `  baseline in the same page (median): a bare worker started, keying 20,000 texts and answering ${f(median("bareWorkerMs"))} ms, ` +
      `every cell of the sheet keyed ten times ${f(median("keyedMs"))} ms; web process ${f(webProcessMb(app))} MB; ` +
      `load ${loadavg()[0].toFixed(1)}`,
  );
} finally {
  await app.close();
}
