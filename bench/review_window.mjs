// The intake review of 1,500 people in the application window: the overlay
// mounted and painted, then an untick and an answer each until the next frame;
// the list draws only the rows in view. Each beside the same wait with
// nothing changed, and the web process's resident memory.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/review_window.mjs
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { beside, webProcessMb } from "./webProcess.mjs";

const f = (x) => x.toFixed(0);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const app = await App.launch();
try {
  await app.setScriptTimeout(120000);
  await loadBundle(app, "review", "orvaneReview");
  const runs = [];
  for (let i = 0; i < 3; i++) runs.push(await probeOf(app, "orvaneReview", "review", 1500));
  const open = runs.map((r) => r.openMs);
  const toggles = runs.flatMap((r) => r.toggles);
  const answers = runs.flatMap((r) => r.answers);
  const idle = median(runs.flatMap((r) => r.idle));
  const js = (k) => f(median(runs.flatMap((r) => [r[k]].flat())));
  console.log(
    `review of 1,500 people (${runs[0].rows} rows, ${runs[0].questions} questions): open median ${f(median(open))} ms to the painted frame (best ${f(Math.min(...open))}), script ${js("openJs")} ms; goal < 300 ms`,
  );
  console.log(
    `untick a person: median ${f(median(toggles))} ms, worst ${f(Math.max(...toggles))} ms; change an answer: median ${f(median(answers))} ms, worst ${f(Math.max(...answers))} ms ` +
      `(script ${js("toggleJs")} and ${js("answerJs")} ms; a painted frame is two animation frames after the change)`,
  );
  console.log(beside("change an answer to the painted frame ms, median", median(answers), idle, "< 50"));
  console.log(beside("untick a person to the painted frame ms, median", median(toggles), idle, "< 50"));
  console.log(`web process resident memory: ${webProcessMb(app).toFixed(0)} MB`);
} finally {
  await app.close();
}
