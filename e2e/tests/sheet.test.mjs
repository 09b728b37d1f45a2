// Sheet mode as a new user meets it: switch the editor to Sheet, add a credit
// by typing into a new row, paste three rows copied as tab-separated text,
// undo the paste in one step with Ctrl+Z, fill down with the fill handle, find
// and replace a title, drag a credit by its grip into the next section,
// export the credits workbook, change a name in the file
// (written here as a spreadsheet program would), import it with Merge: the
// summary tells one row updated and the preview finds the new name.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { answerDialog, stubDialogs } from "../dialogs.mjs";
import { App, root } from "../harness.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";
import { centreOf, clickAt, clickOn, keys, pointer, settledCentre } from "../input.mjs";

const ExcelJS = createRequire(join(root, "web", "package.json"))("exceljs");
const editor = (app, name, ...args) => probeOf(app, "orvaneEditor", name, ...args);
const CTRL = "\uE009";
const SHIFT = "\uE008";
const TAB = "\uE004";
const ENTER = "\uE007";

// The drawn cell of column c in the line whose cells read `texts` (role, name).
const cellAt = (app, c, role) =>
  settledCentre(
    app,
    `const line = [...document.querySelectorAll('.sg-line')].find((l) => l.querySelector('.sg-role')?.textContent === a[1]);
     return line?.querySelector('.sg-cell[data-c="' + a[0] + '"]');`,
    [c, role],
  );
const blockRows = (app, heading) =>
  app.execute(
    `const b = globalThis.orvaneEditor.rollNow().blocks.find((x) => x.heading === arguments[0]);
     return b ? b.rows.map((r) => [r.role ?? "", r.name]) : null;`,
    [heading],
  );

