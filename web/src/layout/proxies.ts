// Proxy sizes whose timeline plays frame for frame like the master's: half size
// when possible, nearby sizes that halve further, a ladder of smaller rungs, and
// the scroll motion and row times the review player uses.

import { scrollSpeedStep, type Roll, type RollConfig } from "../model";
import { buildLayoutDoc } from "./blocks";
import { contentBottom } from "./geometry";
import { layoutDoc } from "./engine";
import { textMeasurer } from "./measurer";
import { buildTimeline, roundHalfUp, segmentPlan, timelineFrameCount, type Timeline } from "./timeline";

export type ProxyFailure = "not-4k" | "odd-size" | "odd-speed" | "mismatch" | "runtime-pad";

export type ProxyResult =
  | { ok: true; roll: Roll; timeline: Timeline; width: number; height: number; scale?: number }
  | { ok: false; reason: ProxyFailure; width: number; height: number };

export interface ProxyRung {
  width: number;
  height: number;
  roll: Roll;
  timeline: Timeline;
  stepPx: number;
}

export interface ScrollMotion {
  stepPx: number;
  runs: { at: number; frames: number }[];
}

const minRungHeight = 240;
const maxRungs = 3;
const goodFactor = 4;
const nearbyOffsets = [2, 4];
const maxScaleDrift = 0.1;
const refineSteps = 5;

const frames = (seconds: number, fps: number) => roundHalfUp(seconds * fps);

export function sameFrames(a: Timeline, b: Timeline): boolean {
  if (a.fps !== b.fps || a.segments.length !== b.segments.length) return false;
  if (timelineFrameCount(a) !== timelineFrameCount(b)) return false;
  return a.segments.every((s, i) => {
    const o = b.segments[i];
    return (
      s.kind === o.kind &&
      frames(s.start, a.fps) === frames(o.start, b.fps) &&
      frames(s.duration, a.fps) === frames(o.duration, b.fps)
    );
  });
}

function resized(
  roll: Roll,
  width: number,
  height: number,
  step: number,
  gapScale: number,
  extra: Partial<RollConfig> = {},
): Roll {
  return {
    ...roll,
    config: { ...roll.config, width, height, speed: { kind: "pixelsPerFrame", pixelsPerFrame: step }, ...extra },
    layout: { ...roll.layout, gapScale },
  };
}

export function halfSizeProxy(roll: Roll, timeline: Timeline): ProxyResult {
  if (scrollSpeedStep(roll.config.height) !== 2) {
    return {
      ok: false,
      reason: "not-4k",
      width: Math.floor(roll.config.width / 2),
      height: Math.floor(roll.config.height / 2),
    };
  }
  return halveProxy(roll, timeline);
}

export function halveProxy(roll: Roll, timeline: Timeline): ProxyResult {
  const width = Math.floor(roll.config.width / 2);
  const height = Math.floor(roll.config.height / 2);
  if (width % 2 !== 0 || height % 2 !== 0) return { ok: false, reason: "odd-size", width, height };
  if (timeline.stepPx % 2 !== 0) return { ok: false, reason: "odd-speed", width, height };
  const half = resized(roll, width, height, timeline.stepPx / 2, timeline.gapScale);
  const t = buildTimeline(half);
  if (!sameFrames(timeline, t)) return { ok: false, reason: "mismatch", width, height };
  return { ok: true, roll: half, timeline: t, width, height };
}

/** contentBottom of each scroll run's padded layout at this size and content scale. */
function runHeights(
  roll: Roll,
  runs: Roll["blocks"][],
  width: number,
  height: number,
  scale: number,
  gapScale: number,
): number[] {
  const config: RollConfig = { ...roll.config, width, height };
  if (scale !== 1) config.contentScale = scale;
  else delete config.contentScale;
  return runs.map((blocks) =>
    contentBottom(
      layoutDoc(
        buildLayoutDoc(blocks, config, roll.styles, roll.layout, { pad: true, gapScale, splits: roll.splits }),
        textMeasurer,
      ),
    ),
  );
}

