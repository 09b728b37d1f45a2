// The edge cases of layout, layout documents and card pages, one row each.
import { describe, expect, it } from "vitest";
import {
  defaultRollConfig,
  defaultTextStyle,
  migrateRoll,
  newDefaultLayout,
  newDefaultStyleSheet,
  type Block,
  type RollLayout,
} from "../model";
import { buildLayoutDoc } from "./blocks";
import { layoutDoc } from "./engine";
import { splitLanes } from "./geometry";
import { setMeasureContext, sharedMeasurer as m } from "./measure";
import { paginateCard } from "./pagination";
import { slideWindows, windowAlpha } from "./slides";
import { songLines } from "./songs";
import { buildTimeline } from "./timeline";
import type { LayoutItem, LayoutResult } from "./types";

// No canvas: every width follows the fixed 0.5 em rule, every ascent 0.8 em.
setMeasureContext(null);

const ts = (size = 20) => ({ ...defaultTextStyle, fontSize: size, leading: 1, textCase: "none" as const });
const baseLayout: RollLayout = { gutterGap: 20, blockGap: 10, sectionGap: 0, headingGap: 5 };
const lay = (blocks: LayoutItem[], layout: Partial<RollLayout> = {}): LayoutResult =>
  layoutDoc(
    { config: { ...defaultRollConfig, width: 1000, height: 1000 }, layout: { ...baseLayout, ...layout }, blocks },
    m,
  );
const ref = { k: "name" as const, block: "b" };
const lanes = splitLanes({ ratio: 50 }, 1000);
const pair = (role: string, blockId = "b"): LayoutItem => ({
  type: "gutter-pair",
  blockId,
  role,
  roleTs: ts(),
  name: "NAME",
  nameTs: ts(),
  nameRef: ref,
});
const fw = (blockId: string, lane?: typeof lanes.left): LayoutItem => ({
  type: "full-width",
  blockId,
  lines: ["TEXT"],
  ts: ts(),
  refs: [ref],
  ...(lane ? { lane } : {}),
});
const build = (blocks: Block[], options = {}) =>
  buildLayoutDoc(
    blocks,
    { ...defaultRollConfig, width: 1000, height: 2160 },
    newDefaultStyleSheet(),
    newDefaultLayout(),
    options,
  );
const kinds = (items: LayoutItem[]) => items.map((i) => i.type);
const pageCard = (heights: number[]): LayoutResult => {
  let y = 0;
  const lines = heights.map((h, i) => {
    const l = { text: `U${i}`, ts: ts(), y, align: "center" as const, anchorX: 0, lineHeight: h };
    y += h;
    return l;
  });
  return {
    lines,
    images: [],
    slots: [],
    totalHeight: y,
    width: 1000,
    breaks: lines.map((l) => l.y),
    tops: {},
    splits: [],
  };
};

