// The timeline of a roll: scroll segments that crawl at a whole number of pixels
// per frame and card segments (one per page) with their fades, all lasting whole
// frames, with the navigation stops and the time of every block.

import {
  blockGroups,
  cardSettingsFor,
  defaultPictureHold,
  groupCardBlock,
  isPictureBlock,
  type Block,
  type CardSettings,
  type Roll,
} from "../model";
import { buildLayoutDoc } from "./blocks";
import { clamp, contentBottom } from "./geometry";
import { docHeight, layoutDoc } from "./engine";
import { fontsGeneration, measuresKept } from "./measure";
import { textMeasurer } from "./measurer";
import { cardUnits, paginateCard, type CardPage } from "./pagination";
import { attachSlideWindows, type SlideSpec, type SlideSpecFor } from "./slides";
import type { LayoutDoc, LayoutResult } from "./types";

export interface CardPhases {
  fps: number;
  before: number;
  fadeIn: number;
  hold: number;
  fadeOut: number;
  after: number;
}

export interface CardTiming {
  gapBefore: number;
  fadeIn: number;
  fadeOut: number;
  gap: number;
}

export interface ScrollSegment {
  kind: "scroll";
  doc: LayoutDoc;
  layout: LayoutResult;
  totalHeight: number;
  pps: number;
  duration: number;
  start: number;
}

export interface CardSegment {
  kind: "card";
  blockId: string;
  doc: LayoutDoc;
  layout: LayoutResult;
  contentHeight: number;
  contentBottom: number;
  gapBefore: number;
  fadeIn: number;
  hold: number;
  fadeOut: number;
  gap: number;
  duration: number;
  start: number;
  page: { index: number; count: number; units: number; overflows: boolean };
  phases: CardPhases;
}

export type TimelineSegment = ScrollSegment | CardSegment;

export interface TimelineStop {
  time: number;
  blockId: string;
  page?: { index: number; count: number };
}

export interface Timeline {
  segments: TimelineSegment[];
  totalDuration: number;
  fps: number;
  width: number;
  height: number;
  scrollPps: number;
  stepPx: number;
  gapScale: number;
  runtime: { target: number; padSeconds: number; missSeconds: number } | null;
  fit: { target: number; missSeconds: number } | null;
  blockTimes: Record<string, number>;
  hasScroll: boolean;
  stops: TimelineStop[];
}

/** Nearest whole number, halves upward. */
export function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5);
}

const maxTargetStep = 60;
const scrollTailSeconds = 2;
const tailBeforeCardSeconds = 0.5;
const minFitHoldSeconds = 2 / 3;

export function frameAt(seconds: number, fps: number): number {
  const v = seconds * fps;
  const r = Math.round(v);
  return Math.abs(v - r) < 1e-6 ? r : Math.floor(v);
}

export function timelineFrameCount(timeline: Pick<Timeline, "totalDuration" | "fps">): number {
  return Math.max(1, roundHalfUp(timeline.totalDuration * timeline.fps));
}

export function segmentAt(
  timeline: Pick<Timeline, "segments">,
  seconds: number,
): { segment: TimelineSegment; local: number } | null {
  const segs = timeline.segments;
  if (segs.length === 0) return null;
  for (const segment of segs) {
    if (segment.start + segment.duration > seconds + 1e-6) {
      return { segment, local: Math.max(0, seconds - segment.start) };
    }
  }
  const last = segs[segs.length - 1];
  return { segment: last, local: last.duration };
}

export function cardPhases(timing: CardTiming, frames: number, fps: number): CardPhases {
  const whole = (s: number) => Math.max(0, roundHalfUp(s * fps));
  const p = {
    before: whole(timing.gapBefore),
    fadeIn: whole(timing.fadeIn),
    fadeOut: whole(timing.fadeOut),
    after: whole(timing.gap),
  };
  let r = frames - p.before - p.fadeIn - p.fadeOut - p.after;
  // A page too short for its fades gives up the gap after, then the fades, then the gap before.
  for (const key of ["after", "fadeOut", "fadeIn", "before"] as const) {
    if (r >= 0) break;
    const take = Math.min(p[key], -r);
    p[key] -= take;
    r += take;
  }
  return { fps, before: p.before, fadeIn: p.fadeIn, hold: Math.max(0, r), fadeOut: p.fadeOut, after: p.after };
}

