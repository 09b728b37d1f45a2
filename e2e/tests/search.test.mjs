// Search and spelling in the editor as a user meets them: a name typed into the
// search field shows "1 of 2", stepping moves the preview to the time each hit
// is on screen and marks it in the outline; a role with a misspelt word (checked
// against the machine's own word list) shows the correction, which one press
// writes into the role.
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "../harness.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";
import { centreOf, clickAt, keys } from "../input.mjs";

const editor = (app, name, ...args) => probeOf(app, "orvaneEditor", name, ...args);
const tcSeconds = (tc, fps) => {
  const [h, m, s, f] = tc.split(":").map(Number);
  return h * 3600 + m * 60 + s + f / fps;
};
const previewTc = (app) => app.execute("return document.querySelector('.pv-tc').textContent");
const countText = (app) => app.execute("return document.querySelector('.search-count')?.textContent ?? null");

export const standalone = [
  {
    name: "search walk: a name found twice, stepping moves the preview to each hit; a misspelt role offers its correction",
    async run() {
      const home = mkdtempSync(join(tmpdir(), "orvane-search-"));
      const app = await App.launch({ home });
      try {
        await app.setScriptTimeout(60000);
        await loadBundle(app, "editor", "orvaneEditor");
        const id = await editor(app, "create", "Salt Road");
        await editor(app, "open", id);
        await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .blk').length > 0"));

        // One person credited twice, far apart; one role written wrongly.
        const plan = await app.execute(`
          const roll = globalThis.orvaneEditor.rollNow();
          const pairs = roll.blocks.filter((b) => b.type === "pairs" && b.rows.length > 0);
          const first = pairs[0], last = pairs[pairs.length - 1];
          return { first: first.id, firstRow: first.rows[0].id, last: last.id, lastRow: last.rows[last.rows.length - 1].id, lastHeading: last.heading };`);
        await editor(app, "dispatch", {
          type: "updateRow",
          blockId: plan.first,
          rowId: plan.firstRow,
          patch: { name: "Zoë Marchetti" },
        });
        await editor(app, "dispatch", {
          type: "updateRow",
          blockId: plan.last,
          rowId: plan.lastRow,
          patch: { name: "ZOE  MARCHETTI", role: "Key Gafer" },
        });
        // The timeline follows the edit.
        await app.waitFor(
          async () =>
            (await editor(app, "hitTimes", "zoe marchetti")).times.filter((t) => typeof t === "number").length === 2,
        );

        await clickAt(app, await centreOf(app, ".search-input"));
        await keys(app, "zoe marchetti");
        await app.waitFor(async () => (await countText(app)) === "1 of 2");
        const { fps, times } = await editor(app, "hitTimes", "zoe marchetti");
        assert.equal(times.length, 2);
        assert.ok(times[1] > times[0], `the second hit plays later: ${times}`);
        const near = (tc, t) => Math.abs(tcSeconds(tc, fps) - t) <= 2 / fps;
        await app.waitFor(async () => near(await previewTc(app), times[0]), { timeout: 5000 });
        assert.ok(
          await app.execute(
            "return !!document.querySelector(`#row-${arguments[0]}.hit-current .pair-name.hit-field`)",
            [plan.firstRow],
          ),
        );
        await app.screenshot("search-first-hit");

        // Enter steps on; the previous button comes back round.
        await keys(app, "\uE007");
        await app.waitFor(async () => (await countText(app)) === "2 of 2");
        await app.waitFor(async () => near(await previewTc(app), times[1]), { timeout: 5000 });
        assert.ok(
          await app.execute("return !!document.querySelector(`#row-${arguments[0]}.hit-current`)", [plan.lastRow]),
        );
        await app.screenshot("search-second-hit");
        // The misspelt role shows its correction; pressing it writes it.
        await app.waitFor(
          () =>
            app
              .execute("return document.querySelector(`#row-${arguments[0]} .spell-fix`)?.textContent ?? null", [
                plan.lastRow,
              ])
              .then((t) => t === "Gaffer?"),
          { timeout: 10000 },
        );
        await app.screenshot("search-misspelt-role");
        const title = await app.execute("return document.querySelector(`#row-${arguments[0]} .spell-fix`).title", [
          plan.lastRow,
        ]);
        assert.match(title, /Not in the dictionary: Gafer/);
        // Once the outline's smooth scroll to the hit has ended.
        await clickAt(app, await centreOf(app, `#row-${plan.lastRow} .spell-fix`));
        await app.waitFor(() =>
          app
            .execute("return document.querySelector(`#row-${arguments[0]} .pair-role`).value", [plan.lastRow])
            .then((v) => v === "Key Gaffer"),
        );
        assert.equal(
          await app.execute("return document.querySelector(`#row-${arguments[0]} .spell-mark`)", [plan.lastRow]),
          null,
        );

        await clickAt(app, await centreOf(app, ".search-step[aria-label='Previous match']"));
        await app.waitFor(async () => (await countText(app)) === "1 of 2");
        await app.waitFor(async () => near(await previewTc(app), times[0]), { timeout: 5000 });

        // Escape clears the query and the marks go.
        await clickAt(app, await centreOf(app, ".search-input"));
        await keys(app, "\uE00C");
        await app.waitFor(async () => (await countText(app)) === null);
        assert.equal(await app.execute("return document.querySelectorAll('.outline .hit').length"), 0);
      } finally {
        await app.close();
      }
    },
  },
];
