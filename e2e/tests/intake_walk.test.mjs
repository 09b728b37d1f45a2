// Building a roll from files in the real window, as a new user does: the
// wizard's intake card, two call sheets of two days, a crew list workbook and
// a cue sheet chosen in the open dialog (answered at the shell seam), the one
// question answered, the production created; the editor opens on that roll
// with its landing note. Then one more call sheet dropped on the editor is
// reviewed and applied, and a credit's source is opened in the viewer.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { callSheet, crewList, workbook } from "../sources.mjs";
import { atRest, pointer, pressXPath } from "../input.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const text = (t) => `normalize-space(.)=${JSON.stringify(t)}`;

async function el(app, xpath) {
  return Object.values(await app.cmd("POST", "/element", { using: "xpath", value: xpath }))[0];
}

async function type(app, xpath, keys) {
  const id = await app.waitFor(() => el(app, xpath).catch(() => null), { timeout: 8000 });
  await app.cmd("POST", `/element/${id}/value`, { text: keys });
}

const textOf = (app, css) => app.execute(`return document.querySelector(${JSON.stringify(css)})?.textContent ?? null`);

// Answers the shell's open dialog with window.__nextPaths.
const stubOpenDialog = `
  if (!window.__dialogStubbed) {
    window.__dialogStubbed = true;
    const real = window.fetch.bind(window);
    const openUrl = '/ipc/' + encodeURIComponent('plugin:dialog|open');
    window.fetch = async (url, init) => {
      if (String(url) !== openUrl) return real(url, init);
      return new Response(JSON.stringify(window.__nextPaths ?? null), { headers: { 'Content-Type': 'application/json' } });
    };
  }
  return true;`;

async function workbooks() {
  const cues = await workbook("Cues", [
    ["MUSIC CUE SHEET"],
    ["Program Title:", "", "Night Ferry"],
    [],
    ["#", "Title", "Composer(s)", "Publisher", "Usage", "Duration", "Origin", "Artist", "Label"],
    [
      "1",
      "Harbour Lights",
      "Ann Lee (ASCAP)",
      "Tide Songs (ASCAP)",
      "BV",
      "2:30",
      "Licensed",
      "The Tides",
      "Blue Records",
    ],
    ["2", "Night Drive", "Bo Park (BMI)", "Park Music (BMI)", "BI", "1:10", "Licensed", "Bo Park", "Park Records"],
  ]);
  return { crew: await crewList(), cues };
}

/** The production as autosave stored it. */
async function storedRoll(app, want = () => true) {
  let roll = null;
  await app.waitFor(
    async () => {
      if ((await textOf(app, ".save-status")) !== "Saved") return false;
      const files = findFiles(join(app.home, ".local"), (n) => n.endsWith(".orvane"));
      assert.equal(files.length, 1, "one production stored");
      roll = JSON.parse(readFileSync(files[0], "utf8")).roll;
      return want(roll);
    },
    { timeout: 10000 },
  );
  return roll;
}

function findFiles(dir, want) {
  const out = [];
  for (const e of readdirSync(dir, { withFileTypes: true })) {
    const p = join(dir, e.name);
    if (e.isDirectory()) out.push(...findFiles(p, want));
    else if (want(e.name)) out.push(p);
  }
  return out;
}