export function cardAlpha(segment: Pick<CardSegment, "phases">, local: number): number {
  const ph = segment.phases;
  const s = frameAt(local, ph.fps) - ph.before;
  if (s < 0) return 0;
  if (s < ph.fadeIn) return (s + 0.5) / ph.fadeIn;
  if (s < ph.fadeIn + ph.hold) return 1;
  const r = s - ph.fadeIn - ph.hold;
  if (r < ph.fadeOut) return (ph.fadeOut - r - 0.5) / ph.fadeOut;
  return 0;
}

// ---------------------------------------------------------------- plan

export type PlanEntry = { kind: "scroll"; groups: Block[][] } | { kind: "card"; cardBlock: Block; groups: Block[][] };

/** The roll cut into runs of scroll groups and card groups, in playing order. */
export function segmentPlan(roll: Pick<Roll, "blocks" | "cardDefaults">): PlanEntry[] {
  const plan: PlanEntry[] = [];
  let pending: Block[][] = [];
  const flush = () => {
    if (pending.length > 0) plan.push({ kind: "scroll", groups: pending });
    pending = [];
  };
  for (const group of blockGroups(roll.blocks)) {
    const cardBlock = groupCardBlock(group);
    if (!cardBlock) {
      pending.push(group);
      continue;
    }
    const last = plan[plan.length - 1];
    if (cardSettingsFor(roll, cardBlock).withBefore && pending.length === 0 && last?.kind === "card") {
      last.groups.push(group);
      continue;
    }
    flush();
    plan.push({ kind: "card", cardBlock, groups: [group] });
  }
  flush();
  return plan;
}

function slideSpecFor(roll: Roll): SlideSpecFor {
  return (blockId, logoIds) => {
    const block = roll.blocks.find((b) => b.id === blockId);
    if (!block || block.type !== "logo") return undefined;
    const spec: SlideSpec = {
      lengths: logoIds.map((id) => block.logos.find((l) => l.id === id)?.hold ?? defaultPictureHold),
    };
    if (block.transition !== undefined) spec.transition = block.transition;
    if (block.transitionSec !== undefined) spec.transitionSec = block.transitionSec;
    return spec;
  };
}

/** Seconds a slideshow in these blocks needs, or 0 when none holds several pictures. */
function slideshowLength(blocks: readonly Block[]): number {
  for (const b of blocks) {
    if (isPictureBlock(b) && b.logos.length > 1) {
      return b.logos.reduce((sum, l) => sum + (l.hold ?? defaultPictureHold), 0);
    }
  }
  return 0;
}

interface CardPlan {
  cardBlock: Block;
  blocks: Block[];
  doc: LayoutDoc;
  pages: CardPage[];
  settings: CardSettings;
  hold: number;
  flexible: boolean;
  frames: number;
  /** Frames per page after fitting, when fitting applies. */
  fitted?: number[];
}

function planCard(roll: Roll, entry: Extract<PlanEntry, { kind: "card" }>): CardPlan {
  const { config, styles, layout, splits } = roll;
  const blocks = entry.groups.flat();
  const doc = buildLayoutDoc(blocks, config, styles, layout, { stripLeadingSpace: true, splits });
  const laid = layoutDoc(doc, textMeasurer);
  const settings = cardSettingsFor(roll, entry.cardBlock);
  const slideshow = slideshowLength(blocks);
  let hold = settings.hold;
  if (slideshow > settings.fadeIn + settings.hold + settings.fadeOut) {
    hold = slideshow - settings.fadeIn - settings.fadeOut;
  }
  const pages = settings.paginate
    ? paginateCard(laid, config.height, settings)
    : [wholePage(laid, config.height, settings.fill)];
  const fps = config.fps;
  const frames = Math.max(
    1,
    roundHalfUp((settings.gapBefore + settings.fadeIn + hold + settings.fadeOut + settings.gap) * fps),
  );
  const flexible = entry.cardBlock.card?.hold === undefined && slideshow === 0;
  return { cardBlock: entry.cardBlock, blocks, doc, pages, settings, hold, flexible, frames };
}

