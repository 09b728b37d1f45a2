// The layout engine: a layout document in, every line, picture and empty logo cell
// with its box out, plus the page break candidates, block tops and split geometry.
// A pure function of the document and the measurer it is given.

import { trackingPixels } from "../model";
import { fontsGeneration, fontString, measuresKept, sharedMeasurer } from "./measure";
import type { LayoutDoc, LayoutImage, LayoutItem, LayoutLine, LayoutResult, LayoutSlot, TextMeasurer } from "./types";
import { addLine, box, emitCentred, newSide, propose, type Engine, type PairColumns } from "./engineState";
import { noteMoved, notePieces, runAt } from "./reuse";
import {
  layoutAcross,
  layoutColumnGrid,
  layoutInline,
  layoutPair,
  layoutRuns,
  layoutSingleCard,
  pairColumns,
} from "./engineText";
import { layoutLogoGrid, layoutSlideshow } from "./engineLogos";
import { closeSide, fitSide, finishSplit } from "./engineSplits";

// ---------------------------------------------------------------- walk

function walkItem(st: Engine, item: LayoutItem): void {
  if (item.type !== "spacer" && item.type !== "pictures" && item.type !== "split" && item.blockId !== undefined) {
    if (st.tops[item.blockId] === undefined) st.tops[item.blockId] = st.y;
    const side = st.split?.current;
    if (side) {
      if (!side.blockIds.includes(item.blockId)) side.blockIds.push(item.blockId);
      if (item.lane) side.band = item.lane;
    }
  }
  switch (item.type) {
    case "spacer":
      st.y += item.height;
      st.D = 0;
      return;
    case "pictures": {
      const top = st.tops[item.blockId] ?? st.y;
      for (const p of item.items) {
        st.images.push({
          src: p.src,
          x: p.cx - p.w / 2,
          y: top + p.dy - p.h / 2,
          width: p.w,
          height: p.h,
          blockId: item.blockId,
          pictureId: p.id,
          radius: p.radius,
        });
      }
      return;
    }
    case "split":
      walkSplit(st, item);
      return;
    case "section-header": {
      const { c } = box(st, item.lane);
      const lh = st.m.lineHeightOf(item.ts);
      addLine(st, item, item.text, item.ts, "center", c, lh, item.ref);
      st.y += lh + st.doc.layout.headingGap;
      st.D = 0;
      st.afterHeading = true;
      return;
    }
    case "single-card":
      layoutSingleCard(st, item);
      break;
    case "full-width": {
      const { c } = box(st, item.lane);
      item.lines.forEach((text, i) => emitCentred(st, item, text, item.ts, c, item.refs[i]));
      break;
    }
    case "grid":
      if (item.across) layoutAcross(st, item);
      else layoutColumnGrid(st, item);
      break;
    case "inline":
      layoutInline(st, item);
      break;
    case "runs":
      layoutRuns(st, item);
      break;
    case "gutter-pair":
      layoutPair(st, item);
      break;
    case "logo-grid":
      if (item.picture && item.items.length > 1) layoutSlideshow(st, item);
      else layoutLogoGrid(st, item);
      break;
  }
  let D = item.gapAfter ?? st.doc.layout.blockGap;
  if (item.type === "runs" && item.apart && item.gapAfter === undefined) {
    const ts = item.head?.ts ?? item.items[0]?.ts;
    if (ts) D += st.m.lineHeightOf(ts) / 2;
  }
  st.D = D;
  st.y += D;
}

function walkSplit(st: Engine, item: LayoutItem & { type: "split" }): void {
  if (item.phase === "start") {
    if (st.split) finishSplit(st, st.split);
    propose(st);
    st.D = 0;
    const side = newSide(st);
    st.split = { id: item.id, gap: item.gap, top: st.y, left: side, current: side };
    return;
  }
  const sp = st.split;
  if (!sp) return;
  if (item.phase === "lane") {
    if (sp.right) return;
    closeSide(st, sp.current);
    fitSide(st, sp.current, sp.top);
    st.y = sp.top;
    st.D = 0;
    sp.right = newSide(st);
    sp.current = sp.right;
    return;
  }
  closeSide(st, sp.current);
  fitSide(st, sp.current, sp.top);
  if (!sp.right) {
    st.y = sp.top;
    sp.right = newSide(st);
  }
  st.split = undefined;
  finishSplit(st, sp);
  st.D = 0;
}

// A baseline is placed for every line, and the ascent depends on the font alone:
// measure it once per font within one layout. Nothing outlives the call, so a
// face that arrives later is picked up by the next layout.
function ascentPerFont(m: TextMeasurer): TextMeasurer {
  const ascents = new Map<string, number>();
  const out: TextMeasurer = Object.create(m);
  out.styleAscent = (style) => {
    const key = `${fontString(style)}|${trackingPixels(style)}`;
    let a = ascents.get(key);
    if (a === undefined) {
      a = m.styleAscent(style);
      ascents.set(key, a);
    }
    return a;
  };
  return out;
}

// ---------------------------------------------------------------- reuse

/**
 * A block's run as laid out from one state of the walk. Walking the same items
 * from the same state gives the same lines, so while a block stays the same
 * object and the roll above it keeps its height, its lines are handed back
 * rather than measured and placed again; the very same line objects, which
 * the rules' caches and the page's copy go by.
 */
