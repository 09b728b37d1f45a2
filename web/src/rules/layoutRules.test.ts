import { describe, expect, test } from "vitest";
import { setMeasureContext } from "../layout/measure";
import type { Timeline, TimelineSegment } from "../layout/timeline";
import type { LayoutImage, LayoutLine, LayoutResult, LayoutSplit } from "../layout/types";
import {
  blankRoll,
  defaultTextStyle,
  newDefaultRollConfig,
  type Block,
  type LogoBlock,
  type Roll,
  type TextStyle,
} from "../model/roll";
import type { Finding } from "./finding";
import { iatseLogoSize } from "./layoutRules";
import { rollFindings } from "./lint";

// No canvas: every character is half an em wide, so 20 px type gives 10 px a character.
setMeasureContext(null);
const ts: TextStyle = { ...defaultTextStyle, fontSize: 20, textCase: "none" };

function line(text: string, anchorX: number, more: Partial<LayoutLine> = {}): LayoutLine {
  return { text, ts, y: 100, align: "gutter-left", anchorX, lineHeight: 20, blockId: "b1", ...more };
}

function layoutOf(lines: LayoutLine[], images: LayoutImage[] = [], splits: LayoutSplit[] = []): LayoutResult {
  return { lines, images, slots: [], totalHeight: 1000, width: 1000, breaks: [], tops: {}, splits };
}

function rollOf(patch: Partial<Roll> = {}, config: Partial<Roll["config"]> = {}): Roll {
  const base = blankRoll(newDefaultRollConfig());
  return { ...base, blocks: [], ...patch, config: { ...base.config, width: 1000, height: 1080, ...config } };
}

function timelineOf(segments: TimelineSegment[], more: Partial<Timeline> = {}): Timeline {
  return {
    segments,
    totalDuration: 10,
    fps: 24,
    width: 1000,
    height: 1080,
    scrollPps: 0,
    stepPx: 0,
    gapScale: 1,
    runtime: null,
    fit: null,
    blockTimes: {},
    hasScroll: false,
    stops: [],
    ...more,
  };
}

function iatseBlock(name: string): LogoBlock {
  return {
    id: "bl",
    type: "logo",
    heading: "",
    logos: [{ id: "l1", src: "asset:a.png", imgWidth: 100, imgHeight: 100, name }],
    columns: 1,
    gridRows: 1,
    logoHeight: 100,
    gapX: 0,
    gapY: 0,
  };
}

const brief = (fs: Finding[]) => fs.map((f) => [f.rule, f.severity, f.message, f.blockId]);

