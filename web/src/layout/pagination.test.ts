import { describe, expect, it } from "vitest";
import { defaultTextStyle } from "../model";
import { cardUnits, paginateCard, type PageSettings } from "./pagination";
import { attachSlideWindows, slideWindows, windowAlpha } from "./slides";
import type { LayoutImage, LayoutLine, LayoutResult } from "./types";

const ts = { ...defaultTextStyle, fontSize: 20, leading: 1 };
const settings: PageSettings = { fill: 0.8, contd: "suffix", maxPerCard: 0 };

function line(text: string, y: number, h: number, heading = false): LayoutLine {
  return {
    text,
    ts,
    y,
    align: "center",
    anchorX: 500,
    lineHeight: h,
    blockId: "b1",
    ...(heading ? { ref: { k: "heading" as const, block: "b1" } } : { ref: { k: "name" as const, block: "b1" } }),
  };
}

function result(lines: LayoutLine[], breaks: number[], images: LayoutImage[] = []): LayoutResult {
  return { lines, images, slots: [], totalHeight: 0, width: 1000, breaks, tops: { b1: 0 }, splits: [] };
}

/** A card of units of the given heights with `gap` between them, optionally under a 40 px heading. */
function card(heights: number[], gap = 10, heading = false): LayoutResult {
  const lines: LayoutLine[] = [];
  const breaks: number[] = [];
  let y = 0;
  if (heading) {
    lines.push(line("CAST", 0, 40, true));
    y = 50;
  }
  heights.forEach((h, i) => {
    if (i > 0) breaks.push(y);
    lines.push(line(`U${i}`, y, h));
    y += h + gap;
  });
  return result(lines, breaks);
}

