import {
  blankTemplateRoll,
  buildNewRoll,
  newBlock,
  newDefaultLayout,
  newDefaultStyleSheet,
  currentRollVersion,
  type Block,
  type CardSettings,
  type Roll,
  type RollConfig,
  type ScrollSpeed,
} from "../model";
import { buildLayoutDoc } from "./blocks";
import { layoutDoc } from "./engine";
import { contentBottom } from "./geometry";
import { textMeasurer } from "./measurer";
import {
  buildTimeline,
  cardAlpha,
  cardPhases,
  frameAt,
  segmentAt,
  timelineFrameCount,
  type CardSegment,
  type Timeline,
} from "./timeline";

const fps = 24;

function roll(blocks: Block[], config: Partial<RollConfig> = {}, extra: Partial<Roll> = {}): Roll {
  return {
    version: currentRollVersion,
    config: {
      width: 1920,
      height: 1080,
      fps,
      speed: { kind: "pixelsPerFrame", pixelsPerFrame: 3 },
      shutterAngle: 180,
      background: "#000000",
      ...config,
    },
    styles: newDefaultStyleSheet(),
    layout: newDefaultLayout(),
    blocks,
    ...extra,
  };
}

function names(n = 3): Block {
  const b = newBlock("names");
  b.rows = Array.from({ length: n }, (_, i) => ({ id: `r${i}_${b.id}`, name: `Person ${i}` }));
  return b;
}

function card(settings: Partial<CardSettings> = {}): Block {
  return { ...newBlock("card"), card: settings };
}

const frames = (s: number, rate = fps) => Math.round(s * rate);

function scrollFrames(r: Roll, blocks: Block[], step: number): number {
  const doc = buildLayoutDoc(blocks, r.config, r.styles, r.layout, { pad: true, splits: r.splits });
  return Math.max(1, Math.ceil(contentBottom(layoutDoc(doc, textMeasurer)) / step));
}

/** Segment frames plus the pad make the frame count, and every segment starts on a whole frame. */
function expectWholeFrames(t: Timeline): void {
  let cursor = 0;
  for (const s of t.segments) {
    expect(Math.abs(s.start * t.fps - Math.round(s.start * t.fps))).toBeLessThan(1e-6);
    expect(Math.abs(s.duration * t.fps - Math.round(s.duration * t.fps))).toBeLessThan(1e-6);
    expect(frames(s.start, t.fps)).toBe(cursor);
    cursor += frames(s.duration, t.fps);
    if (s.kind === "card") {
      const p = s.phases;
      expect(p.before + p.fadeIn + p.hold + p.fadeOut + p.after).toBe(frames(s.duration, t.fps));
    }
  }
  const pad = t.runtime ? frames(t.runtime.padSeconds, t.fps) : 0;
  expect(Math.max(1, cursor + pad)).toBe(timelineFrameCount(t));
}

describe("segments and tails", () => {
  test("only scroll blocks: one scroll segment with a 2 s tail", () => {
    const blocks = [names(), names()];
    const r = roll(blocks);
    const t = buildTimeline(r);
    expect(t.segments.map((s) => s.kind)).toEqual(["scroll"]);
    expect(frames(t.segments[0].duration)).toBe(scrollFrames(r, blocks, 3) + 48);
    expect(t.hasScroll).toBe(true);
    expect(t.scrollPps).toBe(72);
    expectWholeFrames(t);
  });

  test("scroll, card, scroll: no tail on the first, 2 s on the last; scroll then card: 0.5 s", () => {
    const a = names();
    const b = names(5);
    const r = roll([a, card(), b]);
    const t = buildTimeline(r);
    expect(t.segments.map((s) => s.kind)).toEqual(["scroll", "card", "scroll"]);
    expect(frames(t.segments[0].duration)).toBe(scrollFrames(r, [a], 3));
    expect(frames(t.segments[2].duration)).toBe(scrollFrames(r, [b], 3) + 48);
    expectWholeFrames(t);

    const r2 = roll([a, card()]);
    const t2 = buildTimeline(r2);
    expect(frames(t2.segments[0].duration)).toBe(scrollFrames(r2, [a], 3) + 12);
  });

  test("a tail of the roll's own replaces the default, rounded and never negative", () => {
    const a = names();
    const b = names();
    const r = roll([a, card(), b], { tailFrames: [4.4, -3] });
    const t = buildTimeline(r);
    expect(frames(t.segments[0].duration)).toBe(scrollFrames(r, [a], 3) + 4);
    expect(frames(t.segments[2].duration)).toBe(scrollFrames(r, [b], 3));
  });

  test("a card with withBefore joins the card before it, but not across scroll content", () => {
    const first = card();
    const joined = card({ withBefore: true });
    const t = buildTimeline(roll([first, joined]));
    expect(t.segments).toHaveLength(1);
    expect((t.segments[0] as CardSegment).blockId).toBe(first.id);
    expect(t.blockTimes[joined.id]).toBe(t.blockTimes[first.id]);

    const t2 = buildTimeline(roll([first, names(), joined]));
    expect(t2.segments.map((s) => s.kind)).toEqual(["card", "scroll", "card"]);
  });

  test("an empty roll has no segments and still one frame", () => {
    const t = buildTimeline(roll([]));
    expect(t.segments).toEqual([]);
    expect(timelineFrameCount(t)).toBe(1);
    expect(segmentAt(t, 0)).toBeNull();
  });
});

