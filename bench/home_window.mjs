// Home screen with 1,000 stored productions in the application window: from the
// page's start to the list drawn and to app_ready (three starts), the band
// preview of a UHD roll, and the longest frame while a home screen reads and
// draws the list; each beside the same start on an empty data folder, and the
// web process's resident memory.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/home_window.mjs
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { beside, webProcessMb } from "./webProcess.mjs";

const data = mkdtempSync(join(tmpdir(), "orvane-home-bench-"));
const env = { XDG_DATA_HOME: data };
const f = (x) => x.toFixed(0);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const probe = (app, name, ...args) => probeOf(app, "orvaneHome", name, ...args);

try {
  let app = await App.launch({ env });
  await app.setScriptTimeout(600000);
  await loadBundle(app, "home", "orvaneHome");
  const uhd = await probe(app, "store", 999);
  await app.close();

  // The page's own start with nothing stored, as the yardstick of this machine.
  const bare = [];
  const bareReady = [];
  let emptyMb = 0;
  for (let i = 0; i < 3; i++) {
    const empty = await App.launch({ ready: false });
    const m = await empty.waitFor(
      () =>
        empty.execute(`const at = (n) => performance.getEntriesByName(n)[0]?.startTime;
        return at("home-list") !== undefined && at("app_ready") !== undefined ? { list: at("home-list"), ready: at("app_ready") } : null;`),
      { timeout: 15000 },
    );
    bare.push(m.list);
    bareReady.push(m.ready);
    emptyMb = webProcessMb(empty);
    await empty.close();
  }
  const starts = [];
  for (let i = 0; i < 3; i++) {
    app = await App.launch({ env, ready: false });
    await app.setScriptTimeout(600000);
    const marks = await app.waitFor(
      () =>
        app.execute(`
          const at = (n) => performance.getEntriesByName(n)[0]?.startTime;
          const m = { list: at("home-list"), ready: at("app_ready"), band: at("band-preview"), drawn: !!document.querySelector(".band-canvas.drawn"),
                      rows: document.querySelectorAll('.home-row').length };
          return m.list !== undefined && m.ready !== undefined ? m : null;`),
      { timeout: 15000 },
    );
    starts.push({ ...marks, mb: webProcessMb(app) });
    if (i < 2) await app.close();
  }
  await loadBundle(app, "home", "orvaneHome");
  const previews = await probe(app, "preview", uhd, 5);
  const mounts = [];
  for (let i = 0; i < 3; i++) mounts.push(await probe(app, "mountList"));
  await app.close();

  console.log(`stored productions: 1000 (999 essentials rolls, 1 UHD roll with every department, featured)`);
  for (const [k, m] of starts.entries()) {
    console.log(
      `start ${k + 1}: list drawn ${f(m.list)} ms, app_ready ${f(m.ready)} ms, band preview ${m.band == null ? "not yet drawn" : `${f(m.band)} ms`} after the page's start; ${m.rows} rows`,
    );
  }
  console.log(
    `empty data folder (same page, nothing stored): home drawn at median ${f(median(bare))} ms after the page's start`,
  );
  console.log(
    `median: list drawn ${f(median(starts.map((m) => m.list)))} ms (goal 300), app_ready ${f(median(starts.map((m) => m.ready)))} ms`,
  );
  console.log(
    beside(
      "list drawn ms after the page's start, median",
      median(starts.map((m) => m.list)),
      median(bare),
      "within 50 of the empty folder's",
    ),
  );
  console.log(
    beside(
      "app_ready ms after the page's start, median",
      median(starts.map((m) => m.ready)),
      median(bareReady),
      "< 1500, from the page",
    ),
  );
  console.log(
    `web process resident memory MB: empty data folder ${f(emptyMb)}, 1,000 productions ${f(median(starts.map((m) => m.mb)))}`,
  );
  console.log(
    `band preview of the UHD roll (read, fonts, timeline, pictures, one 3840×2160 frame) ms: median ${f(median(previews))} min ${f(Math.min(...previews))} (goal 500)`,
  );
  for (const m of mounts) {
    console.log(
      `home screen mounted on the real list: ${m.rows} rows in view drawn in ${f(m.listedMs)} ms; longest frame while the list loads ${f(m.longestWhileListing)} ms (goal 50), ` +
        `then with the band preview's layout ${f(m.longestFrameMs)} ms (an idle frame of the same page ${f(m.idleFrameMs)} ms)`,
    );
  }
} finally {
  rmSync(data, { recursive: true, force: true });
}
