// The intake review of 1,500 people in the application window, mounted as the
// editor mounts it: the overlay opened and painted, then an untick and an
// answer each until the painted frame, beside the same wait with nothing
// changed; the page thread's processor time of each step beside the same count
// for the idle wait (it does not grow while a busy machine keeps the thread
// waiting); the rows drawn (the list draws only the rows in view); the same
// into the 5,000-name roll; and the web process's resident memory.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/review_window.mjs [--runs N]
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { beside, webMainThreadMs, webProcessMb } from "./webProcess.mjs";

const runsArg = process.argv.indexOf("--runs");
const runs = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 3;
const review = (app, name, ...args) => probeOf(app, "orvaneReview", name, ...args);
const f = (x) => x.toFixed(0);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// One step, with the page thread's processor time around it.
async function step(app, name, ...args) {
  const c0 = webMainThreadMs(app);
  const out = await review(app, name, ...args);
  return { ...(typeof out === "number" ? { ms: out } : out), cpu: webMainThreadMs(app) - c0 };
}

async function measure(app, into, count) {
  const m = { open: [], openJs: [], idle: [], untick: [], answer: [], rows: 0, questions: 0 };
  for (let r = 0; r < count; r++) {
    const opened = await review(app, "open", 1500, into);
    m.open.push(opened.openMs);
    m.openJs.push(opened.openJs);
    m.questions = opened.questions;
    for (let i = 0; i < 6; i++) {
      m.idle.push(await step(app, "idle"));
      const u = await step(app, "untick", i);
      m.untick.push(u);
      m.rows = Math.max(m.rows, u.rows);
      m.answer.push(await step(app, "answer"));
    }
    await review(app, "close");
  }
  return m;
}

function report(label, m) {
  const idle = median(m.idle.map((s) => s.ms));
  const idleCpu = median(m.idle.map((s) => s.cpu));
  const of = (list, k) => median(list.map((s) => s[k]));
  console.log(
    `review of 1,500 people ${label} (${m.rows} rows drawn, ${m.questions} questions): open median ${f(median(m.open))} ms to the painted frame ` +
      `(best ${f(Math.min(...m.open))}), script ${f(median(m.openJs))} ms; goal < 300 ms`,
  );
  console.log(beside(`  change an answer to the painted frame ms, median`, of(m.answer, "ms"), idle, "< 50"));
  console.log(beside(`  untick a person to the painted frame ms, median`, of(m.untick, "ms"), idle, "< 50"));
  console.log(
    `  script: answer ${f(of(m.answer, "js"))} ms, untick ${f(of(m.untick, "js"))} ms; page thread processor ms: ` +
      `answer ${f(of(m.answer, "cpu"))}, untick ${f(of(m.untick, "cpu"))}, the idle wait ${f(idleCpu)}`,
  );
}

const app = await App.launch();
try {
  await app.setScriptTimeout(300000);
  await loadBundle(app, "review", "orvaneReview");
  report("into a starter roll", await measure(app, "starter", runs));
  report("into the 5,000-name roll", await measure(app, "large", 1));
  console.log(`web process resident memory: ${webProcessMb(app).toFixed(0)} MB`);
} finally {
  await app.close();
}