describe("speeds", () => {
  test.each<[ScrollSpeed, number]>([
    [{ kind: "pixelsPerFrame", pixelsPerFrame: 3.4 }, 3],
    [{ kind: "pixelsPerFrame", pixelsPerFrame: 0 }, 1],
    [{ kind: "pixelsPerSecond", pixelsPerSecond: 70 }, 3],
    [{ kind: "pixelsPerSecond", pixelsPerSecond: 5 }, 1],
  ])("%j gives step %d", (speed, step) => {
    const t = buildTimeline(roll([names()], { speed }));
    expect(t.stepPx).toBe(step);
    expect(t.scrollPps).toBe(step * fps);
  });

  test("target runtime: the scroll fits the budget and black pads to the target", () => {
    const blocks = [names(40), card(), names(30)];
    const t = buildTimeline(roll(blocks, { speed: { kind: "targetRuntime", seconds: 60 } }));
    expect(t.runtime).not.toBeNull();
    expect(t.runtime!.missSeconds).toBe(0);
    expect(timelineFrameCount(t)).toBe(60 * fps);
    expect(t.gapScale).toBeGreaterThanOrEqual(0.5);
    expect(t.gapScale).toBeLessThanOrEqual(2);
    // One step less would not fit (unless the gaps could still shrink).
    expectWholeFrames(t);
  });

  test("target runtime shorter than the cards: one frame of scroll budget, step the whole height, overrun reported", () => {
    const blocks = [card({ hold: 10 }), names(8)];
    const r = roll(blocks, { speed: { kind: "targetRuntime", seconds: 5 } });
    const t = buildTimeline(r);
    const doc = buildLayoutDoc(blocks.slice(1), r.config, r.styles, r.layout, { pad: true });
    const C1 = contentBottom(layoutDoc(doc, textMeasurer));
    expect(t.stepPx).toBe(Math.floor(C1));
    expect(t.stepPx).toBeGreaterThan(60);
    expect(t.runtime!.padSeconds).toBe(0);
    expect(t.runtime!.missSeconds).toBeGreaterThan(6);
    expectWholeFrames(t);
  });
});

describe("cards", () => {
  test("a 0.5 / 2.5 / 0.5 card at 24 fps lasts 84 frames and fades by half frames", () => {
    const t = buildTimeline(roll([card()]));
    const seg = t.segments[0] as CardSegment;
    expect(frames(seg.duration)).toBe(84);
    expect(seg.phases).toEqual({ fps, before: 0, fadeIn: 12, hold: 60, fadeOut: 12, after: 0 });
    expect(cardAlpha(seg, 0)).toBeCloseTo(0.5 / 12, 12);
    expect(cardAlpha(seg, 12 / fps)).toBe(1);
    expect(cardAlpha(seg, 83 / fps)).toBeCloseTo(0.5 / 12, 12);
    expect(cardAlpha(seg, 84 / fps)).toBe(0);
    expect(t.stops).toEqual([{ time: 0.5 + 2.5 / 2, blockId: seg.blockId }]);
  });

  test.each([
    // frames, gapBefore, fadeIn, fadeOut, gap (s) -> before, fadeIn, hold, fadeOut, after
    [10, 0, 0.5, 0.5, 0, [0, 10, 0, 0, 0]],
    [30, 0.5, 0.5, 0.5, 0.5, [12, 12, 0, 6, 0]],
    [40, 0.25, 0.5, 0.5, 0.25, [6, 12, 4, 12, 6]],
    [5, 1, 0, 0, 1, [5, 0, 0, 0, 0]],
  ])("cardPhases of %d frames", (n, gapBefore, fadeIn, fadeOut, gap, want) => {
    const p = cardPhases({ gapBefore, fadeIn, fadeOut, gap }, n, fps);
    expect([p.before, p.fadeIn, p.hold, p.fadeOut, p.after]).toEqual(want);
  });

  test("gap before delays the fade: the first frames are fully transparent", () => {
    const t = buildTimeline(roll([card({ gapBefore: 1 })]));
    const seg = t.segments[0] as CardSegment;
    expect(cardAlpha(seg, 23 / fps)).toBe(0);
    expect(cardAlpha(seg, 24 / fps)).toBeCloseTo(0.5 / 12, 12);
  });

  test("fit to length: flexible cards share the room, or take the minimum hold and report the overrun", () => {
    const timing = { fadeIn: 0.5, fadeOut: 0.5 };
    const three = () => [card(timing), card(timing), card(timing)];
    const roomy = buildTimeline(roll(three(), {}, { cardDefaults: { hold: 2 }, fitTo: 10 }));
    expect(roomy.segments.map((s) => frames(s.duration))).toEqual([80, 80, 80]);
    expect(roomy.fit).toEqual({ target: 10, missSeconds: 0 });
    expect((roomy.segments[0] as CardSegment).hold).toBeCloseTo(56 / fps, 12);

    const tight = buildTimeline(roll(three(), {}, { fitTo: 2 }));
    expect(tight.segments.map((s) => frames(s.duration))).toEqual([40, 40, 40]);
    expect(tight.fit!.missSeconds).toBeCloseTo(72 / fps, 12);

    // A remainder goes one frame each to the first pages.
    const odd = buildTimeline(roll(three(), {}, { fitTo: 10 + 2 / fps }));
    expect(odd.segments.map((s) => frames(s.duration))).toEqual([81, 81, 80]);
  });

  test("fit to length leaves cards with their own hold alone and is ignored beside a scroll", () => {
    const fixed = card({ hold: 4 });
    const t = buildTimeline(roll([fixed, card()], {}, { fitTo: 20 }));
    expect(frames(t.segments[0].duration)).toBe(Math.round(5 * fps));
    expect(frames(t.segments[1].duration)).toBe(20 * fps - 5 * fps);

    const withScroll = buildTimeline(roll([card(), names()], {}, { fitTo: 60 }));
    expect(withScroll.fit).toBeNull();
    expect(frames(withScroll.segments[0].duration)).toBe(84);
  });

  test("a card of many names is paginated: one segment per page, stops name the page", () => {
    const big = names(60);
    big.card = {};
    const t = buildTimeline(roll([big]));
    expect(t.segments.length).toBeGreaterThan(1);
    const pages = t.segments as CardSegment[];
    expect(pages.every((s, i) => s.page.index === i && s.page.count === pages.length)).toBe(true);
    expect(t.stops.map((s) => s.page)).toEqual(pages.map((_, i) => ({ index: i, count: pages.length })));
    expect(t.blockTimes[big.id]).toBeCloseTo(0.5 + 1.25, 12);
    expectWholeFrames(t);
  });
});

