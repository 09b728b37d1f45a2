// The preview as a new user meets it: a production opens on its first card;
// Space plays (the frame changes and the timecode runs); paused on a card, the
// card's text is changed in the outline and the same card stays on screen; a
// name is edited on the frame itself and the outline follows; a picture pinned
// to the card is dragged and lands snapped to the centre line, with its
// pop-over; the runtime bar nudges the speed, and locks a roll of cards.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "../harness.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";
import { atRest, centreOf, clickAt, doubleClickAt, keys, painted, pointer, settledCentre } from "../input.mjs";

const editor = (app, name, ...args) => probeOf(app, "orvaneEditor", name, ...args);
const CTRL = "\uE009";
const ENTER = "\uE007";
const ESCAPE = "\uE00C";
const RIGHT = "\uE014";

const at = (p) => ({ type: "pointerMove", duration: 0, origin: "viewport", x: Math.round(p.x), y: Math.round(p.y) });

const canvasBox = (app) =>
  app.execute(
    "const r = document.querySelector('.pv-canvas').getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height };",
  );
const readout = (app) =>
  app.execute(
    "return { tc: document.querySelector('.pv-tc').textContent, where: document.querySelector('.pv-where-name').textContent, play: document.querySelector('.pv-play').title };",
  );
const tcFrames = (tc) =>
  tc
    .split(":")
    .map(Number)
    .reduce((a, v, i) => (i < 3 ? (a + v) * (i < 2 ? 60 : 24) : a + v), 0);

// Share of pixels inside the box that differ between two screenshots.
function changed(a, b, box) {
  let diff = 0;
  let all = 0;
  for (let y = Math.ceil(box.y); y < box.y + box.h - 1; y += 2) {
    for (let x = Math.ceil(box.x); x < box.x + box.w - 1; x += 2) {
      const i = (y * a.width + x) * 4;
      all++;
      if (
        Math.abs(a.rgba[i] - b.rgba[i]) +
          Math.abs(a.rgba[i + 1] - b.rgba[i + 1]) +
          Math.abs(a.rgba[i + 2] - b.rgba[i + 2]) >
        24
      )
        diff++;
    }
  }
  return diff / Math.max(1, all);
}

const outlineBlock = (app, label) =>
  app.execute(
    `const blk = [...document.querySelectorAll('.outline .blk')].find((b) => b.querySelector('.bt-label')?.textContent === arguments[0]);
     if (!blk) return null;
     return { open: blk.classList.contains('open'), id: blk.id.slice(4), lines: blk.querySelector('.card-fields textarea')?.value ?? null };`,
    [label],
  );

