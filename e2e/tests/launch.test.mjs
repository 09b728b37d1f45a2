// The launch window: placed from the screen, showing its dark card with the
// lit phase strip, and handed over to the main window on app_ready or, without
// it, by the watchdog. The interface signals ready on its own within seconds,
// so the tests of the card and the watchdog hold the page's own signal back
// (the host's test variable) and send a marked one themselves.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { App, artifacts } from "../harness.mjs";
import { pixel } from "../png.mjs";
import { screen, shownWindow } from "../x11.mjs";

const HOLD = { ORVANE_TEST_HOLD_READY: "1" };
// The card is looked at before any hand-over: a start that takes long on a busy
// machine must not run into the watchdog first.
const HOLD_LONG = { ...HOLD, ORVANE_TEST_WATCHDOG_S: "600" };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const PHASES = ["#f2a744", "#dd7e1b", "#cb5617", "#ab3b28", "#49c5bb", "#0fa5aa", "#1188a0", "#5d56ac"].map((h) => [
  parseInt(h.slice(1, 3), 16),
  parseInt(h.slice(3, 5), 16),
  parseInt(h.slice(5, 7), 16),
]);
const near = (p, c, tol) =>
  Math.abs(p[0] - c[0]) <= tol && Math.abs(p[1] - c[1]) <= tol && Math.abs(p[2] - c[2]) <= tol;

async function waitUntil(probe, timeout, what) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = probe();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// The launch window once it stands at its computed place: a window just mapped may still report the origin
// before its position is applied, so the place is waited for and, when it never comes, named.
async function launchWindowAtItsPlace() {
  let seen;
  const at = () => {
    seen = shownWindow(600, 405);
    return seen && seen.x === 660 && seen.y === 294 ? seen : undefined;
  };
  try {
    return await waitUntil(at, 60000, "the launch window at (660, 294)");
  } catch (e) {
    throw new Error(`${e.message}; it was ${seen ? `at (${seen.x}, ${seen.y})` : "not shown"}`);
  }
}

export const standalone = [
  {
    name: "the launch window sits at its computed place, shows the card and hands over on app_ready",
    async run() {
      const app = await App.launch({ ready: false, env: HOLD_LONG });
      try {
        // 1920 × 1080 at scale 1: 600 × 405 at (660, 294).
        const splash = await launchWindowAtItsPlace();
        assert.equal(shownWindow(1200, 730), undefined, "the main window shows before the hand-over");

        // The card: 880 × 550 of 1016 × 686 units, centred in the window.
        const card = { x: 660 + Math.round((600 * 68) / 1016), y: 294 + Math.round((405 * 68) / 686), w: 519, h: 324 };
        const litPhases = (img) => {
          const lit = new Set();
          for (let y = card.y; y < card.y + card.h; y++) {
            for (let x = card.x; x < card.x + card.w; x++) {
              const p = pixel(img, x, y);
              PHASES.forEach((c, k) => near(p, c, 12) && lit.add(k));
            }
          }
          return lit;
        };
        // The page paints once it has loaded; the strip lights within 1.51 s of that.
        let img, lit;
        const end = Date.now() + 7000;
        do {
          await sleep(300);
          img = screen();
          lit = litPhases(img);
        } while (lit.size < 8 && Date.now() < end);
        mkdirSync(artifacts, { recursive: true });
        writeFileSync(join(artifacts, "launch-card.txt"), `lit phases ${[...lit]}`);
        assert.equal(lit.size, 8, `lit phases: ${[...lit]}`);
        for (const [dx, dy] of [
          [20, 162],
          [499, 162],
          [259, 20],
          [259, 300],
        ]) {
          const p = pixel(img, card.x + dx, card.y + dy);
          assert.ok(near(p, [0x12, 0x12, 0x14], 10), `card ground at +${dx}+${dy} is ${p}`);
        }
        // Outside the card's corner the window shows no card colour.
        const corner = pixel(img, 662, 296);
        assert.ok(!near(corner, [0x12, 0x12, 0x14], 3), `corner ${corner}`);

        await app.evaluate(
          `await fetch('/ipc/app_ready', { method: 'POST', headers: { 'Content-Type': 'application/json', 'Orvane-Test-Ready': '1' }, body: '{}' }); return true;`,
        );
        // The hand-over's speed is the launch benchmark's business; here only that it happens.
        await waitUntil(() => shownWindow(1200, 730), 15000, "the main window");
        await waitUntil(() => !shownWindow(600, 405), 15000, "the launch window to close");
      } finally {
        await app.close();
      }
    },
  },
  {
    name: "without app_ready the watchdog shows the main window after ten seconds",
    async run() {
      const started = Date.now();
      const app = await App.launch({ ready: false, env: HOLD });
      try {
        // Where the start itself took seven seconds, only the lower bound below still says something.
        const early = Date.now() - started < 6500;
        if (early) {
          await sleep(Math.max(0, 7000 - (Date.now() - started)));
          assert.equal(shownWindow(1200, 730), undefined, "the main window came early");
        }

        await waitUntil(() => shownWindow(1200, 730), 30000, "the main window");
        await waitUntil(() => !shownWindow(600, 405), 15000, "the launch window to close");
        // Never before the ten seconds; how long after depends on the machine's load.
        const t = Date.now() - started;
        assert.ok(t >= 9500, `main window after ${t} ms`);
      } finally {
        await app.close();
      }
    },
  },
  {
    name: "the launch window hands over on the interface's own ready signal",
    async run() {
      // The interface signals ready on its own within seconds, so the launch
      // window is watched while the session is still being set up.
      // Nobody but the page sends app_ready here, and the watchdog is put off
      // far beyond the test: the main window can only come from the page's signal.
      const launching = App.launch({ ready: false, env: { ORVANE_TEST_WATCHDOG_S: "600" } });
      launching.catch(() => {});
      try {
        // 1920 × 1080 at scale 1: 600 × 405 at (660, 294).
        await launchWindowAtItsPlace();

        await launching;
        await waitUntil(() => shownWindow(1200, 730), 60000, "the main window");
        await waitUntil(() => !shownWindow(600, 405), 15000, "the launch window to close");
      } finally {
        await launching.then(
          (app) => app.close(),
          () => {},
        );
      }
    },
  },
];
