// The panels as a new user meets them: a section is selected and its heading
// and a name retyped, the output goes to UHD at 25 fps, the names style gets a
// new size and a shipped font, the look is saved as a style template, a
// built-in template is applied, and the style is exported to a file and
// imported back. After each step the preview frame of the roll is compared by
// pixels with the one before. The file dialogs are answered at the shell seam.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { stubDialogs } from "../dialogs.mjs";
import { App } from "../harness.mjs";
import { clickOn, keys } from "../input.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";

const CTRL = "\uE009";
const ENTER = "\uE007";
const ESCAPE = "\uE00C";
const editor = (app, name, ...args) => probeOf(app, "orvaneEditor", name, ...args);

// Pixels of the centre frame that differ from the frame kept under `name`
// (-1 when the sizes differ); `keep` stores the current frame under `keep`.
const frameDiff = `
  const c = document.querySelector('.pv-canvas');
  if (!c || !c.width) return null;
  const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  window.__frames ??= {};
  const old = window.__frames[arguments[0]];
  let diff = -1;
  if (old && old.w === c.width && old.h === c.height) {
    diff = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] !== old.d[i] || data[i + 1] !== old.d[i + 1] || data[i + 2] !== old.d[i + 2]) diff++;
  }
  if (arguments[1]) window.__frames[arguments[1]] = { w: c.width, h: c.height, d: data };
  return { diff, w: c.width, h: c.height };`;

async function retype(app, selector, text) {
  await clickOn(app, selector);
  await keys(app, [CTRL, "a"], text);
}

// Picks an option of a select the way WebDriver clicks an option element.
async function choose(app, selectLabel, value) {
  await app.cmd(
    "POST",
    `/element/${await app.find(`select[aria-label="${selectLabel}"] option[value="${value}"]`)}/click`,
    {},
  );
}

// Waits until the centre frame differs from the one kept under `against` (or
// equals it with `same`), then keeps it under `keep`.
async function frameStep(app, against, keep, { same = false } = {}) {
  let last;
  try {
    return await app.waitFor(
      async () => {
        await new Promise((r) => setTimeout(r, 150));
        last = await app.execute(frameDiff, [against, null]);
        if (!last) return false;
        const ok = same ? last.diff === 0 : last.diff !== 0;
        if (ok) await app.execute(frameDiff, [against, keep]);
        return ok && last;
      },
      { timeout: 15000 },
    );
  } catch {
    throw new Error(`frame after "${keep}" ${same ? "differs from" : "equals"} "${against}": ${JSON.stringify(last)}`);
  }
}

