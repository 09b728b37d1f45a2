import { describe, expect, it } from "vitest";
import {
  currentRollVersion,
  newBlock,
  newDefaultLayout,
  newDefaultStyleSheet,
  type Block,
  type Roll,
} from "../../model";
import { reduceRoll } from "../../edit/actions";
import { buildTimeline, type TimelineStop } from "../../layout/timeline";
import { timelineReceiver, timelineSender } from "../../rules/timelineWire";
import {
  backingFactor,
  backingSize,
  playingBackingSize,
  buildOnScreenIndex,
  carryTime,
  endingBuilt,
  firstTime,
  fitScale,
  formatMinSec,
  frameText,
  nextRateBackward,
  nextRateForward,
  onScreenAt,
  rateBadge,
  stepStop,
  stopIndexAt,
  timecodeText,
} from "./playback";

function roll(blocks: Block[], fps = 24): Roll {
  return {
    version: currentRollVersion,
    config: {
      width: 1920,
      height: 1080,
      fps,
      speed: { kind: "pixelsPerFrame", pixelsPerFrame: 4 },
      shutterAngle: 180,
      background: "#000000",
    },
    styles: newDefaultStyleSheet(),
    layout: newDefaultLayout(),
    blocks,
  };
}

function names(id: string, n: number): Block {
  const b = { ...newBlock("names"), id, heading: id.toUpperCase() };
  b.rows = Array.from({ length: n }, (_, i) => ({ id: `${id}-r${i}`, name: `Person ${id} ${i}` }));
  return b;
}

function card(id: string, lines: string[]): Block {
  return { ...newBlock("card"), id, label: id.toUpperCase(), lines, card: {} } as Block;
}

describe("timecode and frame texts", () => {
  it.each([
    [1.5, 23.976, "00:00:01:11", "f36"],
    [0, 24, "00:00:00:00", "f0"],
    [59 / 24, 24, "00:00:02:11", "f59"],
    [3725 + 23 / 24, 24, "01:02:05:23", "f89423"],
    [10 - 1e-9, 25, "00:00:10:00", "f250"],
    [NaN, 24, "00:00:00:00", "f0"],
  ])("t = %s at %s fps", (t, fps, tc, f) => {
    expect(timecodeText(t, fps)).toBe(tc);
    expect(frameText(t, fps)).toBe(f);
  });

  it("formatMinSec gives minutes and seconds of the whole seconds", () => {
    expect([0, 59.9, 61, 3725, -2].map(formatMinSec)).toEqual(["00:00", "00:59", "01:01", "62:05", "00:00"]);
  });
});

describe("rates", () => {
  it("L three times from pause plays at 4×, then J plays backward at 1×", () => {
    let r = 0;
    for (let i = 0; i < 3; i++) r = nextRateForward(r);
    expect(r).toBe(4);
    expect(nextRateBackward(r)).toBe(-1);
    expect(nextRateForward(nextRateForward(8))).toBe(8);
    expect([-1, -2, -8].map(nextRateBackward)).toEqual([-2, -4, -8]);
    expect([0, 1, 2, -4].map(rateBadge)).toEqual([null, null, "▶2×", "◀4×"]);
  });
});

describe("canvas size", () => {
  it("fits above the transport, with more room in full screen", () => {
    expect(fitScale({ w: 1000, h: 700 }, { w: 1920, h: 1080 }, false, 100)).toBeCloseTo(968 / 1920);
    expect(fitScale({ w: 2000, h: 600 }, { w: 1920, h: 1080 }, true, 0)).toBeCloseTo(568 / 1080);
  });

  it("caps the backing store near 16 million pixels", () => {
    const cinema = { w: 4096, h: 2160 };
    expect(backingFactor(2, 4, cinema)).toBeCloseTo(Math.sqrt(16e6 / (4096 * 2160)), 6);
    expect(backingFactor(2, 4, cinema)).toBeCloseTo(1.345, 3);
    expect(backingFactor(1, 0.5, { w: 1920, h: 1080 })).toBe(1);
    expect(backingFactor(2, 1, { w: 1920, h: 1080 })).toBe(2);
    const s = backingSize(2, 4, cinema);
    expect(s.w * s.h).toBeLessThanOrEqual(16e6);
  });

  it("plays at the pixels the canvas shows, and keeps the still's backing when zoomed in", () => {
    const hd = { w: 1920, h: 1080 };
    const uhd = { w: 3840, h: 2160 };
    const scale = 1083 / 1920;
    for (const [dpr, s, frame, still, playing] of [
      [1, scale, hd, "1920x1080", "1083x609"],
      [1, 1083 / 3840, uhd, "3840x2160", "1083x609"],
      [2, scale, hd, "2166x1218", "2166x1218"],
      [1, 2, hd, "3840x2160", "3840x2160"],
      [2, 4, { w: 4096, h: 2160 }, "5508x2904", "5508x2904"],
      [1, 0.0001, hd, "1920x1080", "1x1"],
    ] as const) {
      const text = (z: { w: number; h: number }) => `${z.w}x${z.h}`;
      expect(text(backingSize(dpr, s, frame))).toBe(still);
      expect(text(playingBackingSize(dpr, s, frame))).toBe(playing);
    }
  });
});

