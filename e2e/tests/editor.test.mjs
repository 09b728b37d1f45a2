// The editor as a new user meets it: a production made from a starter template
// opens with its sections in the outline; a section is dragged to a new place
// with the pointer, a name is retyped, Ctrl+Z and Ctrl+Shift+Z undo and redo
// it, autosave says "Saved"; closing the window right after one more edit
// loses nothing; after starting again the edits are there, the version
// history lists the autosave and restores the version named at the start.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "../harness.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";
import { centreOf, clickAt, clickOn, keys, painted, pointer } from "../input.mjs";

const editor = (app, name, ...args) => probeOf(app, "orvaneEditor", name, ...args);
const CTRL = "\uE009";
const SHIFT = "\uE008";

async function openEditor(app, id) {
  await loadBundle(app, "editor", "orvaneEditor");
  await editor(app, "open", id);
  await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .blk').length > 0"));
}

const outlineLabels = (app) =>
  app.execute("return [...document.querySelectorAll('.outline .blk .bt-label')].map((e) => e.textContent)");
const nameValues = (app, blockLabel) =>
  app.execute(
    `const blk = [...document.querySelectorAll('.outline .blk')].find((b) => b.querySelector('.bt-label')?.textContent === arguments[0]);
     return blk ? [...blk.querySelectorAll('input.pair-name')].map((i) => i.value) : null;`,
    [blockLabel],
  );
const saveStatus = (app) =>
  app.execute("const s = document.querySelector('.save-status'); return s ? s.className + ' ' + s.textContent : '';");

async function openBlock(app, label) {
  const open = await app.execute(
    `const blk = [...document.querySelectorAll('.outline .blk')].find((b) => b.querySelector('.bt-label')?.textContent === arguments[0]);
     return blk ? blk.classList.contains('open') : null;`,
    [label],
  );
  assert.notEqual(open, null, `no section ${label}`);
  if (!open) await clickAt(app, await centreOf(app, ".outline .blk .bt-title", label));
  await app.waitFor(async () => (await nameValues(app, label))?.length > 0);
}

