import { describe, expect, it } from "vitest";
import {
  blankRoll,
  buildNewRoll,
  newDefaultLayout,
  newDefaultStyleSheet,
  newRollConfig,
  type Block,
  type NewRollKind,
  type PairRow,
  type PairsBlock,
  type RollConfig,
  type SongRow,
} from "../model";
import { buildLayoutDoc, isDepartmentHeadRole, rollLayoutDoc } from "./blocks";
import { layoutDoc } from "./engine";
import { setMeasureContext, sharedMeasurer as m } from "./measure";
import { songLines } from "./songs";
import type { LayoutItem } from "./types";

// No canvas: every width follows the fixed 0.5 em rule, every ascent 0.8 em.
setMeasureContext(null);

const config: RollConfig = { ...newRollConfig("season"), width: 1000, height: 2160 };
const styles = newDefaultStyleSheet();
const layout = newDefaultLayout();

function build(blocks: Block[], options = {}, cfg = config) {
  return buildLayoutDoc(blocks, cfg, styles, layout, options);
}

function types(items: LayoutItem[]): string[] {
  return items.map((i) => (i.type === "spacer" ? `spacer ${+i.height.toFixed(3)}` : i.type));
}

let n = 0;
const rowsOf = (spec: [string, number][]): PairRow[] =>
  spec.flatMap(([role, count]) =>
    Array.from({ length: count }, (_, i) => ({ id: `r${++n}`, role: i === 0 ? role : "", name: `Person ${n}` })),
  );

const pairs = (id: string, rows: PairRow[], extra: Partial<PairsBlock> = {}): PairsBlock => ({
  id,
  type: "pairs",
  heading: "",
  spaceBefore: 0,
  rows,
  ...extra,
});

