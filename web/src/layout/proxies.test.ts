import {
  buildNewRoll,
  currentRollVersion,
  newBlock,
  newDefaultLayout,
  newDefaultStyleSheet,
  type Block,
  type Roll,
  type RollConfig,
} from "../model";
import {
  anySizeProxy,
  chooseProxySize,
  halfSizeProxy,
  halveProxy,
  proxyLadder,
  rowTimecodes,
  sameFrames,
  scrollMotion,
} from "./proxies";
import { buildTimeline, timelineFrameCount } from "./timeline";

function roll(blocks: Block[], config: Partial<RollConfig> = {}): Roll {
  return {
    version: currentRollVersion,
    config: {
      width: 3840,
      height: 2160,
      fps: 24,
      speed: { kind: "pixelsPerFrame", pixelsPerFrame: 6 },
      shutterAngle: 180,
      background: "#000000",
      ...config,
    },
    styles: newDefaultStyleSheet(),
    layout: newDefaultLayout(),
    blocks,
  };
}

/** A small deterministic generator, so failures reproduce. */
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

function generatedRoll(seed: number, step: number): Roll {
  const rnd = random(seed);
  const blocks: Block[] = [];
  const count = 3 + Math.floor(rnd() * 6);
  for (let i = 0; i < count; i++) {
    const kind = rnd();
    if (kind < 0.4) {
      const b = newBlock("pairs");
      b.heading = `SECTION ${i}`;
      b.rows = Array.from({ length: 1 + Math.floor(rnd() * 8) }, (_, j) => ({
        id: `r${seed}_${i}_${j}`,
        role: j % 3 === 0 ? `Role number ${j}` : "",
        name: `Given Family${j}`,
      }));
      blocks.push(b);
    } else if (kind < 0.75) {
      const b = newBlock("names");
      b.heading = `NAMES ${i}`;
      b.columns = 1 + Math.floor(rnd() * 3);
      b.rows = Array.from({ length: 2 + Math.floor(rnd() * 12) }, (_, j) => ({
        id: `n${seed}_${i}_${j}`,
        name: `Person ${j}`,
      }));
      if (rnd() < 0.3) b.card = {};
      blocks.push(b);
    } else {
      blocks.push({ ...newBlock("card"), card: rnd() < 0.5 ? {} : { hold: 1 + Math.round(rnd() * 3) } });
    }
  }
  return roll(blocks, { speed: { kind: "pixelsPerFrame", pixelsPerFrame: step } });
}

describe("ladders of generated 4K rolls", () => {
  test.each([4, 6, 8])("every rung at step %d plays frame for frame like its master", (step) => {
    let rungs = 0;
    for (let seed = 1; seed <= 12; seed++) {
      const r = generatedRoll(seed * 97 + step, step);
      const master = buildTimeline(r);
      const first = chooseProxySize(r, master);
      if (!first.ok) {
        expect(first.reason).toBe("mismatch");
        continue;
      }
      const ladder = proxyLadder(first);
      expect(ladder.length).toBeLessThanOrEqual(3);
      for (const rung of ladder) {
        expect(sameFrames(master, rung.timeline)).toBe(true);
        expect(rung.stepPx).toBe(rung.timeline.stepPx);
        expect(rung.height).toBe(rung.roll.config.height);
        expect(rung.height).toBeGreaterThanOrEqual(240);
        rungs++;
      }
    }
    expect(rungs).toBeGreaterThanOrEqual(12);
  });
});

