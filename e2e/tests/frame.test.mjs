// The application's frame in the real window: it starts on the home screen's
// place, Ctrl+O imports a production file into the editor's place at the
// editor's size, the Production settings sheet works and keeps the focus, a
// file that is no production gives the error box, and reduced motion stops
// the named animations. The file dialog is answered at the shell seam (the
// page's channel), everything else is the real host.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { App, artifacts } from "../harness.mjs";
import { settledScreenPng, shownWindow, windows } from "../x11.mjs";
import { atRest, clickOn } from "../input.mjs";

const CTRL = "\uE009";
const ESC = "\uE00C";

// Answers the shell's open dialog with window.__nextPath (after
// window.__dialogDelay ms) and counts the dialogs asked for.
const stubOpenDialog = `
  if (!window.__dialogStubbed) {
    window.__dialogStubbed = true;
    window.__dialogs = 0;
    const real = window.fetch.bind(window);
    const openUrl = '/ipc/' + encodeURIComponent('plugin:dialog|open');
    window.fetch = async (url, init) => {
      if (String(url) !== openUrl) return real(url, init);
      window.__dialogs++;
      await new Promise((r) => setTimeout(r, window.__dialogDelay || 0));
      return new Response(JSON.stringify(window.__nextPath ?? null), { headers: { 'Content-Type': 'application/json' } });
    };
  }
  return true;`;

function production(name, blocks) {
  return JSON.stringify({
    version: 3,
    id: "f00d",
    name,
    updatedAt: 1,
    roll: {
      version: 7,
      config: { width: 1920, height: 1080, fps: 24 },
      blocks: blocks.map((heading, i) => ({ id: `b${i}_aaaaa`, type: "names", heading, rows: [] })),
    },
  });
}

const text = (app) => app.execute("return document.body.innerText");
const waitText = (app, want, timeout = 8000) => app.waitFor(async () => (await text(app)).includes(want), { timeout });

export const tests = [
  {
    name: "the window opens on the home screen's place at the home size",
    async run(app) {
      await waitText(app, "Nothing yet");
      assert.ok(shownWindow(1200, 730), "the main window is not 1200 × 730");
      const look = await app.execute(`
        const b = getComputedStyle(document.body), t = document.querySelector('.home-title');
        return { bg: b.backgroundColor, font: getComputedStyle(t).fontFamily, anim: getComputedStyle(t).animationName,
                 button: getComputedStyle(document.querySelector('.btn-create')).backgroundColor };`);
      assert.equal(look.bg, "rgb(18, 18, 20)");
      assert.match(look.font, /^"?Geist"?/);
      assert.equal(look.anim, "ov-blur-in");
      assert.equal(look.button, "rgb(21, 110, 168)");
      await atRest(app);
      await app.screenshot("frame-home");
    },
  },
  {
    name: "Ctrl+O imports a production file and opens it at the editor size; a second press waits for the first",
    async run(app) {
      const file = join(app.home, "Night Shift.orvane");
      writeFileSync(file, production("", ["Cast", "Crew", "Music"]));
      await app.execute(stubOpenDialog);
      await app.execute("window.__nextPath = arguments[0]; window.__dialogDelay = 400;", [file]);
      await app.pressKeys([CTRL, "o"], [CTRL, "o"]);
      // The editor shows the file's name in its name field and its sections in the outline.
      await app.waitFor(() =>
        app.execute("return document.querySelector(\"input[aria-label='Production name']\")?.value === 'Night Shift'"),
      );
      assert.equal(await app.execute("return window.__dialogs"), 1);
      assert.equal(await app.execute("return document.querySelectorAll('.outline .blk').length"), 3);
      await app.waitFor(() => shownWindow(1440, 900), { timeout: 4000 });
      const stored = await app.evaluate(`
        const r = await fetch('/ipc/list_projects', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
        return (await r.json()).map((p) => p.name);`);
      assert.deepEqual(stored, ["Night Shift"]);
      await atRest(app);
      await app.screenshot("frame-editor");
    },
  },
  {
    name: "Production settings: the sheet takes the focus, its chips change the stored roll, Escape gives the focus back",
    async run(app) {
      await clickOn(app, "button", "Production settings");
      await app.waitFor(() => app.execute("return !!document.querySelector('.lib-overlay .sheet')"));
      const focus = await app.execute("return document.activeElement.textContent");
      assert.equal(focus, "✕");
      // Tab runs through the sheet and comes round to the close button again.
      const stops = await app.execute(
        "return [...document.querySelectorAll('.lib-overlay .sheet :is(button, input, select, textarea):not(:disabled)')].length",
      );
      await app.pressKeys(...Array.from({ length: stops }, () => ["\uE004"]));
      assert.equal(await app.execute("return document.activeElement.textContent"), "✕");
      await atRest(app);
      await app.screenshot("frame-production-settings-sheet");
      await clickOn(app, ".sheet button", "Play every section as a card");
      const cards = await app.waitFor(async () => {
        const r = await app.evaluate(`
          const list = await (await fetch('/ipc/list_projects', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })).json();
          const r = await fetch('/ipc/read_project', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ id: list[0].id }) });
          return JSON.parse(await r.json()).roll.blocks.map((b) => 'card' in b);`);
        return r.every(Boolean) && r;
      });
      assert.deepEqual(cards, [true, true, true]);
      await app.pressKeys([ESC]);
      await app.waitFor(() => app.execute("return !document.querySelector('.lib-overlay')"));
      assert.equal((await app.execute("return document.activeElement.textContent")).trim(), "Production settings");
    },
  },
  {
    name: "back home the window returns to the home size and the list counts the import",
    async run(app) {
      await clickOn(app, "button", "‹ Productions");
      await waitText(app, "One in flight");
      await app.waitFor(() => shownWindow(1200, 730), { timeout: 4000 });
    },
  },
  {
    name: 'a file that is not a production gives the error box "This file could not be opened"',
    async run(app) {
      const file = join(app.home, "notes.orvane");
      writeFileSync(file, JSON.stringify({ name: "notes" }));
      await app.execute("window.__nextPath = arguments[0]; window.__dialogDelay = 0;", [file]);
      await app.pressKeys([CTRL, "o"]);
      const box = await app.waitFor(() => windows().find((w) => w.name === "This file could not be opened"), {
        timeout: 5000,
      });
      assert.ok(box.width > 100 && box.height > 50);
      writeFileSync(join(artifacts, "frame-open-refused.png"), await settledScreenPng(app));
      assert.ok((await text(app)).includes("One in flight"), "the home screen changed");
    },
  },
];

export const standalone = [
  {
    name: "with reduced motion asked for, a named animation computes to none",
    async run() {
      const app = await App.launch({
        files: { ".config/gtk-3.0/settings.ini": "[Settings]\ngtk-enable-animations=false\n" },
      });
      try {
        await waitText(app, "Nothing yet");
        const r = await app.execute(`return {
          reduced: matchMedia('(prefers-reduced-motion: reduce)').matches,
          anim: getComputedStyle(document.querySelector('.home-title')).animationName,
          transition: parseFloat(getComputedStyle(document.querySelector('.btn-create')).transitionDuration) };`);
        assert.equal(r.reduced, true, "the toolkit's animation setting did not reach the page");
        assert.equal(r.anim, "none");
        assert.ok(r.transition < 0.001, `transition ${r.transition}s`);
      } finally {
        await app.close();
      }
    },
  },
];
