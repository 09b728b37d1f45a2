import { describe, expect, it } from "vitest";
import { defaultRollConfig, defaultTextStyle, type RollLayout, type TextStyle } from "../model";
import { balancedColumns, capWidth, contentBottom, splitLanes, splitRatioForWidth } from "./geometry";
import { layoutDoc } from "./engine";
import { setMeasureContext, sharedMeasurer as m } from "./measure";
import type { LayoutDoc, LayoutItem, LayoutLine, LineRef } from "./types";

// No canvas: every width follows the fixed 0.5 em rule, every ascent 0.8 em.
setMeasureContext(null);

// Fallback measuring: 0.5 em per character, ascent 0.8 em, line height = size x leading.
function ts(size: number, leading = 1): TextStyle {
  return { ...defaultTextStyle, fontSize: size, leading, textCase: "none" };
}

const baseLayout: RollLayout = { gutterGap: 20, blockGap: 10, sectionGap: 0, headingGap: 5 };

function doc(blocks: LayoutItem[], layout: Partial<RollLayout> = {}, width = 1000): LayoutDoc {
  return { config: { ...defaultRollConfig, width, height: 1000 }, layout: { ...baseLayout, ...layout }, blocks };
}

const ref = (k: LineRef["k"], row?: string): LineRef => ({ k, block: "b1", ...(row ? { row } : {}) });

/** [text, y, align, anchorX, lineHeight] of every line. */
function rows(lines: LayoutLine[]): [string, number, string, number, number][] {
  return lines.map((l) => [l.text, +l.y.toFixed(3), l.align, +l.anchorX.toFixed(3), +l.lineHeight.toFixed(3)]);
}