describe("stops", () => {
  const tl = buildTimeline(roll([card("a", ["One"]), card("b", ["Two"]), card("c", ["Three"])]));
  const [a, b, c] = tl.stops.map((s) => s.time);

  it("steps from exactly at a stop to the next, not the same one", () => {
    expect(stepStop(tl.stops, a, 24, 1)).toBe(b);
    expect(stepStop(tl.stops, b, 24, -1)).toBe(a);
    expect(stepStop(tl.stops, c, 24, 1)).toBeNull();
    expect(stepStop(tl.stops, 0, 24, -1)).toBeNull();
    expect(stopIndexAt(tl.stops, b - 0.4 / 24, 24)).toBe(1);
    expect(stopIndexAt(tl.stops, 0, 24)).toBe(-1);
  });

  it("a card in mid-hold stays on screen when an earlier card grows or a block is added before it", () => {
    const base = roll([names("n", 30), card("a", ["One"]), card("b", ["Two"])]);
    const before = buildTimeline(base);
    const t = before.stops.find((s) => s.blockId === "b")!.time;
    const grown = reduceRoll(base, {
      type: "replaceRoll",
      roll: { ...base, blocks: [names("n", 70), ...base.blocks.slice(1)] },
    });
    const after = buildTimeline(grown);
    const t2 = carryTime(before, after, t);
    expect(t2).toBeGreaterThan(t);
    expect(t2).toBeCloseTo(after.stops.find((s) => s.blockId === "b")!.time, 6);
  });

  it("moves proportionally between matched stops, keeps the offset from one, and clamps without any", () => {
    const old = {
      stops: [
        { time: 10, blockId: "x" },
        { time: 20, blockId: "y" },
      ],
      totalDuration: 30,
    };
    const next = (stops: TimelineStop[], totalDuration = 60) => ({ stops, totalDuration });
    expect(
      carryTime(
        old,
        next([
          { time: 20, blockId: "x" },
          { time: 40, blockId: "y" },
        ]),
        15,
      ),
    ).toBe(30);
    expect(carryTime(old, next([{ time: 12, blockId: "x" }]), 15)).toBe(17);
    expect(carryTime(old, next([{ time: 30, blockId: "y" }]), 15)).toBe(25);
    expect(
      carryTime(
        old,
        next([
          { time: 30, blockId: "x" },
          { time: 20, blockId: "y" },
        ]),
        15,
      ),
    ).toBe(35);
    expect(carryTime(old, next([{ time: 5, blockId: "z" }], 12), 15)).toBe(12);
    // Pages match by block and page index first.
    const paged = { stops: [{ time: 5, blockId: "p", page: { index: 1, count: 2 } }], totalDuration: 10 };
    const repaged = next([
      { time: 2, blockId: "p", page: { index: 0, count: 2 } },
      { time: 8, blockId: "p", page: { index: 1, count: 2 } },
    ]);
    expect(carryTime(paged, repaged, 5)).toBe(8);
  });

  it("a fresh player opens mid-hold of an opening card, or at 0 to autoplay", () => {
    const s = tl.segments[0];
    expect(s.kind).toBe("card");
    if (s.kind === "card") expect(firstTime(tl, false)).toBeCloseTo(s.fadeIn + s.hold / 2);
    expect(firstTime(tl, true)).toBe(0);
    expect(firstTime(buildTimeline(roll([names("n", 3)])), false)).toBe(0);
  });
});

describe("on-screen blocks and rows", () => {
  it("follows the scroll: the block whose line reached the middle, and its latest row", () => {
    const tl = buildTimeline(roll([names("a", 4), names("b", 4)]));
    const index = buildOnScreenIndex(tl);
    // Nothing has reached the middle of the frame yet.
    expect(onScreenAt(index, 0, 24).blocks).toEqual([]);
    const aTime = index.blocks.find((e) => e.id === "a")!.time;
    expect(onScreenAt(index, aTime, 24)).toEqual({ blocks: ["a"], rows: [] });
    const bTime = index.blocks.find((e) => e.id === "b")!.time;
    expect(onScreenAt(index, bTime - 0.2, 24).blocks).toEqual(["a"]);
    const at = onScreenAt(index, bTime + 0.01, 24);
    expect(at.blocks).toEqual(["b"]);
    const late = onScreenAt(index, tl.totalDuration, 24);
    expect(late.rows).toEqual(["b-r3"]);
  });

  it("a card's blocks all count from the card's start", () => {
    const tl = buildTimeline(roll([card("a", ["One"]), card("b", ["Two"])]));
    const index = buildOnScreenIndex(tl);
    const second = tl.segments[1];
    expect(onScreenAt(index, second.start, 24).blocks).toEqual(["b"]);
    expect(onScreenAt(index, second.start - 0.1, 24).blocks).toEqual(["a"]);
  });
});

describe("on-screen index of a timeline that shares segments with the one before", () => {
  it("answers as an index of the same timeline seen for the first time", () => {
    const send = timelineSender();
    const take = timelineReceiver();
    const through = (r: Roll) => take.decode(structuredClone(send.encode(buildTimeline(r))));
    let r = roll([card("a", ["One"]), names("b", 6), card("c", ["Two", "Three"]), names("d", 4)]);
    const before = through(r);
    buildOnScreenIndex(before);
    r = reduceRoll(r, { type: "updateRow", blockId: "d", rowId: "d-r1", patch: { name: "Someone Else Entirely" } });
    const after = through(r);
    expect(after.segments.some((s, i) => s === before.segments[i])).toBe(true);
    const index = buildOnScreenIndex(after);
    expect(index).toEqual(buildOnScreenIndex(structuredClone(after)));
    for (let t = 0; t <= after.totalDuration; t += 0.25)
      expect(onScreenAt(index, t, 24)).toEqual(onScreenAt(buildOnScreenIndex(buildTimeline(r)), t, 24));
  });
});

describe("ending", () => {
  it("is built only while one of its blocks is in the roll", () => {
    const r = roll([names("a", 1)]);
    expect(endingBuilt(r)).toBe(false);
    expect(endingBuilt({ ...r, ending: { blocks: ["gone"] } })).toBe(false);
    expect(endingBuilt({ ...r, ending: { blocks: ["a"] } })).toBe(true);
  });
});
