// Sheet mode of a large roll (500 sections, 5,000 names: about 6,000 grid
// rows) in the real application window: how many lines the grid draws, the
// time from a typed character in a cell editor to the next frame, and from
// Enter to the frame that shows the committed cell (the change reaching the
// roll, the undo history and the redrawn grid), each beside an idle frame of
// the same page; and the web process's resident memory.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/sheet_window.mjs
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { beside, webProcessMb } from "./webProcess.mjs";

const editor = (app, name, ...args) => probeOf(app, "orvaneEditor", name, ...args);
const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const f = (x) => x.toFixed(1);

const app = await App.launch();
try {
  await app.setScriptTimeout(600000);
  await loadBundle(app, "editor", "orvaneEditor");
  const id = await editor(app, "create", "Large roll", "large");
  await editor(app, "open", id);
  await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .blk').length > 400"), {
    timeout: 60000,
  });
  await app.execute(
    `const b = [...document.querySelectorAll('.topbar .seg-b')].find((x) => x.textContent === 'Sheet'); b.click(); return 1;`,
  );
  await app.waitFor(() => app.execute("return document.querySelectorAll('.sg-line').length > 0"), { timeout: 30000 });
  const run = await editor(app, "sheetTyping", 30);
  console.log(`sheet drawn: ${run.lines} lines in view`);
  console.log(`an idle frame ms: p50 ${f(pct(run.idle, 50))} p95 ${f(pct(run.idle, 95))}`);
  console.log(
    `character typed in a cell editor to the next frame ms: p50 ${f(pct(run.typed, 50))} p95 ${f(pct(run.typed, 95))}`,
  );
  console.log(
    `Enter to the committed cell on screen ms: p50 ${f(pct(run.committed, 50))} p95 ${f(pct(run.committed, 95))} max ${f(Math.max(...run.committed))}`,
  );
  console.log(
    beside(
      "Enter to the committed cell on screen ms, p50",
      pct(run.committed, 50),
      pct(run.idle, 50),
      "within 16 of an idle frame",
    ),
  );
  console.log(
    beside(
      "character typed to the next frame ms, p50",
      pct(run.typed, 50),
      pct(run.idle, 50),
      "within 16 of an idle frame",
    ),
  );
  console.log(`web process resident memory with the sheet open: ${webProcessMb(app).toFixed(0)} MB`);
} finally {
  await app.close();
}
