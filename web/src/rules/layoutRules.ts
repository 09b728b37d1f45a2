// Rules that judge the drawn layout: text past title-safe or off the frame, the
// IATSE logo's size, overlapping pairs, names and pictures, and split lanes.

import { buildLayoutDoc } from "../layout/blocks";
import { layoutDoc } from "../layout/engine";
import { piecesOf } from "../layout/reuse";
import type { LayoutLine, LayoutResult, TextMeasurer } from "../layout/types";
import { referenceHeight, type Block, type LogoBlock, type Roll } from "../model/roll";
import { citations, type Finding } from "./finding";
import { isBlank, roundPx } from "./text";

export type MeasureFn = (text: string, style: LayoutLine["ts"]) => number;

const titleSafe = 0.9;
const tolerance = 0.5;

interface Extent {
  line: LayoutLine;
  left: number;
  right: number;
}

// Widths of laid-out lines, kept while the line objects live (one layout serves many runs).
const widths = new WeakMap<LayoutLine, { measure: MeasureFn; w: number }>();

function lineWidth(line: LayoutLine, measure: MeasureFn): number {
  const had = widths.get(line);
  if (had && had.measure === measure) return had.w;
  const w = measure(line.text, line.ts);
  widths.set(line, { measure, w });
  return w;
}

export function lineExtent(line: LayoutLine, measure: MeasureFn): Extent {
  const w = lineWidth(line, measure);
  const left =
    line.align === "center" ? line.anchorX - w / 2 : line.align === "gutter-right" ? line.anchorX - w : line.anchorX;
  return { line, left, right: left + w };
}

function textLines(layout: LayoutResult): LayoutLine[] {
  return layout.lines.filter((l) => !isBlank(l.text));
}

/** Keeps, per key, the item with the largest value, in the order keys first appear. */
function largestPer<T>(items: readonly T[], key: (t: T) => string, value: (t: T) => number): T[] {
  const best = new Map<string, T>();
  for (const it of items) {
    const k = key(it);
    const had = best.get(k);
    if (had === undefined || value(it) > value(had)) best.set(k, it);
  }
  return [...best.values()];
}

// What a rule finds in each piece of a result's lines (a block laid out as before
// hands back the same array of lines), kept while the piece lives: a keystroke
// judges the lines of the block it changed, not the roll's. `key` holds what
// else the rule reads.
function piecewise<T>(work: (lines: readonly LayoutLine[], key: number, measure: MeasureFn) => T[]) {
  const kept = new WeakMap<readonly LayoutLine[], { key: number; measure: MeasureFn; found: T[] }>();
  return (layout: LayoutResult, key: number, measure: MeasureFn): T[] => {
    const out: T[] = [];
    for (const piece of piecesOf(layout.lines) ?? [layout.lines]) {
      let had = kept.get(piece);
      if (!had || had.key !== key || had.measure !== measure)
        kept.set(piece, (had = { key, measure, found: work(piece, key, measure) }));
      for (const f of had.found) out.push(f);
    }
    return out;
  };
}

interface Overrun {
  e: Extent;
  overrun: number;
}

/** Lines past title-safe of a frame `width` wide, in line order. */
const overruns = piecewise<Overrun>((lines, width, measure) => {
  const margin = (width * (1 - titleSafe)) / 2;
  const out: Overrun[] = [];
  for (const line of lines) {
    if (isBlank(line.text)) continue;
    const e = lineExtent(line, measure);
    const overrun = Math.max(margin - e.left, e.right - (width - margin));
    if (overrun > tolerance) out.push({ e, overrun });
  }
  return out;
});