export const standalone = [
  {
    name: "panels walk: heading and name, output size and rate, the names style, save, apply, export and import a style",
    async run() {
      const app = await App.launch();
      try {
        await app.setScriptTimeout(60000);
        await loadBundle(app, "editor", "orvaneEditor");
        const id = await editor(app, "create", "Tidewater");
        await editor(app, "open", id);
        await app.waitFor(() =>
          app.execute(
            "return document.querySelectorAll('.outline .blk').length > 0 && !!document.querySelector('.design-panel')",
          ),
        );
        await app.execute(stubDialogs);
        await frameStep(app, "none", "start");

        // Select CAST: the still moves to it; retype its heading and first name.
        await clickOn(app, ".outline .blk .bt-title", "CAST");
        await app.waitFor(() => app.execute("return !!document.querySelector('.outline .blk.open .heading-input')"));
        await frameStep(app, "start", "selected");
        await retype(app, ".outline .blk.open .heading-input", "PLAYERS");
        await frameStep(app, "selected", "heading");
        await retype(app, ".outline .blk.open input.pair-name", "Wendeline Okonkwo-Barratt");
        await frameStep(app, "heading", "name");
        await app.screenshot("panels-block-credits");
        await clickOn(app, ".outline .blk.open .seg-b", "Format");
        await clickOn(app, ".outline .blk.open .sec-head", "Layout");
        await app.waitFor(() =>
          app.execute(
            "return [...document.querySelectorAll('.outline .blk.open .field-label')].some((e) => e.textContent === 'Space before')",
          ),
        );
        await app.screenshot("panels-block-format");
        await clickOn(app, ".outline .blk.open .seg-b", "Credits");

        // Output: UHD at 25 fps, in the production settings.
        await clickOn(app, ".tb-btn", "Production settings");
        await app.waitFor(() => app.execute("return !!document.querySelector('select[aria-label=\"Resolution\"]')"));
        await choose(app, "Resolution", "UHD 4K — 3840×2160 (16:9)");
        await choose(app, "Frame rate", "25");
        await app.waitFor(() =>
          app.execute("return document.querySelector('select[aria-label=\"Frame rate\"]').value === '25'"),
        );
        await app.screenshot("panels-output");
        await keys(app, ESCAPE);
        await app.waitFor(() => app.execute("return !document.querySelector('.sheet')"));
        await frameStep(app, "name", "uhd");
        // The stored production carries the new output once autosave has run.
        await app.waitFor(
          async () => {
            const c = await app.evaluate(
              `
            const r = await fetch('/ipc/read_project', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ id: a[0] }) });
            return JSON.parse(await r.json()).roll.config;`,
              [id],
            );
            return c.width === 3840 && c.height === 2160 && c.fps === 25;
          },
          { timeout: 10000 },
        );

        // The names style: a new size and a shipped face.
        await choose(app, "Applies to", "name");
        await retype(app, '.design-panel input[aria-label="Names size"]', "90");
        await keys(app, ENTER);
        await frameStep(app, "uhd", "size");
        await clickOn(app, '.design-panel button[aria-label^="Names font"]');
        await app.waitFor(() => app.execute("return !!document.querySelector('.fontsel-panel input')"));
        await keys(app, "Rye");
        await clickOn(app, ".fontsel-row", "Rye");
        await app.waitFor(() =>
          app.execute(
            "return document.querySelector('.design-panel button[aria-label^=\"Names font\"]').textContent.includes('Rye')",
          ),
        );
        await frameStep(app, "size", "font");
        await app.screenshot("panels-design-text");

        // Save the look as a template; the frame stays as it is.
        await clickOn(app, ".design-panel .sec-head", "Template");
        await clickOn(app, '.template-panel button[aria-label="Style template actions"]');
        await clickOn(app, ".bmenu-item", "Save as");
        await app.waitFor(() => app.execute("return document.activeElement?.placeholder === 'Style name'"));
        await keys(app, [CTRL, "a"], "Tidewater look", ENTER);
        await app.waitFor(() =>
          app.execute(
            "return document.querySelector('select[aria-label=\"Style template\"]').selectedOptions[0]?.textContent === 'Tidewater look'",
          ),
        );
        await frameStep(app, "font", "saved", { same: true });
        await app.screenshot("panels-design-template");

        // Apply a built-in template.
        await choose(app, "Style template", "builtin-large");
        await app.waitFor(() => app.execute("return !!document.querySelector('.sheet')"));
        await app.screenshot("panels-apply-dialog");
        await clickOn(app, ".sheet .btn-primary", "Apply style");
        await app.waitFor(() =>
          app.execute(
            "return document.querySelector('select[aria-label=\"Style template\"]').selectedOptions[0]?.textContent === 'Large type'",
          ),
        );
        await frameStep(app, "saved", "large");

        // Export it to a file and import it back: the same look again.
        const file = join(app.home, "Large type.orvanestyle");
        await app.execute("window.__nextPath = arguments[0];", [file]);
        await clickOn(app, '.template-panel button[aria-label="Style template actions"]');
        await clickOn(app, ".bmenu-item", "Export to a file");
        await app.waitFor(() => existsSync(file));
        assert.equal(JSON.parse(readFileSync(file, "utf8")).name, "Large type");
        await clickOn(app, '.template-panel button[aria-label="Style template actions"]');
        await clickOn(app, ".bmenu-item", "Import from a file");
        await app.waitFor(() => app.execute("return !!document.querySelector('.sheet')"));
        await clickOn(app, ".sheet .btn-primary", "Apply style");
        await app.waitFor(() => app.execute("return !document.querySelector('.sheet')"));
        const imported = await app.execute(
          "return [...document.querySelector('select[aria-label=\"Style template\"]').options].map((o) => o.textContent)",
        );
        assert.equal(imported.filter((n) => n === "Large type").length, 2, imported.join(", "));
        await frameStep(app, "large", "imported", { same: true });
        await app.screenshot("panels-design-imported");
      } catch (e) {
        await app.screenshot("panels-failure").catch(() => {});
        throw e;
      } finally {
        await app.close();
      }
    },
  },
];