export const tests = [
  {
    name: "new production from files: call sheets, crew list and cue sheet read, a question answered, the editor opens on the roll with its landing note",
    async run(app) {
      const day1 = join(app.home, "Day 1");
      const day2 = join(app.home, "Day 2");
      for (const d of [day1, day2]) mkdirSync(d, { recursive: true });
      // The same name in two folders: both days must be read.
      writeFileSync(join(day1, "Call Sheet.pdf"), callSheet("Monday, March 2nd, 2026", "Kasper Lind"));
      writeFileSync(join(day2, "Call Sheet.pdf"), callSheet("Tuesday, March 3rd, 2026", "Kaspar Lind"));
      const { crew, cues } = await workbooks();
      writeFileSync(join(app.home, "Crew list.xlsx"), crew);
      writeFileSync(join(app.home, "Cue sheet.xlsx"), cues);
      await app.execute(stubOpenDialog);

      await pressXPath(app, `//main//button[${text("New production")}]`);
      await pressXPath(app, "//button[contains(@class,'door')][.//span[text()='Build it here']]");
      await pressXPath(app, "//button[.//span[text()='Feature film']]");
      await pressXPath(app, `//button[${text("Next")}]`);
      await app.waitFor(() => el(app, "//button[contains(@class,'intake-card')]").catch(() => null));
      await atRest(app);
      await app.screenshot("intake-wizard-card");
      await pressXPath(app, "//button[contains(@class,'intake-card')]");
      await app.waitFor(() => el(app, `//h2[${text("Throw it all in")}]`).catch(() => null));

      await app.execute("window.__nextPaths = arguments[0];", [
        [join(day1, "Call Sheet.pdf"), join(app.home, "Crew list.xlsx"), join(app.home, "Cue sheet.xlsx")],
      ]);
      await pressXPath(app, `//button[${text("Choose files")}]`);
      await app.waitFor(
        async () => /^In \d+ sections? and 2 songs, from 3 files\./.test((await textOf(app, ".ny-status")) ?? ""),
        { timeout: 60000 },
      );
      // "Add more": the second day's sheet has the same name as the first.
      await app.execute("window.__nextPaths = arguments[0];", [[join(day2, "Call Sheet.pdf")]]);
      await pressXPath(app, `//button[${text("Add more")}]`);
      await app.waitFor(async () => /from 4 files\./.test((await textOf(app, ".ny-status")) ?? ""), { timeout: 60000 });
      // Four on the call sheets, the boom operator's other spelling and the crew list's three.
      const shownCount = async () => Number((await textOf(app, ".ny-count-n")).replace(/\D/g, ""));
      const before = 8;
      await app.waitFor(async () => (await shownCount()) === before, { timeout: 5000 });
      assert.match(await textOf(app, ".ny-questions"), /^One question answered the likely way\./);
      await atRest(app);
      await app.screenshot("intake-wizard-files");

      await pressXPath(app, `//p[contains(@class,'ny-questions')]//button[${text("Review")}]`);
      await pressXPath(app, `//button[${text("Kasper Lind")}]`);
      await app.screenshot("intake-wizard-question");
      await pressXPath(app, `//button[${text("Use these answers")}]`);
      await app.waitFor(async () => (await shownCount()) === before - 1, { timeout: 5000 });

      await type(app, "//input[@aria-label='What is it called?']", "Night Ferry");
      await pressXPath(app, `//button[${text("Create production")}]`);
      await app.waitFor(() => el(app, "//div[contains(@class,'landing-note')]").catch(() => null), { timeout: 15000 });
      const note = await textOf(app, ".landing-text");
      assert.match(note, /^7 credits and 2 songs in \d+ sections, from 4 files\.$/);
      const roll = await storedRoll(app);
      const names = roll.blocks
        .flatMap((b) => [...(b.rows ?? []).map((r) => r.name ?? r.title), ...(b.lines ?? [])])
        .join(" | ");
      for (const name of [
        "Halvard Brix",
        "Rui Santos",
        "Ama Boateng",
        "Kasper Lind",
        "Lea Moreau",
        "Odile Fenn",
        "Marta Voss",
        "Harbour Lights",
        "Night Drive",
      ]) {
        assert.ok(names.includes(name), `${name} in the roll: ${names}`);
      }
      assert.ok(!names.includes("Kaspar Lind"), "answered as one person");
      await atRest(app);
      await app.screenshot("intake-editor-landing");

      // One more day's sheet, through the editor's intake button: the review says what it adds.
      const day3 = join(app.home, "Day 3");
      mkdirSync(day3, { recursive: true });
      writeFileSync(
        join(day3, "Call Sheet.pdf"),
        callSheet("Wednesday, March 4th, 2026", "Kasper Lind", ["Dolly Grip", "Tomas Reyes"]),
      );
      await pressXPath(app, "//button[@aria-label='The Nettery']");
      await app.waitFor(() => el(app, `//h2[${text("The Nettery")}]`).catch(() => null));
      await app.screenshot("intake-editor-panel");
      await app.execute("window.__nextPaths = arguments[0];", [[join(day3, "Call Sheet.pdf")]]);
      await pressXPath(app, `//div[contains(@class,'as-panel')]//button[${text("Choose files")}]`);
      await app.waitFor(async () => (await textOf(app, ".intake-heading")) === "What these files add", {
        timeout: 30000,
      });
      const review = await textOf(app, ".intake-body");
      assert.ok(review.includes("Tomas Reyes") && review.includes("GRIP"), review);
      assert.equal(await textOf(app, ".intake-foot .btn-primary"), "Add 1 person");
      await atRest(app);
      await app.screenshot("intake-editor-review");
      await pressXPath(app, `//button[${text("Add 1 person")}]`);
      await app.waitFor(async () => (await textOf(app, ".toast")) === "Added 1 person", { timeout: 5000 });
      const after = await storedRoll(app, (r) => JSON.stringify(r).includes("Tomas Reyes"));
      assert.ok(JSON.stringify(after.blocks).includes("Tomas Reyes"));

      // A credit's sources: its row's context menu, then the call sheet it came from, the name's box marked.
      await pressXPath(
        app,
        "//div[starts-with(@id,'blk-')][./div/button[contains(@class,'bt-title')][contains(normalize-space(.),'ELECTRIC')]]/div/button[contains(@class,'caret')]",
      );
      await app.waitFor(() =>
        app.execute(
          "return [...document.querySelectorAll('.erow[data-row] input')].some((i) => i.value === 'Rui Santos')",
        ),
      );
      const rowAt = await app.execute(`
        const input = [...document.querySelectorAll('.erow[data-row] input')].find((i) => i.value === 'Rui Santos');
        const row = input.closest('.erow'); row.scrollIntoView({ block: 'center' });
        const r = row.getBoundingClientRect(); return { x: Math.round(r.left + 8), y: Math.round(r.top + r.height / 2) };`);
      await pointer(app, [
        { type: "pointerMove", duration: 0, origin: "viewport", x: rowAt.x, y: rowAt.y },
        { type: "pointerDown", button: 2 },
        { type: "pointerUp", button: 2 },
      ]);
      await app.waitFor(() => el(app, "//aside[@aria-label='Sources']").catch(() => null), { timeout: 5000 });
      const panel = await textOf(app, "aside.sources");
      assert.ok(panel.includes("Rui Santos") && panel.includes("Call Sheet.pdf"), panel);
      await app.screenshot("intake-sources-panel");
      await pressXPath(app, "(//aside[@aria-label='Sources']//button[starts-with(@aria-label,'Open ')])[1]");
      await app.waitFor(
        () =>
          app.execute(
            "const c = document.querySelector('.sfv canvas'); return !!c && c.width > 0 && !!document.querySelector('.sfv-hit');",
          ),
        { timeout: 20000 },
      );
      const hit = await app.execute(
        "const r = document.querySelector('.sfv-hit').getBoundingClientRect(); return { w: r.width, h: r.height };",
      );
      assert.ok(hit.w > 40 && hit.h > 8, JSON.stringify(hit));
      await atRest(app);
      await app.screenshot("intake-source-viewer");
      await pressXPath(app, "//div[contains(@class,'sfv')]//button[@aria-label='Close']");
    },
  },
];
