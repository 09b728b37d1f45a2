// The launch window: placed from the screen and handed over to the main
// window when the interface says it is ready (the home screen does once its
// list is read), long before the native watchdog would.
import assert from "node:assert/strict";
import { App } from "../harness.mjs";
import { shownWindow } from "../x11.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitUntil(probe, timeout, what) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = probe();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

export const standalone = [
  {
    name: "the launch window sits at its computed place and hands over on the interface's own ready signal",
    async run() {
      // The interface signals ready on its own within seconds, so the launch
      // window is watched while the session is still being set up.
      const launching = App.launch({ ready: false });
      launching.catch(() => {});
      try {
        // 1920 × 1080 at scale 1: 600 × 405 at (660, 294).
        const splash = await waitUntil(() => shownWindow(600, 405), 20000, "the launch window");
        assert.deepEqual([splash.x, splash.y], [660, 294]);

        // Nobody but the page sends app_ready here; the watchdog would wait ten seconds.
        const app = await launching;
        await waitUntil(() => shownWindow(1200, 730), 9000, "the main window");
        await waitUntil(() => !shownWindow(600, 405), 3000, "the launch window to close");
        const pageTime = await app.execute("return performance.now()");
        assert.ok(pageTime < 9500, `the main window came ${Math.round(pageTime)} ms after the page started`);
      } finally {
        await launching.then((app) => app.close(), () => {});
      }
    },
  },
];
