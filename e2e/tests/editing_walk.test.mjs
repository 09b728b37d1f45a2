// Editing a roll as a credits editor expects, walked in the real window with
// real key presses: home and the editor give the same runtime and credit count;
// a new section lands before the closing lines with empty rows; a misspelt role
// is marked, Tab goes on to the name, Ctrl+Z in the field undoes the roll; the
// misspelling is a finding in Compliance and before export, with one count on
// the badge, the sheet and the export card; lines pasted into a role become
// credits; a restore is recorded once under a name that says what it was; the
// window keeps the size the user gave the editor.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "../harness.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";
import { centreOf, clickAt, clickOn, keys } from "../input.mjs";
import { shownWindow } from "../x11.mjs";

const CTRL = "\uE009";
const SHIFT = "\uE008";
const TAB = "\uE004";
const editor = (app, name, ...args) => probeOf(app, "orvaneEditor", name, ...args);
const shot = (app, state) => app.screenshot(`editing-walk-${state}`);
const value = (app, css) => app.execute(`return document.querySelector(arguments[0])?.value ?? null`, [css]);

// The outline's new section (the one with no heading) and where it sits.
const newSection = (app) =>
  app.execute(`
    const blocks = [...document.querySelectorAll('.outline .blk')];
    const at = blocks.findIndex((b) => b.querySelector('.bt-label')?.textContent === 'Role + Name');
    const labels = blocks.map((b) => b.querySelector('.bt-label')?.textContent ?? '');
    return { at, labels, id: at < 0 ? null : blocks[at].id };`);

const activeInfo = (app) =>
  app.execute(
    "const a = document.activeElement; return { cls: a?.className ?? '', placeholder: a?.placeholder ?? '', value: a?.value ?? '' };",
  );

const navCounts = (app) =>
  app.execute(
    `return [...document.querySelectorAll('.cp-nav-item')].map((b) => [b.querySelector('.cp-nav-label')?.textContent, b.querySelector('.cp-nav-count')?.textContent ?? '']);`,
  );