export function anySizeProxy(roll: Roll, timeline: Timeline, width: number, height: number): ProxyResult {
  const fail = (reason: ProxyFailure): ProxyResult => ({ ok: false, reason, width, height });
  if (timeline.runtime && timeline.runtime.padSeconds > 0) return fail("runtime-pad");
  const f = timeline.fps;
  const p = timeline.stepPx;
  const g = timeline.gapScale;
  const d = (p * height) / roll.config.height;
  const u = scrollSpeedStep(height);
  const whole = Math.round(d);
  if (Math.abs(d - whole) < 1e-9 && whole >= u && whole % u === 0) {
    const exact = resized(roll, width, height, whole, g);
    const t = buildTimeline(exact);
    if (sameFrames(timeline, t)) return { ok: true, roll: exact, timeline: t, width, height, scale: 1 };
  }

  const plan = segmentPlan(roll);
  const runs = plan.flatMap((e) => (e.kind === "scroll" ? [e.groups.flat()] : []));
  const masterScrolls = timeline.segments.filter((s) => s.kind === "scroll");
  if (runs.length !== masterScrolls.length) return fail("mismatch");
  const b = masterScrolls.map((s) => frames(s.duration, f));
  const lastIndex = plan.map((e) => e.kind).lastIndexOf("scroll");
  const cardFollows = plan[lastIndex + 1]?.kind === "card";
  const bounds = runs.map((_, i) => {
    if (i < runs.length - 1) return { lo: 0, hi: roundHalfUp(f / 4) };
    if (cardFollows) return { lo: 0, hi: 2 * roundHalfUp(0.5 * f) };
    const T = roundHalfUp(2 * f);
    return { lo: Math.ceil(T / 2), hi: 2 * T };
  });

  const candidates = [...new Set([u * Math.floor(d / u), u * Math.ceil(d / u)].map((t) => Math.max(u, t)))].sort(
    (x, y) => Math.abs(x / d - 1) - Math.abs(y / d - 1) || x - y,
  );

  let best: Extract<ProxyResult, { ok: true }> | null = null;
  for (const t of candidates) {
    let c = 1;
    let h = runHeights(roll, runs, width, height, c, g);
    let gaveUp = false;
    for (let k = 0; k < refineSteps; k++) {
      let P = -Infinity;
      let K = Infinity;
      let constrained = false;
      h.forEach((hi, i) => {
        const q = (hi - height) / c;
        if (!(q > 0)) return;
        constrained = true;
        P = Math.max(P, ((b[i] - bounds[i].hi - 1) * t - height) / q);
        K = Math.min(K, ((b[i] - bounds[i].lo) * t - height) / q);
      });
      if (!constrained) break;
      if (P >= K) {
        gaveUp = true;
        break;
      }
      const next = Math.min(K, Math.max(P + (K - P) * 1e-6, 1));
      if (next === c) break;
      c = next;
      h = runHeights(roll, runs, width, height, c, g);
    }
    if (gaveUp || Math.abs(c - 1) > maxScaleDrift) continue;
    const tails = b.map((bi, i) => bi - Math.max(1, Math.ceil(h[i] / t)));
    if (tails.some((tail, i) => tail < bounds[i].lo || tail > bounds[i].hi)) continue;
    const extra: Partial<RollConfig> = { tailFrames: tails };
    if (c !== 1) extra.contentScale = c;
    const candidate = resized(roll, width, height, t, g, extra);
    const built = buildTimeline(candidate);
    if (!sameFrames(timeline, built)) continue;
    if (!best || Math.abs(c - 1) < Math.abs((best.scale ?? 1) - 1)) {
      best = { ok: true, roll: candidate, timeline: built, width, height, scale: c };
    }
  }
  return best ?? fail("mismatch");
}

function gcd(a: number, b: number): number {
  while (b) [a, b] = [b, a % b];
  return a;
}

function quality(height: number, step: number): number {
  if (!Number.isInteger(height) || !Number.isInteger(step) || step < 1) return 0;
  return gcd(height, step);
}

export function chooseProxySize(roll: Roll, timeline: Timeline): ProxyResult {
  const half = halfSizeProxy(roll, timeline);
  if (!half.ok) return half;
  const halfQuality = quality(half.height, half.timeline.stepPx);
  if (halfQuality >= goodFactor) return half;
  let best: ProxyResult = half;
  let bestQuality = halfQuality;
  const Wm = roll.config.width;
  const Hm = roll.config.height;
  for (const o of nearbyOffsets) {
    for (const h of [half.height - o, half.height + o]) {
      if (h < 2) continue;
      const w = Math.max(2, 2 * roundHalfUp((h * Wm) / Hm / 2));
      const r = anySizeProxy(roll, timeline, w, h);
      if (!r.ok || r.scale !== 1) continue;
      const q = quality(h, r.timeline.stepPx);
      if (q > bestQuality) {
        best = r;
        bestQuality = q;
      }
    }
    if (bestQuality > halfQuality) break;
  }
  return best;
}

export function proxyLadder(
  first: Pick<ProxyRung, "width" | "height" | "roll" | "timeline">,
  options: { minHeight?: number; maxRungs?: number } = {},
): ProxyRung[] {
  const minHeight = options.minHeight ?? minRungHeight;
  const most = options.maxRungs ?? maxRungs;
  const rungs: ProxyRung[] = [
    {
      width: first.width,
      height: first.height,
      roll: first.roll,
      timeline: first.timeline,
      stepPx: first.timeline.stepPx,
    },
  ];
  while (rungs.length < most) {
    const last = rungs[rungs.length - 1];
    if (Math.floor(last.height / 2) < minHeight) break;
    const next = halveProxy(last.roll, last.timeline);
    if (!next.ok) break;
    rungs.push({
      width: next.width,
      height: next.height,
      roll: next.roll,
      timeline: next.timeline,
      stepPx: next.timeline.stepPx,
    });
  }
  return rungs;
}

export function scrollMotion(timeline: Timeline): ScrollMotion {
  const runs: ScrollMotion["runs"] = [];
  for (const s of timeline.segments) {
    if (s.kind !== "scroll") continue;
    const n = frames(s.duration, timeline.fps);
    if (n > 0) runs.push({ at: frames(s.start, timeline.fps), frames: n });
  }
  return { stepPx: timeline.stepPx, runs };
}

export function rowTimecodes(timeline: Timeline): Record<string, number> {
  const out: Record<string, number> = {};
  const put = (key: string, t: number) => {
    const v = Math.min(timeline.totalDuration, Math.max(0, t));
    if (!(key in out) || v < out[key]) out[key] = v;
  };
  const half = timeline.height / 2;
  for (const s of timeline.segments) {
    if (s.kind === "card") {
      const t = s.start + s.fadeIn + s.hold / 2;
      for (const line of s.layout.lines) if (line.ref) put(rowKey(line.ref.block, line.ref.row), t);
      for (const img of s.layout.images) if (img.blockId !== undefined) put(img.blockId, t);
      continue;
    }
    for (const line of s.layout.lines) {
      if (line.ref) put(rowKey(line.ref.block, line.ref.row), s.start + (line.y + line.lineHeight / 2 - half) / s.pps);
    }
    for (const img of s.layout.images) {
      if (img.blockId !== undefined) put(img.blockId, s.start + (img.y + img.height / 2 - half) / s.pps);
    }
  }
  return out;
}

function rowKey(block: string, row: string | undefined): string {
  return row !== undefined ? `${block}:${row}` : block;
}