describe("rules over the drawn layout", () => {
  // The frame is 1000 px wide, so title-safe starts 50 px in; "ABCDEFGHIJ" is 100 px wide.
  test.each<[string, Roll, LayoutResult, unknown[]]>([
    ["0.5 px past title-safe is ignored", rollOf(), layoutOf([line("ABCDEFGHIJ", 49.5)]), []],
    [
      "0.6 px past title-safe is a warning",
      rollOf(),
      layoutOf([line("ABCDEFGHIJ", 49.4)]),
      [
        [
          "safe-area",
          "warning",
          '"ABCDEFGHIJ" is 1px past title-safe, the inner 90% of the frame. Check it for a broadcast delivery.',
          "b1",
        ],
      ],
    ],
    [
      "off the frame is an error naming the overrun beyond the edge",
      rollOf(),
      layoutOf([line("ABCDEFGHIJ", 960)]),
      [["safe-area", "error", '"ABCDEFGHIJ" is 60px over. Shorten it, make the type smaller, or add a column.', "b1"]],
    ],
    [
      "three lines of one block past title-safe give one finding on the worst",
      rollOf(),
      layoutOf([
        line("AAAAAAAAAA", 45),
        line("BBBBBBBBBB", 20, { y: 120 }),
        line("CCCCCCCCCC", 30, { y: 140 }),
        line("   ", 0, { y: 160 }),
      ]),
      [
        [
          "safe-area",
          "warning",
          '"BBBBBBBBBB" is 30px past title-safe, the inner 90% of the frame. Check it for a broadcast delivery.',
          "b1",
        ],
      ],
    ],
    [
      "centred and right-set lines are measured from their anchor",
      rollOf(),
      layoutOf([
        line("ABCDEFGHIJ", 500, { align: "center" }),
        line("ABCDEFGHIJ", 140, { align: "gutter-right", blockId: "b2" }),
      ]),
      [
        [
          "safe-area",
          "warning",
          '"ABCDEFGHIJ" is 10px past title-safe, the inner 90% of the frame. Check it for a broadcast delivery.',
          "b2",
        ],
      ],
    ],
    [
      "a justified title running into its name",
      rollOf({ layout: { ...rollOf().layout, pairAlign: "justified" } }),
      layoutOf([
        line("Gaffer", 100, { ref: { k: "role", block: "b1", row: "r1" } }),
        line("Jo Bloggs", 150, { ref: { k: "name", block: "b1", row: "r1" } }),
      ]),
      [
        [
          "pair-overlap",
          "error",
          '"Gaffer" and its name overlap by 10px. Widen the pair margin, shorten one of them, or make the type smaller.',
          "b1",
        ],
      ],
    ],
    [
      "the same pair without justified pairs is a grid overlap",
      rollOf(),
      layoutOf([
        line("Gaffer", 100, { ref: { k: "role", block: "b1", row: "r1" } }),
        line("Jo Bloggs", 160.6, { ref: { k: "name", block: "b1", row: "r1" } }),
        line("Al Pine", 160, { y: 300, ref: { k: "name", block: "b1", row: "r2" } }),
        line("Bo Dean", 229.4, { y: 300, ref: { k: "name", block: "b1", row: "r3" } }),
      ]),
      [
        [
          "grid-overlap",
          "error",
          '"Al Pine" runs into "Bo Dean" by 1px. Widen the column spacing, use fewer columns, or make the type smaller.',
          "b1",
        ],
      ],
    ],
    [
      "a picture over a credit",
      rollOf(),
      layoutOf(
        [line("Hidden", 100, { y: 300 }), line("Clear", 100, { y: 600 })],
        [{ src: "asset:x.png", x: 150, y: 250, width: 100, height: 70, pictureId: "p1", blockId: "b9" }],
      ),
      [["picture-overlap", "warning", 'It covers "Hidden". Drag it clear on the preview, or make it smaller.', "b9"]],
    ],
    [
      "a picture touching a line by 1 px covers nothing",
      rollOf(),
      layoutOf(
        [line("Edge", 100, { y: 300 })],
        [{ src: "asset:x.png", x: 139, y: 250, width: 100, height: 51, pictureId: "p1", blockId: "b9" }],
      ),
      [],
    ],
  ])("%s", (_name, roll, layout, expected) => {
    expect(brief(rollFindings(roll, layout))).toEqual(expected);
  });

  test("split lanes that overlap, run off the frame and shrink a side", () => {
    const lane = (x0: number) => ({ x0, w: 500 });
    const lines = [
      line("LEFT SIDE WIDE ONE", 420, { blockId: "bl", lane: lane(0) }),
      line("R", 560, { blockId: "br", lane: lane(500) }),
      line("RIGHT RUNS OFF", 900, { blockId: "br", lane: lane(500), y: 140 }),
    ];
    const split: LayoutSplit = {
      id: "s1",
      top: 0,
      bottom: 200,
      lanes: {
        left: { band: lane(0), blockIds: ["bl"], lines: [0, 1], images: [0, 0], fit: 0.9 },
        right: { band: lane(500), blockIds: ["br"], lines: [1, 3], images: [0, 0] },
      },
    };
    expect(
      brief(rollFindings(rollOf(), layoutOf(lines, [], [split])).filter((f) => f.rule.startsWith("lane"))),
    ).toEqual([
      [
        "lane-overlap",
        "warning",
        "They overlap by 40px. Widen the side, shorten the longest credit, or make the type smaller.",
        "bl",
      ],
      ["lane-overlap", "warning", "It is 40px over. Widen the side, or make it smaller.", "bl"],
      [
        "lane-fit",
        "warning",
        '"LEFT SIDE WIDE ONE" shrinks its side to 90%. Widen the side, or shorten the credit.',
        "bl",
      ],
    ]);
  });

  test.each([
    [71.6, []],
    [
      71,
      [
        [
          "iatse-size",
          "warning",
          "It is 71 px tall. The agreement asks for at least a fifteenth of the frame, 72 px.",
          "bl",
        ],
      ],
    ],
  ])("an IATSE logo drawn %s px high on 1080 lines", (height, expected) => {
    const logos = iatseBlock("IATSE Local 600");
    const img = (y: number): LayoutImage => ({
      src: "asset:a.png",
      x: 0,
      y,
      width: 50,
      height,
      logoId: "l1",
      blockId: "bl",
    });
    const findings = rollFindings(rollOf({ blocks: [logos] }), layoutOf([], [img(0), img(500)])).filter(
      (f) => f.rule === "iatse-size",
    );
    expect(brief(findings)).toEqual(expected);
    expect(findings[0]?.source).toEqual(expected.length ? "IATSE Basic Agreement 2024, Article VI" : undefined);
  });

  test("iatseLogoSize lays the block out alone and answers in reference pixels", () => {
    const block = iatseBlock("iatse");
    const roll = rollOf({ blocks: [block] }, { width: 1920, height: 1080 });
    expect(iatseLogoSize(roll, block)).toEqual({ drawn: 100, min: 144 });
    expect(iatseLogoSize(roll, { ...block, logos: [{ ...block.logos[0], name: "MPA" }] })).toBeUndefined();
    expect(iatseLogoSize(roll, { ...block, picture: true })).toBeUndefined();
  });
});

