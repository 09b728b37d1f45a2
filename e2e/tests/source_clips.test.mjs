// Source clips cut in the real window: two names on one PDF page draw that
// page once, a name on another page draws that one, a missing file gives no
// clip; the clips are pictures of the right size on a white ground.
import assert from "node:assert/strict";
import { loadBundle, probeOf } from "../drawBundle.mjs";

const probe = (app, name, ...args) => probeOf(app, "orvaneClips", name, ...args);

export const tests = [
  {
    name: "source clips draw each PDF page once and cut each name's region",
    async run(app) {
      await app.setScriptTimeout(120000);
      await loadBundle(app, "clips", "orvaneClips");
      const pages = [
        {
          lines: [
            ["Gaffer", "Ada Moss"],
            ["Key Grip", "Tom Reed"],
          ],
        },
        { lines: [["Boom Operator", "Sam Hill"]] },
      ];
      const r = await probe(app, "clips", pages, ["Ada Moss", "Tom Reed", "Sam Hill", "Not Here"]);
      assert.deepEqual(r.renders, { 1: 1, 2: 1 });
      assert.deepEqual(
        r.clips.map((c) => c.name),
        ["Ada Moss", "Tom Reed", "Sam Hill"],
      );
      assert.equal(r.uploads.length, 3);
      for (const [i, u] of r.uploads.entries()) {
        assert.ok(["image/webp", "image/png"].includes(u.type), u.type);
        assert.equal(u.w, r.clips[i].w);
        assert.equal(u.h, r.clips[i].h);
        assert.ok(u.white, "the clip's ground is white");
        // 11-point lines with 5 points above and below, drawn at twice the size
        assert.ok(u.h >= 40 && u.h <= 60, `clip height ${u.h}`);
      }
    },
  },
];