export const standalone = [
  {
    name: "editing walk: counts on home and editor, new section, spelling, Tab, Ctrl+Z, findings, paste, restore, window size",
    async run() {
      const home = mkdtempSync(join(tmpdir(), "orvane-walk-"));
      const app = await App.launch({ home });
      try {
        await app.setScriptTimeout(60000);
        await loadBundle(app, "editor", "orvaneEditor");
        await editor(app, "create", "Harbour Lights");
        await app.execute("location.reload(); return true;");

        // Home: the band's runtime and credits once its frame is drawn.
        await app.waitFor(() => app.execute("return !!document.querySelector('.band-canvas.drawn')"), {
          timeout: 30000,
        });
        const figures = await app.execute(
          "return Object.fromEntries([...document.querySelectorAll('.band .stat')].map((s) => [s.querySelector('.stat-label').textContent, s.querySelector('.stat-value').textContent]));",
        );
        assert.match(figures.Runs, /^\d+:\d\d$/, `home's runtime is minutes and seconds: ${figures.Runs}`);
        assert.ok(
          await app.execute("return document.querySelector('.home-title')?.textContent !== ''"),
          "the mast title is there",
        );
        await shot(app, "home");

        // The editor, opened from the band, says the same runtime.
        await clickOn(app, ".band-go");
        await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .blk').length > 0"), {
          timeout: 30000,
        });
        await app.waitFor(
          async () =>
            (await app.execute("return document.querySelector('.rtbox-v')?.textContent ?? ''")) === figures.Runs,
        );
        await shot(app, "editor");

        // A new section goes before the closing lines, its rows empty with greyed hints.
        const before = await newSection(app);
        await clickOn(app, ".add-row .chip", "+ Role + Name");
        const added = await app.waitFor(async () => {
          const s = await newSection(app);
          return s.at >= 0 ? s : null;
        });
        assert.equal(before.at, -1);
        assert.ok(added.at < added.labels.length - 1, `the new section is not last: ${added.labels.join(", ")}`);
        assert.notEqual(added.labels.at(-1), "Role + Name");
        await clickAt(app, await centreOf(app, `#${added.id} .bt-title`));
        const role = `#${added.id} input.pair-role`;
        const name = `#${added.id} input.pair-name`;
        await app.waitFor(() => app.execute("return !!document.querySelector(arguments[0])", [role]));
        assert.deepEqual(
          await app.execute(
            "return [document.querySelector(arguments[0]), document.querySelector(arguments[1])].map((i) => [i.value, i.placeholder])",
            [role, name],
          ),
          [
            ["", "Role"],
            ["", "Name"],
          ],
        );
        await shot(app, "new-section");

        // A misspelt role gets its chip; Tab goes on to the name, which keeps what is typed.
        await clickAt(app, await centreOf(app, role));
        await keys(app, "Gafer");
        await app.waitFor(() =>
          app.execute("return document.querySelector(arguments[0])?.textContent ?? null", [`#${added.id} .spell-fix`]),
        );
        await keys(app, [TAB]);
        assert.equal((await activeInfo(app)).placeholder, "Name");
        await keys(app, "Ann Lee");
        assert.equal(await value(app, role), "Gafer");
        assert.equal(await value(app, name), "Ann Lee");
        await shot(app, "spelling-chip");

        // Ctrl+Z in the field undoes the roll's last edit; Ctrl+Shift+Z redoes it.
        await keys(app, [CTRL, "z"]);
        await app.waitFor(async () => (await value(app, name)) === "");
        await keys(app, [CTRL, SHIFT, "z"]);
        await app.waitFor(async () => (await value(app, name)) === "Ann Lee");

        // The misspelling is a finding; the badge, the sheet's sections and the export card agree.
        const badge = () =>
          app.execute("return document.querySelector('.tb-compliance .lint-count')?.textContent ?? '0'");
        await app.waitFor(async () => Number(await badge()) > 0, { timeout: 20000 });
        await clickOn(app, ".tb-compliance");
        await clickOn(app, ".cp-nav-item", "Titles");
        await app.waitFor(() =>
          app.execute(
            "return [...document.querySelectorAll('.cp-list li')].some((li) => li.textContent.includes('Did you mean “Gaffer”?'))",
          ),
        );
        const sum = (await navCounts(app))
          .filter(([l]) => l !== "Additional crew")
          .reduce((n, [, c]) => n + (Number(c) || 0), 0);
        assert.equal(String(sum), await badge(), "the badge is the sum of the sections");
        assert.ok(
          !(await app.execute("return document.querySelector('.cp').textContent.includes('.md')")),
          "no internal paths",
        );
        await shot(app, "compliance-spelling");
        await clickOn(app, ".sheet-close");
        await clickOn(app, ".tb-btn", "Export");
        await app.waitFor(() => app.execute("return !!document.querySelector('.checklist-total')"));
        assert.equal(
          await app.execute("return document.querySelector('.checklist-total').textContent"),
          `${await badge()} to check`,
        );
        const runtimeNow = await app.execute("return document.querySelector('.rtbox-v').textContent");
        assert.ok(
          (await app.execute("return document.querySelector('.exp-facts').textContent")).includes(` · ${runtimeNow}`),
        );
        await clickOn(app, ".checklist-head");
        assert.ok(
          await app.execute("return document.querySelector('.checklist').textContent.includes('Titles to check')"),
        );
        await shot(app, "export-card");
        await clickOn(app, ".sheet-close");

        // Lines pasted into a role become credits of their own, split at tabs.
        await app.execute(
          `const el = document.querySelector(arguments[0]);
           el.focus();
           const data = new DataTransfer();
           data.setData('text/plain', 'Best Boy\\tCy Dunn\\nGrip\\tDee Fox\\nDolly Grip\\tEd Gray');
           el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
           return true;`,
          [role],
        );
        await app.waitFor(
          async () =>
            (await app.execute("return document.querySelectorAll(arguments[0]).length", [`#${added.id} .erow`])) === 3,
        );
        assert.deepEqual(
          await app.execute(
            "return [...document.querySelectorAll(arguments[0])].map((r) => [r.querySelector('.pair-role').value, r.querySelector('.pair-name').value])",
            [`#${added.id} .erow`],
          ),
          [
            ["Best Boy", "Cy Dunn"],
            ["Grip", "Dee Fox"],
            ["Dolly Grip", "Ed Gray"],
          ],
        );
        await shot(app, "pasted-lines");

        // Versions say what changed; a restore adds one entry, named for it.
        await app.waitFor(() => app.execute("return document.querySelector('.save-status')?.textContent === 'Saved'"), {
          timeout: 20000,
        });
        await clickOn(app, ".tb-btn", "Version history");
        await app.waitFor(() => app.execute("return document.querySelectorAll('.hist-row').length > 0"));
        const rows = () =>
          app.execute("return [...document.querySelectorAll('.hist-row .hist-sub')].map((e) => e.textContent)");
        const listed = await rows();
        assert.ok(
          listed.every((t) => !/^\d+ blocks$/.test(t)),
          `entries say what changed: ${listed}`,
        );
        await clickOn(app, ".hist-actions .btn-primary", "Restore this version");
        await app.waitFor(() => app.execute("return !document.querySelector('.histmodal')"));
        await app.waitFor(() => app.execute("return document.querySelector('.save-status')?.textContent === 'Saved'"), {
          timeout: 20000,
        });
        await clickOn(app, ".tb-btn", "Version history");
        await app.waitFor(async () => (await rows()).length === listed.length + 1);
        assert.match((await rows())[0], /^Restored the version of \d/);
        await shot(app, "restored-once");
        await clickOn(app, ".sheet-close, .histmodal .sheet-close");

        // The user's editor size is kept across a trip home and back.
        const shown = await app.waitFor(() => shownWindow(1440, 900) ?? null);
        execFileSync("xdotool", ["windowsize", shown.id, "1300", "820"]);
        await app.waitFor(() => app.execute("return window.innerWidth === 1300"));
        await app.waitFor(() => app.execute("return localStorage.getItem('bw_winEditor')"));
        await clickOn(app, ".topbar button[title='All productions']");
        await app.waitFor(() => app.execute("return !!document.querySelector('.home-mast')"));
        await app.waitFor(() => app.execute("return window.innerWidth === 1200"));
        await clickOn(app, ".band-go");
        await app.waitFor(() => app.execute("return window.innerWidth === 1300 && window.innerHeight <= 820"), {
          timeout: 15000,
        });
        await shot(app, "size-kept");
      } finally {
        await app.close();
        rmSync(home, { recursive: true, force: true });
      }
    },
  },
];
