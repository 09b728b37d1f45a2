// Sheet mode of a large roll (500 sections, 5,000 names: about 6,000 grid
// rows) over the editor in the real application window: how many lines the
// grid draws; the time from a typed character in a cell editor to the next
// frame, beside a bare input on the same page; from Enter to the frame that
// shows the committed cell (the change reaching the roll, the undo history and
// the redrawn grid), beside an idle frame; the page thread's processor time per commit
// beside the same count over idle frames (it does not grow while a busy machine
// keeps the thread waiting); the outline rows drawn under the sheet; and the
// web process's resident memory.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/sheet_window.mjs [--keys N]
import { setTimeout as sleep } from "node:timers/promises";
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { beside, webMainThreadMs, webProcessMb } from "./webProcess.mjs";

const keysArg = process.argv.indexOf("--keys");
const keys = keysArg > 0 ? Number(process.argv[keysArg + 1]) : 30;
const sheet = (app, name, ...args) => probeOf(app, "orvaneSheet", name, ...args);
const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const f = (x) => x.toFixed(1);
// Frames waited after the committed frame, so that the editor's own turn with the batch is counted.
const after = 3;

const app = await App.launch();
try {
  await app.setScriptTimeout(600000);
  await loadBundle(app, "sheet", "orvaneSheet");
  const opened = await sheet(app, "open");
  const idle = [];
  const typed = [];
  const bare = [];
  const committed = [];
  const commitCpu = [];
  const idleCpu = [];
  let outlineRows = 0;
  for (let i = 0; i < keys; i++) {
    // Autosave writes 800 ms after a change, and the page settles after opening: both
    // land before the measured steps.
    await sleep(1200);
    // The yardstick: idle frames, and the same count over the frames alone.
    const i0 = webMainThreadMs(app);
    idle.push(...(await sheet(app, "idle", after + 1)));
    idleCpu.push(webMainThreadMs(app) - i0);
    bare.push(await sheet(app, "typeBare"));
    typed.push(await sheet(app, "type", i));
    const c0 = webMainThreadMs(app);
    const run = await sheet(app, "commit", after);
    commitCpu.push(webMainThreadMs(app) - c0);
    committed.push(run.committed);
    outlineRows += run.outlineRows;
  }
  const idle50 = pct(idle, 50);
  console.log(`sheet of ${opened.blocks} blocks drawn: ${opened.lines} lines in view`);
  console.log(`an idle frame ms: p50 ${f(idle50)} p95 ${f(pct(idle, 95))}`);
  console.log(
    `character typed in a cell editor to the next frame ms: p50 ${f(pct(typed, 50))} p95 ${f(pct(typed, 95))}; in a bare input p50 ${f(pct(bare, 50))} p95 ${f(pct(bare, 95))}`,
  );
  console.log(
    `Enter to the committed cell on screen ms: p50 ${f(pct(committed, 50))} p95 ${f(pct(committed, 95))} max ${f(Math.max(...committed))}`,
  );
  console.log(
    beside("Enter to the committed cell on screen ms, p50", pct(committed, 50), idle50, "within 16 of an idle frame"),
  );
  console.log(
    beside(
      "Enter to the committed cell on screen ms, p95",
      pct(committed, 95),
      pct(idle, 95),
      "within 16 of an idle frame",
    ),
  );
  console.log(
    beside(
      "character typed in a cell to the next frame ms, p50",
      pct(typed, 50),
      pct(bare, 50),
      "within 16 of a bare input's",
    ),
  );
  console.log(
    `page thread processor ms per commit and ${after} frames: p50 ${f(pct(commitCpu, 50))} p95 ${f(pct(commitCpu, 95))} ` +
      `(the same frames idle: p50 ${f(pct(idleCpu, 50))})`,
  );
  console.log(`outline rows drawn under the sheet over ${keys} commits: ${outlineRows} (goal 0)`);
  console.log(`web process resident memory with the sheet open: ${webProcessMb(app).toFixed(0)} MB`);
} finally {
  await app.close();
}