export const standalone = [
  {
    name: "preview walk: play, edit while paused, edit on the frame, drag a picture, runtime bar",
    async run() {
      const home = mkdtempSync(join(tmpdir(), "orvane-preview-"));
      const app = await App.launch({ home });
      try {
        await app.setScriptTimeout(60000);
        await loadBundle(app, "editor", "orvaneEditor");
        const id = await editor(app, "create", "Night Ferry");
        await editor(app, "open", id);
        await app.waitFor(() =>
          app.execute(
            "return document.querySelectorAll('.outline .blk').length > 0 && document.querySelector('.pv-where-name')?.textContent !== ''",
          ),
        );
        const start = await app.waitFor(async () => {
          const r = await readout(app);
          return r.where === "Directed by" && r;
        });
        assert.equal(start.where, "Directed by", "the preview opens on the first card");
        assert.equal(start.play, "Play (space)");

        // Space plays: the frame moves on and the timecode runs.
        await clickAt(app, await centreOf(app, ".pv-where"));
        await keys(app, " ");
        await app.waitFor(async () => (await readout(app)).play === "Pause (space)");
        const box = await canvasBox(app);
        const first = await app.screenshot("preview-playing");
        const tc1 = (await readout(app)).tc;
        // On to the next card: a frame that cannot look like the first.
        await app.waitFor(async () => (await readout(app)).where !== "Directed by", { timeout: 8000 });
        await painted(app);
        const second = await app.screenshot();
        const tc2 = (await readout(app)).tc;
        assert.ok(tcFrames(tc2) > tcFrames(tc1), `the timecode runs: ${tc1} → ${tc2}`);
        assert.ok(changed(first, second, box) > 0.0005, "two moments of playback differ on the frame");
        // Playing, the canvas has the pixels it shows, not the still's.
        const playing = await editor(app, "previewAgainstRender");
        const [pw, ph] = playing.backing.split("x").map(Number);
        const [sw, sh] = playing.shown.split("x").map(Number);
        assert.ok(
          Math.abs(pw - sw) <= 1 && Math.abs(ph - sh) <= 1,
          `playing at the shown size: ${JSON.stringify(playing)}`,
        );

        // Pause: the still is drawn again at its own backing, pixel for pixel as the render draws it.
        await keys(app, " ");
        await app.waitFor(async () => (await readout(app)).play === "Play (space)");
        const still = await app.waitFor(async () => {
          const r = await editor(app, "previewAgainstRender");
          return r.differing !== null && r;
        });
        assert.equal(still.backing, still.frameSize);
        assert.equal(still.differing, 0, `the paused frame ${still.frame} as rendered`);

        // Step to the next card: it rests mid-hold.
        const paused = await readout(app);
        await keys(app, RIGHT);
        const rest = await app.waitFor(async () => {
          const r = await readout(app);
          return r.tc !== paused.tc && r.where !== "" && r;
        });
        const card = await outlineBlock(app, rest.where);
        assert.ok(card, `the outline lists ${rest.where}`);

        // Edit that card's names in the outline: the same card stays.
        if (!card.open) await clickAt(app, await centreOf(app, ".outline .blk .bt-title", rest.where));
        await app.waitFor(async () => (await outlineBlock(app, rest.where))?.lines !== null);
        const area = await settledCentre(
          app,
          "return document.getElementById('blk-' + a[0])?.querySelector('.card-fields textarea');",
          [card.id],
          { scroll: "center" },
        );
        await clickAt(app, area);
        await keys(app, [CTRL, "a"], "Lena Sorrow", ENTER, "Tom Okafor");
        await app.waitFor(async () => (await outlineBlock(app, rest.where)).lines === "Lena Sorrow\nTom Okafor");
        // The preview has laid out the edited roll.
        await app.waitFor(async () => typeof (await editor(app, "hitTimes", "tom okafor")).times[0] === "number");
        await painted(app);
        const afterEdit = await readout(app);
        assert.equal(afterEdit.where, rest.where, "the same card stays on screen");
        assert.equal(afterEdit.tc, rest.tc);

        // Double-click a name on the frame, retype it, Enter.
        await clickAt(app, await centreOf(app, ".pv-where"));
        const beforeName = await app.screenshot();
        let opened = null;
        for (const dy of [0.06, 0.1, 0.02, 0.14, 0.18, -0.02]) {
          await doubleClickAt(app, { x: box.x + box.w / 2, y: box.y + box.h * (0.5 + dy) });
          opened = await app.execute("const e = document.querySelector('.pv-edit'); return e ? e.value : null;");
          if (opened === "Lena Sorrow" || opened === "Tom Okafor") break;
          if (opened !== null) await keys(app, ESCAPE);
          opened = null;
        }
        assert.ok(opened, "a name on the frame opens the inline editor");
        await keys(app, [CTRL, "a"], "Mara Quill");
        await app.waitFor(() => app.execute("return document.querySelector('.pv-edit')?.value === 'Mara Quill'"));
        await painted(app);
        await app.screenshot("preview-inline-editor");
        await keys(app, ENTER);
        await app.waitFor(() => app.execute("return !document.querySelector('.pv-edit')"));
        const renamed = opened === "Lena Sorrow" ? "Mara Quill\nTom Okafor" : "Lena Sorrow\nMara Quill";
        await app.waitFor(async () => (await outlineBlock(app, rest.where)).lines === renamed);
        // The frame shows the new name once it is drawn again.
        await app.waitFor(async () => changed(beforeName, await app.screenshot(), box) > 0.0005);

        // A picture pinned to the card, dragged to near the centre line: it lands snapped.
        const picId = await editor(app, "pinPicture", card.id, 0.3, 200);
        // Where it is drawn, once two reads a frame apart agree.
        const pic = await app.waitFor(async () => {
          const a = await editor(app, "pictureOnScreen", picId);
          await painted(app);
          const b = await editor(app, "pictureOnScreen", picId);
          return a && JSON.stringify(a) === JSON.stringify(b) && b;
        });
        const target = { x: pic.frameCentre + 3, y: pic.y + 40 };
        await pointer(app, [
          at(pic),
          { type: "pointerDown", button: 0 },
          {
            type: "pointerMove",
            duration: 120,
            origin: "viewport",
            x: Math.round((pic.x + target.x) / 2),
            y: Math.round((pic.y + target.y) / 2),
          },
          { type: "pointerMove", duration: 120, origin: "viewport", x: Math.round(target.x), y: Math.round(target.y) },
          { type: "pause", duration: 100 },
          { type: "pointerUp", button: 0 },
        ]);
        const pinned = await app.waitFor(async () => {
          const r = await editor(app, "rollNow");
          const p = r.blocks.flatMap((b) => b.pictures ?? []).find((q) => q.id === picId);
          return p && p.x !== 0.3 && p;
        });
        assert.ok(Math.abs(pinned.x - 0.5) < 0.001, `snapped onto the centre line: x = ${pinned.x}`);
        const landed = await app.waitFor(async () => {
          const now = await editor(app, "pictureOnScreen", picId);
          return Math.abs(now.x - now.frameCentre) < 1 && now;
        });
        assert.ok(Math.abs(landed.y - target.y) < 4, `lands where dropped: ${landed.y} vs ${target.y}`);
        await app.waitFor(() => app.execute("return !!document.querySelector('.pic-popup .pp-head')"));
        await atRest(app);
        await app.screenshot("preview-picture-popover");
        const pop = await app.execute("return document.querySelector('.pic-popup').textContent");
        assert.match(pop, /Placement/);
        assert.match(pop, /Delete picture/);
        await keys(app, ESCAPE);
        await app.waitFor(() => app.execute("return !document.querySelector('.pic-popup')"));

        // The runtime bar: a scrolling roll cannot be locked; Faster steps the speed.
        const lock = await app.execute(
          "const i = document.querySelector('.rtbox-lock input'); return { disabled: i.disabled, title: i.parentElement.title };",
        );
        assert.deepEqual(lock, { disabled: true, title: "Only a roll of cards can be locked to a runtime." });
        const speed = () => app.execute("return document.querySelector('.lvr[aria-label=Speed] .lvr-v').textContent");
        const runtime = () => app.execute("return document.querySelector('.rtbox-v').textContent");
        const [s0, r0] = [await speed(), await runtime()];
        await clickAt(app, await centreOf(app, ".lvr[aria-label=Speed] .lvr-b[aria-label=Faster]"));
        await app.waitFor(async () => (await speed()) !== s0);
        assert.equal(await speed(), `${parseInt(s0, 10) + 2} px/f`, "at 1716 high the speed steps by 2");
        await app.waitFor(async () => (await runtime()) !== r0);

        // A roll of cards only: Lock holds it to its runtime; Longer adds a second.
        const roll = await editor(app, "rollNow");
        await editor(app, "dispatch", {
          type: "replaceRoll",
          roll: { ...roll, blocks: roll.blocks.filter((b) => b.card !== undefined) },
        });
        await app.waitFor(() => app.execute("return !document.querySelector('.rtbox-lock input').disabled"));
        const duration = await runtime();
        await clickAt(app, await centreOf(app, ".rtbox-lock"));
        await app.waitFor(() => app.execute("return !!document.querySelector('.rtbox-b[aria-label=Longer]')"));
        const fitTo = (await editor(app, "rollNow")).fitTo;
        assert.equal(await runtime(), duration);
        assert.ok(fitTo > 0);
        await clickAt(app, await centreOf(app, ".rtbox-b[aria-label=Longer]"));
        await app.waitFor(async () => (await editor(app, "rollNow")).fitTo === fitTo + 1);
        await app.screenshot("preview-runtime-locked");
      } catch (e) {
        await app.screenshot("preview-failure").catch(() => {});
        throw e;
      } finally {
        await app.close();
        rmSync(home, { recursive: true, force: true });
      }
    },
  },
];