export function safeAreaFindings(roll: Roll, layout: LayoutResult, measure: MeasureFn): Finding[] {
  const width = roll.config.width;
  const over = overruns(layout, width, measure);
  const worst = largestPer(
    over,
    (o) => (o.e.line.blockId !== undefined ? `b:${o.e.line.blockId}` : `t:${o.e.line.text}`),
    (o) => o.overrun,
  );
  return worst.map(({ e, overrun }) => {
    const off = e.left < 0 || e.right > width;
    const at = e.line.blockId !== undefined ? { blockId: e.line.blockId } : {};
    if (off) {
      const n = roundPx(Math.max(-e.left, e.right - width));
      return {
        rule: "safe-area",
        severity: "error",
        message: `"${e.line.text}" is ${n}px over. Shorten it, make the type smaller, or add a column.`,
        ask: "A credit runs off the frame.",
        ...at,
        ...citations.titleSafe,
      };
    }
    return {
      rule: "safe-area",
      severity: "warning",
      message: `"${e.line.text}" is ${roundPx(overrun)}px past title-safe, the inner 90% of the frame. Check it for a broadcast delivery.`,
      ask: "A credit runs past title-safe.",
      ...at,
      ...citations.titleSafe,
    };
  });
}

// ---------------------------------------------------------------- IATSE logo

function isIatseLogo(logo: LogoBlock["logos"][number]): boolean {
  const key = (logo as { key?: unknown; libraryKey?: unknown }).key ?? (logo as { libraryKey?: unknown }).libraryKey;
  return key === "iatse" || (logo.name ?? "").toLowerCase().includes("iatse");
}

function iatseLogoIds(blocks: readonly Block[]): Set<string> {
  const ids = new Set<string>();
  for (const b of blocks) if (b.type === "logo") for (const l of b.logos) if (isIatseLogo(l)) ids.add(l.id);
  return ids;
}

export function iatseSizeFindings(roll: Roll, layout: LayoutResult): Finding[] {
  const ids = iatseLogoIds(roll.blocks);
  if (ids.size === 0) return [];
  const min = roll.config.height / 15;
  const seen = new Set<string>();
  const out: Finding[] = [];
  for (const img of layout.images) {
    if (img.logoId === undefined || !ids.has(img.logoId) || seen.has(img.logoId)) continue;
    if (img.height >= min - tolerance) continue;
    seen.add(img.logoId);
    out.push({
      rule: "iatse-size",
      severity: "warning",
      message: `It is ${roundPx(img.height)} px tall. The agreement asks for at least a fifteenth of the frame, ${Math.ceil(min)} px.`,
      ask: "The IATSE logo is too small.",
      ...(img.blockId !== undefined ? { blockId: img.blockId } : {}),
      ...citations.iatse,
    });
  }
  return out;
}

/** The smallest drawn IATSE logo of a logo block, in reference pixels, beside the minimum. */
export function iatseLogoSize(
  roll: Roll,
  block: Block,
  measurer?: TextMeasurer,
): { drawn: number; min: number } | undefined {
  if (block.type !== "logo" || block.picture === true) return undefined;
  const ids = new Set(block.logos.filter((l) => isIatseLogo(l) && !isBlank(l.src)).map((l) => l.id));
  if (ids.size === 0) return undefined;
  const doc = buildLayoutDoc([block], roll.config, roll.styles, roll.layout, { splits: roll.splits });
  const result = measurer ? layoutDoc(doc, measurer) : layoutDoc(doc);
  const heights = result.images.filter((i) => i.logoId !== undefined && ids.has(i.logoId)).map((i) => i.height);
  if (heights.length === 0) return undefined;
  return {
    drawn: roundPx((Math.min(...heights) * referenceHeight) / roll.config.height),
    min: Math.ceil(referenceHeight / 15),
  };
}

// ---------------------------------------------------------------- overlaps

const yKey = (line: LayoutLine) =>
  line.lane ? `${line.lane.x0}|${Math.round(line.y * 100)}` : String(Math.round(line.y * 100));

function groupBy<T>(items: readonly T[], key: (t: T) => string): T[][] {
  const map = new Map<string, T[]>();
  for (const it of items) {
    const k = key(it);
    const list = map.get(k);
    if (list) list.push(it);
    else map.set(k, [it]);
  }
  return [...map.values()];
}

