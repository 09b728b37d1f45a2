// The application menu in the real window: the menu bar above the page with
// its five menus, the About sheet with the version, the problem report with
// its diagnostics, each reached through the menu bar with real keys, and
// Ctrl+Q committing pending edits before the process ends. What the menu bar
// shows is read back with the application's own text recognition.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { artifacts } from "../harness.mjs";
import { settledScreenPng, viewable, windows } from "../x11.mjs";
import { atRest } from "../input.mjs";

const ESC = "\uE00C";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function prettyName() {
  const m = readFileSync("/etc/os-release", "utf8").match(/^PRETTY_NAME=(.*)$/m);
  return m ? m[1].replace(/^"(.*)"$/, "$1").trim() : null;
}

const mainWindow = () => windows().find((x) => x.name === "Orvane" && x.width >= 1000 && viewable(x.id));

// The menus GTK has open: viewable windows of the size of a menu that are not the main window.
const openMenus = () =>
  windows()
    .filter((w) => w.name !== "Orvane" && w.width >= 80 && w.height >= 40 && w.width < 1000 && viewable(w.id))
    .map((w) => w.id);

// F10 opens the first menu; the keys after it go to it once it is on screen.
async function inMenu(app, ...keys) {
  const before = new Set(openMenus());
  await typeKeys("F10");
  await app.waitFor(() => openMenus().some((id) => !before.has(id)));
  await typeKeys(...keys);
}

// The screen as X draws it (the page's own screenshot shows only the web
// view), cut to a rectangle, saved when named.
function grab({ x, y, width, height }, name) {
  const png = execFileSync(
    "import",
    ["-window", "root", "-crop", `${width}x${height}+${x}+${y}`, "+repage", "PNG24:-"],
    {
      maxBuffer: 64 << 20,
    },
  );
  if (name) {
    mkdirSync(artifacts, { recursive: true });
    execFileSync("convert", ["PNG24:-", join(artifacts, `${name}.png`)], { input: png });
  }
  return png;
}

// The words the application's text recognition reads in a picture, enlarged
// first so that the menu's small type is read reliably.
async function readWords(app, png) {
  const big = execFileSync("convert", ["PNG24:-", "-resize", "300%", "PNG24:-"], { input: png, maxBuffer: 64 << 20 });
  const pages = await app.evaluate(
    `const r = await fetch('/ipc/recognize_text', { method: 'POST', headers: { 'Content-Type': 'application/json' },
       body: JSON.stringify({ b64: a[0], pdf: false }) });
     if (!r.ok) throw new Error(await r.text());
     return r.json();`,
    [big.toString("base64")],
  );
  return pages.flatMap((p) => p.items.map((i) => i.str)).join(" ");
}

// Keys typed at the X server into the main window, as a person types them:
// the toolkit sees them first (the menu bar's F10, the menus' accelerators),
// which keys sent through the driver into the page would pass by.
async function typeKeys(...keys) {
  execFileSync("xdotool", ["windowfocus", "--sync", mainWindow().id]);
  for (const k of keys) {
    execFileSync("xdotool", ["key", k]);
    await sleep(250);
  }
}

// Keys sent into the page.
async function press(app, ...keys) {
  await app.pressKeys(...keys.map((k) => [k]));
  await sleep(250);
}

