// The newcomer's tour of docs/guide.md, walked in the real window with real
// pointer and key presses: first start, a production made in the wizard from
// two call sheets and a crew list, a question answered, the editor, one more
// call sheet reviewed, the preview played and edited on the frame, the
// runtime bar, Compliance, the sheet with a workbook round trip, finishing the
// roll, the export form, version history and home. Each step leaves one
// picture: under docs/pictures/ with ORVANE_GUIDE_PICTURES=1 (refreshing the
// guide's pictures), else under test-artifacts/guide/.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, artifacts, root } from "../harness.mjs";
import { answerDialog, stubDialogs } from "../dialogs.mjs";
import { atRest, centreOf, clickAt, doubleClickAt, keys, painted, pointer, settledCentre } from "../input.mjs";
import { callSheet, crewList } from "../sources.mjs";

const ExcelJS = createRequire(join(root, "web", "package.json"))("exceljs");

const CTRL = "\uE009";
const ENTER = "\uE007";
const ESCAPE = "\uE00C";

const refresh = process.env.ORVANE_GUIDE_PICTURES === "1";
const pictures = refresh ? join(root, "docs", "pictures") : join(artifacts, "guide");

// The window as it is, at rest, written as a PNG named for the step; when
// refreshing, squeezed losslessly (ImageMagick, which the deps install).
async function picture(app, name) {
  await atRest(app);
  mkdirSync(pictures, { recursive: true });
  const file = join(pictures, `${name}.png`);
  writeFileSync(file, await app.screenshotPng());
  if (refresh) {
    execFileSync("convert", [
      file,
      "-strip",
      "-define",
      "png:compression-level=9",
      "-define",
      "png:exclude-chunks=all",
      file,
    ]);
  }
}

// Presses the first enabled element matching `selector` whose text is exactly `text`.
async function press(app, selector, text) {
  const at = await settledCentre(
    app,
    "return [...document.querySelectorAll(a[0])].find((e) => e.textContent.trim() === a[1] && !e.disabled);",
    [selector, text],
    { scroll: "center" },
  );
  await clickAt(app, at);
}

const textOf = (app, css) => app.execute("return document.querySelector(arguments[0])?.textContent ?? null", [css]);
const shown = (app, css) => app.waitFor(() => app.execute("return !!document.querySelector(arguments[0])", [css]));
const gone = (app, css) => app.waitFor(() => app.execute("return !document.querySelector(arguments[0])", [css]));
const readout = (app) =>
  app.execute(
    "return { tc: document.querySelector('.pv-tc').textContent, where: document.querySelector('.pv-where-name').textContent, play: document.querySelector('.pv-play').title };",
  );

const at = (p) => ({ type: "pointerMove", duration: 0, origin: "viewport", x: Math.round(p.x), y: Math.round(p.y) });

async function startAndWizard(app, files) {
  await shown(app, "main");
  await centreOf(app, "main button", "New production");
  await picture(app, "home-first-start");

  await press(app, "main button", "New production");
  await clickAt(app, await centreOf(app, "button.door", "Build it here"));
  await clickAt(app, await centreOf(app, "button", "Feature film"));
  await app.waitFor(async () => (await textOf(app, "h2")) === "What's the format?" || null);
  await picture(app, "wizard-format");
  await press(app, "button", "Next");
  await clickAt(app, await centreOf(app, "button.intake-card"));
  await app.waitFor(async () => (await textOf(app, "h2")) === "Throw it all in" || null);

  await answerDialog(app, [files.day1, files.crew]);
  await press(app, "button", "Choose files");
  await app.waitFor(async () => /from 2 files\./.test((await textOf(app, ".ny-status")) ?? ""), { timeout: 60000 });
  // The second day spells the boom operator another way: a question.
  await answerDialog(app, [files.day2]);
  await press(app, "button", "Add more");
  await app.waitFor(async () => /from 3 files\./.test((await textOf(app, ".ny-status")) ?? ""), { timeout: 60000 });
  assert.match(await textOf(app, ".ny-questions"), /^One question answered the likely way\./);
  await picture(app, "wizard-files");

  await press(app, ".ny-questions button", "Review");
  await press(app, "button", "Kasper Lind");
  await picture(app, "wizard-question");
  await press(app, "button", "Use these answers");
  await app.waitFor(() =>
    app.execute(
      "return ![...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Use these answers')",
    ),
  );

  await clickAt(app, await centreOf(app, "input[aria-label='What is it called?']"));
  await keys(app, "Night Ferry");
  await press(app, "button", "Create production");
  await shown(app, ".landing-note");
  assert.match(await textOf(app, ".landing-text"), /^7 credits in \d+ sections, from 3 files\.$/);
  await picture(app, "editor-landing");
}

