// The data folder at fault, as a user meets it, on a tmpfs of its own: damaged
// production files on home (listed as could not be read, never opened or
// written to, moved to the Trash or brought back from a revision) and in
// File > Open; the disk filled while editing and freed again; a read-only data
// folder at start; the data folder removed while the editor is open.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  statfsSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, Skip } from "../harness.mjs";
import { atRest, clickAt, clickOn, keys, settledCentre } from "../input.mjs";

const CTRL = "\uE009";

// A tmpfs on `dir`, or Skip when this machine cannot mount one (not root).
function mountTmpfs(dir, size) {
  mkdirSync(dir, { recursive: true });
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", `size=${size}`, "tmpfs", dir], { stdio: "pipe" });
  } catch (e) {
    throw new Skip(
      `cannot mount a tmpfs here (${String(e.stderr || e.message).trim()}); run as root to test a full or read-only data folder`,
    );
  }
  return () => execFileSync("umount", ["-l", dir], { stdio: "pipe" });
}

const production = (id, name, rows = 3) =>
  JSON.stringify(
    {
      version: 3,
      id,
      name,
      updatedAt: 1_700_000_000_000,
      roll: {
        version: 7,
        config: { width: 1920, height: 1080, fps: 24 },
        blocks: [
          {
            id: `b_${id}`,
            type: "pairs",
            heading: "CREW",
            rows: Array.from({ length: rows }, (_, i) => ({ id: `r${i}_${id}`, role: "Grip", name: `Person ${i}` })),
          },
        ],
      },
    },
    null,
    2,
  );

// A home folder on a tmpfs of its own, the data folder and its trash with it
// (the trash of a separate tmpfs is refused): `{ home, data, projects, unmount }`.
function faultHome(size) {
  const home = mkdtempSync(join(tmpdir(), "orvane-faults-"));
  const unmount = mountTmpfs(home, size);
  const data = join(home, ".local/share");

  const projects = join(data, "Orvane/projects");
  mkdirSync(projects, { recursive: true });
  return { home, data, projects, unmount };
}

function cleanUp(f) {
  try {
    f.unmount();
  } catch {}
  rmSync(f.home, { recursive: true, force: true });
}

const ipc = (app, name, args) =>
  app.evaluate(
    `const r = await fetch('/ipc/' + a[0], { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(a[1]) });
     const body = await r.json(); if (!r.ok) throw new Error(JSON.stringify(body)); return body;`,
    [name, args],
  );

const rowsText = (app) =>
  app.execute(
    "return [...document.querySelectorAll('.damaged-row')].map((r) => r.querySelector('.damaged-sub').textContent)",
  );
const saveStatus = (app) => app.execute("return document.querySelector('.save-status')?.textContent ?? null");
const notice = (app) => app.execute("return document.querySelector('.save-notice')?.textContent ?? null");
const leftovers = (dir) => readdirSync(dir).filter((n) => n.includes(".part-"));
const storedName = (f, id) => {
  try {
    return JSON.parse(readFileSync(join(f.projects, `${id}.orvane`), "utf8")).name;
  } catch {
    return null;
  }
};

// The button reading `label` in the row of the damaged file `file`.
const rowButton = (app, file, label) =>
  settledCentre(
    app,
    `const row = [...document.querySelectorAll('.damaged-row')].find((r) => r.querySelector('.damaged-sub')?.textContent.startsWith(a[0] + ' '));
     return row && [...row.querySelectorAll('button')].find((b) => b.textContent === a[1]);`,
    [file, label],
    { scroll: "center" },
  );

// Opens the featured production from home and renames it, as a person does.
async function openAndRename(app, name) {
  await clickOn(app, "section.band .band-go", "Open");
  await app.waitFor(() => app.execute("return !!document.querySelector(\"input[aria-label='Production name']\")"));
  await clickOn(app, "input[aria-label='Production name']");
  await keys(app, [CTRL, "a"], name);
}