describe("layoutDoc per item kind", () => {
  it("spacer moves down without a gap", () => {
    const r = layoutDoc(doc([{ type: "spacer", height: 100 }]), m);
    expect(r).toMatchObject({ lines: [], totalHeight: 100, breaks: [], tops: {}, width: 1000 });
  });

  it("section heading then a card: the card's proposal is swallowed, lines wrap to the box", () => {
    const r = layoutDoc(
      doc([
        { type: "section-header", text: "CAST", ts: ts(40), blockId: "b1", ref: ref("heading") },
        {
          type: "single-card",
          blockId: "b1",
          boxPct: 10,
          lines: [
            { text: "AAAA BBBB CCCC", ts: ts(20), ref: ref("cardLine") },
            { text: "AB", ts: ts(20), ref: ref("cardLine") },
          ],
        },
      ]),
      m,
    );
    expect(rows(r.lines)).toEqual([
      ["CAST", 0, "center", 500, 40],
      ["AAAA BBBB", 45, "center", 500, 20],
      ["CCCC", 65, "center", 500, 20],
      ["AB", 85, "center", 500, 20],
    ]);
    expect(r.breaks).toEqual([]);
    expect(r.totalHeight).toBe(115);
    expect(r.tops).toEqual({ b1: 0 });
    expect(r.lines[1].ref).toEqual(ref("cardLine"));
  });

  it("single-card without a box percent uses the card box width", () => {
    // 60 average characters of 10 px = 600 px: 61 characters wrap.
    const text = `${"A".repeat(30)} ${"B".repeat(30)}`;
    const r = layoutDoc(
      doc([{ type: "single-card", blockId: "b1", lines: [{ text, ts: ts(20), ref: ref("legal") }] }]),
      m,
    );
    expect(r.lines.map((l) => l.text)).toEqual(["A".repeat(30), "B".repeat(30)]);
    expect(r.breaks).toEqual([0]);
  });

  it("full-width: one centred line per entry, each a break", () => {
    const r = layoutDoc(
      doc([
        {
          type: "full-width",
          blockId: "b1",
          lines: ["A", "B"],
          ts: ts(20),
          refs: [ref("name", "r1"), ref("name", "r2")],
        },
      ]),
      m,
    );
    expect(rows(r.lines)).toEqual([
      ["A", 0, "center", 500, 20],
      ["B", 20, "center", 500, 20],
    ]);
    expect(r.breaks).toEqual([0, 20]);
    expect(r.totalHeight).toBe(50);
    expect(r.lines[1].ref?.row).toBe("r2");
  });

  it("across grid of 5 cells that fit 4 columns uses 3, the last row on columns 0 and 2", () => {
    const cells = ["A1", "A2", "A3", "A4", "A5"].map((t) => ({
      lines: [{ text: t + "xx", ts: ts(20), ref: ref("name") }],
    }));
    const r = layoutDoc(doc([{ type: "grid", blockId: "b1", across: true, columns: 4, cells }]), m);
    const pitch = 800 / 3;
    expect(rows(r.lines)).toEqual([
      ["A1xx", 0, "center", +(500 - pitch).toFixed(3), 20],
      ["A2xx", 0, "center", 500, 20],
      ["A3xx", 0, "center", +(500 + pitch).toFixed(3), 20],
      ["A4xx", 30, "center", +(500 - pitch).toFixed(3), 20],
      ["A5xx", 30, "center", +(500 + pitch).toFixed(3), 20],
    ]);
    expect(r.breaks).toEqual([0, 30]);
    expect(r.totalHeight).toBe(60);
  });

  it("column grid deals cells into balanced columns and proposes shared row starts", () => {
    const cells = ["A", "B", "C", "D"].map((t) => ({ lines: [{ text: t, ts: ts(20), ref: ref("name") }] }));
    const r = layoutDoc(doc([{ type: "grid", blockId: "b1", columns: 2, cells }]), m);
    expect(rows(r.lines)).toEqual([
      ["A", 0, "center", 250, 20],
      ["B", 30, "center", 250, 20],
      ["C", 0, "center", 750, 20],
      ["D", 30, "center", 750, 20],
    ]);
    expect(r.breaks).toEqual([0, 30]);
    expect(r.totalHeight).toBe(60);
    const left = layoutDoc(
      doc([{ type: "grid", blockId: "b1", columns: 2, cells }], { gridAlign: "left", colSpacing: 50 }),
      m,
    );
    // Left edge max((1000 - 500) / 2, 100) = 250, columns of 250.
    expect(rows(left.lines).map((l) => [l[2], l[3]])).toEqual([
      ["gutter-left", 250],
      ["gutter-left", 250],
      ["gutter-left", 500],
      ["gutter-left", 500],
    ]);
  });

  it("inline: five names that fit make one line with the bullet separator; longer lists wrap", () => {
    const items = ["AB", "CD", "EF", "GH", "IJ"];
    const r = layoutDoc(doc([{ type: "inline", blockId: "b1", items, ts: ts(20), ref: ref("inlineList") }]), m);
    expect(rows(r.lines)).toEqual([["AB   •   CD   •   EF   •   GH   •   IJ", 0, "center", 500, 20]]);
    const wide = layoutDoc(
      doc([
        {
          type: "inline",
          blockId: "b1",
          items: ["A".repeat(30), " ", "B".repeat(30), "C"],
          ts: ts(20),
          sep: ", ",
          ref: ref("inlineList"),
        },
      ]),
      m,
    );
    // Blank items drop out; 30 + 2 + 30 + 2 + 1 characters = 650 px fit in 0.8 W.
    expect(wide.lines.map((l) => l.text)).toEqual([`${"A".repeat(30)}, ${"B".repeat(30)}, C`]);
    const narrow = layoutDoc(
      doc(
        [
          {
            type: "inline",
            blockId: "b1",
            items: ["A".repeat(30), "B".repeat(30)],
            ts: ts(20),
            ref: ref("inlineList"),
          },
        ],
        {},
        700,
      ),
      m,
    );
    expect(rows(narrow.lines)).toEqual([
      ["A".repeat(30), 0, "center", 350, 20],
      ["B".repeat(30), 20, "center", 350, 20],
    ]);
    expect(narrow.breaks).toEqual([0, 20]);
  });

  it("runs: head, balanced rows of pieces sharing one baseline, the apart gap", () => {
    const items = Array.from({ length: 5 }, (_, i) => ({
      text: "AAAA",
      ts: ts(20),
      ref: ref("name", `r${i}`),
      join: ", ",
    }));
    const r = layoutDoc(
      doc([
        {
          type: "runs",
          blockId: "b1",
          head: { text: "ROLE", ts: ts(20), ref: ref("role") },
          items,
          perLine: 2,
          apart: true,
        },
      ]),
      m,
    );
    expect(rows(r.lines)).toEqual([
      ["ROLE", 0, "center", 500, 20],
      ["AAAA", 20, "gutter-left", 450, 20],
      [", ", 20, "gutter-left", 490, 20],
      ["AAAA", 20, "gutter-left", 510, 20],
      ["AAAA", 40, "gutter-left", 450, 20],
      [", ", 40, "gutter-left", 490, 20],
      ["AAAA", 40, "gutter-left", 510, 20],
      ["AAAA", 60, "gutter-left", 480, 20],
    ]);
    // The first row's proposal is swallowed by the head.
    expect(r.breaks).toEqual([0, 40, 60]);
    expect(r.totalHeight).toBe(80 + 10 + 10);
    expect(r.lines[2].ref).toBeUndefined();

    const mixed = layoutDoc(
      doc([
        {
          type: "runs",
          blockId: "b1",
          items: [
            { text: "Role", ts: ts(20), ref: ref("role") },
            { text: "NAME", ts: ts(40), glue: true, join: " ", joinTs: ts(20), ref: ref("name") },
          ],
        },
      ]),
      m,
    );
    // Row line height 40; baseline B = 32; the 20 px pieces get 2 x (32 - 16) + 20 = 52.
    expect(rows(mixed.lines)).toEqual([
      ["Role", 0, "gutter-left", 500 - 130 / 2, 52],
      ["NAME", 0, "gutter-left", 500 - 130 / 2 + 50, 40],
    ]);
    for (const l of mixed.lines) expect(l.y + (l.lineHeight - l.ts.fontSize) / 2 + 0.8 * l.ts.fontSize).toBe(32);
  });

  it("gutter-pair: role ends and name starts at the gutter, sharing the name's baseline", () => {
    const pair = (role: string, name: string): LayoutItem => ({
      type: "gutter-pair",
      blockId: "b1",
      role,
      roleTs: ts(20),
      name,
      nameTs: ts(30),
      roleRef: ref("role"),
      nameRef: ref("name"),
    });
    const r = layoutDoc(doc([pair("ROLE", "NAME"), pair("", "SECOND")]), m);
    expect(rows(r.lines)).toEqual([
      ["ROLE", 0, "gutter-right", 480, 36],
      ["NAME", 0, "gutter-left", 520, 30],
      ["SECOND", 40, "gutter-left", 520, 30],
    ]);
    // A blank role proposes no break.
    expect(r.breaks).toEqual([0]);
    expect(r.totalHeight).toBe(80);

    const left = layoutDoc(doc([pair("AB", "N"), pair("ABCDEF", "N")], { pairAlign: "left" }), m);
    expect(left.lines.filter((l) => l.ref?.k === "role").map((l) => [l.align, l.anchorX])).toEqual([
      ["gutter-left", 420],
      ["gutter-left", 420],
    ]);
    const just = layoutDoc(doc([pair("AB", "NAME")], { pairAlign: "justified", pairMargin: 10 }), m);
    expect(rows(just.lines)).toEqual([
      ["AB", 0, "gutter-left", 100, 36],
      ["NAME", 0, "gutter-left", 840, 30],
    ]);
  });

  it("dot leaders fill the room between role and name, and are left out below two dots", () => {
    const item: LayoutItem = {
      type: "gutter-pair",
      blockId: "b1",
      role: "ROLE",
      roleTs: ts(20),
      name: "NAME",
      nameTs: ts(20),
      nameRef: ref("name"),
    };
    const r = layoutDoc(doc([item], { pairLeader: "dots" }), m);
    // Room 40 - 2 x 2 = 36; dots of 10 px: 3 dots spanning 30, centred.
    expect(rows(r.lines)).toEqual([
      ["ROLE", 0, "gutter-right", 480, 20],
      ["...", 0, "gutter-left", 485, 20],
      ["NAME", 0, "gutter-left", 520, 20],
    ]);
    expect(r.lines[1].ref).toBeUndefined();
    const tight = layoutDoc(doc([item], { pairLeader: "dots", gutterGap: 8 }), m);
    expect(tight.lines.map((l) => l.text)).toEqual(["ROLE", "NAME"]);
    // Left-aligned columns: the dots run from the role's end to the name.
    const left = layoutDoc(doc([item], { pairLeader: "dots", pairAlign: "left" }), m);
    const [role, dots, name] = left.lines;
    expect(dots.text).toMatch(/^\.{3,}$/);
    expect(dots.anchorX).toBeGreaterThan(role.anchorX + 40);
    expect(dots.anchorX + dots.text.length * 10).toBeLessThan(name.anchorX);
  });

  it("pairs in fonts that differ only in family or weight keep their own baselines", () => {
    const byFont: Record<string, number> = { "400|Alpha": 10, "700|Alpha": 14, "400|Beta": 18 };
    const stub = { ...m, styleAscent: (s: TextStyle) => byFont[`${s.weight}|${s.fontFamily}`] };
    const pair = (weight: number, fontFamily: string): LayoutItem => ({
      type: "gutter-pair",
      blockId: "b1",
      role: "ROLE",
      roleTs: { ...ts(20), weight: 400, fontFamily: "Alpha" },
      name: "NAME",
      nameTs: { ...ts(20), weight, fontFamily },
      nameRef: ref("name"),
    });
    const r = layoutDoc(doc([pair(400, "Alpha"), pair(700, "Alpha"), pair(400, "Beta"), pair(400, "Alpha")]), stub);
    // The role's line grows to put its baseline on the name's: 20 + 2 x (name ascent - role ascent).
    expect(r.lines.filter((l) => l.text === "ROLE").map((l) => l.lineHeight)).toEqual([20, 28, 36, 20]);
  });

  it("gutter-pair extra names break into balanced lines of at most three", () => {
    const more = {
      names: ["BB", "CC", "DD", "EE"],
      refs: ["r2", "r3", "r4", "r5"].map((r) => ref("name", r)),
      sep: ", ",
    };
    const r = layoutDoc(
      doc([
        {
          type: "gutter-pair",
          blockId: "b1",
          role: "R",
          roleTs: ts(20),
          name: "AA",
          nameTs: ts(20),
          nameRef: ref("name", "r1"),
          more,
        },
      ]),
      m,
    );
    // Max width 500 + 400 x 0.7 - 520 = 260 fits three names; five names deal as 3 + 2.
    expect(rows(r.lines)).toEqual([
      ["R", 0, "gutter-right", 480, 20],
      ["AA", 0, "gutter-left", 520, 20],
      [", ", 0, "gutter-left", 540, 20],
      ["BB", 0, "gutter-left", 560, 20],
      [", ", 0, "gutter-left", 580, 20],
      ["CC", 0, "gutter-left", 600, 20],
      ["DD", 20, "gutter-left", 520, 20],
      [", ", 20, "gutter-left", 540, 20],
      ["EE", 20, "gutter-left", 560, 20],
    ]);
    expect(r.lines[8].ref?.row).toBe("r5");
    expect(r.totalHeight).toBe(50);
  });

  it("logo grid: two logos over two rows of three leave four slots", () => {
    const r = layoutDoc(
      doc([
        {
          type: "logo-grid",
          blockId: "b1",
          columns: 3,
          gridRows: 2,
          gapX: 10,
          gapY: 20,
          emptyCellW: 96,
          emptyCellH: 40,
          radius: 0,
          items: [
            { id: "l1", src: "a", w: 80, h: 40 },
            { id: "l2", src: "b", w: 40, h: 20 },
          ],
        },
      ]),
      m,
    );
    expect(r.slots).toHaveLength(4);
    // Row 1: 80 + 40 + 96 + 2 x 10 = 236 wide, centred.
    expect(r.images.map((i) => [i.logoId, i.logoIndex, i.x, i.y, i.width, i.height])).toEqual([
      ["l1", 0, 382, 0, 80, 40],
      ["l2", 1, 472, 10, 40, 20],
    ]);
    expect(r.slots.map((s) => [s.cell, s.x, s.y, s.w, s.h])).toEqual([
      [2, 522, 0, 96, 40],
      [3, 346, 60, 96, 40],
      [4, 452, 60, 96, 40],
      [5, 558, 60, 96, 40],
    ]);
    expect(r.breaks).toEqual([0, 60]);
    expect(r.totalHeight).toBe(110);
  });

  it("logo grid captions sit above and below, caption cells take no slot", () => {
    const r = layoutDoc(
      doc([
        {
          type: "logo-grid",
          blockId: "b1",
          columns: 2,
          gridRows: 1,
          gapX: 0,
          gapY: 0,
          emptyCellW: 96,
          emptyCellH: 40,
          radius: 0,
          items: [{ id: "l1", src: "a", w: 80, h: 40 }],
          captions: { 0: [{ text: "ABOVE", ts: ts(10) }] },
          captionsBelow: { 0: [{ text: "BELOW", ts: ts(10) }], 1: [{ text: "SOLO", ts: ts(10) }] },
        },
      ]),
      m,
    );
    expect(r.slots).toEqual([]);
    // Band above 10 + 3; logo 13..53; below 56..66. Cells 80 and 20 wide, centred.
    expect(rows(r.lines)).toEqual([
      ["ABOVE", 0, "center", 490, 10],
      ["BELOW", 56, "center", 490, 10],
      ["SOLO", 0, "center", 540, 10],
    ]);
    expect(r.images[0].y).toBe(13);
  });

  it("free logo rows wider than the safe width cap the widest logos at the water level", () => {
    const r = layoutDoc(
      doc([
        {
          type: "logo-grid",
          blockId: "b1",
          columns: 3,
          gridRows: 1,
          gapX: 0,
          gapY: 0,
          emptyCellW: 96,
          emptyCellH: 40,
          radius: 0,
          items: [
            { id: "l1", src: "a", w: 600, h: 60 },
            { id: "l2", src: "b", w: 500, h: 50 },
            { id: "l3", src: "c", w: 100, h: 10 },
          ],
        },
      ]),
      m,
    );
    expect(capWidth([600, 500, 100], 800)).toBe(350);
    expect(r.images.map((i) => [i.width, i.height])).toEqual([
      [350, 35],
      [350, 35],
      [100, 10],
    ]);
  });

  it("slideshow: every picture gets the box, filled and cropped, with its slide index", () => {
    const r = layoutDoc(
      doc([
        {
          type: "logo-grid",
          blockId: "b1",
          picture: true,
          fit: "fill",
          columns: 1,
          gridRows: 1,
          gapX: 0,
          gapY: 0,
          emptyCellW: 0,
          emptyCellH: 0,
          radius: 4,
          items: [
            { id: "l1", src: "a", w: 1000, h: 500 },
            { id: "l2", src: "b", w: 400, h: 400 },
          ],
        },
      ]),
      m,
    );
    expect(r.images.map((i) => [i.x, i.y, i.width, i.height, i.slide, i.logoIndex, i.crop])).toEqual([
      [100, 0, 800, 400, { index: 0, count: 2 }, 0, [0, 0, 1, 1]],
      [100, 0, 800, 400, { index: 1, count: 2 }, 1, [0, 0.25, 1, 0.5]],
    ]);
    expect(r.breaks).toEqual([0]);
    expect(r.totalHeight).toBe(410);
  });

  it("pinned pictures hang from their block's top and do not move y", () => {
    const r = layoutDoc(
      doc([
        { type: "spacer", height: 50 },
        { type: "full-width", blockId: "b1", lines: ["A"], ts: ts(20), refs: [ref("name")] },
        { type: "pictures", blockId: "b1", items: [{ id: "p1", src: "s", cx: 200, dy: 30, w: 40, h: 20, radius: 2 }] },
      ]),
      m,
    );
    expect(r.images).toEqual([
      { src: "s", x: 180, y: 70, width: 40, height: 20, blockId: "b1", pictureId: "p1", radius: 2 },
    ]);
    expect(r.totalHeight).toBe(80);
    expect(r.tops).toEqual({ b1: 50 });
  });
});

