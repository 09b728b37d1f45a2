// Home screen with 1,000 stored productions in the application window: from the
// page's start to the list drawn and to app_ready (three starts from the
// listing index, one without it), whether app_ready came from the band or from
// the fallback timer, the band's frame of a UHD roll drawn on its worker and on
// the page, and the longest frame while a home screen reads and draws the list
// and its band; each beside the same start on an empty data folder (or an idle
// frame of the same page) and its goal, with the web process's resident memory.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/home_window.mjs
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { beside, webProcessMb } from "./webProcess.mjs";

const data = mkdtempSync(join(tmpdir(), "orvane-home-bench-"));
const env = { XDG_DATA_HOME: data };
const index = join(data, "Orvane", "projects.index");
const f = (x) => x.toFixed(0);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const probe = (app, name, ...args) => probeOf(app, "orvaneHome", name, ...args);

// The page's start-up marks, once the list and app_ready are both there.
const startMarks = `
  const at = (n) => performance.getEntriesByName(n)[0]?.startTime;
  const m = { list: at("home-list"), ready: at("app_ready"), band: at("band-preview") ?? null,
              featured: document.querySelector('.band') !== null, rows: document.querySelectorAll('.home-row').length };
  return m.list !== undefined && m.ready !== undefined ? m : null;`;

async function start(options) {
  const app = await App.launch({ ...options, ready: false });
  await app.setScriptTimeout(600000);
  const m = await app.waitFor(() => app.execute(startMarks), { timeout: 30000 });
  // From the page: nothing featured, or the band's own signal came first.
  const from = !m.featured
    ? "nothing featured"
    : m.band !== null && m.band <= m.ready
      ? "the band"
      : "the fallback timer";
  return { ...m, from, mb: webProcessMb(app), app };
}

try {
  let app = await App.launch({ env });
  await app.setScriptTimeout(600000);
  await loadBundle(app, "home", "orvaneHome");
  const uhd = await probe(app, "store", 999);
  await app.close();

  // The page's own start with nothing stored, as the yardstick of this machine.
  const bare = [];
  for (let i = 0; i < 3; i++) {
    const s = await start({});
    bare.push(s);
    await s.app.close();
  }
  const starts = [];
  for (let i = 0; i < 3; i++) {
    const s = await start({ env });
    starts.push(s);
    if (i < 2) await s.app.close();
    else app = s.app;
  }
  await loadBundle(app, "home", "orvaneHome");
  const onWorker = await probe(app, "workerPreview", uhd, 5);
  const onPage = await probe(app, "preview", uhd, 5);
  const mounts = [];
  for (let i = 0; i < 3; i++) mounts.push(await probe(app, "mountList"));
  await app.close();
  rmSync(index, { force: true });
  const unindexed = await start({ env });
  await unindexed.app.close();

  console.log(`stored productions: 1000 (999 essentials rolls, 1 UHD roll with every department, featured)`);
  const told = (m) =>
    `list drawn ${f(m.list)} ms, app_ready ${f(m.ready)} ms (from ${m.from}), ` +
    `band drawn ${m.band === null ? "not yet" : `${f(m.band)} ms`} after the page's start; ${m.rows} rows drawn`;
  for (const [k, m] of bare.entries()) console.log(`empty data folder, start ${k + 1}: ${told(m)}`);
  for (const [k, m] of starts.entries()) console.log(`1,000 productions, start ${k + 1}: ${told(m)}`);
  console.log(`1,000 productions, the listing index removed first: ${told(unindexed)}`);
  const bareList = median(bare.map((m) => m.list));
  console.log(
    beside(
      "list drawn ms after the page's start, median",
      median(starts.map((m) => m.list)),
      bareList,
      "within 50 of the empty folder's",
    ),
  );
  console.log(beside("list drawn without the listing index ms", unindexed.list, bareList, "none; it is rebuilt once"));
  console.log(
    beside(
      "app_ready ms after the page's start, median",
      median(starts.map((m) => m.ready)),
      median(bare.map((m) => m.ready)),
      "< 1500, from the page",
    ) + `; from the band in ${starts.filter((m) => m.from === "the band").length} of ${starts.length} starts`,
  );
  console.log(
    `web process resident memory MB: empty data folder ${f(median(bare.map((m) => m.mb)))}, ` +
      `1,000 productions ${f(median(starts.map((m) => m.mb)))}`,
  );
  const timed = (xs) => `median ${f(median(xs))} min ${f(Math.min(...xs))}`;
  console.log(
    `band frame of the UHD roll (read, fonts, timeline, pictures, one 3840×2160 frame, fitted) ms: ` +
      `on a new worker ${timed(onWorker)}, on the page ${timed(onPage)} (goal 500)`,
  );
  for (const m of mounts) {
    console.log(
      `home screen mounted on the real list: ${m.rows} rows in view drawn in ${f(m.listedMs)} ms, band drawn in ${f(m.bandMs)} ms; ` +
        beside("longest frame while the list loads ms", m.longestWhileListing, m.idleFrameMs, "< 50") +
        "; " +
        beside("longest frame until the band is drawn ms", m.longestFrameMs, m.idleFrameMs, "< 50"),
    );
  }
} finally {
  rmSync(data, { recursive: true, force: true });
}