const cases: [string, () => void][] = [
  [
    "a roll written by hand with only its size, rate and credits runs for a real time",
    () => {
      const rows = [0, 1, 2].map((i) => ({ id: `r${i}`, role: "Grip", name: `Person ${i}` }));
      const roll = migrateRoll({
        version: 7,
        config: { width: 1920, height: 1080, fps: 24 },
        blocks: [{ id: "b", type: "pairs", heading: "CREW", rows }],
      });
      expect(buildTimeline(roll).totalDuration).toBeGreaterThan(1);
    },
  ],
  [
    "empty item list: no lines, height 0, no breaks, empty tops",
    () => expect(lay([])).toMatchObject({ lines: [], totalHeight: 0, breaks: [], tops: {} }),
  ],
  [
    "heading then card: no break between them, the next candidate is the following item's",
    () => {
      const r = lay([
        { type: "section-header", text: "H", ts: ts(), blockId: "b", ref },
        { type: "single-card", blockId: "b", lines: [{ text: "C", ts: ts(), ref }] },
        fw("c"),
      ]);
      expect(r.breaks).toEqual([r.tops.c]);
    },
  ],
  [
    "no breaks inside splits; the split start is a candidate",
    () => {
      const r = lay([
        fw("a"),
        { type: "split", phase: "start", id: "s" },
        fw("l1", lanes.left),
        fw("l2", lanes.left),
        { type: "split", phase: "lane", id: "s" },
        fw("r1", lanes.right),
        { type: "split", phase: "end", id: "s" },
      ]);
      expect(r.breaks).toEqual([0, r.splits[0].top]);
    },
  ],
  [
    "a pair with a blank role still places the name and proposes no break",
    () => {
      const r = lay([pair("")]);
      expect(r.lines.map((l) => l.text)).toEqual(["NAME"]);
      expect(r.breaks).toEqual([]);
    },
  ],
  [
    "two pairs in left mode share one role start, set by the widest role of the document",
    () => {
      const r = lay([pair("AB", "b1"), pair("ABCDEFGH", "b2")], { pairAlign: "left" });
      expect(r.lines.filter((l) => l.text.startsWith("AB")).map((l) => l.anchorX)).toEqual([400, 400]);
    },
  ],
  [
    "a dot leader with less than two dots of room is omitted",
    () => expect(lay([pair("ROLE")], { pairLeader: "dots", gutterGap: 8 }).lines).toHaveLength(2),
  ],
  [
    "five names that fit 0.8 W make one inline line joined by blank-bullet-blank",
    () =>
      expect(
        lay([{ type: "inline", blockId: "b", items: ["A", "B", "C", "D", "E"], ts: ts(), ref }]).lines.map(
          (l) => l.text,
        ),
      ).toEqual(["A   •   B   •   C   •   D   •   E"]),
  ],
  [
    "an across grid of 5 cells that fit 4 columns uses 3, the last row on columns 0 and 2",
    () => {
      const cells = [1, 2, 3, 4, 5].map((i) => ({ lines: [{ text: `N${i}`, ts: ts(), ref }] }));
      const r = lay([{ type: "grid", blockId: "b", across: true, columns: 4, cells }]);
      const xs = r.lines.map((l) => l.anchorX);
      expect([xs[3], xs[4]]).toEqual([xs[0], xs[2]]);
      expect(new Set(r.lines.map((l) => l.y)).size).toBe(2);
    },
  ],
  [
    "a logo grid with 2 logos and gridRows 2 at 3 columns has 4 slots",
    () => {
      const r = lay([
        {
          type: "logo-grid",
          blockId: "b",
          columns: 3,
          gridRows: 2,
          gapX: 0,
          gapY: 0,
          emptyCellW: 24,
          emptyCellH: 10,
          radius: 0,
          items: [
            { id: "1", src: "a", w: 10, h: 10 },
            { id: "2", src: "b", w: 10, h: 10 },
          ],
        },
      ]);
      expect(r.slots).toHaveLength(4);
    },
  ],
  [
    "a picture-only right lane is moved down by half the difference",
    () => {
      const r = lay([
        { type: "split", phase: "start", id: "s" },
        fw("l1", lanes.left),
        fw("l2", lanes.left),
        { type: "split", phase: "lane", id: "s" },
        {
          type: "logo-grid",
          blockId: "p",
          lane: lanes.right,
          picture: true,
          columns: 1,
          gridRows: 1,
          gapX: 0,
          gapY: 0,
          emptyCellW: 0,
          emptyCellH: 0,
          radius: 0,
          items: [{ id: "1", src: "a", w: 100, h: 10 }],
        },
        { type: "split", phase: "end", id: "s" },
      ]);
      // Left 60 high, right 20: moved down by 20.
      expect(r.images[0].y).toBe(20);
    },
  ],
  [
    "splitLanes at W 1000 and ratio 50",
    () => expect(lanes).toEqual({ left: { x0: 100, w: 385 }, right: { x0: 515, w: 385 } }),
  ],
  [
    "a lane wider than its band is scaled; fit records the factor and sizes shrink by it",
    () => {
      const r = lay([
        { type: "split", phase: "start", id: "s" },
        { type: "full-width", blockId: "l", lane: lanes.left, lines: ["X".repeat(77)], ts: ts(), refs: [ref] },
        { type: "split", phase: "lane", id: "s" },
        { type: "split", phase: "end", id: "s" },
      ]);
      expect(r.splits[0].lanes.left.fit).toBeCloseTo(0.5);
      expect(r.lines[0].ts.fontSize).toBeCloseTo(10);
    },
  ],
  [
    "a padded document of an empty roll is two frame-high spacers",
    () => {
      const d = build([], { pad: true });
      expect(d.blocks).toEqual([
        { type: "spacer", height: 2160 },
        { type: "spacer", height: 2160 },
      ]);
      expect(layoutDoc(d, m)).toMatchObject({ totalHeight: 4320, lines: [] });
    },
  ],
  [
    "spaceBefore 0 and a hidden heading give no spacer",
    () =>
      expect(
        kinds(
          build([{ id: "c", type: "card", heading: "H", showHeading: false, spaceBefore: 0, label: "", lines: ["X"] }])
            .blocks,
        ),
      ).toEqual(["single-card"]),
  ],
  [
    "a card document with stripLeadingSpace starts with the heading",
    () =>
      expect(
        kinds(
          build([{ id: "c", type: "names", heading: "H", rows: [{ id: "r", name: "N" }] }], { stripLeadingSpace: true })
            .blocks,
        )[0],
      ).toBe("section-header"),
  ],
  [
    "a split takes the larger space before; neither lane starts with a spacer",
    () => {
      const d = build([
        {
          id: "a",
          type: "card",
          heading: "",
          spaceBefore: 10,
          label: "",
          lines: ["L"],
          split: { id: "s", lane: "left" },
        },
        {
          id: "b",
          type: "card",
          heading: "",
          spaceBefore: 40,
          label: "",
          lines: ["R"],
          split: { id: "s", lane: "right" },
        },
      ]);
      expect(kinds(d.blocks)).toEqual(["spacer", "split", "single-card", "split", "single-card", "split"]);
      expect(d.blocks[0]).toEqual({ type: "spacer", height: 40 });
    },
  ],
  [
    "the same writer and performer in other case: one 'Written and performed by' line",
    () =>
      expect(
        songLines(
          { id: "r", title: "T", details: "", writtenBy: "Ann", performedBy: "ANN" },
          ts(),
          ts(),
          "s",
          true,
        ).map((l) => l.text),
      ).toEqual(["T", "Written and performed by Ann"]),
  ],
  [
    "a traditional song arranged by someone: 'Traditional, arranged by' and no details line",
    () =>
      expect(
        songLines(
          { id: "r", title: "T", details: "arranged by Bo", writtenBy: "traditional", performedBy: "" },
          ts(),
          ts(),
          "s",
          true,
        ).map((l) => l.text),
      ).toEqual(["T", "Traditional, arranged by Bo"]),
  ],
  [
    "by credit, runs of 2, 8 and 2: pairs with the role on the first, a list, pairs",
    () => {
      let id = 0;
      const rows = (
        [
          ["A", 2],
          ["B", 8],
          ["C", 2],
        ] as const
      ).flatMap(([role, n]) =>
        Array.from({ length: n }, (_, i) => ({ id: `r${id++}`, role: i === 0 ? role : "", name: `N${id}` })),
      );
      const d = build([{ id: "p", type: "pairs", heading: "", spaceBefore: 0, byCredit: true, rows }]);
      expect(kinds(d.blocks)).toEqual([
        "gutter-pair",
        "gutter-pair",
        "spacer",
        "runs",
        "spacer",
        "gutter-pair",
        "gutter-pair",
      ]);
      expect(d.blocks.flatMap((b) => (b.type === "gutter-pair" ? [b.role] : []))).toEqual(["A", "", "C", ""]);
    },
  ],
  [
    "a card with no content gives exactly one empty page",
    () => expect(paginateCard(pageCard([]), 1000, { fill: 0.8, contd: "suffix", maxPerCard: 0 })).toHaveLength(1),
  ],
  [
    "content within 0.8 of the frame: one page, no overflow",
    () =>
      expect(
        paginateCard(pageCard([400, 400]), 1000, { fill: 0.8, contd: "suffix", maxPerCard: 0 }).map((p) => p.overflows),
      ).toEqual([false]),
  ],
  [
    "two pages at P are packed at the smallest height that still gives two",
    () =>
      expect(
        paginateCard(pageCard(Array(9).fill(100)), 1000, { fill: 0.8, contd: "suffix", maxPerCard: 0 }).map(
          (p) => p.units,
        ),
      ).toEqual([5, 4]),
  ],
  [
    "maxPerCard 1: every unit a page",
    () =>
      expect(paginateCard(pageCard([1, 1, 1]), 1000, { fill: 0.8, contd: "suffix", maxPerCard: 1 })).toHaveLength(3),
  ],
  [
    "a unit taller than the page is a page of its own and overflows",
    () =>
      expect(
        paginateCard(pageCard([100, 1000]), 1000, { fill: 0.8, contd: "suffix", maxPerCard: 0 }).map((p) => [
          p.units,
          p.overflows,
        ]),
      ).toEqual([
        [1, false],
        [1, true],
      ]),
  ],
  [
    "holds 3, 3 and 6 over 12 s with a 0.5 s dissolve",
    () =>
      expect(
        slideWindows({ lengths: [3, 3, 6], transition: "dissolve", transitionSec: 0.5 }, 0, 12, false).map((w) => [
          w.from,
          w.to,
        ]),
      ).toEqual([
        [0, 3.5],
        [3, 6.5],
        [6, 12],
      ]),
  ],
  [
    "windowAlpha halfway through a 0.5 s fade-in is 0.5; at `to` it is 0",
    () => {
      const w = { from: 0, to: 2, in: 0.5, out: 0 };
      expect([windowAlpha(w, 0.25), windowAlpha(w, 2)]).toEqual([0.5, 0]);
    },
  ],
];

describe("edge cases", () => {
  it.each(cases)("%s", (_name, check) => check());
});