async function editorAndIntake(app, files) {
  await clickAt(app, await centreOf(app, ".landing-dismiss"));
  await gone(app, ".landing-note");
  await clickAt(app, await centreOf(app, ".outline .blk .bt-title", "CAMERA"));
  await shown(app, ".outline .blk.open .erow");
  await picture(app, "editor");

  // One more day's call sheet: the review says what it adds before anything changes.
  await clickAt(app, await centreOf(app, ".topbar button", "The Nettery"));
  await shown(app, ".as-panel");
  await answerDialog(app, [files.day3]);
  await press(app, ".as-panel button", "Choose files");
  await app.waitFor(async () => (await textOf(app, ".intake-heading")) === "What these files add", {
    timeout: 30000,
  });
  assert.equal(await textOf(app, ".intake-foot .btn-primary"), "Add 1 person");
  await picture(app, "intake-add");
  await press(app, ".intake-foot .btn-primary", "Add 1 person");
  await app.waitFor(async () => (await textOf(app, ".toast")) === "Added 1 person");
  await gone(app, ".toast");
}

async function preview(app) {
  // Space plays from wherever the preview is; the timecode runs.
  await clickAt(app, await centreOf(app, ".pv-where"));
  const before = await readout(app);
  await keys(app, " ");
  await app.waitFor(async () => {
    const r = await readout(app);
    return r.play === "Pause (space)" && r.tc !== before.tc;
  });
  await painted(app);
  await picture(app, "preview-playing");
  await keys(app, " ");
  await app.waitFor(async () => (await readout(app)).play === "Play (space)");

  // Scrubbing: a press at the start of the rail goes back to the first card.
  const rail = await app.execute(
    "const r = document.querySelector('.pv-scrub-rail').getBoundingClientRect(); return { x: r.left + 1, y: r.top + r.height / 2 };",
  );
  await pointer(app, [at(rail), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]);
  await app.waitFor(async () => (await readout(app)).where === "Director of Photography");

  // Editing on the frame: a double-click on the name opens it in place.
  const box = await app.execute(
    "const r = document.querySelector('.pv-canvas').getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height };",
  );
  let opened = null;
  for (const dy of [0.02, 0.04, 0.0, 0.06, -0.02, 0.08]) {
    await doubleClickAt(app, { x: box.x + box.w / 2, y: box.y + box.h * (0.5 + dy) });
    opened = await app.execute("return document.querySelector('.pv-edit')?.value ?? null;");
    if (opened === "Halvard Brix") break;
    if (opened !== null) await keys(app, ESCAPE);
    opened = null;
  }
  assert.equal(opened, "Halvard Brix", "the name on the frame opens in place");
  await keys(app, [CTRL, "a"], "Halvard Brix-Olsen");
  await picture(app, "preview-edit-on-frame");
  await keys(app, ENTER);
  await gone(app, ".pv-edit");

  // The runtime bar: Faster shortens the roll.
  const runtime = () => textOf(app, ".rtbox-v");
  const r0 = await runtime();
  await clickAt(app, await centreOf(app, ".lvr[aria-label=Speed] .lvr-b[aria-label=Faster]"));
  await app.waitFor(async () => (await runtime()) !== r0);
  await picture(app, "runtime-bar");
}

async function compliance(app) {
  await clickAt(app, await centreOf(app, ".tb-compliance"));
  await shown(app, ".cp .cp-nav-item");
  await picture(app, "compliance");
  await clickAt(app, await centreOf(app, ".sheet-close"));
  await gone(app, ".cp");
}

async function sheet(app) {
  await clickAt(app, await centreOf(app, ".topbar .seg-b", "Sheet"));
  await shown(app, ".sheet-mode .sg-line");
  await picture(app, "sheet");

  // Out to a workbook, one name changed as a spreadsheet program would, and back with Merge.
  const book = join(app.home, "Night Ferry.xlsx");
  await answerDialog(app, book);
  await press(app, ".sm-bar .sm-btn", "Export");
  await app.waitFor(() => existsSync(book));
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.readFile(book);
  let changed = 0;
  wb.getWorksheet("Credits").eachRow((row) => {
    if (row.getCell(3).value === "Rui Santos") {
      row.getCell(3).value = "Rui Santos Vale";
      changed++;
    }
  });
  assert.equal(changed, 1);
  await wb.xlsx.writeFile(book);
  await answerDialog(app, book);
  await press(app, ".sm-bar .sm-btn", "Import");
  await shown(app, ".imp-summary");
  assert.match(await textOf(app, ".imp-summary"), /^Merge: 1 row updated, 0 added, 0 removed/);
  await picture(app, "sheet-import");
  await press(app, ".imp-actions .btn-primary", "Merge");
  await app.waitFor(() =>
    app.execute(
      "return [...document.querySelectorAll('.sg-line')].some((l) => l.textContent.includes('Rui Santos Vale'))",
    ),
  );
  await clickAt(app, await centreOf(app, ".sm-bar .seg-b", "Preview"));
  await gone(app, ".sheet-mode");
}