describe("first rung", () => {
  const credits = () => {
    const b = newBlock("names");
    b.rows = Array.from({ length: 10 }, (_, i) => ({ id: `r${i}`, name: `Person ${i}` }));
    return b;
  };

  test("a 1080p master cannot be halved, an odd step cannot be halved", () => {
    const hd = roll([credits()], { width: 1920, height: 1080, speed: { kind: "pixelsPerFrame", pixelsPerFrame: 4 } });
    expect(halfSizeProxy(hd, buildTimeline(hd))).toMatchObject({ ok: false, reason: "not-4k" });
    const odd = roll([credits()], { speed: { kind: "pixelsPerFrame", pixelsPerFrame: 5 } });
    expect(halfSizeProxy(odd, buildTimeline(odd))).toMatchObject({
      ok: false,
      reason: "odd-speed",
      width: 1920,
      height: 1080,
    });
    const oddSize = roll([credits()], {
      width: 3840,
      height: 2164 - 2,
      speed: { kind: "pixelsPerFrame", pixelsPerFrame: 4 },
    });
    expect(halveProxy(oddSize, buildTimeline(oddSize))).toMatchObject({ ok: false, reason: "odd-size", height: 1081 });
  });

  test("at 6 px the half size moves 3 px; nearby heights are tried for a larger common factor", () => {
    const r = roll([credits(), credits()]);
    const master = buildTimeline(r);
    const half = halfSizeProxy(r, master);
    expect(half).toMatchObject({ ok: true, width: 1920, height: 1080 });
    expect(half.ok && half.timeline.stepPx).toBe(3);
    const first = chooseProxySize(r, master);
    expect(first.ok).toBe(true);
    if (!first.ok) return;
    expect(sameFrames(master, first.timeline)).toBe(true);
    if (first.height !== 1080) {
      expect([1076, 1078, 1082, 1084]).toContain(first.height);
      expect(first.scale).toBe(1);
    }
  });

  test("at 8 px the half size is good enough as it is", () => {
    const r = roll([credits()], { speed: { kind: "pixelsPerFrame", pixelsPerFrame: 8 } });
    const first = chooseProxySize(r, buildTimeline(r));
    expect(first).toMatchObject({ ok: true, width: 1920, height: 1080 });
  });

  test("any size: a whole scaled step rebuilds at scale 1; a master padded to a runtime is refused", () => {
    const r = roll([credits()], { speed: { kind: "pixelsPerFrame", pixelsPerFrame: 8 } });
    const master = buildTimeline(r);
    const quarter = anySizeProxy(r, master, 960, 540);
    expect(quarter).toMatchObject({ ok: true, width: 960, height: 540, scale: 1 });
    expect(quarter.ok && quarter.timeline.stepPx).toBe(2);

    const padded = roll([credits()], { speed: { kind: "targetRuntime", seconds: 600 } });
    const pt = buildTimeline(padded);
    expect(pt.runtime!.padSeconds).toBeGreaterThan(0);
    expect(anySizeProxy(padded, pt, 1280, 720)).toMatchObject({ ok: false, reason: "runtime-pad" });
  });

  test("any size off the step grid solves tails (and a content scale near 1) to stay frame-exact", () => {
    const r = roll([credits(), { ...newBlock("card"), card: {} }, credits()]);
    const master = buildTimeline(r);
    const p = anySizeProxy(r, master, 1280, 720);
    expect(p.ok).toBe(true);
    if (!p.ok) return;
    expect(sameFrames(master, p.timeline)).toBe(true);
    expect(Math.abs((p.scale ?? 1) - 1)).toBeLessThanOrEqual(0.1);
    expect(timelineFrameCount(p.timeline)).toBe(timelineFrameCount(master));
  });

  test("the ladder stops above 240 lines and holds at most 3 rungs", () => {
    const r = roll([credits()], { speed: { kind: "pixelsPerFrame", pixelsPerFrame: 16 } });
    const first = halfSizeProxy(r, buildTimeline(r));
    if (!first.ok) throw new Error(first.reason);
    expect(proxyLadder(first).map((x) => x.height)).toEqual([1080, 540, 270]);
    expect(proxyLadder(first, { minHeight: 500 }).map((x) => x.height)).toEqual([1080, 540]);
    expect(proxyLadder(first, { maxRungs: 5 }).map((x) => x.height)).toEqual([1080, 540, 270]);
  });
});

describe("motion and row times", () => {
  test("scroll motion lists each scroll run; a roll of cards has none", () => {
    const r = roll([{ ...newBlock("card"), card: {} }, newBlock("names"), { ...newBlock("card"), card: {} }]);
    const t = buildTimeline(r);
    const m = scrollMotion(t);
    expect(m.stepPx).toBe(6);
    expect(m.runs).toEqual([{ at: 84, frames: Math.round(t.segments[1].duration * 24) }]);
    const cards = roll([{ ...newBlock("card"), card: {} }]);
    expect(scrollMotion(buildTimeline(cards)).runs).toEqual([]);
  });

  test("a row on a card and again in a scroll keeps the earlier time; rows are keyed by block and row", () => {
    const shared = newBlock("pairs");
    shared.rows = [{ id: "rowA", role: "Director", name: "Someone" }];
    const onCard = { ...shared, card: {} };
    const r = roll([onCard, newBlock("names"), shared]);
    const t = buildTimeline(r);
    const times = rowTimecodes(t);
    expect(times[`${shared.id}:rowA`]).toBeCloseTo(0.5 + 1.25, 9);
    for (const v of Object.values(times)) {
      expect(v).toBeGreaterThanOrEqual(0);
      expect(v).toBeLessThanOrEqual(t.totalDuration);
    }
  });

  test("starter templates at 4K give frame-exact first rungs", () => {
    for (const kind of ["full", "episode"] as const) {
      const r = buildNewRoll({ config: roll([]).config, kind });
      const t = buildTimeline(r);
      const first = chooseProxySize(r, t);
      expect(first.ok && sameFrames(t, first.timeline)).toBe(true);
    }
  });
});