export const standalone = [
  {
    name: "home lists damaged production files as could not be read, keeps them untouched, trashes one and restores one from its revision",
    async run() {
      const f = faultHome("64m");
      const good = production("good", "Harbour Lights");
      const files = {
        "binary.orvane": Buffer.from([
          0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52,
        ]),
        "empty.orvane": Buffer.alloc(0),
        "halved.orvane": Buffer.from(production("halved", "Night Ferry").slice(0, 200)),
        "typed.orvane": Buffer.from(JSON.stringify({ id: "typed", name: 42, updatedAt: "yesterday", roll: "credits" })),
      };
      writeFileSync(join(f.projects, "good.orvane"), good);
      for (const [name, bytes] of Object.entries(files)) writeFileSync(join(f.projects, name), bytes);
      const before = Object.fromEntries(Object.keys(files).map((n) => [n, statSync(join(f.projects, n)).mtimeMs]));
      const app = await App.launch({ home: f.home });
      try {
        await app.setScriptTimeout(60000);
        await ipc(app, "save_revision", {
          projectId: "halved",
          revId: "r1",
          json: JSON.stringify({ label: null, roll: JSON.parse(production("halved", "Night Ferry")).roll }),
        });
        // The list is read again when the window comes back into focus.
        await app.execute("window.dispatchEvent(new Event('focus')); return 1;");
        await app.waitFor(async () => (await rowsText(app)).length === 4);
        await app.waitFor(() =>
          app.execute("return document.querySelectorAll('.damaged-row .damaged-actions button').length === 9"),
        );

        const rows = await rowsText(app);
        for (const n of Object.keys(files))
          assert.ok(
            rows.some((t) => t.startsWith(`${n} could not be read · changed `)),
            `${n}: ${rows}`,
          );
        assert.equal(await app.text(".band-name"), "Harbour Lights", "the good production is listed as usual");
        assert.equal(
          await app.execute("return document.querySelectorAll('.damaged-row .damaged-actions button').length"),
          4 * 2 + 1,
          "Show in Files and Move to Trash each, Restore a revision once",
        );
        // The technical cause under the disclosure.
        await app.execute(
          "const d = [...document.querySelectorAll('.damaged-row')].find((r) => r.textContent.includes('typed.orvane')).querySelector('details'); d.open = true; return 1;",
        );
        assert.match(
          await app.execute(
            "return [...document.querySelectorAll('.damaged-why')].map((d) => d.textContent).join('|')",
          ),
          /wrong type: "name" is a number, not a string/,
        );
        await atRest(app);
        await app.screenshot("home-damaged-files");

        // Use: the good production is opened and renamed; nothing reaches the damaged files.
        await openAndRename(app, "Harbour Lights Recut");
        await app.waitFor(() => storedName(f, "good") === "Harbour Lights Recut");
        await clickOn(app, ".tb-home", "Productions");
        await app.waitFor(async () => (await rowsText(app)).length === 4);
        for (const [n, bytes] of Object.entries(files)) {
          assert.deepEqual(readFileSync(join(f.projects, n)), bytes, `${n} unchanged`);
          assert.equal(statSync(join(f.projects, n)).mtimeMs, before[n], `${n} not written`);
        }

        // Move to Trash: the file goes to the user's trash as it was.
        await clickAt(app, await rowButton(app, "binary.orvane", "Move to Trash"));
        await app.waitFor(async () => (await rowsText(app)).length === 3);
        assert.deepEqual(readdirSync(join(f.data, "Trash/files")), ["binary.orvane"]);
        assert.deepEqual(readFileSync(join(f.data, "Trash/files/binary.orvane")), files["binary.orvane"]);
        assert.ok(!existsSync(join(f.projects, "binary.orvane")));

        // Restore a revision: the damaged file goes to the trash, the production comes back from its revision.
        await clickAt(app, await rowButton(app, "halved.orvane", "Restore a revision"));
        await app.waitFor(async () => (await rowsText(app)).length === 2);
        assert.deepEqual(readFileSync(join(f.data, "Trash/files/halved.orvane")), files["halved.orvane"]);
        const restored = JSON.parse(readFileSync(join(f.projects, "halved.orvane"), "utf8"));
        assert.equal(restored.roll.blocks[0].rows.length, 3);
        const listed = await ipc(app, "list_projects", {});
        assert.deepEqual(listed.map((p) => p.id).sort(), ["good", "halved"]);
        await atRest(app);
        await app.screenshot("home-damaged-restored");
      } finally {
        await app.close({ keepHome: true });
        cleanUp(f);
      }
    },
  },
  {
    name: "File > Open of a damaged file says it is damaged, with the cause under Details, and opens nothing",
    async run() {
      const f = faultHome("16m");
      const app = await App.launch({ home: f.home });
      try {
        const file = join(f.home, "Cut short.orvane");
        writeFileSync(file, production("cut", "Cut short").slice(0, 300));
        await app.execute(
          `
          const real = window.fetch.bind(window);
          const asked = (n) => '/ipc/' + encodeURIComponent('plugin:dialog|' + n);
          window.__messages = [];
          window.fetch = async (url, init) => {
            if (String(url) === asked('open')) return new Response(JSON.stringify(arguments[0]), { headers: { 'Content-Type': 'application/json' } });
            if (String(url) === asked('message')) { window.__messages.push(JSON.parse(init.body)); return real(url, init); }
            return real(url, init);
          };
          return true;`,
          [file],
        );
        await app.pressKeys([CTRL, "o"]);
        const shown = await app.waitFor(() => app.execute("return window.__messages[0] ?? null"));
        assert.equal(shown.title, "This file could not be opened");
        assert.equal(shown.message, "This file is damaged and could not be opened.");
        assert.match(shown.detail, /^not JSON: /);
        assert.deepEqual(await ipc(app, "list_projects", {}), []);
        assert.deepEqual(readdirSync(f.projects), []);
      } finally {
        await app.close({ keepHome: true });
        cleanUp(f);
      }
    },
  },
  {
    name: "a full disk while editing: the notice in plain words, nothing lost or left behind, saved again once space is freed",
    async run() {
      const f = faultHome("8m");
      writeFileSync(join(f.projects, "p1.orvane"), production("p1", "Night Ferry", 40));
      const app = await App.launch({ home: f.home });
      try {
        await app.setScriptTimeout(60000);
        await app.waitFor(async () => (await app.text(".band-name").catch(() => null)) === "Night Ferry");
        // Everything the tmpfs has left goes into one filler file.
        const filler = join(f.data, "filler");
        const { bavail, bsize } = statfsSync(f.data);
        try {
          writeFileSync(filler, Buffer.alloc(bavail * bsize));
        } catch (e) {
          if (e.code !== "ENOSPC") throw e;
        }
        const stored = readFileSync(join(f.projects, "p1.orvane"), "utf8");
        await openAndRename(app, "Night Ferry Recut");
        await app.waitFor(async () => (await saveStatus(app)) === "Not saved");
        await app.waitFor(
          async () =>
            (await notice(app)) ===
            "The disk is full. Orvane could not save “Night Ferry Recut”; free some space and it saves again.",
        );
        await atRest(app);
        await app.screenshot("editor-disk-full");
        assert.equal(readFileSync(join(f.projects, "p1.orvane"), "utf8"), stored, "the file stays whole");
        assert.deepEqual(leftovers(f.projects), [], "no temporary file is left");

        rmSync(filler);
        await app.waitFor(async () => (await saveStatus(app)) === "Saved" && (await notice(app)) === null, {
          timeout: 30000,
        });
        const saved = JSON.parse(readFileSync(join(f.projects, "p1.orvane"), "utf8"));
        assert.equal(saved.name, "Night Ferry Recut");
        assert.equal(saved.roll.blocks[0].rows.length, 40, "the roll is whole");
        assert.deepEqual(leftovers(f.projects), []);
        await atRest(app);
        await app.screenshot("editor-disk-freed");
      } finally {
        await app.close({ keepHome: true });
        cleanUp(f);
      }
    },
  },
  {
    name: "a read-only data folder at start: home lists what is there, an edit says the folder cannot be written, then saves once it can",
    async run() {
      const f = faultHome("16m");
      writeFileSync(join(f.projects, "p1.orvane"), production("p1", "Salt Road"));
      const folder = join(f.data, "Orvane");
      execFileSync("mount", ["--bind", folder, folder]);
      execFileSync("mount", ["-o", "remount,bind,ro", folder]);
      let app = null;
      try {
        app = await App.launch({ home: f.home });
        await app.waitFor(async () => (await app.text(".band-name").catch(() => null)) === "Salt Road");
        await openAndRename(app, "Salt Road II");
        await app.waitFor(
          async () =>
            (await notice(app)) ===
            "Orvane cannot write to its data folder, so “Salt Road II” is not saved; make the folder writable and it saves again.",
        );
        // Each retry shows "Saving" for a moment.
        await app.waitFor(async () => (await saveStatus(app)) === "Not saved");
        await atRest(app);
        await app.screenshot("editor-read-only-folder");
        execFileSync("mount", ["-o", "remount,bind,rw", folder]);
        await app.waitFor(async () => (await saveStatus(app)) === "Saved" && (await notice(app)) === null, {
          timeout: 30000,
        });
        assert.equal(JSON.parse(readFileSync(join(f.projects, "p1.orvane"), "utf8")).name, "Salt Road II");
        assert.deepEqual(leftovers(f.projects), []);
      } finally {
        await app?.close({ keepHome: true });
        try {
          execFileSync("umount", [folder]);
        } catch {}
        cleanUp(f);
      }
    },
  },
  {
    name: "the data folder removed while the editor is open: the next save makes it again and loses nothing",
    async run() {
      const f = faultHome("16m");
      writeFileSync(join(f.projects, "p1.orvane"), production("p1", "Low Tide"));
      const app = await App.launch({ home: f.home });
      try {
        await app.waitFor(async () => (await app.text(".band-name").catch(() => null)) === "Low Tide");
        await clickOn(app, "section.band .band-go", "Open");
        await app.waitFor(() =>
          app.execute("return !!document.querySelector(\"input[aria-label='Production name']\")"),
        );
        rmSync(join(f.data, "Orvane"), { recursive: true, force: true });
        await clickOn(app, "input[aria-label='Production name']");
        await keys(app, [CTRL, "a"], "Low Tide Again");
        await app.waitFor(() => storedName(f, "p1") === "Low Tide Again");
        await app.waitFor(async () => (await saveStatus(app)) === "Saved");

        const saved = JSON.parse(readFileSync(join(f.projects, "p1.orvane"), "utf8"));
        assert.equal(saved.name, "Low Tide Again");
        assert.equal(saved.roll.blocks[0].rows.length, 3);
        assert.ok(existsSync(join(f.data, "Orvane/revisions")), "the revision is written again too");
      } finally {
        await app.close({ keepHome: true });
        cleanUp(f);
      }
    },
  },
];