describe("splits", () => {
  const lanes = splitLanes({}, 1000);
  const card = (id: string, text: string, size: number, lane = lanes.left): LayoutItem => ({
    type: "single-card",
    blockId: id,
    lane,
    boxPct: 100,
    lines: [{ text, ts: ts(size), ref: { k: "legal", block: id } }],
  });

  it("lane boxes and the ratio for a wanted width", () => {
    expect(lanes).toEqual({ left: { x0: 100, w: 385 }, right: { x0: 515, w: 385 } });
    expect(splitRatioForWidth(385, 1000)).toBeCloseTo(50);
    expect(splitRatioForWidth(10, 1000)).toBe(20);
  });

  it("records no break inside a split; the split start is a candidate", () => {
    const r = layoutDoc(
      doc([
        { type: "full-width", blockId: "b0", lines: ["X"], ts: ts(20), refs: [ref("name")] },
        { type: "split", phase: "start", id: "s1" },
        card("b1", "LEFT", 20),
        card("b2", "L2", 20),
        { type: "split", phase: "lane", id: "s1" },
        card("b3", "RIGHT", 20, lanes.right),
        { type: "split", phase: "end", id: "s1" },
        { type: "full-width", blockId: "b4", lines: ["Y"], ts: ts(20), refs: [ref("name")] },
      ]),
      m,
    );
    expect(r.breaks).toEqual([0, 30, 90]);
    expect(r.splits).toHaveLength(1);
    const s = r.splits[0];
    expect(s).toMatchObject({ id: "s1", top: 30, bottom: 90 });
    expect(s.lanes.left).toMatchObject({ blockIds: ["b1", "b2"], lines: [1, 3], images: [0, 0] });
    expect(s.lanes.right).toMatchObject({ blockIds: ["b3"], lines: [3, 4], band: lanes.right });
    expect(r.lines[3]).toMatchObject({ text: "RIGHT", y: 30, anchorX: 707.5, lane: lanes.right });
    expect(r.tops).toEqual({ b0: 0, b1: 30, b2: 60, b3: 30, b4: 90 });
  });

  it("scales a lane whose text is wider than its band and records the factor", () => {
    // 50 characters at 20 px = 500 px in a 385 px band.
    const r = layoutDoc(
      doc([
        { type: "split", phase: "start", id: "s1" },
        { ...card("b1", "A".repeat(50), 20), boxPct: 100 } as LayoutItem,
        { type: "split", phase: "lane", id: "s1" },
        card("b2", "B", 20, lanes.right),
        { type: "split", phase: "end", id: "s1" },
      ]),
      m,
    );
    const f = 385 / 500;
    expect(r.splits[0].lanes.left.fit).toBeCloseTo(f);
    expect(r.lines[0].ts.fontSize).toBeCloseTo(20 * f);
    expect(r.lines[0].lineHeight).toBeCloseTo(20 * f);
    expect(m.measureText(r.lines[0].text, r.lines[0].ts)).toBeCloseTo(385);
    expect(r.lines[0].anchorX).toBeCloseTo(292.5);
    // Bottom: scaled content plus the unscaled gap.
    expect(r.splits[0].bottom).toBeCloseTo(Math.max(20 * f + 10, 30));
  });

  it("moves narrower content that sticks out back into its band", () => {
    const r = layoutDoc(
      doc([
        { type: "split", phase: "start", id: "s1" },
        {
          type: "full-width",
          blockId: "b1",
          lane: { x0: 100, w: 385 },
          lines: ["A".repeat(30)],
          ts: ts(20),
          refs: [ref("name")],
        },
        { type: "split", phase: "lane", id: "s1" },
        { type: "split", phase: "end", id: "s1" },
      ]),
      m,
    );
    // 300 px centred at 292.5 fits; nothing moves.
    expect(r.lines[0].anchorX).toBe(292.5);
    const off = layoutDoc(
      doc([
        { type: "split", phase: "start", id: "s1" },
        {
          type: "gutter-pair",
          blockId: "b1",
          lane: lanes.left,
          role: "",
          roleTs: ts(20),
          name: "A".repeat(30),
          nameTs: ts(20),
          nameRef: ref("name"),
        },
        { type: "split", phase: "lane", id: "s1" },
        { type: "split", phase: "end", id: "s1" },
      ]),
      m,
    );
    // The name starts at 292.5 + 20 and would end at 612.5; it moves left to end at 485.
    expect(off.lines[0].anchorX).toBeCloseTo(185);
    expect(off.splits[0].lanes.left.fit).toBeUndefined();
  });

  it("centres a picture-only lane on the text lane and measures the gap between contents", () => {
    const r = layoutDoc(
      doc([
        { type: "split", phase: "start", id: "s1" },
        card("b1", "AAAA", 20),
        card("b2", "BBBB", 20),
        card("b3", "CCCC", 20),
        { type: "split", phase: "lane", id: "s1" },
        {
          type: "logo-grid",
          blockId: "b4",
          lane: lanes.right,
          picture: true,
          columns: 1,
          gridRows: 1,
          gapX: 0,
          gapY: 0,
          emptyCellW: 0,
          emptyCellH: 0,
          radius: 0,
          items: [{ id: "l1", src: "p", w: 100, h: 50 }],
        },
        { type: "split", phase: "end", id: "s1" },
      ]),
      m,
    );
    // Left bottom 90, right bottom 60: the picture moves down by 15.
    expect(r.images[0].y).toBe(15);
    expect(r.tops.b4).toBe(15);
    expect(r.splits[0].bottom).toBe(90);
    // Left text 272.5..312.5, picture 657.5..757.5.
    expect(r.splits[0].gap).toBeCloseTo(345);
    expect(r.splits[0].gapMax).toBeCloseTo(800 - 40 - 100);

    const gapped = layoutDoc(
      doc([
        { type: "split", phase: "start", id: "s1", gap: 60 },
        card("b1", "AAAA", 20),
        { type: "split", phase: "lane", id: "s1" },
        card("b2", "BBBB", 20, lanes.right),
        { type: "split", phase: "end", id: "s1" },
      ]),
      m,
    );
    // 40 + 60 + 40 centred on 500.
    expect(gapped.lines.map((l) => l.anchorX)).toEqual([450, 550]);
    expect(gapped.splits[0].gap).toBe(60);
  });
});