describe("buildLayoutDoc", () => {
  it("pads an empty roll with two frame-high spacers", () => {
    const d = build([], { pad: true });
    expect(types(d.blocks)).toEqual(["spacer 2160", "spacer 2160"]);
    const r = layoutDoc(d, m);
    expect(r.totalHeight).toBe(4320);
    expect(r.lines).toEqual([]);
  });

  it("scales styles and spacing to the frame, gaps also by the gap scale", () => {
    const small = { ...config, height: 1080 };
    const d = build(
      [{ id: "b1", type: "names", heading: "CAST", rows: [{ id: "r1", name: "A" }] }],
      { gapScale: 2 },
      small,
    );
    expect(d.layout).toMatchObject({ gutterGap: 28, blockGap: 17, sectionGap: 42, headingGap: 57 });
    // headingAbove 44 x 0.5 x 2.
    expect(types(d.blocks)).toEqual(["spacer 44", "section-header", "full-width"]);
    const header = d.blocks[1] as Extract<LayoutItem, { type: "section-header" }>;
    expect(header.ts.fontSize).toBe(32);
    expect(header.ref).toEqual({ k: "heading", block: "b1" });
    const content = { ...small, contentScale: 0.5 };
    expect(build([], {}, content).layout.gutterGap).toBe(14);
  });

  it("space before: the block's own, else heading-above for a shown heading, else the section gap", () => {
    const card = (extra: object): Block => ({ id: "c", type: "card", heading: "", label: "", lines: ["X"], ...extra });
    expect(types(build([card({ spaceBefore: 0 })]).blocks)).toEqual(["single-card"]);
    expect(types(build([card({})]).blocks)).toEqual(["spacer 84", "single-card"]);
    expect(types(build([card({ heading: "H", showHeading: false })]).blocks)).toEqual(["spacer 84", "single-card"]);
    expect(types(build([card({ heading: "H" })]).blocks)).toEqual(["spacer 44", "section-header", "single-card"]);
    expect(types(build([card({}), card({})], { stripLeadingSpace: true }).blocks)).toEqual([
      "single-card",
      "spacer 84",
      "single-card",
    ]);
  });

  it("card and text blocks: label and lines with their refs and box width", () => {
    const d = build([
      { id: "c1", type: "card", heading: "", spaceBefore: 0, label: "Directed by", lines: ["A", "B"], boxWidth: 40 },
      { id: "c2", type: "card", heading: "", spaceBefore: 0, label: " ", lines: ["L"] },
      { id: "t1", type: "text", heading: "", spaceBefore: 0, lines: ["Legal"] },
    ]);
    const [c1, c2, t1] = d.blocks as Extract<LayoutItem, { type: "single-card" }>[];
    expect(c1.boxPct).toBe(40);
    expect(c1.lines.map((l) => [l.text, l.ts.fontSize, l.ref])).toEqual([
      ["Directed by", 74, { k: "cardLabel", block: "c1" }],
      ["A", 96, { k: "cardLine", block: "c1", index: 0 }],
      ["B", 96, { k: "cardLine", block: "c1", index: 1 }],
    ]);
    expect(c2.lines.map((l) => l.ref)).toEqual([{ k: "legal", block: "c2", index: 0 }]);
    expect(t1.lines.map((l) => [l.ts.fontSize, l.ref])).toEqual([[48, { k: "legal", block: "t1", index: 0 }]]);
  });

  it("names blocks: inline list, column grid or full width, blank names dropped", () => {
    const rows = [
      { id: "r1", name: "A" },
      { id: "r2", name: " " },
      { id: "r3", name: "C" },
    ];
    const base = { id: "n1", type: "names", heading: "", spaceBefore: 0, rows } as const;
    const inline = build([{ ...base, inline: "stacked" }]).blocks[0];
    expect(inline).toMatchObject({
      type: "inline",
      items: ["A", "C"],
      sep: "   •   ",
      ref: { k: "inlineList", block: "n1" },
    });
    expect(build([{ ...base, inline: "runin", separator: "slash" }]).blocks[0]).toMatchObject({ sep: "   /   " });
    const grid = build([{ ...base, columns: 3 }]).blocks[0] as Extract<LayoutItem, { type: "grid" }>;
    expect(grid.cells.map((c) => c.lines[0].ref.row)).toEqual(["r1", "r3"]);
    expect(build([base]).blocks[0]).toMatchObject({ type: "full-width", lines: ["A", "C"] });
  });

  it("plain pairs give one gutter pair per row; columns give a grid that folds blank roles into the cell above", () => {
    const rows = rowsOf([["Producer", 2]]);
    const d = build([pairs("p1", rows)]);
    expect(
      d.blocks.map((b) => (b.type === "gutter-pair" ? [b.role, b.name, b.roleRef?.row, b.nameRef.row] : b.type)),
    ).toEqual([
      ["Producer", rows[0].name, rows[0].id, rows[0].id],
      ["", rows[1].name, rows[1].id, rows[1].id],
    ]);
    const g = build([pairs("p1", rows, { columns: 2 })]).blocks[0] as Extract<LayoutItem, { type: "grid" }>;
    expect(g.cells.map((c) => c.lines.map((l) => l.text))).toEqual([["Producer", rows[0].name, rows[1].name]]);
  });

  it("stacked and run-in pairs become runs", () => {
    const rows = rowsOf([
      ["Grip", 2],
      ["Gaffer", 1],
    ]);
    const stacked = build([pairs("p1", rows, { inline: "stacked" })]).blocks;
    expect(stacked.map((b) => b.type === "runs" && [b.head?.text, b.items.map((i) => i.join), b.apart])).toEqual([
      ["Grip", ["   •   ", "   •   "], true],
      ["Gaffer", ["   •   "], undefined],
    ]);
    const runin = build([pairs("p1", rows, { inline: "runin" })]).blocks[0] as Extract<LayoutItem, { type: "runs" }>;
    expect(runin.items.map((i) => [i.text, i.join, i.glue ?? false])).toEqual([
      ["Grip", "   •   ", false],
      [rows[0].name, " ", true],
      [rows[1].name, ",  ", false],
      ["Gaffer", "   •   ", false],
      [rows[2].name, " ", true],
    ]);
    // Laid out, the run-in block is one line group with the role glued to its first name.
    const r = layoutDoc(build([pairs("p1", rows, { inline: "runin" })], {}, { ...config, width: 4000 }), m);
    // The blank join after a role is not drawn but keeps its width.
    expect(r.lines.map((l) => l.text).join("")).toBe(
      `Grip${rows[0].name},  ${rows[1].name}   •   Gaffer${rows[2].name}`,
    );
    const roleTs = r.lines[0].ts;
    expect(r.lines[1].anchorX).toBeCloseTo(r.lines[0].anchorX + m.measureText("Grip ", roleTs));
    expect(new Set(r.lines.map((l) => l.y)).size).toBe(1);
  });

  it("by credit: runs of 2, 8 and 2 names give pairs, a list and pairs; short stretches between long runs are lists", () => {
    const rows = rowsOf([
      ["Writer", 2],
      ["Grip", 8],
      ["Driver", 2],
    ]);
    const d = build([pairs("p1", rows, { byCredit: true })]);
    expect(types(d.blocks)).toEqual([
      "gutter-pair",
      "gutter-pair",
      "spacer 42.1",
      "runs",
      "spacer 42.1",
      "gutter-pair",
      "gutter-pair",
    ]);
    const [first, second] = d.blocks as Extract<LayoutItem, { type: "gutter-pair" }>[];
    expect([first.role, second.role]).toEqual(["Writer", ""]);
    expect(d.blocks[3]).toMatchObject({ type: "runs", head: { text: "Grip" }, measure: 0.6, perLine: 4 });

    const between = rowsOf([
      ["A", 8],
      ["B", 2],
      ["C", 1],
      ["D", 8],
    ]);
    const t = types(build([pairs("p2", between, { byCredit: true })]).blocks);
    expect(t.filter((x) => x === "runs")).toHaveLength(4);
    expect(t.filter((x) => x === "gutter-pair")).toHaveLength(0);
    expect(t[t.length - 1]).toBe("runs");

    const grid = build([pairs("p3", rowsOf([["Grip", 12]]), { byCredit: true, lists: "grid" })]).blocks;
    expect(types(grid)).toEqual(["spacer 42.1", "runs", "grid"]);
    expect(grid[2]).toMatchObject({ across: true, columns: 4 });
    // Short runs of more than three names: one pair with the rest as extra names.
    const four = build([pairs("p4", rowsOf([["Grip", 4]]), { byCredit: true })]).blocks;
    expect(four).toHaveLength(1);
    expect((four[0] as Extract<LayoutItem, { type: "gutter-pair" }>).more?.names).toHaveLength(3);
    // On cards every short run is a pair per name and long lists are grids by default.
    const onCard = build([
      pairs(
        "p5",
        rowsOf([
          ["Grip", 5],
          ["Best", 7],
        ]),
        { byCredit: true, card: {} },
      ),
    ]).blocks;
    expect(types(onCard)).toEqual([
      "gutter-pair",
      "gutter-pair",
      "gutter-pair",
      "gutter-pair",
      "gutter-pair",
      "spacer 42.1",
      "runs",
      "grid",
    ]);
  });

  it("by credit: department heads are set apart in a document of thirty or more runs", () => {
    expect(
      ["Key Grip", "Production Designer", "Best Boy Electric", "Supervising Editor"].every(isDepartmentHeadRole),
    ).toBe(true);
    expect(["Grip", "Keyboard Player", "Headless Horseman", "Editor"].some(isDepartmentHeadRole)).toBe(false);
    const heads = rowsOf([
      ["Key Grip", 1],
      ["Gaffer", 1],
      ["Grip A", 1],
      ["Grip B", 1],
      ["Grip C", 1],
      ["Grip D", 1],
      ["Grip E", 1],
    ]);
    const filler = Array.from({ length: 23 }, (_, i) => pairs(`f${i}`, rowsOf([[`Role ${i}`, 1]])));
    const big = build([pairs("p1", heads, { byCredit: true }), ...filler]).blocks.filter(
      (b) => b.blockId === "p1" || b.type === "spacer",
    );
    expect(types(big).slice(0, 4)).toEqual(["gutter-pair", "gutter-pair", "spacer 42.1", "gutter-pair"]);
    const small = build([pairs("p1", heads, { byCredit: true })]).blocks;
    expect(types(small).includes("spacer 42.1")).toBe(false);
  });

  it("songs: one card per row with the song gap between, or a grid with a row gap", () => {
    const row = (id: string): SongRow => ({ id, title: "T", details: "", writtenBy: "W", performedBy: "P" });
    const block: Block = {
      id: "s1",
      type: "song",
      heading: "",
      spaceBefore: 0,
      columns: 1,
      rows: [row("a"), row("b")],
    };
    const d = build([block]);
    expect(d.blocks.map((b) => [b.type, b.gapAfter])).toEqual([
      ["single-card", 148],
      ["single-card", undefined],
    ]);
    const g = build([{ ...block, columns: 2, lineGap: 100 }]).blocks[0];
    expect(g).toMatchObject({ type: "grid", columns: 2, rowGap: 100, gapAfter: 100 });
  });

  it("logo blocks: sizes from aspect and height, cells, captions, picture fit", () => {
    const logo = (id: string, w: number, h: number, slot?: number) => ({
      id,
      src: `asset:${id}.png`,
      imgWidth: w,
      imgHeight: h,
      ...(slot !== undefined ? { slot } : {}),
    });
    const block: Block = {
      id: "g1",
      type: "logo",
      heading: "",
      spaceBefore: 0,
      logos: [logo("l1", 400, 100, 2), logo("l2", 100, 100)],
      columns: 3,
      gridRows: 1,
      cells: 3,
      logoHeight: 200,
      gapX: 120,
      gapY: 80,
      captions: { "0": "One\n \nTwo " },
      corner: 10,
    };
    const item = build([block], {}, { ...config, height: 1080 }).blocks[0] as Extract<
      LayoutItem,
      { type: "logo-grid" }
    >;
    expect(item.items.map((i) => [i.id, i.cell, i.w, i.h, i.src])).toEqual([
      ["l2", 0, 100, 100, "asset:l2.png"],
      ["l1", 2, 400, 100, "asset:l1.png"],
    ]);
    expect(item).toMatchObject({ gapX: 60, gapY: 40, emptyCellW: 240, emptyCellH: 100, radius: 5, rowSizes: [3] });
    expect(item.captions?.[0].map((c) => c.text)).toEqual(["One", "Two"]);
    const pic = build([{ ...block, picture: true, cells: undefined }]).blocks[0];
    expect(pic).toMatchObject({ picture: true, fit: "fit" });
    expect((pic as { rowSizes?: number[]; captions?: object }).captions).toBeUndefined();
  });

  it("treated logos: keyed sources, ink crops and even sizes from the ink aspect", () => {
    const block: Block = {
      id: "g2",
      type: "logo",
      heading: "",
      spaceBefore: 0,
      logos: [
        { id: "l1", src: "asset:a.png", imgWidth: 400, imgHeight: 100, ink: [0, 0, 1, 1] },
        { id: "l2", src: "asset:b.png", imgWidth: 200, imgHeight: 200, ink: [0.25, 0, 0.5, 1] },
      ],
      columns: 3,
      gridRows: 1,
      logoHeight: 100,
      gapX: 0,
      gapY: 0,
      tone: "white",
      keyBackground: true,
      evenSizes: true,
    };
    const item = build([block]).blocks[0] as Extract<LayoutItem, { type: "logo-grid" }>;
    // Aspects 4 and 0.5, median √2: factors min(1.4, √(√2 / 4)) and min(1.4, √(√2 / 0.5)).
    const f1 = Math.sqrt(Math.SQRT2 / 4);
    expect(item.items.map((i) => [i.src, i.w, i.h, i.crop])).toEqual([
      ["asset:a.png#ov-logo:white", Math.round(4 * 100 * f1), Math.round(100 * f1), [0, 0, 1, 1]],
      ["asset:b.png#ov-logo:white", Math.round(0.5 * 140), 140, [0.25, 0, 0.5, 1]],
    ]);
    // Without treatment or even sizes the ink box is not used.
    const plain = build([{ ...block, tone: undefined, keyBackground: false, evenSizes: false }])
      .blocks[0] as typeof item;
    expect(plain.items.map((i) => [i.src, i.w, i.h, i.crop])).toEqual([
      ["asset:a.png", 400, 100, undefined],
      ["asset:b.png", 100, 100, undefined],
    ]);
  });

  it("pinned pictures follow the block's items", () => {
    const block: Block = {
      id: "c1",
      type: "card",
      heading: "",
      spaceBefore: 0,
      label: "",
      lines: ["X"],
      pictures: [
        { id: "p1", src: "asset:p.png", imgWidth: 300, imgHeight: 200, height: 100, x: 0.25, y: 40, corner: 4 },
        { id: "p2", src: "", imgWidth: 1, imgHeight: 1, height: 1, x: 0, y: 0 },
      ],
    };
    const d = build([block], {}, { ...config, height: 1080 });
    expect(d.blocks[1]).toEqual({
      type: "pictures",
      blockId: "c1",
      items: [{ id: "p1", src: "asset:p.png", cx: 250, dy: 20, w: 75, h: 50, radius: 2 }],
    });
  });

  it("split: the larger lead goes before the split, lane items carry their box", () => {
    const left: Block = {
      id: "a",
      type: "card",
      heading: "",
      spaceBefore: 10,
      label: "",
      lines: ["L"],
      split: { id: "s1", lane: "left" },
    };
    const right: Block = {
      id: "b",
      type: "card",
      heading: "",
      spaceBefore: 30,
      label: "",
      lines: ["R"],
      split: { id: "s1", lane: "right" },
    };
    const d = build([left, right], { splits: { s1: { ratio: 50, gap: -5 } } });
    expect(types(d.blocks)).toEqual(["spacer 30", "split", "single-card", "split", "single-card", "split"]);
    expect(d.blocks[1]).toEqual({ type: "split", phase: "start", id: "s1", gap: 0 });
    expect(d.blocks[2].lane).toEqual({ x0: 100, w: 385 });
    expect(d.blocks[4].lane).toEqual({ x0: 515, w: 385 });
    expect(types(build([left, right], { stripLeadingSpace: true }).blocks)[0]).toBe("split");
    const r = layoutDoc(d, m);
    expect(r.splits[0].top).toBe(30);
  });
});

