// Typing in the editor of a large roll (500 sections, 5,000 names) in the real
// application window, with 1,500 credit rows open in the outline: how long
// until a typed character shows in its field (one key every 30 ms and one a
// second), each beside the same typing into a bare input on the same page;
// the script each key costs, the longest task and the longest gap between
// frames while typing, how long until the derived layout and the credit rules'
// findings have caught up after the last key (beside the same on the starter
// roll in this run), the longest frame meanwhile, how many rows each keystroke
// redraws and how many the outline has mounted, one derivation on its own, and
// the resident memory of the web process: on the empty page, with the roll open
// and its first layout and findings in, and after a stretch of scripted editing
// (BENCH_EDIT_MINUTES, default 10).
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/editor_window.mjs
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { beside, webProcessMb } from "./webProcess.mjs";

const editor = (app, name, ...args) => probeOf(app, "orvaneEditor", name, ...args);
const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const f = (x) => x.toFixed(1);
const minutes = Number(process.env.BENCH_EDIT_MINUTES ?? 10);
const settle = () => new Promise((r) => setTimeout(r, 3000));

const app = await App.launch();
try {
  await app.setScriptTimeout(Math.max(600000, minutes * 60000 * 2));
  await settle();
  const emptyMb = webProcessMb(app);
  await loadBundle(app, "editor", "orvaneEditor");
  const field = "#e2e-editor .outline .blk.open input.pair-name";
  // The same catch-up on the starter roll, at the same load: the baseline.
  const starterId = await editor(app, "create", "Starter roll", "full");
  await editor(app, "open", starterId);
  await editor(app, "caughtUp");
  await editor(app, "expandRows", 60);
  // The workers start with the first roll they are sent: not part of the baseline.
  await editor(app, "catchUp", 2, 1, 0, field);
  const starterFast = await editor(app, "catchUp", 8, 10, 30, field);
  const starterSlow = await editor(app, "catchUp", 12, 1, 1000, field);
  const id = await editor(app, "create", "Large roll", "large");
  const openedAt = Date.now();
  const opened = await editor(app, "open", id);
  await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .blk').length > 400"), {
    timeout: 60000,
  });
  await editor(app, "caughtUp");
  const firstMs = Date.now() - openedAt;
  await settle();
  const openMb = webProcessMb(app);
  // The bare input is typed in once the roll's own derived work is done, as a quiet page.
  const bare = async (count, interval) => {
    await editor(app, "caughtUp");
    await settle();
    return editor(app, "typing", count, await editor(app, "bareField"), interval, 0, false);
  };

  const mounted = async () =>
    `${await editor(app, "rowsMounted")} rows mounted, ${await app.execute("return document.getElementsByTagName('*').length")} elements on the page`;
  const scriptLine = (run, bareRun) =>
    `  ${beside("script per key ms p95", pct(run.script, 95), pct(bareRun.script, 95), "< 8")}; p50 ${f(pct(run.script, 50))}` +
    `; whole keystroke (editing and script) p95 ${f(pct(run.keystroke, 95))} (bare ${f(pct(bareRun.keystroke, 95))})`;

  const few = await editor(app, "expandRows", 1);
  const bareSmall = await bare(60, 30);
  const small = await editor(app, "typing", 60, field, 30);
  console.log(`roll: ${opened.blocks} sections; one section open (${few} rows), one key every 30 ms:`);
  console.log(
    `  ${beside("field shown ms p95", pct(small.field, 95), pct(bareSmall.field, 95), "within 16 of the bare input")}; p50 ${f(pct(small.field, 50))} (bare ${f(pct(bareSmall.field, 50))})`,
  );
  console.log(`${scriptLine(small, bareSmall)}; rows drawn per key max ${Math.max(...small.rowsPerKey)}`);

  const rows = await editor(app, "expandRows", 1500);
  console.log(`outline rows open: ${rows} (${await mounted()})`);
  const bareFast = await bare(60, 30);
  const fast = await editor(app, "typing", 60, field, 30);
  console.log(`one key every 30 ms (${fast.field.length} keys):`);
  console.log(
    `  ${beside("field shown ms p95", pct(fast.field, 95), pct(bareFast.field, 95), "within 16 of the bare input")}; p50 ${f(pct(fast.field, 50))} (bare ${f(pct(bareFast.field, 50))}) max ${f(Math.max(...fast.field))}`,
  );
  console.log(
    `${scriptLine(fast, bareFast)}; rows drawn per key p50 ${pct(fast.rowsPerKey, 50)} max ${Math.max(...fast.rowsPerKey)}`,
  );
  console.log(`  ${beside("longest task while typing ms", fast.longestTask, bareFast.longestTask, "< 50")}`);
  console.log(`  ${beside("longest frame while typing ms", fast.longest, bareFast.longest, "< 50")}`);

  const bareSlow = await bare(12, 1000);
  const slow = await editor(app, "typing", 12, field, 1000);
  console.log(`one key a second (${slow.field.length} keys):`);
  console.log(
    `  ${beside("field shown ms p95", pct(slow.field, 95), pct(bareSlow.field, 95), "within 16 of the bare input")}; p50 ${f(pct(slow.field, 50))} (bare ${f(pct(bareSlow.field, 50))})`,
  );
  console.log(`${scriptLine(slow, bareSlow)}; rows drawn per key max ${Math.max(...slow.rowsPerKey)}`);
  console.log(`  ${beside("longest task while typing ms", slow.longestTask, bareSlow.longestTask, "< 50")}`);
  console.log(`  ${beside("longest frame while typing ms", slow.longest, bareSlow.longest, "< 50")}`);

  const fastCatch = await editor(app, "catchUp", 8, 10, 30, field);
  const slowCatch = await editor(app, "catchUp", 12, 1, 1000, field);
  console.log(
    `derived work after the last key (baseline: the starter roll in this run); first layout and findings ${f(firstMs)} ms after opening:`,
  );
  for (const [what, large, small] of [
    ["bursts of 10 keys 30 ms apart", fastCatch, starterFast],
    ["one key a second", slowCatch, starterSlow],
  ]) {
    console.log(`  ${what} (${large.derived.length} times):`);
    console.log(
      `    ${beside("derived layout caught up ms p95", pct(large.derived, 95), pct(small.derived, 95), "p95 < 300")}; p50 ${f(pct(large.derived, 50))}`,
    );
    console.log(
      `    ${beside("findings caught up ms p95", pct(large.findings, 95), pct(small.findings, 95), "p95 < 300")}; p50 ${f(pct(large.findings, 50))}`,
    );
    console.log(
      `    ${beside("longest frame while catching up ms", Math.max(...large.longest), Math.max(...small.longest), "page blocked <= 16 by derived work")}`,
    );
  }

  const derive = await editor(app, "deriveMs", 5);
  console.log(
    `one derivation of the large roll on the page (layout, timeline, card pages, credit map) ms: first sight median ${f(pct(derive.ms, 50))} min ${f(Math.min(...derive.ms))}; one name changed median ${f(pct(derive.edited, 50))}`,
  );

  await settle();
  const typedMb = webProcessMb(app);
  // A minute a call: the driver gives up on a script that answers after five.
  let keys = 0;
  const perMinute = [];
  for (let m = 0; m < minutes; m++) {
    keys += await editor(app, "editFor", 60000, field);
    perMinute.push(webProcessMb(app));
  }
  await settle();
  const editedMb = webProcessMb(app);
  console.log(
    `web process resident memory MB: empty page ${f(emptyMb)}; large roll open, first layout and findings in, ${f(openMb)} (+${f(openMb - emptyMb)} over the empty page; goal < 600 over it)`,
  );
  console.log(
    `  after the typing above ${f(typedMb)}; after ${minutes} min of scripted editing (${keys} keys) ${f(editedMb)} ` +
      `(${f(((editedMb - openMb) / openMb) * 100)} % over the roll open; goal <= 10 %; ` +
      `${f(((editedMb - typedMb) / typedMb) * 100)} % over the rows open and typed in)`,
  );
  console.log(`  at the end of each minute of editing: ${perMinute.map((mb) => f(mb)).join(", ")}`);
} catch (e) {
  // What the page showed and threw when a step found nothing to work on.
  console.log(`editor benchmark stopped: ${e.message}${await app.diagnosis()}`);
  process.exitCode = 1;
} finally {
  await app.close();
}