// Retypes the first name of a section: click, select all, type.
async function retypeFirstName(app, label, text) {
  const pos = await app.execute(
    `const blk = [...document.querySelectorAll('.outline .blk')].find((b) => b.querySelector('.bt-label')?.textContent === arguments[0]);
     const el = blk.querySelector('input.pair-name');
     el.scrollIntoView({ block: "center" });
     const r = el.getBoundingClientRect();
     return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
    [label],
  );
  await clickAt(app, pos);
  await keys(app, [CTRL, "a"], text);
}

export const standalone = [
  {
    name: "editor walk: outline, drag, rename, undo and redo, autosave, close and start again, version history",
    async run() {
      const home = mkdtempSync(join(tmpdir(), "orvane-editor-"));
      let app = await App.launch({ home });
      try {
        await app.setScriptTimeout(60000);
        await loadBundle(app, "editor", "orvaneEditor");
        const id = await editor(app, "create", "Harbour Lights");
        await openEditor(app, id);

        const labels = await outlineLabels(app);
        assert.ok(labels.length >= 10, `outline lists the template's sections: ${labels}`);
        assert.ok(labels.includes("CAST") && labels.includes("SONGS"), labels.join(", "));
        assert.equal(await app.execute("return document.querySelector('.proj-name').value"), "Harbour Lights");

        // Name the template as made, before any edit.
        await clickAt(app, await centreOf(app, ".tb-btn", "Version history"));
        await app.waitFor(() => app.execute("return !!document.querySelector('.histmodal .hist-empty')"));
        await clickAt(app, await centreOf(app, ".hist-name input"));
        await keys(app, "As made", "\uE007");
        await app.waitFor(() =>
          app.execute("return document.querySelector('.hist-row .hist-main')?.textContent === 'As made'"),
        );
        await keys(app, "\uE00C");
        await app.waitFor(() => app.execute("return !document.querySelector('.histmodal')"));
        await app.waitFor(() =>
          app.execute("return document.querySelector('.toast')?.textContent === 'Version saved'"),
        );

        // Drag CAST below the next two sections with the pointer.
        const castAt = labels.indexOf("CAST");
        const target = labels[castAt + 2];
        const grip = (label, scroll) =>
          app.execute(
            `const blk = [...document.querySelectorAll('.outline .blk')].find((b) => b.querySelector('.bt-label')?.textContent === arguments[0]);
             if (arguments[1]) blk.scrollIntoView({ block: "center" });
             const r = blk.querySelector('.drag-grip').getBoundingClientRect();
             return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
            [label, scroll],
          );
        const from = await grip("CAST", true);
        const to = await grip(target, false);
        const steps = [
          { type: "pointerMove", duration: 0, origin: "viewport", x: from.x, y: from.y },
          { type: "pointerDown", button: 0 },
        ];
        for (let i = 1; i <= 12; i++) {
          steps.push({
            type: "pointerMove",
            duration: 30,
            origin: "viewport",
            x: from.x,
            y: Math.round(from.y + ((to.y - from.y) * i) / 12),
          });
        }
        steps.push({ type: "pause", duration: 120 }, { type: "pointerUp", button: 0 });
        await pointer(app, steps);
        const moved = await app.waitFor(async () => {
          const now = await outlineLabels(app);
          return now.indexOf("CAST") === castAt + 2 && now;
        });
        assert.equal(moved[castAt], labels[castAt + 1]);

        // Retype the first name of CAST, then undo and redo it.
        await openBlock(app, "CAST");
        const before = (await nameValues(app, "CAST"))[0];
        await retypeFirstName(app, "CAST", "Ada Quint");
        assert.equal((await nameValues(app, "CAST"))[0], "Ada Quint");
        await app.screenshot("editor-outline");
        await clickAt(app, await centreOf(app, ".col-centre"));
        await keys(app, [CTRL, "z"]);
        await app.waitFor(async () => (await nameValues(app, "CAST"))[0] === before);
        await keys(app, [CTRL, SHIFT, "z"]);
        await app.waitFor(async () => (await nameValues(app, "CAST"))[0] === "Ada Quint");
        await app.waitFor(async () => /s-saved Saved/.test(await saveStatus(app)), { timeout: 5000 });

        // One more edit, and the window is closed before its pause is over.
        await retypeFirstName(app, "CAST", "Ada Quintero");
        await app.execute("window.__orvaneDispatch('window://close-requested', null)");
        await app.waitFor(() =>
          readFileSync(join(home, ".local/share/Orvane/projects", `${id}.orvane`), "utf8").includes("Ada Quintero"),
        );
        await app.close();

        app = await App.launch({ home });
        await app.setScriptTimeout(60000);
        await openEditor(app, id);
        const again = await outlineLabels(app);
        assert.equal(again.indexOf("CAST"), castAt + 2, "the drag was kept");
        await openBlock(app, "CAST");
        assert.equal((await nameValues(app, "CAST"))[0], "Ada Quintero", "the edit made just before closing was saved");

        await clickAt(app, await centreOf(app, ".tb-btn", "Version history"));
        const rows = await app.waitFor(async () => {
          const r = await app.execute(
            "return [...document.querySelectorAll('.hist-row')].map((e) => [e.querySelector('.hist-main').textContent, e.querySelector('.hist-sub').textContent])",
          );
          return r.length >= 2 && r;
        });
        assert.equal(rows[0][0], "just now", "the autosave is the newest version");
        assert.match(rows[0][1], /^CAST .*changed · \d+ credits?$/, `the autosave says what it changed: ${rows[0][1]}`);
        assert.equal(rows.at(-1)[0], "As made");
        await app.waitFor(() => app.execute("return !!document.querySelector('.hist-still')"));
        await painted(app);
        await app.screenshot("editor-version-history");

        await clickAt(app, await centreOf(app, ".hist-row", "As made"));
        await app.waitFor(() =>
          app.execute("return document.querySelector('.hist-row.on')?.textContent.includes('As made')"),
        );
        await clickOn(app, ".hist-actions button", "Restore this version");
        await app.waitFor(() =>
          app.execute("return document.querySelector('.toast')?.textContent === 'Version restored'"),
        );
        assert.deepEqual(await outlineLabels(app), labels, "the restored version has the template's order");
        await openBlock(app, "CAST");
        assert.equal((await nameValues(app, "CAST"))[0], before);
      } catch (e) {
        await app.screenshot("editor-failure").catch(() => {});
        throw e;
      } finally {
        await app.close();
        rmSync(home, { recursive: true, force: true });
      }
    },
  },
];
