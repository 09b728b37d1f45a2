// Fonts and pictures in the real web view: the shipped faces measure through
// the canvas, installed families come from the host and load into the page,
// and a picture put into the store comes back by its digest.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

const post = `
  const post = async (name, body, headers = { 'Content-Type': 'application/json' }) => {
    const res = await fetch('/ipc/' + encodeURIComponent(name), { method: 'POST', headers, body });
    if (!res.ok) throw new Error(name + ': ' + await res.text());
    return name === 'asset_read' ? res.arrayBuffer() : res.json();
  };`;

const measureShipped = `
  await document.fonts.load('700 64px "Barlow Condensed"');
  const ctx = new OffscreenCanvas(8, 8).getContext('2d');
  const text = 'Directed by Marguerite Okonkwo-Villanueva';
  ctx.font = '700 64px "Barlow Condensed", "__orvane_no_such_family__"';
  const shipped = ctx.measureText(text);
  ctx.font = '700 64px "__orvane_no_such_family__"';
  const fallback = ctx.measureText(text).width;
  return { shipped: shipped.width, fallback, ascent: shipped.fontBoundingBoxAscent,
           spacing: 'letterSpacing' in ctx, status: [...document.fonts].filter((f) => f.family.includes('Barlow')).map((f) => f.status) };`;

export const tests = [
  {
    name: "a shipped font measures through the canvas, unlike the fallback, the same each time",
    async run(app) {
      const first = await app.evaluate(measureShipped);
      assert.ok(first.status.includes("loaded"), JSON.stringify(first.status));
      assert.ok(Math.abs(first.shipped - first.fallback) > 20, `${first.shipped} vs ${first.fallback}`);
      assert.equal(first.spacing, true);
      assert.equal(typeof first.ascent, "number");
      assert.ok(first.ascent > 30 && first.ascent < 80, String(first.ascent));
      const again = await app.evaluate(measureShipped);
      assert.equal(again.shipped, first.shipped);
    },
  },
  {
    name: "installed families are listed and one loads into the page",
    async run(app) {
      const r = await app.evaluate(`${post}
        const families = await post('list_fonts', '{}');
        const faces = await post('load_font_family', JSON.stringify({ family: 'DejaVu Serif' }));
        let missing = null;
        try { await post('load_font_family', JSON.stringify({ family: 'No Such Family' })); } catch (e) { missing = e.message; }
        // Under a name of its own, so the width shows the handed-over bytes are drawn.
        const added = [];
        for (const f of faces) {
          const bytes = Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0));
          const face = new FontFace('Orvane Handed Over', bytes, { weight: String(f.weight), style: f.italic ? 'italic' : 'normal' });
          await face.load();
          document.fonts.add(face);
          added.push(face.status);
        }
        const ctx = new OffscreenCanvas(8, 8).getContext('2d');
        ctx.font = '400 72px "Orvane Handed Over", "__orvane_no_such_family__"';
        const drawn = ctx.measureText('WM@#gjqQ illustrious 12345').width;
        ctx.font = '400 72px "__orvane_no_such_family__"';
        const fallback = ctx.measureText('WM@#gjqQ illustrious 12345').width;
        return { families, faces: faces.map((f) => [f.weight, f.italic]), missing, added, drawn, fallback };`);
      assert.ok(r.families.includes("DejaVu Serif"), r.families.join(", "));
      assert.deepEqual(
        [...r.families].sort((a, b) =>
          a.toLowerCase() < b.toLowerCase() ? -1 : a.toLowerCase() > b.toLowerCase() ? 1 : 0,
        ),
        r.families,
      );
      assert.ok(
        r.faces.some(([w, i]) => w === 400 && !i),
        JSON.stringify(r.faces),
      );
      assert.ok(
        r.faces.some(([w]) => w === 700),
        JSON.stringify(r.faces),
      );
      assert.equal(new Set(r.faces.map((f) => f.join())).size, r.faces.length);
      assert.match(r.missing, /load_font_family: no family "No Such Family": /);
      assert.ok(r.added.length > 0 && r.added.every((s) => s === "loaded"), JSON.stringify(r.added));
      assert.ok(Math.abs(r.drawn - r.fallback) > 1, `${r.drawn} vs ${r.fallback}`);
    },
  },
  {
    name: "a PNG put into the store is named by its digest, read back and shown",
    async run(app) {
      const r = await app.evaluate(`${post}
        const canvas = new OffscreenCanvas(37, 21);
        const ctx = canvas.getContext('2d');
        ctx.fillStyle = 'rgba(200, 40, 20, 0.5)';
        ctx.fillRect(3, 3, 20, 10);
        const png = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
        const name = await post('asset_put', png, { 'Content-Type': 'application/octet-stream', ext: 'PNG' });
        const again = await post('asset_put', png, { 'Content-Type': 'application/octet-stream', ext: 'png' });
        const back = new Uint8Array(await post('asset_read', JSON.stringify({ name })));
        const path = await post('asset_path', JSON.stringify({ name }));
        let refused = null;
        try { await post('asset_put', png, { 'Content-Type': 'application/octet-stream', ext: 'svg' }); } catch (e) { refused = e.message; }
        const url = URL.createObjectURL(new Blob([back], { type: 'image/png' }));
        const img = new Image();
        img.src = url;
        await img.decode();
        document.body.appendChild(img);
        let b = '';
        for (const x of png) b += String.fromCharCode(x);
        return { name, again, same: back.length === png.length && back.every((x, i) => x === png[i]), path,
                 shown: [img.naturalWidth, img.naturalHeight], refused, b64: btoa(b) };`);
      const digest = createHash("sha256").update(Buffer.from(r.b64, "base64")).digest("hex");
      assert.equal(r.name, `${digest}.png`);
      assert.equal(r.again, r.name);
      assert.equal(r.same, true);
      assert.deepEqual(r.shown, [37, 21]);
      assert.equal(r.path, join(app.home, ".local/share/Orvane/assets", r.name));
      assert.ok(existsSync(r.path));
      assert.deepEqual(readFileSync(r.path), Buffer.from(r.b64, "base64"));
      assert.equal(r.refused, "asset_put: asset: unsupported type .svg");
    },
  },
];
