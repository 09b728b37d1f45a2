// The review of 300 browser edits in the application window: a cell's toggle
// and a section's toggle, each from the click to the painted frame, beside
// the same wait with nothing changed.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/browser_edits_window.mjs
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { beside } from "./webProcess.mjs";

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const app = await App.launch();
try {
  await app.setScriptTimeout(120000);
  await loadBundle(app, "browserEdits", "orvaneBrowserEdits");
  const runs = [];
  for (let i = 0; i < 3; i++) runs.push(await probeOf(app, "orvaneBrowserEdits", "toggles", 300));
  const idle = median(runs.flatMap((r) => r.idle));
  const cells = runs.flatMap((r) => r.cells);
  const sections = runs.flatMap((r) => r.sections);
  console.log(
    `review of ${runs[0].rows} browser edits: open median ${median(runs.map((r) => r.openMs)).toFixed(0)} ms`,
  );
  console.log(beside("toggle a change to the painted frame ms, median", median(cells), idle, "< 50"));
  console.log(beside("toggle a section to the painted frame ms, median", median(sections), idle, "< 50"));
  console.log(`worst: a change ${Math.max(...cells).toFixed(0)} ms, a section ${Math.max(...sections).toFixed(0)} ms`);
} finally {
  await app.close();
}