describe("navigation", () => {
  test("segmentAt at exactly a segment's end gives the next segment at local 0; past the end the last at its end", () => {
    const t = buildTimeline(roll([card(), card()]));
    const end = t.segments[0].duration;
    expect(segmentAt(t, end)).toEqual({ segment: t.segments[1], local: 0 });
    expect(segmentAt(t, end - 1 / fps)!.segment).toBe(t.segments[0]);
    expect(segmentAt(t, 999)).toEqual({ segment: t.segments[1], local: t.segments[1].duration });
  });

  test.each([
    [0.5, 24, 12],
    [11 / 24, 24, 11],
    [0.49999, 24, 11],
    [1 / 29.97, 29.97, 1],
  ])("frameAt(%d, %d) = %d", (s, rate, want) => {
    expect(frameAt(s, rate)).toBe(want);
  });

  test("scroll stops sit where each group's middle crosses the frame's middle, in order", () => {
    const a = names(2);
    const b = names(20);
    const c = names(2);
    const t = buildTimeline(roll([a, b, c]));
    expect(t.stops.map((s) => s.blockId)).toEqual([a.id, b.id, c.id]);
    const times = t.stops.map((s) => s.time);
    expect(times[0]).toBeGreaterThan(0);
    expect(times[1]).toBeGreaterThan(times[0]);
    expect(times[2]).toBeGreaterThan(times[1]);
    expect(t.blockTimes[b.id]).toBe(times[1]);
  });
});

describe("starter templates", () => {
  const kinds = ["full", "simple", "episode", "episodeSimple", "blank"] as const;
  const speeds: ScrollSpeed[] = [
    { kind: "pixelsPerFrame", pixelsPerFrame: 4 },
    { kind: "pixelsPerSecond", pixelsPerSecond: 100 },
    { kind: "targetRuntime", seconds: 240 },
  ];
  test.each(kinds)("every %s roll plays in whole frames at every speed mode and frame rate", (kind) => {
    for (const picture of [undefined, "animated", "documentary"] as const) {
      for (const rate of [23.976, 25, 29.97]) {
        const base = buildNewRoll({ config: { ...roll([]).config, fps: rate }, kind, picture });
        for (const speed of speeds) {
          const t = buildTimeline({ ...base, config: { ...base.config, speed } });
          expectWholeFrames(t);
          expect(t.stops.every((s, i) => i === 0 || s.time >= t.stops[i - 1].time)).toBe(true);
        }
      }
    }
    const blank = blankTemplateRoll(kind === "blank" ? "full" : kind);
    expectWholeFrames(buildTimeline({ ...blank, fitTo: 30 }));
  });
});
