// Playback of the large roll (500 sections, 5,000 names) in the preview player
// of the real application window, at 1920×1080 and 3840×2160, shadows off,
// through line sprites and drawn directly: frames drawn per second and the
// share of animation frames missed. The roll runs at 60 fps so that every
// animation frame has a new frame to draw.
// Beside it, bare pages in the same web view that only repaint a canvas every
// animation frame: at the backing and shown size the player gives a still of
// that frame (the limit of the window's compositing, and the baseline of the
// goal), at the shown size, and kept on the processor at both sizes (at the
// shown size, the player's own kind of canvas while it plays). Player and bare pages
// take turns, round after round, so that each ratio compares runs made under
// the same load. Each run also says where a frame's processor time went, by
// process and thread: the page's drawing and the rest of its main thread, the
// painting of changed layers, the compositor with its GL rasteriser, the
// window's host and the X server.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/preview_window.mjs
// BENCH_SECONDS (default 5) is the length of each run, BENCH_ROUNDS (default 4)
// the number of turns.
import { loadavg } from "node:os";
import { App } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { perFrame, threadTimes, watchedProcesses } from "./threadTimes.mjs";

const seconds = Number(process.env.BENCH_SECONDS ?? 5);
const rounds = Number(process.env.BENCH_ROUNDS ?? 4);
const goalRatio = 0.9;
const app = await App.launch({ env: JSON.parse(process.env.BENCH_ENV ?? "{}") });
const pids = watchedProcesses(app.driver.pid);
const call = (name, ...args) => probeOf(app, "orvanePreview", name, ...args);
const size = (text) => text.split("x").map(Number);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const load = () => loadavg()[0].toFixed(1);

// One run: the scene is set up, then counted while the processes' times are read.
async function run(start) {
  const info = await start();
  const before = threadTimes(pids);
  const c = await call("count", seconds);
  const after = threadTimes(pids);
  await call("end");
  const frames = c.drawn || c.frames;
  return { ...info, ...c, fps: frames / c.elapsed, cpu: perFrame(before, after, frames), load: loadavg()[0] };
}

// Processor time of a frame by where it went; the player's drawing is split from the rest of its main thread.
function where(r) {
  const sum = (prefix) => r.cpu.parts.filter(([k]) => k.startsWith(prefix)).reduce((a, [, d]) => a + d, 0);
  const drawing = r.drawn ? r.drawMs : 0;
  const parts = [
    ["drawing", drawing],
    ["page's main thread besides", sum("web: main") - drawing],
    ["painting layers", sum("web: painting")],
    ["compositor and its GL rasteriser", sum("web: compositor") + sum("web: GL")],
    ["web process besides", sum("web: other")],
    ["host", sum("host:")],
    ["X server", sum("X:")],
  ];
  return (
    `${r.cpu.total.toFixed(1)} ms of processor a frame: ` +
    parts
      .filter(([, d]) => d >= 0.05)
      .map(([k, d]) => `${k} ${d.toFixed(1)}`)
      .join(", ")
  );
}

const pct = (r) => ((100 * r.missed) / Math.max(1, r.expected)).toFixed(0);
const fpsOf = (rs) =>
  `${median(rs.map((r) => r.fps)).toFixed(1)} frames/s (${rs.map((r) => r.fps.toFixed(1)).join(", ")})`;
// The run whose rate is the median, for its other figures.
const middle = (rs) => [...rs].sort((a, b) => a.fps - b.fps)[Math.floor(rs.length / 2)];

try {
  await app.setScriptTimeout(600000);
  await loadBundle(app, "preview", "orvanePreview");
  const modes = [
    { label: "shadows off", shadows: false, sprites: true, goal: true },
    { label: "shadows through line sprites", shadows: true, sprites: true, goal: true },
    { label: "shadows drawn directly", shadows: true, sprites: false, goal: false },
  ];
  for (const [w, h] of [
    [1920, 1080],
    [3840, 2160],
  ]) {
    // The sizes the player gives this frame: its still's backing, its backing while playing, its shown size.
    const probe = await call("playStart", w, h, 60, false, true);
    await call("end");
    const [bw, bh] = size(probe.canvas);
    const [sw, sh] = size(probe.shown);
    console.log(
      `${w}x${h} roll shown at ${probe.shown}: a still's backing ${probe.canvas}, playing ${probe.playing}; ` +
        `paused ${probe.idleFrames} animation frames/s; timeline built in ${probe.buildMs.toFixed(0)} ms; load ${load()}`,
    );
    const bare = [];
    const shownBare = [];
    const played = new Map(modes.map((m) => [m, []]));
    for (let i = 0; i < rounds; i++) {
      // Every other turn runs backwards, so that no run always follows the same one.
      const turn = [
        () => run(() => call("bareStart", bw, bh, sw, sh)).then((r) => bare.push(r)),
        ...modes
          .filter((m) => m.goal || i === 0)
          .map(
            (m) => () =>
              run(() => call("playStart", w, h, 60, m.shadows, m.sprites)).then((r) => played.get(m).push(r)),
          ),
        () => run(() => call("bareStart", sw, sh, sw, sh)).then((r) => shownBare.push(r)),
      ];
      for (const step of i % 2 ? turn.reverse() : turn) await step();
    }
    const cpuBare = await run(() => call("bareStart", bw, bh, sw, sh, { willReadFrequently: true }));
    // The player's own kind of canvas while it plays: the shown size, kept on the processor.
    const cpuShown = await run(() => call("bareStart", sw, sh, sw, sh, { willReadFrequently: true }));
    const limit = median(bare.map((r) => r.fps));
    const reachesSixty = limit >= 59;
    console.log(`  bare canvas page, backing ${bw}x${bh}: ${fpsOf(bare)}; ${where(middle(bare))}`);
    console.log(
      `  bare canvas page, backing at the shown size ${sw}x${sh}: ${fpsOf(shownBare)}; ${where(middle(shownBare))}`,
    );
    console.log(
      `  bare canvas page, backing ${bw}x${bh} kept on the processor: ${fpsOf([cpuBare])}; ${where(cpuBare)}`,
    );
    console.log(
      `  bare canvas page, backing at the shown size ${sw}x${sh} kept on the processor: ${fpsOf([cpuShown])}; ${where(cpuShown)}`,
    );
    for (const m of modes) {
      const rs = played.get(m);
      // Each turn against the bare page of the same turn.
      const ratio = median(rs.map((r, i) => r.fps / bare[i].fps));
      const shownRatio = median(rs.map((r, i) => r.fps / shownBare[i].fps));
      const mid = middle(rs);
      const goal = m.goal
        ? ` (goal ${goalRatio.toFixed(2)} or better: ${ratio >= goalRatio ? "met" : "missed"}` +
          (reachesSixty
            ? `; the bare page reaches 60, goal 60 frames/s: ${median(rs.map((r) => r.fps)) >= 59 ? "met" : "missed"})`
            : "; the bare page stays below 60)")
        : "";
      console.log(
        `  ${m.label}: ${fpsOf(rs)} drawn, missed ${pct(mid)} % of animation frames; ` +
          `player/bare ${ratio.toFixed(2)}${goal}; player/bare at the shown size ${shownRatio.toFixed(2)}, ` +
          `kept on the processor ${(median(rs.map((r) => r.fps)) / cpuShown.fps).toFixed(2)}\n` +
          `    drawing ${mid.drawMs.toFixed(1)} ms a frame (whole tick ${mid.tickMs.toFixed(1)} ms); ${where(mid)}; load ${mid.load.toFixed(1)}`,
      );
    }
  }
} finally {
  await app.close();
}