export const tests = [
  {
    name: "the menu bar above the page shows the Orvane, File, Edit, View and Window menus",
    async run(app) {
      await app.setScriptTimeout(60000);
      // The bar takes its height from the window, so the page is shorter than the window.
      const w = await app.waitFor(async () => {
        const inner = await app.execute("return window.innerHeight * window.devicePixelRatio");
        const win = mainWindow();
        return win && win.height - inner >= 16 ? { ...win, bar: win.height - inner } : null;
      });
      await settledScreenPng(app);
      const bar = grab({ x: w.x, y: w.y, width: w.width, height: w.bar }, "menu-bar");
      assert.match(await readWords(app, bar), /Orvane\s+File\s+Edit\s+View\s+Window/);

      await typeKeys("F10");
      await settledScreenPng(app);
      const open = grab({ x: w.x, y: w.y, width: 420, height: 360 }, "menu-orvane-open");
      const words = await readWords(app, open);
      // In this order, whatever of the page beneath is read between them; the
      // update item may still read "Checking for Updates" while the first check runs.
      let at = 0;
      for (const item of [/About Orvane/g, /Check(ing)? for Updates/g, /Report a Problem/g, /Quit Orvane/g]) {
        item.lastIndex = at;
        const m = item.exec(words);
        assert.ok(m, `${item.source} after ${at} in the open menu: ${words}`);
        at = m.index + m[0].length;
      }
      assert.ok(!/Services|Hide/.test(words), `no items without meaning here: ${words}`);
      await typeKeys("Escape", "Escape");
    },
  },
  {
    name: "About Orvane opens the About sheet with the version",
    async run(app) {
      await inMenu(app, "Down", "Return");
      const version = await app.waitFor(() => app.text(".about-sheet .about-version").catch(() => null));
      assert.equal(version, "Version 0.1.4");
      assert.equal(await app.text(".about-sheet .about-mark"), "Orvane");
      // The first check settles: nothing newer, or no answer where the machine is offline.
      const settled = { "Up to date": "Check for Updates", "Couldn't check for updates": "Try again" };
      const status = await app.waitFor(async () => {
        const t = await app.text(".about-sheet .about-status");
        return t in settled ? t : null;
      });
      assert.equal(await app.text(".about-sheet .about-action button"), settled[status]);
      await atRest(app); // every bar has lit
      await app.screenshot("about-sheet");
      const w = mainWindow();
      grab({ x: w.x, y: w.y, width: w.width, height: w.height }, "about-sheet-window");
      await press(app, ESC);
      await app.waitFor(async () => (await app.execute("return !document.querySelector('.about-sheet')")) || null);
    },
  },
  {
    name: "Report a Problem opens the dialog with the diagnostics filled in",
    async run(app) {
      await inMenu(app, "Down", "Down", "Down", "Return");

      const attached = await app.waitFor(() =>
        app.execute("return document.querySelector('#pr-attached')?.value || null"),
      );
      assert.equal(attached, `App: Orvane 0.1.4 for Linux\nSystem: ${prettyName()}\nRecent errors: none`);
      const focused = await app.execute("return document.activeElement?.id");
      assert.equal(focused, "pr-what");
      const send = await app.execute(
        "const b = [...document.querySelectorAll('.pr-foot button')].at(-1); return [b.textContent, b.disabled, b.title]",
      );
      assert.deepEqual(send, ["Send", true, "Say what happened first"]);
      await atRest(app);
      await app.screenshot("problem-report");
      await press(app, ESC);
      await app.waitFor(async () => (await app.execute("return !document.querySelector('.pr-overlay')")) || null);
    },
  },
  {
    name: "Ctrl+Q commits pending edits, then the application ends",
    async run(app) {
      // An open text editor commits on the window event; here it stores a production.
      const file = join(app.home, ".local/share/Orvane/projects/c0ffee.orvane");
      await app.execute(`
        window.addEventListener('ov:commit-edits', () => {
          const json = JSON.stringify({ version: 3, id: 'c0ffee', name: 'Committed', updatedAt: 1,
            roll: { version: 7, config: { width: 1920, height: 1080, fps: 24 }, blocks: [] } });
          fetch('/ipc/save_project', { method: 'POST', headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify({ id: 'c0ffee', json }) });
        });
        return true;`);
      assert.ok(!existsSync(file));
      await typeKeys("ctrl+q");
      for (let i = 0; i < 300 && mainWindow(); i++) await sleep(100);
      assert.equal(mainWindow(), undefined, "the main window is gone");
      assert.match(readFileSync(file, "utf8"), /"name":\s*"Committed"/);
    },
  },
];