describe("songLines", () => {
  const ts = styles.song;
  const row = (extra: Partial<SongRow>): SongRow => ({
    id: "r",
    title: "“T”",
    details: "",
    writtenBy: "",
    performedBy: "",
    ...extra,
  });
  it.each([
    [{ writtenBy: "Ann Lee", performedBy: "ann lee" }, ["“T”", "Written and performed by Ann Lee"]],
    [{ writtenBy: "Traditional", details: "Arranged by Bo Kay" }, ["“T”", "Traditional, arranged by Bo Kay"]],
    [{ writtenBy: "A", performedBy: "B", details: "Extra" }, ["“T”", "Written by A", "Performed by B", "Extra"]],
    [
      { publishedBy: "Pub", courtesyOf: "Label", licensedBy: "By arrangement with X" },
      ["“T”", "Published by Pub", "Courtesy of Label", "By arrangement with X"],
    ],
  ])("%o", (extra, lines) => {
    expect(songLines(row(extra), ts, ts, "s1", true).map((l) => l.text)).toEqual(lines);
  });

  it("hides publishers when asked and names each line's field", () => {
    const out = songLines(row({ writtenBy: "A", publishedBy: "Pub", details: "D" }), ts, ts, "s1", false);
    expect(out.map((l) => l.ref.field)).toEqual(["title", "writtenBy", "details"]);
    expect(out[1].ref).toEqual({ k: "song", block: "s1", row: "r", field: "writtenBy" });
  });
});