// What a timeline keeps of a run of blocks (a card's plan, a group's height)
// while the blocks, the roll's look and the faces stay the same, by the run's first block.
type Look = Pick<Roll, "config" | "styles" | "layout" | "splits" | "cardDefaults">;

function keeper<T>() {
  const kept = new WeakMap<Block, { blocks: readonly Block[]; look: Look; fonts: number; extra: number; value: T }>();
  return (roll: Roll, blocks: readonly Block[], extra: number, make: () => T): T => {
    const had = measuresKept() ? kept.get(blocks[0]) : undefined;
    if (
      had &&
      had.extra === extra &&
      had.fonts === fontsGeneration() &&
      had.look.config === roll.config &&
      had.look.styles === roll.styles &&
      had.look.layout === roll.layout &&
      had.look.splits === roll.splits &&
      had.look.cardDefaults === roll.cardDefaults &&
      had.blocks.length === blocks.length &&
      had.blocks.every((b, i) => b === blocks[i])
    )
      return had.value;
    const value = make();
    const { config, styles, layout, splits, cardDefaults } = roll;
    const look = { config, styles, layout, splits, cardDefaults };
    kept.set(blocks[0], { blocks: [...blocks], look, fonts: fontsGeneration(), extra, value });
    return value;
  };
}

// Slideshow windows are later written into a timeline's images, and fitting
// into its plan, so each timeline gets its own copy of a kept plan with fresh images.
const withFreshImages = (page: CardPage): CardPage => ({
  ...page,
  layout: { ...page.layout, images: page.layout.images.map((img) => ({ ...img })) },
});

const keptCards = keeper<CardPlan>();

function keptCard(roll: Roll, entry: Extract<PlanEntry, { kind: "card" }>): CardPlan {
  const plan = keptCards(roll, entry.groups.flat(), 0, () => planCard(roll, entry));
  return { ...plan, pages: plan.pages.map(withFreshImages) };
}

function wholePage(layout: LayoutResult, frameHeight: number, fill: number): CardPage {
  const contentHeight = contentBottom(layout);
  return {
    layout,
    contentHeight,
    index: 0,
    count: 1,
    units: cardUnits(layout).length,
    overflows: contentHeight > frameHeight * fill + 0.5,
  };
}

function fixedFrames(s: CardSettings, fps: number): number {
  const r = (x: number) => roundHalfUp(x * fps);
  return r(s.gapBefore) + r(s.fadeIn) + r(s.fadeOut) + r(s.gap);
}

/** Stretches or shrinks the holds of flexible cards so the cards fill `fitTo` seconds. */
function fitCards(cards: CardPlan[], fitTo: number, fps: number): { target: number; missSeconds: number } {
  const U = Math.max(1, roundHalfUp(fitTo * fps));
  let used = 0;
  let flexiblePages = 0;
  for (const c of cards) {
    if (c.flexible) {
      used += fixedFrames(c.settings, fps) * c.pages.length;
      flexiblePages += c.pages.length;
    } else used += c.frames * c.pages.length;
  }
  if (flexiblePages === 0) return { target: fitTo, missSeconds: Math.max(0, used - U) / fps };
  const m = Math.ceil(minFitHoldSeconds * fps - 1e-9);
  const room = Math.max(0, U - used);
  const holds: number[] = [];
  if (room >= m * flexiblePages) {
    const each = Math.floor(room / flexiblePages);
    const extra = room - each * flexiblePages;
    for (let i = 0; i < flexiblePages; i++) holds.push(each + (i < extra ? 1 : 0));
  } else for (let i = 0; i < flexiblePages; i++) holds.push(m);
  let total = 0;
  let k = 0;
  for (const c of cards) {
    if (c.flexible) {
      const fixed = fixedFrames(c.settings, fps);
      c.fitted = c.pages.map(() => fixed + holds[k++]);
      total += c.fitted.reduce((a, b) => a + b, 0);
    } else total += c.frames * c.pages.length;
  }
  return { target: fitTo, missSeconds: Math.max(0, total - U) / fps };
}