export const standalone = [
  {
    name: "sheet walk: new row, paste, undo, fill down, find and replace, export, edit the file, merge it back",
    async run() {
      const home = mkdtempSync(join(tmpdir(), "orvane-sheet-"));
      const files = mkdtempSync(join(tmpdir(), "orvane-sheetfiles-"));
      const app = await App.launch({ home });
      try {
        await app.setScriptTimeout(60000);
        await loadBundle(app, "editor", "orvaneEditor");
        const id = await editor(app, "create", "Night Ferry");
        await editor(app, "open", id);
        await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .blk').length > 0"));
        await app.execute(stubDialogs);

        // The first section with credits, as the sheet shows it first.
        const first =
          await app.execute(`const b = globalThis.orvaneEditor.rollNow().blocks.find((x) => x.type === "pairs" && x.heading && x.rows.length > 0);
          return { heading: b.heading, count: b.rows.length, lastRole: b.rows[b.rows.length - 1].role };`);

        await clickAt(app, await centreOf(app, ".topbar .seg-b", "Sheet"));
        await app.waitFor(() => app.execute("return !!document.querySelector('.sheet-mode .sg-line')"));
        const drawn = await app.execute(
          "return { lines: document.querySelectorAll('.sg-line').length, rows: Number([...document.querySelectorAll('.sg-num')].at(-1)?.textContent) }",
        );
        assert.ok(drawn.lines < 80, `only the rows in view are drawn: ${drawn.lines}`);
        await app.screenshot("sheet-open");

        // A new row: "+ credit" opens its Role cell; Tab goes on to Name, where typing starts the edit.
        await clickAt(app, await centreOf(app, ".sg-add", "+ credit"));
        await app.waitFor(() => app.execute("return document.activeElement?.classList.contains('sg-edit')"));
        await keys(app, "Key Grip", TAB);
        await app.waitFor(() => app.execute("return document.activeElement?.classList.contains('sg-typer')"));
        await keys(app, "Ada Lovelace", TAB);
        await app.waitFor(
          async () => (await blockRows(app, first.heading)).at(-1).join("|") === "Key Grip|Ada Lovelace",
        );
        assert.equal((await blockRows(app, first.heading)).length, first.count + 1);
        await app.screenshot("sheet-typed-row");

        // Three rows copied as tab-separated text, pasted on the new row's Role: one patch and two new rows.
        await app.execute(`const t = document.createElement('textarea');
          t.id = 'e2e-clip'; t.style.cssText = 'position:fixed;left:10px;bottom:10px;width:200px;height:60px;z-index:99999';
          t.value = 'Best Boy Grip\\tCora Hale\\nUnderwater Grip\\tIvo Brandt\\nGrip\\tSeo-yeon Park';
          document.body.appendChild(t); t.focus(); t.select(); return true;`);
        await keys(app, [CTRL, "c"]);
        await app.execute("document.getElementById('e2e-clip').remove(); return true;");
        await clickAt(app, await cellAt(app, 0, "Key Grip"));
        await keys(app, [CTRL, "v"]);
        const pasted = ["Best Boy Grip|Cora Hale", "Underwater Grip|Ivo Brandt", "Grip|Seo-yeon Park"];
        await app.waitFor(
          async () =>
            (await blockRows(app, first.heading))
              .slice(-3)
              .map((r) => r.join("|"))
              .join(",") === pasted.join(","),
        );
        assert.equal((await blockRows(app, first.heading)).length, first.count + 3);
        await app.screenshot("sheet-pasted");

        // Ctrl+Z takes the whole paste back at once; Ctrl+Shift+Z brings it again.
        await keys(app, [CTRL, "z"]);
        await app.waitFor(
          async () => (await blockRows(app, first.heading)).at(-1).join("|") === "Key Grip|Ada Lovelace",
        );
        assert.equal((await blockRows(app, first.heading)).length, first.count + 1);
        await keys(app, [CTRL, SHIFT, "z"]);
        await app.waitFor(async () => (await blockRows(app, first.heading)).length === first.count + 3);

        // Fill down: select the first pasted name and drag the fill handle over the two below.
        await clickAt(app, await cellAt(app, 1, "Best Boy Grip"));
        const handle = await settledCentre(app, "return document.querySelector('.sg-fill');");
        const target = await cellAt(app, 1, "Grip");
        await pointer(app, [
          { type: "pointerMove", duration: 0, origin: "viewport", x: handle.x, y: handle.y },
          { type: "pointerDown", button: 0 },
          { type: "pointerMove", duration: 150, origin: "viewport", x: handle.x, y: target.y },
          { type: "pointerMove", duration: 50, origin: "viewport", x: handle.x, y: target.y + 2 },
          { type: "pointerUp", button: 0 },
        ]);
        await app.waitFor(async () =>
          (await blockRows(app, first.heading)).slice(-3).every((r) => r[1] === "Cora Hale"),
        );
        await app.screenshot("sheet-filled");

        // Find and replace a title everywhere.
        await keys(app, [CTRL, "f"]);
        await app.waitFor(() => app.execute("return document.activeElement?.getAttribute('aria-label') === 'Find'"));
        await keys(app, "underwater grip");
        await app.waitFor(() =>
          app.execute("return document.querySelector('.sg-find-count').textContent === '1 of 1'"),
        );
        await clickAt(app, await centreOf(app, ".sg-find-r"));
        await keys(app, "Marine Grip");
        await clickAt(app, await centreOf(app, ".sg-find .sm-btn", "Replace all"));
        await app.waitFor(async () => (await blockRows(app, first.heading)).some((r) => r[0] === "Marine Grip"));
        await app.screenshot("sheet-replaced");
        await clickAt(app, await centreOf(app, ".sg-find .sm-btn", "Done"));

        // A credit dragged by its grip onto the next section's header goes to the top of that section.
        const next = await app.execute(
          `const bs = globalThis.orvaneEditor.rollNow().blocks; const i = bs.findIndex((b) => b.heading === arguments[0]);
          return bs.slice(i + 1).find((b) => b.type === "pairs" && b.heading)?.heading;`,
          [first.heading],
        );
        await app.execute(`const sc = document.querySelector('.sg-scroll');
          const line = [...document.querySelectorAll('.sg-line')].find((l) => l.querySelector('.sg-role')?.textContent === 'Grip');
          sc.scrollTop += line.getBoundingClientRect().top - sc.getBoundingClientRect().top - 160; return 1;`);
        const from = await settledCentre(
          app,
          `const line = [...document.querySelectorAll('.sg-line')].find((l) => l.querySelector('.sg-role')?.textContent === 'Grip');
          return line?.querySelector('.sg-move');`,
        );
        const onto = await settledCentre(
          app,
          `return [...document.querySelectorAll('.sg-section')].find((l) => l.querySelector('.sg-heading .sg-text')?.textContent === a[0]);`,
          [next],
        );
        await pointer(app, [
          { type: "pointerMove", duration: 0, origin: "viewport", x: from.x, y: from.y },
          { type: "pointerDown", button: 0 },
          { type: "pointerMove", duration: 150, origin: "viewport", x: onto.x, y: onto.y },
          { type: "pointerMove", duration: 50, origin: "viewport", x: onto.x, y: onto.y + 1 },
          { type: "pointerUp", button: 0 },
        ]);
        await app.waitFor(async () => (await blockRows(app, next))[0].join("|") === "Grip|Cora Hale");
        assert.equal((await blockRows(app, first.heading)).length, first.count + 2);

        // Export the workbook through the save dialog.
        const book = join(files, "Night Ferry.xlsx");
        await answerDialog(app, book);
        await clickAt(app, await centreOf(app, ".sm-bar .sm-btn", "Export"));
        await app.waitFor(() => existsSync(book), { timeout: 20000 });

        // A spreadsheet program changes one name in the file.
        const wb = new ExcelJS.Workbook();
        await wb.xlsx.readFile(book);
        const sheet = wb.getWorksheet("Credits");
        let changed = 0;
        sheet.eachRow((row) => {
          if (row.getCell(2).value === "Marine Grip") {
            row.getCell(3).value = "Ada King";
            changed++;
          }
        });
        assert.equal(changed, 1);
        await wb.xlsx.writeFile(book);

        // Import with Merge: one row updated, nothing added or removed.
        await answerDialog(app, book);
        await clickOn(app, ".sm-bar .sm-btn", "Import");
        await app.waitFor(() => app.execute("return !!document.querySelector('.imp-summary')"), { timeout: 20000 });
        const summary = await app.execute("return document.querySelector('.imp-summary').textContent");
        assert.match(summary, /^Merge: 1 row updated, 0 added, 0 removed · keeps /, summary);
        assert.ok(
          await app.execute(
            "return document.querySelector('.imp-mode.on')?.textContent.startsWith('Merge. Sync my edits')",
          ),
        );
        await app.screenshot("sheet-import-merge");
        await clickAt(app, await centreOf(app, ".imp-actions .btn-primary", "Merge"));
        await app.waitFor(async () =>
          (await blockRows(app, first.heading)).some((r) => r.join("|") === "Marine Grip|Ada King"),
        );

        // Back in the preview, the search finds the new name on screen.
        await clickAt(app, await centreOf(app, ".sm-bar .seg-b", "Preview"));
        await app.waitFor(() => app.execute("return !document.querySelector('.sheet-mode')"));
        await clickAt(app, await centreOf(app, ".search-input"));
        await keys(app, "ada king");
        await app.waitFor(() =>
          app.execute("return document.querySelector('.search-count')?.textContent === '1 of 1'"),
        );
        await app.waitFor(async () => typeof (await editor(app, "hitTimes", "ada king")).times[0] === "number");
        await app.screenshot("sheet-merged-preview");
      } finally {
        await app.close();
      }
    },
  },
];