describe("rolls from every starter template lay out completely", () => {
  const kinds: NewRollKind[] = ["full", "simple", "episode", "episodeSimple", "blank"];
  it.each(kinds)("%s", (kind) => {
    const roll =
      kind === "blank" ? blankRoll(newRollConfig("film")) : buildNewRoll({ config: newRollConfig("film"), kind });
    const r = layoutDoc(rollLayoutDoc(roll), m);
    expect(r.totalHeight).toBeGreaterThan(2 * roll.config.height);
    for (const b of roll.blocks) expect(r.tops[b.id], b.id).toBeGreaterThanOrEqual(roll.config.height);
    for (const l of r.lines) {
      expect(Number.isFinite(l.y) && Number.isFinite(l.anchorX) && l.lineHeight > 0).toBe(true);
    }
    const texts = new Set(r.lines.map((l) => l.text));
    for (const b of roll.blocks) {
      if (b.type === "card") for (const line of b.lines) if (line.trim()) expect(texts.has(line)).toBe(true);
      if (b.type === "pairs")
        for (const row of b.rows)
          if (row.name.trim()) expect(r.lines.some((l) => l.text.includes(row.name))).toBe(true);
    }
    expect(r.breaks).toEqual([...r.breaks].sort((a, b) => a - b));
  });
});