function scrollDoc(roll: Roll, blocks: readonly Block[], gapScale: number, pad: boolean): LayoutDoc {
  return buildLayoutDoc(blocks, roll.config, roll.styles, roll.layout, { pad, gapScale, splits: roll.splits });
}

// The height of each block group on its own, which places its stop and block time.
const groupHeights = keeper<number>();

function groupHeight(roll: Roll, group: readonly Block[], gapScale: number): number {
  return groupHeights(roll, group, gapScale, () => docHeight(scrollDoc(roll, group, gapScale, false), textMeasurer));
}

function scrollBottoms(roll: Roll, scrolls: Block[][][], gapScale: number): number[] {
  return scrolls.map((groups) =>
    contentBottom(layoutDoc(scrollDoc(roll, groups.flat(), gapScale, true), textMeasurer)),
  );
}

interface StepChoice {
  step: number;
  gapScale: number;
}

/** Target runtime: the smallest step (and the gap scale that fills the budget) whose scroll fits. */
function targetStep(roll: Roll, scrolls: Block[][][], available: number): StepChoice {
  if (scrolls.length === 0 || available <= 0) return { step: 1, gapScale: 1 };
  const C1 = sum(scrollBottoms(roll, scrolls, 1));
  const C0 = sum(scrollBottoms(roll, scrolls, 0));
  const D = C1 - C0;
  const A = available;
  const solve = (p: number) => (D > 1 && A > 0 ? clamp((p * A - C0) / D, 0.5, 2) : 1);
  let p = Math.max(1, Math.floor(C1 / A));
  let g = solve(p);
  const framesAt = (step: number, scale: number) =>
    sum(scrollBottoms(roll, scrolls, scale).map((h) => Math.max(1, Math.ceil(h / step))));
  while (framesAt(p, g) > A && p < maxTargetStep) {
    p += 1;
    g = solve(p);
  }
  return { step: p, gapScale: g };
}

function sum(xs: readonly number[]): number {
  return xs.reduce((a, b) => a + b, 0);
}

function rollGapScale(roll: Roll): number {
  const g = roll.layout.gapScale;
  return typeof g === "number" && Number.isFinite(g) ? clamp(g, 0.5, 2) : 1;
}

