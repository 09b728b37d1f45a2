// The home screen as a new user meets it: an empty data folder, the wizard
// with the feature template, the editor and back, the band's frame drawn,
// then rename, duplicate, delete to the trash and keep it; the shell told
// once that the interface is ready. And the band's frame, drawn on its
// worker, against the same frame drawn on the page.
import assert from "node:assert/strict";
import { App } from "../harness.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";
import { atRest, pressXPath } from "../input.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const text = (t) => `normalize-space(.)=${JSON.stringify(t)}`;

async function el(app, xpath) {
  return Object.values(await app.cmd("POST", "/element", { using: "xpath", value: xpath }))[0];
}

async function type(app, xpath, keys) {
  const id = await app.waitFor(() => el(app, xpath), { timeout: 8000 });
  await app.cmd("POST", `/element/${id}/value`, { text: keys });
}

const title = (app) => app.execute("return document.querySelector('.home-title')?.textContent ?? null");
const waitTitle = (app, want) => app.waitFor(async () => (await title(app)) === want, { timeout: 8000 });
const rowMenu = (name) => `//li[contains(@class,'home-row')][.//*[${text(name)}]]//button[@title='More actions']`;
const bandMenu = "//section[contains(@class,'band')]//button[@title='More actions']";
const menuItem = (label) => `//div[contains(@class,'bmenu-pop')]//button[${text(label)}]`;

// How much of the band's canvas is lit: the drawn frame, not a blank one.
const litBand = (app) =>
  app.execute(`
    const c = document.querySelector('.band-canvas.drawn');
    if (!c || !c.width) return 0;
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 200) lit++;
    return lit;`);

export const launch = { ready: false };

export const tests = [
  {
    name: "home: empty, the wizard's feature template, the editor and back with its frame; rename, duplicate, trash and keep it; ready sent once",
    async run(app) {
      await waitTitle(app, "Nothing yet");
      // Sent once (how soon after the start is the start-up benchmark's business).
      await app.waitFor(() => app.execute("return performance.getEntriesByName('app_ready')[0]?.startTime ?? null"));
      await app.waitFor(() => app.execute("return document.visibilityState === 'visible'"), { timeout: 60000 });

      await app.execute(`
        window.__readyCalls = 0;
        const f = window.fetch;
        window.fetch = (u, ...r) => { if (String(u).endsWith('/ipc/app_ready')) window.__readyCalls++; return f(u, ...r); };`);
      await atRest(app);
      await app.screenshot("home-empty");

      await pressXPath(app, `//main//button[${text("New production")}]`);
      await app.waitFor(() => el(app, `//h2[${text("Where do the credits come from?")}]`));
      await atRest(app);
      await app.screenshot("wizard-step-0");
      await pressXPath(app, "//button[contains(@class,'door')][.//span[text()='Build it here']]");
      await app.waitFor(() => el(app, `//h2[${text("What are you making?")}]`));
      await atRest(app);
      await app.screenshot("wizard-step-1");
      const season = await el(app, "//button[.//span[text()='TV season']]");
      assert.equal(await app.cmd("GET", `/element/${season}/enabled`), false);
      await pressXPath(app, "//button[.//span[text()='Feature film']]");
      await app.waitFor(() => el(app, `//figcaption[${text("4096 × 1716 · 2.39:1")}]`));
      await app.screenshot("wizard-step-2");
      await pressXPath(app, `//button[${text("Next")}]`);
      const create = `//button[${text("Create production")}]`;
      assert.equal(
        await app.cmd("GET", `/element/${await el(app, create)}/enabled`),
        false,
        "create before a template",
      );
      await pressXPath(app, "//button[.//span[text()='Every department']]");
      await type(app, "//input[@aria-label='What is it called?']", "Night Ferry");
      await atRest(app);
      await app.screenshot("wizard-step-3");
      await pressXPath(app, create);

      await pressXPath(app, `//button[${text("‹ Productions")}]`);
      await waitTitle(app, "One in flight");
      await app.waitFor(async () => (await litBand(app)) > 50, { timeout: 10000 });
      assert.equal(await app.text(".band-name"), "Night Ferry");

      await pressXPath(app, bandMenu);
      await pressXPath(app, menuItem("Rename"));
      const field = "//section[contains(@class,'band')]//input[@aria-label='Name']";
      // The field opens with its text selected, so typing replaces it.
      await type(app, field, "Night Ferry Recut\uE007");
      await app.waitFor(async () => (await app.text(".band-name")) === "Night Ferry Recut");

      // A copy is the newest production, so the band features it.
      await pressXPath(app, bandMenu);
      await pressXPath(app, menuItem("Duplicate"));
      await waitTitle(app, "Two in flight");
      await app.waitFor(async () => (await app.text(".band-name")) === "Night Ferry Recut copy");
      await pressXPath(app, bandMenu);
      await pressXPath(app, menuItem("Duplicate"));
      await waitTitle(app, "Three in flight");
      await app.waitFor(async () => (await app.text(".band-name")) === "Night Ferry Recut copy copy");
      await app.waitFor(async () => (await litBand(app)) > 50, { timeout: 10000 });
      await atRest(app);
      await app.screenshot("home-three");

      await pressXPath(app, rowMenu("Night Ferry Recut copy"));
      await pressXPath(app, menuItem("Delete"));
      await pressXPath(app, `//span[contains(@class,'card-confirm')]//button[${text("Delete")}]`);
      await waitTitle(app, "Two in flight");
      await pressXPath(app, `//button[${text("Trash, 1 deleted")}]`);
      await waitTitle(app, "One deleted");
      assert.match(await app.text(".home-row .roll-status"), /^Deleting [A-Z][a-z]+ \d+$/);
      await app.screenshot("home-trash");
      await pressXPath(app, rowMenu("Night Ferry Recut copy"));
      await pressXPath(app, menuItem("Keep it"));
      await waitTitle(app, "None deleted");
      await pressXPath(app, `//button[${text("Your productions")}]`);
      await waitTitle(app, "Three in flight");

      // Past the fallback timer (a time, not a state: the signal must not come): no second signal.
      const since = await app.execute("return performance.now()");
      if (since < 4600) await sleep(4600 - since);
      assert.equal(await app.execute("return performance.getEntriesByName('app_ready').length"), 1);
      assert.equal(await app.execute("return window.__readyCalls"), 0);
    },
  },
];

export const standalone = [
  {
    name: "home: the band's frame drawn off the page's thread, and fitted again to a new size, has the pixels of the frame the page draws",
    async run() {
      const app = await App.launch();
      try {
        await app.setScriptTimeout(120000);
        await loadBundle(app, "home", "orvaneHome");
        const compared = await probeOf(app, "orvaneHome", "compareBand");
        assert.equal(compared.length, 4);
        for (const c of compared) {
          assert.ok(c.pixels > 0 && c.lit > 1000, `${c.id}: a frame was drawn (${c.lit} of ${c.pixels} pixels lit)`);
          assert.equal(c.differ, 0, `${c.id}: ${c.differ} channel values differ, by up to ${c.most}`);
        }
      } finally {
        await app.close();
      }
    },
  },
];