describe("engine edge cases", () => {
  it.each([["empty list", [] as LayoutItem[], { totalHeight: 0, breaks: [], tops: {}, lines: [] }]])(
    "%s",
    (_name, items, expected) => {
      expect(layoutDoc(doc(items), m)).toMatchObject(expected);
    },
  );

  it("contentBottom ignores trailing spacers and gaps", () => {
    const r = layoutDoc(
      doc([
        { type: "full-width", blockId: "b1", lines: ["A"], ts: ts(20), refs: [ref("name")] },
        { type: "spacer", height: 500 },
      ]),
      m,
    );
    expect(r.totalHeight).toBe(530);
    expect(contentBottom(r)).toBe(20);
    expect(contentBottom({ lines: [], images: [], slots: [] })).toBe(0);
  });

  it("balancedColumns deals cells evenly and keeps their order", () => {
    expect(balancedColumns([], 3, 0)).toEqual([]);
    expect(balancedColumns([10, 10, 10], 1, 0)).toEqual([[0, 1, 2]]);
    expect(balancedColumns([10, 10, 10, 10, 10], 2, 0)).toEqual([
      [0, 1, 2],
      [3, 4],
    ]);
    expect(balancedColumns([50, 10, 10, 10, 10, 10], 2, 0)).toEqual([[0], [1, 2, 3, 4, 5]]);
  });

  it("capWidth is the water level", () => {
    expect(capWidth([100, 100], 300)).toBe(Infinity);
    expect(capWidth([100, 300, 300], 500)).toBe(200);
  });
});
