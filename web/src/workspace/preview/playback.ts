// The preview's pure arithmetic: play rates, timecode and frame texts, the
// canvas scale and backing store, stops (stepping, and carrying the playhead
// across a rebuilt timeline) and which blocks and rows are on screen.
import type { Roll } from "../../model/roll";
import { scrollOffset } from "../../render/draw";
import type { Timeline, TimelineSegment, TimelineStop } from "../../layout/timeline";

export const playRates: readonly number[] = Object.freeze([1, 2, 4, 8]);

/** L: from pause or backward, 1×; else the next faster rate (8× stays). */
export function nextRateForward(rate: number): number {
  if (rate <= 0) return 1;
  const i = playRates.indexOf(rate);
  return playRates[Math.min(playRates.length - 1, i + 1)];
}

/** J: from pause or forward, −1×; else the next faster rate backward. */
export function nextRateBackward(rate: number): number {
  if (rate >= 0) return -1;
  const i = playRates.indexOf(-rate);
  return -playRates[Math.min(playRates.length - 1, i + 1)];
}

/** The badge beside the play button; none at pause and at 1×. */
export function rateBadge(rate: number): string | null {
  if (rate === 0 || rate === 1) return null;
  return `${rate > 0 ? "▶" : "◀"}${Math.abs(rate)}×`;
}

const two = (n: number) => String(n).padStart(2, "0");

export function timecodeText(t: number, fps: number): string {
  if (!Number.isFinite(t) || !Number.isFinite(fps)) return "00:00:00:00";
  const whole = Math.max(0, Math.floor(t + 1e-9));
  const frames = Math.min(Math.max(0, Math.round(fps) - 1), Math.max(0, Math.floor(t * fps - whole * fps + 1e-6)));
  const h = Math.floor(whole / 3600);
  const m = Math.floor(whole / 60) % 60;
  return `${two(h)}:${two(m)}:${two(whole % 60)}:${two(frames)}`;
}

export function frameText(t: number, fps: number): string {
  const f = Math.round(t * fps);
  return `f${Number.isFinite(f) ? f : 0}`;
}