describe("rules over the timeline and the type", () => {
  const card = (blockId: string, contentHeight: number): TimelineSegment =>
    ({ kind: "card", blockId, contentHeight, hold: 2 }) as unknown as TimelineSegment;
  const cardBlock: Block = {
    id: "c1",
    type: "card",
    heading: "",
    label: "Directed by",
    lines: ["A"],
    card: { paginate: false },
  };

  test.each<[string, Roll, Timeline, unknown[]]>([
    [
      "a card taller than the frame",
      rollOf({ blocks: [cardBlock] }),
      timelineOf([card("c1", 1100), card("c1", 1090)]),
      [
        [
          "card-overflow",
          "error",
          '"Directed by" is 20px too tall. A card does not scroll, and its top and bottom will be cut off. Turn on “Split long sections across cards”, or reduce the type size.',
          "c1",
        ],
      ],
    ],
    [
      "a card past title-safe whose block is gone",
      rollOf(),
      timelineOf([card("gone", 973), card("gone", 972.5)]),
      [
        [
          "card-overflow",
          "warning",
          "A card is 1px past title-safe, the inner 90% of the frame. Check it for a broadcast delivery. It cannot be split any further, so reduce the type size or shorten the longest entry.",
          "gone",
        ],
      ],
    ],
    [
      "a fast slideshow",
      rollOf(),
      timelineOf([
        {
          kind: "scroll",
          layout: layoutOf(
            [],
            [
              { src: "a", x: 0, y: 0, width: 1, height: 1, blockId: "p", show: { from: 1, to: 2.54, in: 0, out: 0 } },
              { src: "b", x: 0, y: 0, width: 1, height: 1, blockId: "p", show: { from: 2.5, to: 6, in: 0, out: 0 } },
              { src: "c", x: 0, y: 0, width: 1, height: 1, blockId: "q", show: { from: 0, to: 1, in: 0, out: 0 } },
            ],
          ),
        } as unknown as TimelineSegment,
      ]),
      [
        [
          "slideshow-too-fast",
          "warning",
          "Some photos are on screen for only 1.5 s. Put more sections beside it, or use fewer photos.",
          "p",
        ],
      ],
    ],
    [
      "7 px a frame at 2160 lines",
      rollOf({}, { height: 2160 }),
      timelineOf([], { hasScroll: true, stepPx: 7, scrollPps: 168, height: 2160 }),
      [
        [
          "even-speed",
          "warning",
          "It moves 7 px a frame. Copies cut from a 4K master halve it to 3.5 px, and the type flickers in all of them. The review proxy and the UHD and HD copies are not offered until it is even.",
          undefined,
        ],
      ],
    ],
    ["7 px a frame at 1080 lines", rollOf(), timelineOf([], { hasScroll: true, stepPx: 7, scrollPps: 120 }), []],
    [
      "a crawl crossing the frame in 6 s",
      rollOf(),
      timelineOf([], { hasScroll: true, stepPx: 8, scrollPps: 180 }),
      [
        [
          "crawl-too-fast",
          "warning",
          "A line crosses the frame in 6.0 s. The fastest released film takes 6.9 s, and most take 10 to 13.",
          undefined,
        ],
      ],
    ],
  ])("%s", (_name, roll, timeline, expected) => {
    const timed = new Set(["card-overflow", "slideshow-too-fast", "even-speed", "crawl-too-fast"]);
    expect(brief(rollFindings(roll, undefined, timeline).filter((f) => timed.has(f.rule)))).toEqual(expected);
  });

  test("even-speed offers the next lower even speed, never below 2", () => {
    const fixOf = (step: number) =>
      rollFindings(
        rollOf({}, { height: 2160 }),
        undefined,
        timelineOf([], { hasScroll: true, stepPx: step, scrollPps: 1 }),
      )[0]?.fix;
    expect(fixOf(7)).toEqual({ speed: 6 });
    expect(fixOf(1)).toEqual({ speed: 2 });
  });

  test("thin and small names", () => {
    const roll = rollOf();
    const styles = { ...roll.styles, name: { ...roll.styles.name, weight: 300, fontSize: 40 } };
    expect(brief(rollFindings({ ...roll, styles }))).toEqual([
      ["thin-type", "info", "Weight 300 is lighter than Regular. Thin type blurs and shimmers as it moves.", undefined],
      [
        "small-type",
        "info",
        "Size 40 is smaller than any live-action feature since 2013 (about 47). Check it reads on a phone.",
        undefined,
      ],
    ]);
  });

  test("legibility over a transparent background", () => {
    const names: Block = { id: "n", type: "names", heading: "", rows: [{ id: "r", name: "Jo Bloggs" }] };
    const clear = rollOf({ blocks: [names] }, { background: null });
    const rules = (r: Roll) => rollFindings(r).filter((f) => f.rule === "legibility").length;
    expect(rules(clear)).toBe(1);
    expect(rules(rollOf({ blocks: [names] }))).toBe(0);
    expect(rules(rollOf({ blocks: [] }, { background: null }))).toBe(0);
    expect(rules({ ...clear, styles: { ...clear.styles, role: { ...clear.styles.role, strokeWidth: 1 } } })).toBe(0);
    expect(rules({ ...clear, styles: { ...clear.styles, base: { ...clear.styles.base, strokeWidth: 1 } } })).toBe(1);
    expect(rules({ ...clear, blocks: [{ ...names, headingStyle: { shadowColor: "#000" } }] })).toBe(0);
  });
});