// The second parameter exists for callers that pass one; it is not used.
export function buildTimeline(roll: Roll, _unused?: unknown): Timeline {
  const { config } = roll;
  const fps = config.fps;
  const H = config.height;
  const plan = segmentPlan(roll);
  const cards = new Map<PlanEntry, CardPlan>();
  for (const entry of plan) if (entry.kind === "card") cards.set(entry, keptCard(roll, entry));
  const scrolls = plan.filter((e) => e.kind === "scroll").map((e) => e.groups);
  const hasScroll = scrolls.length > 0;

  let fit: Timeline["fit"] = null;
  if ((roll.fitTo ?? 0) > 0 && !hasScroll) fit = fitCards([...cards.values()], roll.fitTo!, fps);

  let lastScroll = -1;
  plan.forEach((e, i) => e.kind === "scroll" && (lastScroll = i));
  const cardFollows = lastScroll >= 0 && plan[lastScroll + 1]?.kind === "card";
  const T = roundHalfUp((cardFollows ? tailBeforeCardSeconds : scrollTailSeconds) * fps);

  let gapScale = rollGapScale(roll);
  let step: number;
  let target: number | null = null;
  const speed = config.speed;
  if (speed.kind === "pixelsPerFrame") step = Math.max(1, roundHalfUp(speed.pixelsPerFrame));
  else if (speed.kind === "pixelsPerSecond") step = Math.max(1, roundHalfUp(speed.pixelsPerSecond / fps));
  else {
    target = Math.max(1, roundHalfUp(speed.seconds * fps));
    let cardFrames = 0;
    for (const c of cards.values()) cardFrames += c.frames * c.pages.length;
    const A = hasScroll ? Math.max(1, target - cardFrames - T) : 0;
    const choice = targetStep(roll, scrolls, A);
    step = choice.step;
    gapScale = choice.gapScale;
  }
  const scrollPps = step * fps;
  const specFor = slideSpecFor(roll);

  const segments: TimelineSegment[] = [];
  const stops: TimelineStop[] = [];
  const blockTimes: Record<string, number> = {};
  let cursor = 0;
  let scrollIndex = 0;
  plan.forEach((entry, planIndex) => {
    if (entry.kind === "card") {
      const c = cards.get(entry)!;
      const s = c.settings;
      let firstHold = 0;
      c.pages.forEach((page, pi) => {
        const frames = c.fitted?.[pi] ?? c.frames;
        const hold = c.fitted ? frames / fps - s.gapBefore - s.fadeIn - s.fadeOut - s.gap : c.hold;
        if (pi === 0) firstHold = hold;
        const phases = cardPhases(s, frames, fps);
        const start = cursor / fps;
        attachSlideWindows(
          page.layout,
          true,
          (phases.fadeIn + phases.hold + phases.fadeOut) / fps,
          scrollPps,
          H,
          specFor,
          phases.before / fps,
        );
        segments.push({
          kind: "card",
          blockId: c.cardBlock.id,
          doc: c.doc,
          layout: page.layout,
          contentHeight: page.contentHeight,
          contentBottom: contentBottom(page.layout),
          gapBefore: s.gapBefore,
          fadeIn: s.fadeIn,
          hold,
          fadeOut: s.fadeOut,
          gap: s.gap,
          duration: frames / fps,
          start,
          page: { index: page.index, count: page.count, units: page.units, overflows: page.overflows },
          phases,
        });
        const stop: TimelineStop = { time: start + s.gapBefore + s.fadeIn + hold / 2, blockId: c.cardBlock.id };
        if (page.count > 1) stop.page = { index: page.index, count: page.count };
        stops.push(stop);
        cursor += frames;
      });
      const first = segments[segments.length - c.pages.length] as CardSegment;
      for (const b of c.blocks) blockTimes[b.id] = first.start + s.gapBefore + s.fadeIn + firstHold / 2;
      return;
    }
    const blocks = entry.groups.flat();
    const doc = scrollDoc(roll, blocks, gapScale, true);
    const layout = layoutDoc(doc, textMeasurer);
    const own = config.tailFrames?.[scrollIndex];
    const tail =
      typeof own === "number" && Number.isFinite(own)
        ? Math.max(0, roundHalfUp(own))
        : planIndex === lastScroll
          ? T
          : 0;
    const frames = Math.max(1, Math.ceil(contentBottom(layout) / step)) + tail;
    const start = cursor / fps;
    const duration = frames / fps;
    attachSlideWindows(layout, false, duration, scrollPps, H, specFor);
    segments.push({ kind: "scroll", doc, layout, totalHeight: layout.totalHeight, pps: scrollPps, duration, start });
    let y = H;
    for (const group of entry.groups) {
      const h = groupHeight(roll, group, gapScale);
      const middle = y + h / 2;
      const time = Math.min(start + duration, start + Math.max(0, (middle - H / 2) / scrollPps));
      for (const b of group) blockTimes[b.id] = time;
      stops.push({ time, blockId: (group.find((b) => !isPictureBlock(b)) ?? group[0]).id });
      y += h;
    }
    cursor += frames;
    scrollIndex++;
  });

  let runtime: Timeline["runtime"] = null;
  let pad = 0;
  if (target !== null) {
    pad = Math.max(0, target - cursor);
    runtime = {
      target: (speed as { seconds: number }).seconds,
      padSeconds: pad / fps,
      missSeconds: Math.max(0, cursor - target) / fps,
    };
  }
  return {
    segments,
    totalDuration: (cursor + pad) / fps,
    fps,
    width: config.width,
    height: H,
    scrollPps,
    stepPx: step,
    gapScale,
    runtime,
    fit,
    blockTimes,
    hasScroll,
    stops,
  };
}