const step = (app, text) => app.waitFor(async () => (await textOf(app, ".fr-title")) === text);

async function finish(app) {
  await clickAt(app, await centreOf(app, ".finish-row"));
  await step(app, "Who holds the copyright?");
  await keys(app, "Lantern Pictures");
  await picture(app, "finish-copyright");
  await keys(app, ENTER);
  await step(app, "Is the film fiction, or based on real events?");
  await clickAt(app, await centreOf(app, ".fr-option", "Fiction"));
  await step(app, "Has the film been rated by the MPA?");
  // Not rated yet goes straight on.
  await clickAt(app, await centreOf(app, ".fr-option", "Not yet"));
  await step(app, "Which union agreements was it made under?");
  await clickAt(app, await centreOf(app, ".fr-option", "IATSE"));
  await press(app, ".fr-foot .btn-primary", "Next");
  await step(app, "Where was it filmed?");
  await clickAt(app, await centreOf(app, 'input[aria-label="Add a state or country"]'));
  await app.waitFor(() =>
    app.execute("return document.activeElement?.getAttribute('aria-label') === 'Add a state or country'"),
  );
  await keys(app, "Georgia", ENTER);
  await shown(app, ".fr-chip");
  await keys(app, ENTER);
  await step(app, "Which of these gave the production an incentive?");
  await clickAt(app, await centreOf(app, ".fr-option", "Georgia"));
  await press(app, ".fr-foot .btn-primary", "Next");
  await step(app, "Which companies get a logo?");
  await clickAt(app, await centreOf(app, ".fr-option", "ARRI"));
  await press(app, ".fr-foot .btn-primary", "Next");
  await step(app, "The legal text");
  await press(app, ".fr-foot .btn-primary", "Next");
  await step(app, "Add the logos");
  await picture(app, "finish-logos");
  await press(app, ".fr-foot .btn-primary", "Build the ending");
  await gone(app, ".fr-panel");
  await app.waitFor(async () => (await textOf(app, ".finish-row"))?.includes("Ending"));
}

async function exportAndHistory(app) {
  await press(app, ".topbar button", "Export");
  await shown(app, ".sheet .export-dialog.exp-form");
  await picture(app, "export");
  await clickAt(app, await centreOf(app, ".sheet-close"));
  await gone(app, ".export-dialog");

  // Every change saved (the status is "Saved" for a moment, then blank).
  await shown(app, ".save-status.s-saved, .save-status.s-idle");
  await press(app, ".tb-btn", "Version history");
  await shown(app, ".hist-row");
  // A version kept under a name of its own, beside the autosaved ones.
  await clickAt(app, await centreOf(app, ".histmodal input.ti"));
  await keys(app, "Sent to the distributor");
  await press(app, ".histmodal button", "Save");
  await app.waitFor(() =>
    app.execute(
      "return [...document.querySelectorAll('.hist-row')].some((r) => r.textContent.includes('Sent to the distributor'))",
    ),
  );
  await picture(app, "version-history");
  await clickAt(app, await centreOf(app, ".histmodal .sheet-close"));
  await gone(app, ".histmodal");

  await clickAt(app, await centreOf(app, ".topbar button[title='All productions']"));
  await shown(app, ".band-canvas.drawn");
  await picture(app, "home");
}

export const standalone = [
  {
    name: "the guide's tour: home, wizard from files, editor, intake review, preview, Compliance, sheet, finish, export, versions",
    async run() {
      const home = mkdtempSync(join(tmpdir(), "orvane-guide-"));
      const dir = join(home, "Night Ferry");
      for (const d of ["Day 1", "Day 2", "Day 3"]) mkdirSync(join(dir, d), { recursive: true });
      const files = {
        day1: join(dir, "Day 1", "Call Sheet.pdf"),
        day2: join(dir, "Day 2", "Call Sheet.pdf"),
        day3: join(dir, "Day 3", "Call Sheet.pdf"),
        crew: join(dir, "Crew list.xlsx"),
      };
      writeFileSync(files.day1, callSheet("Monday, March 2nd, 2026", "Kasper Lind"));
      writeFileSync(files.day2, callSheet("Tuesday, March 3rd, 2026", "Kaspar Lind"));
      writeFileSync(files.day3, callSheet("Wednesday, March 4th, 2026", "Kasper Lind", ["Dolly Grip", "Tomas Reyes"]));
      writeFileSync(files.crew, await crewList());
      const app = await App.launch({ home });
      try {
        await app.setScriptTimeout(60000);
        await app.execute(stubDialogs);
        await startAndWizard(app, files);
        await editorAndIntake(app, files);
        await preview(app);
        await compliance(app);
        await sheet(app);
        await finish(app);
        await exportAndHistory(app);
      } finally {
        await app.close();
        rmSync(home, { recursive: true, force: true });
      }
    },
  },
];