/** A row's role and name side by side, with no other role or name at that height. */
function justifiedPair(group: readonly LayoutLine[]): [LayoutLine, LayoutLine] | null {
  const roles = group.filter((l) => l.ref?.k === "role");
  const names = group.filter((l) => l.ref?.k === "name");
  if (roles.length !== 1 || names.length !== 1) return null;
  if (roles[0].ref?.row === undefined || roles[0].ref.row !== names[0].ref?.row) return null;
  return [roles[0], names[0]];
}

export function pairOverlapFindings(roll: Roll, layout: LayoutResult, measure: MeasureFn): Finding[] {
  if (roll.layout.pairAlign !== "justified") return [];
  const hits: { block: string; role: string; n: number }[] = [];
  for (const group of groupBy(textLines(layout), yKey)) {
    const pair = justifiedPair(group);
    if (!pair) continue;
    const [a, b] = pair.map((l) => lineExtent(l, measure)).sort((x, y) => x.left - y.left);
    const n = a.right - b.left;
    if (n > tolerance) hits.push({ block: pair[0].blockId ?? pair[0].ref?.block ?? "", role: pair[0].text, n });
  }
  return largestPer(
    hits,
    (h) => h.block,
    (h) => h.n,
  ).map((h) => ({
    rule: "pair-overlap",
    severity: "error",
    message: `"${h.role}" and its name overlap by ${roundPx(h.n)}px. Widen the pair margin, shorten one of them, or make the type smaller.`,
    ask: "A title runs into its name.",
    ...(h.block !== "" ? { blockId: h.block } : {}),
  }));
}

interface GridHit {
  block: string;
  a: string;
  b: string;
  n: number;
}

/** Names running into each other among `lines`, with the blocks whose rows it looked at. */
function gridHits(lines: readonly LayoutLine[], justified: boolean, measure: MeasureFn) {
  // Lines by block, then by height (and lane).
  const byBlock = new Map<string, Map<string, LayoutLine[]>>();
  for (const l of lines) {
    if (l.ref?.row === undefined || l.blockId === undefined || isBlank(l.text)) continue;
    let rows = byBlock.get(l.blockId);
    if (!rows) byBlock.set(l.blockId, (rows = new Map()));
    const k = yKey(l);
    const group = rows.get(k);
    if (group) group.push(l);
    else rows.set(k, [l]);
  }
  const hits: GridHit[] = [];
  for (const rows of byBlock.values()) {
    for (const group of rows.values()) {
      if (group.length < 2) continue;
      if (justified && justifiedPair(group)) continue;
      const ext = group.map((l) => lineExtent(l, measure)).sort((x, y) => x.left - y.left);
      for (let i = 1; i < ext.length; i++) {
        const n = ext[i - 1].right - ext[i].left;
        if (n > tolerance) hits.push({ block: ext[i].line.blockId!, a: ext[i - 1].line.text, b: ext[i].line.text, n });
      }
    }
  }
  return { hits, blocks: [...byBlock.keys()] };
}

const gridPieces = piecewise((lines, justified, measure) => [gridHits(lines, justified === 1, measure)]);

export function gridOverlapFindings(roll: Roll, layout: LayoutResult, measure: MeasureFn): Finding[] {
  const justified = roll.layout.pairAlign === "justified";
  const pieces = gridPieces(layout, justified ? 1 : 0, measure);
  // A block whose rows stand in two pieces is grouped across them, as the whole list would be.
  const seen = new Set<string>();
  const apart = pieces.some((p) => p.blocks.some((b) => seen.size === seen.add(b).size));
  const hits = apart ? gridHits(layout.lines, justified, measure).hits : pieces.flatMap((p) => p.hits);
  return largestPer(
    hits,
    (h) => h.block,
    (h) => h.n,
  ).map((h) => ({
    rule: "grid-overlap",
    severity: "error",
    message: `"${h.a}" runs into "${h.b}" by ${roundPx(h.n)}px. Widen the column spacing, use fewer columns, or make the type smaller.`,
    ask: "Two names run into each other.",
    blockId: h.block,
  }));
}

