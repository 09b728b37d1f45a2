// Finish the roll as a new user meets it on a feature: the outline's finish row
// opens the questions, the answers build the ending, which shows in the
// outline and on the preview; then a logo is taken from the logo library,
// served from a loopback server, into the VENDORS logo grid.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { deflateSync } from "node:zlib";
import { App } from "../harness.mjs";
import { atRest, clickOn, keys } from "../input.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";

const ENTER = "\uE007";
const ARROW_DOWN = "\uE015";
const editor = (app, name, ...args) => probeOf(app, "orvaneEditor", name, ...args);

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "latin1");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// A white block mark on a transparent ground, as a logo file comes.
function logoPng(w = 240, h = 80) {
  const raw = Buffer.alloc((w * 4 + 1) * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const on = (x % 60 < 44 && y > 12 && y < h - 12) || (y > 34 && y < 46);
      raw.set(on ? [255, 255, 255, 255] : [0, 0, 0, 0], y * (w * 4 + 1) + 1 + x * 4);
    }
  }
  const head = Buffer.alloc(13);
  head.writeUInt32BE(w, 0);
  head.writeUInt32BE(h, 4);
  head.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", head),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

async function library() {
  const png = logoPng();
  const manifest = { logos: { "arri-alexa-35": { file: "camera/a1b2c3d4e5f6.png", w: 240, h: 80, ink: "light" } } };
  const hits = [];
  const server = createServer((req, res) => {
    hits.push(req.url);
    if (req.url === "/logo-library/manifest.json")
      return void res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(manifest));
    if (req.url === "/logo-library/camera/a1b2c3d4e5f6.png")
      return void res.writeHead(200, { "Content-Type": "image/png" }).end(png);
    res.writeHead(404).end();
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { server, hits, base: `http://127.0.0.1:${server.address().port}/logo-library/` };
}

const title = (app) => app.execute("return document.querySelector('.fr-title')?.textContent ?? ''");
const onStep = (app, text) => app.waitFor(async () => (await title(app)) === text, { timeout: 5000 });

// Non-black pixels of the preview frame: the ending's logo places and lines draw there.
const lit = `
  const c = document.querySelector('.pv-canvas');
  if (!c || !c.width) return 0;
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let n = 0;
  for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 90) n++;
  return n;`;

export const standalone = [
  {
    name: "finish walk: answer the steps, build the ending, and take a logo from the library into the grid",
    async run() {
      const lib = await library();
      const app = await App.launch({ env: { ORVANE_LOGO_LIBRARY: lib.base } });
      try {
        await app.setScriptTimeout(60000);
        await loadBundle(app, "editor", "orvaneEditor");
        const id = await editor(app, "create", "Lantern Night");
        await editor(app, "open", id);
        await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .blk').length > 0"));
        assert.match(await app.text(".finish-row"), /Finish the roll/);

        await clickOn(app, ".finish-row");
        await onStep(app, "Who holds the copyright?");
        await keys(app, "Lantern Pictures");
        await app.screenshot("finish-owner");
        await keys(app, ENTER);
        await onStep(app, "Is the film fiction, or based on real events?");
        await clickOn(app, ".fr-option", "Fiction");
        await onStep(app, "Has the film been rated by the MPA?");
        await clickOn(app, ".fr-option", "Yes");
        await clickOn(app, ".fr-field input");
        await keys(app, "51a234");
        assert.equal(await app.execute("return document.querySelector('.fr-field input').value"), "51234");
        await clickOn(app, ".fr-foot .btn-primary", "Next");
        await onStep(app, "Which union agreements was it made under?");
        await clickOn(app, ".fr-option", "IATSE");
        await clickOn(app, ".fr-option", "SAG-AFTRA");
        await app.screenshot("finish-unions");
        await clickOn(app, ".fr-foot .btn-primary", "Next");
        await onStep(app, "Where was it filmed?");
        await clickOn(app, 'input[aria-label="Add a state or country"]');
        await keys(app, "Georgia", ENTER, "Texas", ENTER);
        await app.waitFor(() => app.execute("return document.querySelectorAll('.fr-chip').length === 2"));
        await app.screenshot("finish-places");
        await keys(app, ENTER);
        await onStep(app, "Which of these gave the production an incentive?");
        await clickOn(app, ".fr-option", "Georgia");
        await app.waitFor(() =>
          app.execute(
            "return document.querySelector('.fr-body').textContent.includes('Georgia requires its logo for 5 seconds before the crew crawl.')",
          ),
        );
        await clickOn(app, ".fr-foot .btn-primary", "Next");
        await onStep(app, "Which companies get a logo?");
        await clickOn(app, ".fr-option", "ARRI");
        await clickOn(app, 'input[aria-label="Add a company by name"]');
        await keys(app, "Keslow");
        await app.waitFor(() =>
          app.execute("return document.querySelector('.fr-suggest')?.textContent.includes('Keslow Camera')"),
        );
        await keys(app, ARROW_DOWN);
        await app.waitFor(() => app.execute("return !!document.querySelector('.fr-suggest li.on')"));
        await app.screenshot("finish-vendors");
        await keys(app, ENTER);
        await app.waitFor(() =>
          app.execute(
            "return [...document.querySelectorAll('.fr-chip')].some((c) => c.textContent.includes('Keslow Camera'))",
          ),
        );
        await clickOn(app, ".fr-foot .btn-primary", "Next");
        await onStep(app, "The legal text");
        assert.match(
          await app.execute("return document.querySelector('.fr-legal').value"),
          /© \d{4} Lantern Pictures\. All Rights Reserved\./,
        );
        await clickOn(app, ".fr-foot .btn-primary", "Next");
        await onStep(app, "Add the logos");
        const tiles = await app.execute(
          "return [...document.querySelectorAll('.fr-tile .fr-tile-label')].map((e) => e.textContent)",
        );
        assert.deepEqual(tiles, ["Georgia", "ARRI", "Keslow Camera", "SAG-AFTRA", "IATSE", "MPA", "Another logo"]);
        await app.screenshot("finish-logos");

        const startTc = await app.text(".pv-tc");
        await clickOn(app, ".fr-foot .btn-primary", "Build the ending");
        await app.waitFor(() => app.execute("return !document.querySelector('.fr-panel')"));
        // The ending is in the outline, and the preview has moved to it.
        await app.waitFor(() =>
          app.execute("return document.querySelector('.finish-row')?.textContent.includes('Ending')"),
        );
        const headings = await app.execute(
          "return [...document.querySelectorAll('.outline .blk .bt-title')].map((e) => e.textContent)",
        );
        for (const h of ["INCENTIVE LOGO", "WHERE IT WAS MADE", "VENDORS", "UNIONS", "RATING", "LEGAL"])
          assert.ok(
            headings.some((t) => t.includes(h)),
            `${h} in ${headings}`,
          );
        assert.match(await app.text(".finish-row"), /6 logos still to add · Edit answers/);
        await app.waitFor(async () => (await app.text(".pv-tc")) !== startTc, { timeout: 15000 });
        await app.waitFor(async () => (await app.execute(lit)) > 200, { timeout: 15000 });
        await app.screenshot("finish-built");

        // The logo library, from the VENDORS grid.
        await clickOn(app, ".outline .blk .bt-title", "VENDORS");
        await clickOn(app, ".outline .blk.open .chip", "Logo library");
        await app.waitFor(() => app.execute("return !!document.querySelector('.ll-panel')"));
        await app.waitFor(() =>
          app.execute(
            "return [...document.querySelectorAll('.ll-row')].some((r) => r.textContent.includes('ARRI ALEXA 35') && !r.querySelector('.ll-act').disabled && r.querySelector('.ll-thumb img'))",
          ),
        );
        await keys(app, "alexa");
        await app.waitFor(() => app.execute("return document.querySelectorAll('.ll-row').length === 3"));
        await atRest(app);
        await app.screenshot("finish-library");
        await clickOn(app, ".ll-row .ll-act", "Add");
        await app.waitFor(() => app.execute("return !document.querySelector('.ll-panel')"));
        await app.waitFor(() =>
          app.execute("return document.querySelectorAll('.outline .blk.open .logo-cell.filled img').length === 1"),
        );
        assert.ok(lib.hits.includes("/logo-library/camera/a1b2c3d4e5f6.png"));
        assert.match(await app.text(".finish-row"), /5 logos still to add/);
        await app.screenshot("finish-library-added");
      } finally {
        await app.close();
        lib.server.close();
      }
    },
  },
];
