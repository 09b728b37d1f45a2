// Compliance in the real window: a production whose director's credit comes
// after the cast and crew and whose camera section still says "Name" shows a
// count on the top bar's compliance button; Export shows "Before you export"
// and its start button ends in " anyway", and the card's Names row opens the
// Compliance sheet on Names; the sheet lists the
// placeholder under Names and the director's credit under Guild rules;
// "Remove them all" takes the placeholder away and the count drops; going to
// the director's finding closes the sheet and marks the card in the outline;
// dragging the card to the top clears the guild finding. The findings worker
// answers as the page does, and a newer roll drops one waiting behind a run.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "../harness.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";
import { centreOf, clickAt, pointer } from "../input.mjs";

const probe = (app, name, ...args) => probeOf(app, "orvaneCompliance", name, ...args);
const badge = (app) => app.execute("return document.querySelector('.tb-compliance .lint-count')?.textContent ?? null");
const buttonName = (app) =>
  app.execute("return document.querySelector('.tb-compliance')?.getAttribute('aria-label') ?? null");
const sheetShown = (app) => app.execute("return !!document.querySelector('.sheet[aria-label=\"Compliance\"]')");
const asks = (app) =>
  app.execute("return [...document.querySelectorAll('.cp-finding .cp-ask')].map((e) => e.textContent)");
const title = (app) => app.execute("return document.querySelector('.cp-title')?.textContent ?? null");

// Waits for the sheet's list to hold a finding asking `ask`.
async function shows(app, ask) {
  await app
    .waitFor(async () => (await asks(app)).includes(ask))
    .catch((e) => {
      throw new Error(`no finding "${ask}": ${e.message}`);
    });
}

async function section(app, label) {
  await clickAt(app, await centreOf(app, ".cp-nav-item", label));
  await app.waitFor(async () => (await title(app)) === label);
}

async function openSheet(app) {
  await clickAt(app, await centreOf(app, ".tb-compliance", "Compliance"));
  await app.waitFor(() => sheetShown(app));
}