export function pictureOverlapFindings(layout: LayoutResult, measure: MeasureFn): Finding[] {
  const out: Finding[] = [];
  if (!layout.images.some((img) => img.pictureId !== undefined && img.logoId === undefined)) return out;
  const lines = textLines(layout);
  for (const img of layout.images) {
    if (img.pictureId === undefined || img.logoId !== undefined) continue;
    const top = img.y;
    const bottom = img.y + img.height;
    const covered = lines.find((line) => {
      const e = lineExtent(line, measure);
      return (
        e.right > img.x + 1 &&
        e.left < img.x + img.width - 1 &&
        line.y + line.lineHeight > top + 1 &&
        line.y < bottom - 1
      );
    });
    if (!covered) continue;
    out.push({
      rule: "picture-overlap",
      severity: "warning",
      message: `It covers "${covered.text}". Drag it clear on the preview, or make it smaller.`,
      ask: "A picture covers a credit.",
      ...(img.blockId !== undefined ? { blockId: img.blockId } : {}),
    });
  }
  return out;
}

interface LaneExtent {
  left: number;
  right: number;
  widest?: LayoutLine;
}

function laneExtent(
  layout: LayoutResult,
  lane: LayoutResult["splits"][number]["lanes"]["left"],
  measure: MeasureFn,
): LaneExtent | undefined {
  let left = Infinity;
  let right = -Infinity;
  let widest: LayoutLine | undefined;
  let widestW = -Infinity;
  for (let i = lane.lines[0]; i < lane.lines[1]; i++) {
    const line = layout.lines[i];
    if (!line || isBlank(line.text)) continue;
    const e = lineExtent(line, measure);
    left = Math.min(left, e.left);
    right = Math.max(right, e.right);
    if (e.right - e.left > widestW) {
      widestW = e.right - e.left;
      widest = line;
    }
  }
  for (let i = lane.images[0]; i < lane.images[1]; i++) {
    const img = layout.images[i];
    if (!img) continue;
    left = Math.min(left, img.x);
    right = Math.max(right, img.x + img.width);
  }
  if (left === Infinity) return undefined;
  return widest ? { left, right, widest } : { left, right };
}

export function laneFindings(roll: Roll, layout: LayoutResult, measure: MeasureFn): Finding[] {
  const width = roll.config.width;
  const out: Finding[] = [];
  for (const split of layout.splits) {
    const first = split.lanes.left.blockIds[0] ?? split.lanes.right.blockIds[0];
    const onFirst = first !== undefined ? { blockId: first } : {};
    const left = laneExtent(layout, split.lanes.left, measure);
    const right = laneExtent(layout, split.lanes.right, measure);
    if (left && right && left.right - right.left > tolerance) {
      const block = left.widest?.blockId ?? first;
      out.push({
        rule: "lane-overlap",
        severity: "warning",
        message: `They overlap by ${roundPx(left.right - right.left)}px. Widen the side, shorten the longest credit, or make the type smaller.`,
        ask: "The two sides of the split run into each other.",
        ...(block !== undefined ? { blockId: block } : {}),
      });
    }
    const over = Math.max(
      0,
      -(left?.left ?? 0),
      -(right?.left ?? 0),
      (left?.right ?? 0) - width,
      (right?.right ?? 0) - width,
    );
    if (over > tolerance) {
      out.push({
        rule: "lane-overlap",
        severity: "warning",
        message: `It is ${roundPx(over)}px over. Widen the side, or make it smaller.`,
        ask: "Part of the split runs off the frame.",
        ...onFirst,
      });
    }
    for (const [side, ext] of [
      [split.lanes.left, left],
      [split.lanes.right, right],
    ] as const) {
      if (side.fit === undefined || side.fit >= 0.995 || !ext?.widest) continue;
      out.push({
        rule: "lane-fit",
        severity: "warning",
        message: `"${ext.widest.text}" shrinks its side to ${roundPx(side.fit * 100)}%. Widen the side, or shorten the credit.`,
        ask: "A credit is too wide for its side.",
        ...(ext.widest.blockId !== undefined ? { blockId: ext.widest.blockId } : {}),
      });
    }
  }
  return out;
}