interface LaidRun {
  y: number;
  D: number;
  afterHeading: boolean;
  atBreak: boolean;
  pairs: PairColumns;
  layout: LayoutDoc["layout"];
  W: number;
  measurer: TextMeasurer;
  fonts: number;
  lines: LayoutLine[];
  /** As laid out: slideshow windows are added to the images of a result later, so each result takes copies. */
  images: LayoutImage[];
  slots: LayoutSlot[];
  breaks: number[];
  tops: [string, number][];
  after: { y: number; D: number; afterHeading: boolean };
}

const laidRuns = new WeakMap<readonly LayoutItem[], LaidRun[]>();
// A block laid out at two heights (the roll's document and a card's, or before and after an undo).
const keptPerRun = 2;

const samePairs = (a: PairColumns, b: PairColumns) =>
  a.mode === b.mode && a.roleX === b.roleX && a.nameX === b.nameX && a.margin === b.margin;

function runIds(run: readonly LayoutItem[]): string[] {
  const ids: string[] = [];
  for (const item of run) {
    if (item.type === "spacer" || item.type === "pictures" || item.type === "split" || item.blockId === undefined)
      continue;
    if (!ids.includes(item.blockId)) ids.push(item.blockId);
  }
  return ids;
}

function atBreak(st: Engine): boolean {
  return st.breaks.length > 0 && st.breaks[st.breaks.length - 1] === st.y;
}

/** Walks a kept run; answers its lines as the array kept for them, when they are kept. */
function walkRun(st: Engine, run: readonly LayoutItem[], measurer: TextMeasurer): readonly LayoutLine[] | undefined {
  const ids = runIds(run);
  if (ids.some((id) => st.tops[id] !== undefined)) {
    for (const item of run) walkItem(st, item);
    return undefined;
  }
  const fonts = fontsGeneration();
  const kept = laidRuns.get(run) ?? [];
  const had = kept.find(
    (r) =>
      r.y === st.y &&
      r.D === st.D &&
      r.afterHeading === st.afterHeading &&
      r.atBreak === atBreak(st) &&
      r.layout === st.doc.layout &&
      r.W === st.W &&
      r.measurer === measurer &&
      r.fonts === fonts &&
      samePairs(r.pairs, st.pairs),
  );
  if (had) {
    for (const line of had.lines) st.lines.push(line);
    for (const img of had.images) st.images.push({ ...img });
    for (const slot of had.slots) st.slots.push(slot);
    for (const b of had.breaks) st.breaks.push(b);
    for (const [id, top] of had.tops) st.tops[id] = top;
    st.y = had.after.y;
    st.D = had.after.D;
    st.afterHeading = had.after.afterHeading;
    return had.lines;
  }
  const laid = { y: st.y, D: st.D, afterHeading: st.afterHeading, atBreak: atBreak(st) };
  const from = { lines: st.lines.length, images: st.images.length, slots: st.slots.length, breaks: st.breaks.length };
  for (const item of run) walkItem(st, item);
  const record: LaidRun = {
    ...laid,
    pairs: st.pairs,
    layout: st.doc.layout,
    W: st.W,
    measurer,
    fonts,
    lines: st.lines.slice(from.lines),
    images: st.images.slice(from.images).map((img) => ({ ...img })),
    slots: st.slots.slice(from.slots),
    breaks: st.breaks.slice(from.breaks),
    tops: ids.flatMap((id): [string, number][] => (st.tops[id] !== undefined ? [[id, st.tops[id]]] : [])),
    after: { y: st.y, D: st.D, afterHeading: st.afterHeading },
  };
  // The same lines a block lower or higher than before: a copy of the roll need only move them.
  kept.some((before) => noteMoved(record.lines, before.lines));
  laidRuns.set(run, [record, ...kept].slice(0, keptPerRun));
  return record.lines;
}

export function layoutDoc(doc: LayoutDoc, measurer: TextMeasurer = sharedMeasurer): LayoutResult {
  return walkDoc(doc, measurer, true);
}

/** The height of a document laid out on its own, keeping nothing of it for later documents. */
export function docHeight(doc: LayoutDoc, measurer: TextMeasurer = sharedMeasurer): number {
  return walkDoc(doc, measurer, false).totalHeight;
}

function walkDoc(doc: LayoutDoc, measurer: TextMeasurer, keep: boolean): LayoutResult {
  const reuse = keep && measuresKept();
  const m = ascentPerFont(measurer);
  const W = doc.config.width;
  const st: Engine = {
    doc,
    m,
    W,
    y: 0,
    D: 0,
    afterHeading: false,
    lines: [],
    images: [],
    slots: [],
    breaks: [],
    tops: {},
    splits: [],
    pairs: pairColumns(doc, m, W),
  };
  const items = doc.blocks;
  const kept: [number, readonly LayoutLine[]][] = [];
  for (let i = 0; i < items.length;) {
    const run = st.split || !reuse ? undefined : runAt(items, i);
    if (run) {
      const at = st.lines.length;
      const lines = walkRun(st, run, measurer);
      if (lines) kept.push([at, lines]);
      i += run.length;
    } else walkItem(st, items[i++]);
  }
  if (st.split) {
    const sp = st.split;
    st.split = undefined;
    closeSide(st, sp.current);
    fitSide(st, sp.current, sp.top);
    finishSplit(st, sp);
  }
  if (reuse) notePieces(st.lines, kept);
  return {
    lines: st.lines,
    images: st.images,
    slots: st.slots,
    totalHeight: st.y,
    width: W,
    breaks: st.breaks,
    tops: st.tops,
    splits: st.splits,
  };
}
