// Frame drawing in the real web view: the canvas features it relies on, pixel
// properties of drawn frames, and PNGs of each starter template for a person to
// look at (in test-artifacts/).
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { artifacts } from "../harness.mjs";
import { decodePng } from "../png.mjs";
import { loadDrawing, probe } from "../drawBundle.mjs";

let loaded = false;
async function ready(app) {
  if (!loaded) {
    await app.setScriptTimeout(120000);
    await loadDrawing(app);
    loaded = true;
  }
}

export const tests = [
  {
    name: "the web view has the canvas features drawing relies on",
    async run(app) {
      await ready(app);
      const f = await probe(app, "features");
      assert.equal(f.offscreen, true);
      assert.equal(f.letterSpacingProperty, true);
      assert.ok(Math.abs(f.letterSpacingAdds - 40) < 1, `letter spacing adds ${f.letterSpacingAdds}`);
      assert.deepEqual(f.transform, [0.5, 0, 0, 0.25, 5, 0]);
      assert.equal(f.smoothingQuality, "high");
      assert.equal(f.roundRect.corner, 0);
      assert.equal(f.roundRect.middle, 255);
      const [r, g, b, a] = f.offCanvasShadow;
      assert.ok(r > 250 && g < 5 && b < 5 && a > 250, `shadow thrown from off the canvas: ${f.offCanvasShadow}`);
    },
  },
  {
    name: "with no background the pixels outside the ink are transparent",
    async run(app) {
      await ready(app);
      const s = await probe(app, "transparentOutsideInk");
      assert.ok(s.ink > 1000, `some ink drawn (${s.ink})`);
      assert.equal(s.strayInk, 0);
      assert.ok(s.clear > s.total * 0.8, `mostly clear (${s.clear} of ${s.total})`);
    },
  },
  {
    name: "a card's first frame has its background opaque and its text faint",
    async run(app) {
      await ready(app);
      const c = await probe(app, "cardFirstFrame");
      assert.equal(c.first.minAlpha, 255);
      const faint = Math.ceil((255 * 0.5) / c.fadeIn) + 2;
      assert.ok(c.first.maxDiff > 0 && c.first.maxDiff <= faint, `first frame text differs by ${c.first.maxDiff}`);
      assert.equal(c.full.minAlpha, 255);
      assert.ok(c.full.maxDiff > 150, `full-opacity text differs by ${c.full.maxDiff}`);
    },
  },
  {
    name: "a shadow appears only at its offset, cast by the fill, also when stroked and scaled",
    async run(app) {
      await ready(app);
      for (const [scale, stroked] of [
        [1, true],
        [1, false],
        [0.5, true],
      ]) {
        const s = await probe(app, "shadowPlacement", scale, stroked);
        const want = s.expected;
        assert.ok(s.white.n > 500 && s.red.n > 500, `fill ${s.white.n} and shadow ${s.red.n} pixels`);
        for (const [w, r] of [
          [s.white.x0, s.red.x0],
          [s.white.x1, s.red.x1],
          [s.white.y0, s.red.y0],
          [s.white.y1, s.red.y1],
        ]) {
          assert.ok(
            Math.abs(r - w - want) <= 2.5,
            `scale ${scale} stroked ${stroked}: shadow edge ${r} vs fill edge ${w} + ${want}`,
          );
        }
      }
    },
  },
  {
    name: "a scroll frame shows the text moved up by exactly the step",
    async run(app) {
      await ready(app);
      const s = await probe(app, "scrollStep");
      assert.ok(s.inkRows > 50, `ink rows ${s.inkRows}`);
      assert.ok(s.shifted.max <= 2, `shifted by the step: max difference ${s.shifted.max}`);
      assert.ok(
        s.unshifted.mean > 10 * s.shifted.mean + 0.01,
        `unshifted differs (${s.unshifted.mean} vs ${s.shifted.mean})`,
      );
      assert.ok(s.offByOne.mean > 10 * s.shifted.mean + 0.01, "a step one pixel off does not match");
    },
  },
  {
    name: "shadowed lines copied from their sprites give the pixels of drawing them directly, frame after frame and scaled",
    async run(app) {
      await ready(app);
      for (const [w, h, scale, most] of [
        [1920, 1080, 1, 2],
        [3840, 2160, 1, 2],
        [1920, 1080, 0.5, 3],
      ]) {
        const d = await probe(app, "spriteDifference", w, h, scale);
        assert.ok(d.max <= most && d.differing < 0.01 * d.pixels, `${w}x${h} at ${scale}: ${JSON.stringify(d)}`);
      }
    },
  },
  {
    name: "scrolled at a scale that is not whole, loosely placed sprites are made a few times a line, not once a frame, and land well within a frame's step",
    async run(app) {
      await ready(app);
      for (const [w, h] of [
        [1920, 1080],
        [3840, 2160],
      ]) {
        const d = await probe(app, "looseSprites", w, h, 1082 / w, 24);
        const text = `${w}x${h}: ${JSON.stringify(d)}`;
        assert.ok(d.exact < 0.01, `exact sprites give the direct pixels: ${text}`);
        assert.ok(d.looseMade * 4 < d.exactMade, `loose sprites are reused: ${text}`);
        assert.ok(d.loose * 5 < d.step, `loose places are far nearer than the next frame: ${text}`);
      }
    },
  },
  {
    name: "pictures under a fractional transform land on whole device pixels",
    async run(app) {
      await ready(app);
      const p = await probe(app, "pictureSnapping");
      assert.equal(p.partial, 0, JSON.stringify(p));
      assert.equal(p.width, Math.round(648.6 * 0.37));
      assert.equal(p.height, Math.round(324.3 * 0.37));
      assert.equal(p.x0, Math.round(10.3 * 0.37 + 0.3));
      assert.equal(p.y0, Math.round(20.7 * 0.37 + 0.45));
    },
  },
  {
    name: "every starter template draws any frame; PNGs of a few are saved to look at",
    async run(app) {
      await ready(app);
      mkdirSync(artifacts, { recursive: true });
      const names = await probe(app, "templateNames");
      for (const name of names) {
        const n = await probe(app, "everyFrameDraws", name);
        assert.ok(n > 1, `${name} has ${n} frames`);
        const shots = await probe(app, "artifacts", name);
        for (const shot of shots) {
          const bytes = Buffer.from(shot.png, "base64");
          const img = decodePng(bytes);
          assert.equal(img.width, 1920);
          assert.equal(img.height, 1080);
          writeFileSync(join(artifacts, `draw-${name}-${shot.label}.png`), bytes);
        }
        // "groups" headings: department headings stay off, the others (FEATURING, CAST, ...) are drawn.
        if (name === "full-documentary" || name === "full")
          assert.ok(
            shots.some((s) => s.label === "heading"),
            `${name} scrolls a heading`,
          );
        for (const shot of shots.filter((s) => s.label === "heading")) {
          const img = decodePng(Buffer.from(shot.png, "base64"));
          let lit = 0;
          for (let y = img.height / 2 - 100; y < img.height / 2 + 100; y++) {
            for (let x = 0; x < img.width; x++) if (img.rgba[(y * img.width + x) * 4] > 128) lit++;
          }
          assert.ok(lit > 300, `${name}: the heading ${shot.heading} is drawn mid-frame (${lit} bright pixels)`);
        }
        if (shots.some((s) => s.label === "card")) {
          const card = decodePng(Buffer.from(shots.find((s) => s.label === "card").png, "base64"));
          let lit = 0;
          for (let i = 0; i < card.rgba.length; i += 4) if (card.rgba[i] > 128) lit++;
          assert.ok(lit > 500, `${name}: the card shows text (${lit} bright pixels)`);
        }
      }
    },
  },
];