export function formatMinSec(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${two(Math.floor(s / 60))}:${two(s % 60)}`;
}

// ---------------------------------------------------------------- canvas size

export interface Size {
  w: number;
  h: number;
}

/** The scale that fits the frame into the stage, above the transport. */
export function fitScale(stage: Size, frame: Size, fullscreen: boolean, transportHeight: number): number {
  const v = fullscreen ? 32 : 16;
  const s = Math.min((stage.w - 32) / frame.w, (stage.h - v - transportHeight) / frame.h);
  return Number.isFinite(s) && s > 0 ? s : 0.01;
}

const backingCap = 16_000_000;

/** Canvas pixels per frame pixel: sharp at the shown size, never above about 16 million pixels. */
export function backingFactor(dpr: number, scale: number, frame: Size): number {
  return Math.max(1, Math.min(dpr * scale, Math.max(1, Math.sqrt(backingCap / (frame.w * frame.h)))));
}

export function backingSize(dpr: number, scale: number, frame: Size): Size {
  return sized(frame, backingFactor(dpr, scale, frame));
}

/**
 * The backing while playing: never more pixels than the canvas shows. Every
 * pixel past those is drawn, handed to the compositor and scaled away again
 * on every frame; the sharper still is drawn again on pausing.
 */
export function playingBackingSize(dpr: number, scale: number, frame: Size): Size {
  return sized(frame, Math.min(backingFactor(dpr, scale, frame), dpr * scale));
}

const sized = (frame: Size, k: number): Size => ({
  w: Math.max(1, Math.floor(frame.w * k)),
  h: Math.max(1, Math.floor(frame.h * k)),
});

// ---------------------------------------------------------------- stops

const eps = 1e-6;

/** How many entries of a list sorted by time lie at or before t (by bisection). */
function countUpTo(list: readonly { time: number }[], t: number): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid].time <= t + eps) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The last stop at or before t + half a frame, or -1. */
export function stopIndexAt(stops: readonly TimelineStop[], t: number, fps: number): number {
  return countUpTo(stops, t + 0.5 / fps) - 1;
}

/** The stop to step to: the next one after t + half a frame, or the last one before t − half a frame. */
export function stepStop(stops: readonly TimelineStop[], t: number, fps: number, dir: 1 | -1): number | null {
  const half = 0.5 / fps;
  if (dir > 0) return stops.find((s) => s.time > t + half + eps)?.time ?? null;
  for (let i = stops.length - 1; i >= 0; i--) if (stops[i].time < t - half - eps) return stops[i].time;
  return null;
}

function matchStop(stops: readonly TimelineStop[], stop: TimelineStop): TimelineStop | undefined {
  const page = stop.page?.index ?? 0;
  return (
    stops.find((s) => s.blockId === stop.blockId && (s.page?.index ?? 0) === page) ??
    stops.find((s) => s.blockId === stop.blockId)
  );
}

const clampTime = (t: number, total: number) => Math.min(Math.max(0, t), Math.max(0, total));

/** The playhead after a rebuild: kept between the same two stops, in proportion. */
export function carryTime(
  before: Pick<Timeline, "stops">,
  after: Pick<Timeline, "stops" | "totalDuration">,
  t: number,
): number {
  const old = before.stops;
  let i = -1;
  for (let k = 0; k < old.length; k++) if (old[k].time <= t + eps) i = k;
  let earlier: [TimelineStop, TimelineStop] | null = null;
  for (let k = i; k >= 0 && !earlier; k--) {
    const m = matchStop(after.stops, old[k]);
    if (m) earlier = [old[k], m];
  }
  let later: [TimelineStop, TimelineStop] | null = null;
  for (let k = i + 1; k < old.length && !later; k++) {
    const m = matchStop(after.stops, old[k]);
    if (m) later = [old[k], m];
  }
  if (earlier && later) {
    const [a, a2] = earlier;
    const [b, b2] = later;
    if (b2.time > a2.time && b.time > a.time)
      return clampTime(a2.time + ((t - a.time) / (b.time - a.time)) * (b2.time - a2.time), after.totalDuration);
    return clampTime(a2.time + (t - a.time), after.totalDuration);
  }
  const one = earlier ?? later;
  if (one) return clampTime(one[1].time + (t - one[0].time), after.totalDuration);
  return clampTime(t, after.totalDuration);
}

/** Where a fresh player starts: at 0 to autoplay, else mid-hold of an opening card. */
export function firstTime(timeline: Timeline, autoplay: boolean): number {
  const first = timeline.segments[0];
  if (autoplay || !first || first.kind !== "card") return 0;
  return first.start + first.fadeIn + first.hold / 2;
}

// ---------------------------------------------------------------- on screen

interface Timed {
  time: number;
  id: string;
}

export interface OnScreenIndex {
  blocks: Timed[];
  rows: Map<string, Timed[]>;
}

export interface OnScreen {
  blocks: string[];
  rows: string[];
}

function earliest(map: Map<string, number>, id: string, time: number): void {
  const was = map.get(id);
  if (was === undefined || time < was) map.set(id, time);
}

interface SegmentOnScreen {
  height: number;
  /** The blocks by their first moment on screen within the segment, in the order they first come. */
  blockIds: string[];
  blockTimes: number[];
  /** Each block's rows by their first moment on screen within the segment. */
  rowBlocks: string[];
  rowLists: Timed[][];
}

function byTime(m: Map<string, number>): Timed[] {
  const out: Timed[] = [];
  m.forEach((time, id) => out.push({ id, time }));
  return out.sort((a, b) => a.time - b.time);
}

// A segment the page was handed again (the layout worker sends only the changed ones) keeps its part.
const segmentParts = new WeakMap<TimelineSegment, SegmentOnScreen>();

function segmentOnScreen(seg: TimelineSegment, H: number): SegmentOnScreen {
  const had = segmentParts.get(seg);
  if (had && had.height === H) return had;
  const blocks = new Map<string, number>();
  const rowTime = new Map<string, Map<string, number>>();
  const note = (blockId: string, row: string | undefined, blockAt: number, rowAt: number) => {
    earliest(blocks, blockId, blockAt);
    if (!row) return;
    let m = rowTime.get(blockId);
    if (!m) rowTime.set(blockId, (m = new Map()));
    earliest(m, row, rowAt);
  };
  const { lines, images } = seg.layout;
  if (seg.kind === "card") {
    const at = seg.start + seg.gapBefore;
    for (const l of lines) if (l.blockId) note(l.blockId, l.ref?.row, at, at);
    for (const im of images) if (im.blockId) earliest(blocks, im.blockId, at);
  } else {
    const when = (middle: number) => seg.start + (middle - H / 2) / seg.pps;
    for (const l of lines) {
      if (!l.blockId) continue;
      const t = when(l.y + l.lineHeight / 2);
      note(l.blockId, l.ref?.row, Math.max(seg.start, t), t);
    }
    for (const im of images)
      if (im.blockId) earliest(blocks, im.blockId, Math.max(seg.start, when(im.y + im.height / 2)));
  }
  const part: SegmentOnScreen = { height: H, blockIds: [], blockTimes: [], rowBlocks: [], rowLists: [] };
  blocks.forEach((time, id) => {
    part.blockIds.push(id);
    part.blockTimes.push(time);
  });
  rowTime.forEach((m, blockId) => {
    part.rowBlocks.push(blockId);
    part.rowLists.push(byTime(m));
  });
  segmentParts.set(seg, part);
  return part;
}

/**
 * Every block's and row's first moment on screen, built once per timeline from
 * each segment's part; a block whose rows all stand in one segment shares that
 * segment's list.
 */
export function buildOnScreenIndex(timeline: Timeline): OnScreenIndex {
  const blockTime = new Map<string, number>();
  const rows = new Map<string, Timed[]>();
  // Blocks whose rows stand in more than one segment: their lists are merged below.
  let spread: Map<string, Timed[][]> | null = null;
  for (const seg of timeline.segments) {
    const part = segmentOnScreen(seg, timeline.height);
    for (let i = 0; i < part.blockIds.length; i++) earliest(blockTime, part.blockIds[i], part.blockTimes[i]);
    for (let i = 0; i < part.rowBlocks.length; i++) {
      const id = part.rowBlocks[i];
      const first = rows.get(id);
      if (!first) rows.set(id, part.rowLists[i]);
      else {
        spread ??= new Map();
        const lists = spread.get(id);
        if (lists) lists.push(part.rowLists[i]);
        else spread.set(id, [first, part.rowLists[i]]);
      }
    }
  }
  spread?.forEach((lists, blockId) => {
    const m = new Map<string, number>();
    for (const list of lists) for (const r of list) earliest(m, r.id, r.time);
    rows.set(blockId, byTime(m));
  });
  return { blocks: byTime(blockTime), rows };
}

/** The entries that share the latest time not after t. */
function latestAt(list: readonly Timed[], t: number): string[] {
  const lo = countUpTo(list, t);
  if (lo === 0) return [];
  const at = list[lo - 1].time;
  const out: string[] = [];
  for (let k = lo - 1; k >= 0 && Math.abs(list[k].time - at) < eps; k--) out.unshift(list[k].id);
  return out;
}

export function onScreenAt(index: OnScreenIndex, t: number, fps: number): OnScreen {
  const at = t + 0.5 / fps;
  const blocks = latestAt(index.blocks, at);
  const rows: string[] = [];
  for (const b of blocks) rows.push(...latestAt(index.rows.get(b) ?? [], at));
  return { blocks, rows };
}

export function sameOnScreen(a: OnScreen | null, b: OnScreen): boolean {
  return !!a && a.blocks.join() === b.blocks.join() && a.rows.join() === b.rows.join();
}

// ---------------------------------------------------------------- the frame at t

/** The segment at t with its scroll offset, as the frame drawer places it. */
export function frameView(timeline: Timeline, t: number) {
  const f = Math.round(t * timeline.fps);
  const time = f / timeline.fps;
  const segs = timeline.segments;
  for (let i = 0; i < segs.length; i++) {
    const seg = segs[i];
    if (seg.start + seg.duration > time + eps || i === segs.length - 1) {
      const local = Math.min(seg.duration, Math.max(0, time - seg.start));
      return { segment: seg, index: i, local, offset: scrollOffset(seg, local, timeline.height) };
    }
  }
  return null;
}

/** Whether Finish the roll has built an ending that is still in the roll. */
export function endingBuilt(roll: Pick<Roll, "ending" | "blocks">): boolean {
  const ids = (roll.ending as { blocks?: unknown } | undefined)?.blocks;
  if (!Array.isArray(ids)) return false;
  return roll.blocks.some((b) => ids.includes(b.id));
}