export const standalone = [
  {
    name: "compliance walk: badge count, Export's checklist, the sheet's findings, removing the placeholder, going to the director's credit and moving it",
    async run() {
      const home = mkdtempSync(join(tmpdir(), "orvane-compliance-"));
      const app = await App.launch({ home });
      try {
        await app.setScriptTimeout(60000);
        await loadBundle(app, "compliance", "orvaneCompliance");
        const id = await probe(app, "create", "Harbour Lights");
        await probe(app, "open", id);
        await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .blk').length === 5"));

        const before = Number(await app.waitFor(() => badge(app)));
        assert.ok(before >= 1, `the badge counts the placeholder: ${before}`);
        assert.equal(await buttonName(app), `Compliance check, ${before} finding${before === 1 ? "" : "s"}`);
        await app.screenshot("compliance-badge");

        // Export shows the checklist and its start button ends in " anyway"; a row of the card opens the sheet on its section.
        await clickAt(app, await centreOf(app, ".tb-export", "Export"));
        await app.waitFor(() => app.execute("return !!document.querySelector('.export-dialog .checklist')"));
        await app.waitFor(
          async () =>
            (await app.execute("return document.querySelector('.checklist-title')?.textContent")) ===
            "Before you export",
        );
        const start = await app.execute(
          "return document.querySelector('.exp-actions .btn-primary')?.textContent ?? ''",
        );
        assert.match(start, /^Export .+ anyway$/);
        await clickAt(app, await centreOf(app, ".checklist-head", "Before you export"));
        await app.waitFor(() => app.execute("return document.querySelectorAll('.checklist-row').length > 0"));
        await app.screenshot("compliance-export-checklist");
        await clickAt(app, await centreOf(app, ".checklist-row", "Names to finish"));
        await app.waitFor(
          async () =>
            (await sheetShown(app)) && !(await app.execute("return !!document.querySelector('.export-dialog')")),
        );
        assert.equal(await title(app), "Names", "the sheet opens on the section of the card's row");
        // The sheet's own list comes a moment after its section.
        await shows(app, "A name is still a placeholder.");
        await app.waitFor(
          async () =>
            (await app.execute("return document.querySelector('.cp-bar span')?.textContent")) ===
            "1 credit still says “Name”.",
        );
        await app.screenshot("compliance-sheet-names");
        await section(app, "Guild rules");
        await shows(app, "The director’s credit is not first.");
        await app.screenshot("compliance-sheet-guilds");

        // The one-click fix for the placeholder: the credit goes, the next name takes its title, the count drops.
        await section(app, "Names");
        await clickAt(app, await centreOf(app, ".cp-bar .chip", "Remove them all"));
        await app.waitFor(async () => Number((await badge(app)) ?? 0) === before - 1);
        await app.waitFor(
          async () =>
            (await app.execute("return document.querySelector('.cp-empty')?.textContent")) === "Nothing to check here.",
        );
        await app.screenshot("compliance-fixed");

        // Going to the director's finding closes the sheet and marks its card in the outline.
        await section(app, "Guild rules");
        await shows(app, "The director’s credit is not first.");
        const link = await app.execute(
          `const li = [...document.querySelectorAll('.cp-finding')].find((e) => e.querySelector('.cp-ask')?.textContent === "The director’s credit is not first.");
           return li?.querySelector('button.cp-where')?.textContent ?? null;`,
        );
        assert.equal(link, "Card: Directed by ›");
        await clickAt(app, await centreOf(app, "button.cp-where", "Card: Directed by"));
        await app.waitFor(async () => !(await sheetShown(app)));
        await app.waitFor(() => app.execute("return !!document.querySelector('#blk-bdir.sel.lint')"));
        await app.screenshot("compliance-gone-to-director");

        // Move the card above CAST with the pointer; the guild finding goes.
        const grip = (blockId) =>
          app.execute(
            `const r = document.querySelector('#blk-' + arguments[0] + ' .drag-grip').getBoundingClientRect();
             return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
            [blockId],
          );
        const from = await grip("bdir");
        const to = await grip("bcast");
        const steps = [
          { type: "pointerMove", duration: 0, origin: "viewport", x: from.x, y: from.y },
          { type: "pointerDown", button: 0 },
        ];
        for (let i = 1; i <= 12; i++)
          steps.push({
            type: "pointerMove",
            duration: 30,
            origin: "viewport",
            x: from.x,
            y: Math.round(from.y + ((to.y - from.y) * i) / 12),
          });
        steps.push({ type: "pause", duration: 120 }, { type: "pointerUp", button: 0 });
        await pointer(app, steps);
        await app.waitFor(async () => (await probe(app, "blockOrder"))[0] === "bdir");
        await openSheet(app);
        await section(app, "Guild rules");
        await app.waitFor(async () => !(await asks(app)).includes("The director’s credit is not first."));
        await app.screenshot("compliance-moved");
      } finally {
        await app.close();
        rmSync(home, { recursive: true, force: true });
      }
    },
  },
  {
    name: "the findings worker gives the page's findings, counts and timeline on the starter rolls, a roll of wide names and a roll of 5,000 names, and on that roll edited change after change; a newer roll cancels a stale run",
    async run() {
      const app = await App.launch();
      try {
        await app.setScriptTimeout(300000);
        await loadBundle(app, "compliance", "orvaneCompliance");
        const { compared, edited, stale } = await probe(app, "workerAgreement");
        for (const e of edited) {
          assert.ok(e.sameTimeline, `large roll, ${e.what}: the worker's timeline differs from the page's`);
          assert.ok(e.sameCounts, `large roll, ${e.what}: the worker's counts differ from the page's findings`);
        }
        for (const c of compared) {
          assert.equal(c.worker, c.page, `${c.name}: the worker's findings differ from the page's`);
          assert.equal(c.workerCounts, c.pageCounts, `${c.name}: the worker's counts differ from the page's findings`);
          assert.ok(c.sameTimeline, `${c.name}: the worker's timeline differs from the page's`);
        }
        assert.ok(
          compared.every((c) => c.count > 0),
          "every roll has findings to compare",
        );
        const wide = compared.find((c) => c.name === "wide names");
        assert.ok(
          wide.safeArea > 0 && wide.safeArea < 40,
          `only the widest names run past title safe: ${wide.safeArea}`,
        );
        assert.deepEqual(stale.slice(0, 2), [null, null], "the rolls asked for before the newest are given up");
        assert.ok(stale[2] > 0, `the newest roll is answered: ${stale}`);
      } finally {
        await app.close();
      }
    },
  },
];
