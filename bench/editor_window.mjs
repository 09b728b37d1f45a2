// Typing in the editor of a large roll (500 sections, 5,000 names) in the real
// application window, with 1,500 credit rows open in the outline: how long
// until a typed character shows in its field (95th percentile, one key every
// 30 ms and one a second), how long until the derived layout and timeline
// have caught up, how many rows each keystroke redraws, and one derivation on
// its own.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/editor_window.mjs
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";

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
  const opened = await editor(app, "open", id);
  await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .blk').length > 400"), { timeout: 60000 });
  const field = "#e2e-editor .outline .blk.open input.pair-name";
  const few = await editor(app, "expandRows", 1);
  const small = await editor(app, "typing", 60, field, 30);
  console.log(
    `roll: ${opened.blocks} sections; one section open (${few} rows), one key every 30 ms: field shown ms p50 ${f(pct(small.field, 50))} ` +
      `p95 ${f(pct(small.field, 95))}; rows drawn per key max ${Math.max(...small.rowsPerKey)}; script per key ms p50 ${f(pct(small.script, 50))}`,
  );
  const rows = await editor(app, "expandRows", 1500);
  console.log(`outline rows open: ${rows}`);
  const fast = await editor(app, "typing", 60, field, 30);
  console.log(
    `one key every 30 ms (${fast.field.length} keys): field shown ms p50 ${f(pct(fast.field, 50))} p95 ${f(pct(fast.field, 95))} max ${f(Math.max(...fast.field))}; ` +
      `rows drawn per key p50 ${pct(fast.rowsPerKey, 50)} max ${Math.max(...fast.rowsPerKey)}`,
  );
  const slow = await editor(app, "typing", 12, field, 1000);
  console.log(
    `one key a second (${slow.field.length} keys): field shown ms p50 ${f(pct(slow.field, 50))} p95 ${f(pct(slow.field, 95))}; ` +
      `derived caught up ms p50 ${f(pct(slow.derived, 50))} p95 ${f(pct(slow.derived, 95))}; rows drawn per key max ${Math.max(...slow.rowsPerKey)}; script per key ms p50 ${f(pct(slow.script, 50))} p95 ${f(pct(slow.script, 95))}`,
  );
  const derive = await editor(app, "deriveMs", 5);
  console.log(`one derivation of the large roll (layout, timeline, card pages, credit map) ms: median ${f(pct(derive, 50))} min ${f(Math.min(...derive))}`);
} finally {
  await app.close();
}