function rng(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/** Greedy packing at the full page height, written independently of the module. */
function greedyPages(tops: number[], bottoms: number[], P: number, A: number, maxPer: number): number {
  let pages = 0;
  let i = 0;
  while (i < tops.length) {
    const cap = pages === 0 ? P : Math.max(1, P - A);
    const first = i++;
    while (i < tops.length && bottoms[i] - tops[first] <= cap && (maxPer <= 0 || i - first < maxPer)) i++;
    pages++;
  }
  return pages;
}

describe("paginateCard", () => {
  it("an empty card gives exactly one empty page", () => {
    const pages = paginateCard(result([], []), 1000, settings);
    expect(pages).toHaveLength(1);
    expect(pages[0]).toMatchObject({ contentHeight: 0, index: 0, count: 1, units: 0, overflows: false });
    expect(pages[0].layout).toMatchObject({ lines: [], images: [], slots: [], totalHeight: 0 });
  });

  it("content within 0.8 of the frame is one page that does not overflow", () => {
    const pages = paginateCard(card([100, 100, 100]), 1000, settings);
    expect(pages).toHaveLength(1);
    expect(pages[0]).toMatchObject({ contentHeight: 320, count: 1, units: 3, overflows: false });
  });

  it("two pages at the page height are repacked at the smallest height that still gives two", () => {
    const pages = paginateCard(card(Array(10).fill(100), 0), 1000, settings);
    expect(pages.map((p) => p.units)).toEqual([5, 5]);
    expect(pages.map((p) => p.contentHeight)).toEqual([500, 500]);
    expect(pages[1].layout.lines.map((l) => [l.text, l.y])).toEqual([
      ["U5", 0],
      ["U6", 100],
      ["U7", 200],
      ["U8", 300],
      ["U9", 400],
    ]);
  });

  it("continuation pages repeat the heading with the suffix, plain, or not at all", () => {
    const layout = card(Array(10).fill(100), 0, true);
    const suffix = paginateCard(layout, 1000, settings);
    expect(suffix.length).toBeGreaterThan(1);
    // Allowance 50: content starts there, the heading sits at 0.
    expect(suffix[1].layout.lines.slice(0, 2).map((l) => [l.text, l.y])).toEqual([
      ["CAST (CONT’D)", 0],
      [suffix[1].layout.lines[1].text, 50],
    ]);
    expect(suffix[0].layout.lines[0].text).toBe("CAST");
    const plain = paginateCard(layout, 1000, { ...settings, contd: "plain" });
    expect(plain[1].layout.lines[0].text).toBe("CAST");
    const none = paginateCard(layout, 1000, { ...settings, contd: "none" });
    expect(none[1].layout.lines[0].text).not.toBe("CAST");
    expect(none[1].layout.lines[0].y).toBe(0);
  });

  it("maxPerCard 1 makes every unit a page; an oversize unit is a page of its own and overflows", () => {
    expect(paginateCard(card([10, 10, 10]), 1000, { ...settings, maxPerCard: 1 }).map((p) => p.units)).toEqual([
      1, 1, 1,
    ]);
    const pages = paginateCard(card([100, 900, 100]), 1000, settings);
    expect(pages.map((p) => [p.units, p.overflows])).toEqual([
      [1, false],
      [1, true],
      [1, false],
    ]);
  });

  it("moves pinned images, slots, block tops and splits with the page", () => {
    const layout = card([500, 500]);
    layout.images.push({ src: "p", x: 0, y: 520, width: 10, height: 10, blockId: "b1" });
    layout.slots.push({ x: 0, y: 600, w: 5, h: 5, cell: 0 });
    layout.splits.push({
      id: "s",
      top: 510,
      bottom: 1010,
      lanes: {
        left: { band: { x0: 0, w: 1 }, blockIds: [], lines: [1, 2], images: [0, 1] },
        right: { band: { x0: 0, w: 1 }, blockIds: [], lines: [2, 2], images: [1, 1] },
      },
    });
    const [first, second] = paginateCard(layout, 1000, settings);
    expect(first.layout.splits).toEqual([]);
    expect(second.layout.images[0].y).toBe(10);
    expect(second.layout.slots[0].y).toBe(90);
    expect(second.layout.tops.b1).toBe(-510);
    expect(second.layout.splits[0]).toMatchObject({ top: 0, bottom: 500, lanes: { left: { lines: [0, 0] } } });
    expect(second.layout.breaks).toEqual([]);
  });

  it("holds its invariants over generated unit heights", () => {
    const rand = rng(7);
    for (let run = 0; run < 300; run++) {
      const n = 1 + Math.floor(rand() * 25);
      const heights = Array.from({ length: n }, () => (rand() < 0.05 ? 900 : 10 + Math.floor(rand() * 200)));
      const heading = rand() < 0.5;
      const maxPer = rand() < 0.2 ? 1 + Math.floor(rand() * 4) : 0;
      const s: PageSettings = { fill: 0.8, contd: rand() < 0.3 ? "none" : "suffix", maxPerCard: maxPer };
      const layout = card(heights, 10, heading);
      const pages = paginateCard(layout, 1000, s);
      const units = cardUnits(layout);
      const A = heading && s.contd !== "none" ? 50 : 0;
      expect(pages.length).toBe(
        greedyPages(
          units.map((u) => u.top),
          units.map((u) => u.bottom),
          800,
          A,
          maxPer,
        ),
      );
      // Every unit on exactly one page, in order.
      const shown = pages.flatMap((p, i) =>
        p.layout.lines.filter((_l, k) => !(i > 0 && A > 0 && k === 0)).map((l) => l.text),
      );
      expect(shown).toEqual(layout.lines.map((l) => l.text));
      expect(pages.reduce((sum, p) => sum + p.units, 0)).toBe(units.length);
      for (const p of pages) {
        expect(p.count).toBe(pages.length);
        if (p.units > 1) expect(p.overflows).toBe(false);
        if (maxPer > 0) expect(p.units).toBeLessThanOrEqual(maxPer);
      }
    }
  });
});

describe("slide windows", () => {
  it("holds 3, 3 and 6 over 12 s share the span; dissolving windows run into their successors", () => {
    const w = slideWindows({ lengths: [3, 3, 6], transition: "dissolve", transitionSec: 0.5 }, 0, 12, false);
    expect(w).toEqual([
      { from: 0, to: 3.5, in: 0, out: 0 },
      { from: 3, to: 6.5, in: 0.5, out: 0 },
      { from: 6, to: 12, in: 0.5, out: 0 },
    ]);
    const edges = slideWindows({ lengths: [3, 3, 6], transition: "dissolve", transitionSec: 0.5 }, 0, 12, true);
    expect([edges[0].in, edges[2].out]).toEqual([0.5, 0.5]);
  });

  it("dip halves the transition fades, cut has none, short shares shorten the fades", () => {
    expect(slideWindows({ lengths: [1, 1], transition: "dip", transitionSec: 0.5 }, 0, 4, true)).toEqual([
      { from: 0, to: 2, in: 0.5, out: 0.25 },
      { from: 2, to: 4, in: 0.25, out: 0.5 },
    ]);
    expect(slideWindows({ lengths: [1, 1], transition: "cut", transitionSec: 0.5 }, 0, 4, true)).toEqual([
      { from: 0, to: 2, in: 0, out: 0 },
      { from: 2, to: 4, in: 0, out: 0 },
    ]);
    const short = slideWindows({ lengths: [1, 1] }, 0, 0.4, false);
    expect(short[1].in).toBeCloseTo(0.1);
    expect(slideWindows({ lengths: [] }, 0, 1, true)).toEqual([]);
  });

  it("windowAlpha", () => {
    const w = { from: 1, to: 3, in: 0.5, out: 0.5 };
    expect(windowAlpha(w, 1.25)).toBe(0.5);
    expect(windowAlpha(w, 2)).toBe(1);
    expect(windowAlpha(w, 3)).toBe(0);
    expect(windowAlpha(w, 0.99)).toBe(0);
    expect(windowAlpha({ from: 0, to: 1, in: 0, out: 0 }, 0)).toBe(1);
  });

  it("attaches windows to slideshow images on cards and in scroll segments", () => {
    const slide = (index: number, y: number): LayoutImage => ({
      src: "p",
      x: 0,
      y,
      width: 10,
      height: 100,
      blockId: "g",
      logoId: `l${index}`,
      slide: { index, count: 2 },
    });
    const layout = result([], [], [slide(1, 2000), slide(0, 2000), { src: "q", x: 0, y: 0, width: 1, height: 1 }]);
    const asked: string[][] = [];
    const spec = (_id: string, ids: string[]) => (asked.push(ids), { lengths: [3, 3], transition: "cut" as const });
    attachSlideWindows(layout, true, 6, 0, 1000, spec, 1);
    expect(asked).toEqual([["l0", "l1"]]);
    expect(layout.images.map((i) => i.show)).toEqual([
      { from: 4, to: 7, in: 0, out: 0 },
      { from: 1, to: 4, in: 0, out: 0 },
      undefined,
    ]);
    // Scrolling at 100 px/s through a 1000 px frame: enters at (2000 - 1000) / 100, leaves at 2100 / 100.
    attachSlideWindows(layout, false, 30, 100, 1000, spec);
    expect(layout.images[1].show).toMatchObject({ from: 10 });
    expect(layout.images[0].show).toMatchObject({ to: 21 });
  });
});
