// Geometry of one drawn frame in frame pixels: which credit line, picture,
// logo or empty slot lies under a point, the outline of a marked credit, the
// snapping of a moved picture, block bands and where a dropped picture goes.
import { isPictureBlock, type Block } from "../model/roll";
import { windowAlpha } from "./slides";
import { inkExtents } from "./measure";
import { textMeasurer } from "./measurer";
import type { LayoutImage, LayoutLine, LayoutResult, LineAlign, LineRef } from "./types";
import type { TextStyle } from "../model";

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface TextHit {
  ref: LineRef;
  rect: Rect;
  ts: TextStyle;
  align: LineAlign;
  multiline: boolean;
}

export const inside = (r: Rect, x: number, y: number) => x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;

function union(a: Rect, b: Rect): Rect {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

function lineLeft(line: LayoutLine, w: number): number {
  return line.align === "center"
    ? line.anchorX - w / 2
    : line.align === "gutter-right"
      ? line.anchorX - w
      : line.anchorX;
}

export function lineBox(line: LayoutLine, offset: number): Rect {
  const w = textMeasurer.measureText(line.text, line.ts);
  return { x: lineLeft(line, w), y: line.y - offset, w, h: line.lineHeight };
}

const sameRef = (a: LineRef, b: LineRef) => a.k === b.k && a.block === b.block && a.row === b.row;
const spansLines = (ref: LineRef) => ref.k === "legal" || ref.k === "inlineList";

/** The smallest credit line under the point; a legal text or names list answers as one box over all its lines. */
export function textHitAt(layout: Pick<LayoutResult, "lines">, offset: number, x: number, y: number): TextHit | null {
  let best: { line: LayoutLine; rect: Rect } | null = null;
  for (const line of layout.lines) {
    if (!line.ref || line.text.trim() === "") continue;
    const rect = lineBox(line, offset);
    if (!inside(rect, x, y)) continue;
    if (!best || rect.w * rect.h < best.rect.w * best.rect.h) best = { line, rect };
  }
  if (!best) return null;
  const ref = best.line.ref!;
  if (!spansLines(ref)) return { ref, rect: best.rect, ts: best.line.ts, align: best.line.align, multiline: false };
  let rect: Rect | null = null;
  for (const line of layout.lines) {
    if (line.ref && line.text.trim() !== "" && sameRef(line.ref, ref))
      rect = rect ? union(rect, lineBox(line, offset)) : lineBox(line, offset);
  }
  const whole = { k: ref.k, block: ref.block, ...(ref.row !== undefined ? { row: ref.row } : {}) };
  return { ref: whole, rect: rect!, ts: best.line.ts, align: "center", multiline: true };
}

function marks(mark: LineRef, ref: LineRef): boolean {
  if (mark.k === "cardLine") return ref.block === mark.block && (ref.k === "cardLine" || ref.k === "legal");
  if (mark.k === "song")
    return ref.k === "song" && ref.block === mark.block && ref.row === mark.row && ref.field === mark.field;
  return sameRef(mark, ref);
}

/** The ink box of the lines a marked credit draws, or null when none is on this frame. */
export function markBox(layout: Pick<LayoutResult, "lines">, offset: number, mark: LineRef): Rect | null {
  let chosen = layout.lines.filter((l) => l.ref && marks(mark, l.ref));
  if (chosen.length === 0 && mark.k === "role")
    chosen = layout.lines.filter((l) => l.ref?.k === "name" && l.ref.block === mark.block && l.ref.row === mark.row);
  let box: Rect | null = null;
  for (const line of chosen) {
    const w = textMeasurer.measureText(line.text, line.ts);
    const baseline = line.y - offset + (line.lineHeight - line.ts.fontSize) / 2 + textMeasurer.styleAscent(line.ts);
    const ink = inkExtents(line.text, line.ts);
    const r = { x: lineLeft(line, w), y: baseline - ink.ascent, w, h: ink.ascent + ink.descent };
    box = box ? union(box, r) : r;
  }
  return box;
}

// ---------------------------------------------------------------- pictures and logos

export interface FramePicture {
  kind: "pinned" | "picture";
  blockId: string;
  pictureId?: string;
  logoId?: string;
  src: string;
  rect: Rect;
}

export interface FrameLogo {
  blockId: string;
  logoId: string;
  src: string;
  index: number;
  rect: Rect;
}

export interface FrameSlot {
  blockId: string;
  cell: number;
  rect: Rect;
}

const imageRect = (img: LayoutImage, offset: number): Rect => ({
  x: img.x,
  y: img.y - offset,
  w: img.width,
  h: img.height,
});

function slideVisible(img: LayoutImage, local: number): boolean {
  if (!img.slide) return true;
  if (img.show) return windowAlpha(img.show, local) > 0;
  return img.slide.index === 0;
}

/** Pinned pictures and picture-block images on the frame, in drawing order. */
export function framePictures(
  layout: Pick<LayoutResult, "images">,
  offset: number,
  local: number,
  H: number,
): FramePicture[] {
  const out: FramePicture[] = [];
  for (const img of layout.images) {
    if (!img.blockId) continue;
    const rect = imageRect(img, offset);
    if (rect.y + rect.h < 0 || rect.y > H) continue;
    if (img.pictureId !== undefined)
      out.push({ kind: "pinned", blockId: img.blockId, pictureId: img.pictureId, src: img.src, rect });
    else if (img.picture && slideVisible(img, local))
      out.push({ kind: "picture", blockId: img.blockId, logoId: img.logoId, src: img.src, rect });
  }
  return out;
}

export function frameLogos(layout: Pick<LayoutResult, "images">, offset: number): FrameLogo[] {
  return layout.images
    .filter((img) => img.blockId && !img.picture && img.pictureId === undefined && img.logoId !== undefined)
    .map((img) => ({
      blockId: img.blockId!,
      logoId: img.logoId!,
      src: img.src,
      index: img.logoIndex ?? 0,
      rect: imageRect(img, offset),
    }));
}

export function frameSlots(layout: Pick<LayoutResult, "slots">, offset: number): FrameSlot[] {
  return layout.slots
    .filter((s) => s.blockId)
    .map((s) => ({ blockId: s.blockId!, cell: s.cell, rect: { x: s.x, y: s.y - offset, w: s.w, h: s.h } }));
}

/** Pinned pictures come first, else the topmost picture under the point. */
export function pictureAt(pictures: readonly FramePicture[], x: number, y: number): FramePicture | null {
  const under = pictures.filter((p) => inside(p.rect, x, y));
  return under.find((p) => p.kind === "pinned") ?? under.at(-1) ?? null;
}

/** Whether the point is within `grab` of one of the rectangle's corners. */
export function nearCorner(r: Rect, x: number, y: number, grab: number): boolean {
  return (
    [r.x, r.x + r.w].some((cx) => Math.abs(x - cx) <= grab) && [r.y, r.y + r.h].some((cy) => Math.abs(y - cy) <= grab)
  );
}

/** The remove badge of a logo: its centre and radius. */
export function removeBadge(r: Rect): { cx: number; cy: number; r: number } {
  const radius = Math.min(36, Math.max(16, 0.16 * Math.min(r.w, r.h)));
  return { cx: r.x + r.w - 0.7 * radius, cy: r.y + 0.7 * radius, r: radius };
}

// ---------------------------------------------------------------- snapping

export interface Snapped {
  cx: number;
  cy: number;
  /** Frame x of the vertical line snapped to, if any. */
  v?: number;
  h?: number;
}

/** A moved pinned picture's centre, pulled onto the centre or title-safe lines within `dist`. */
export function snapCentre(cx: number, cy: number, W: number, H: number, card: boolean, dist: number): Snapped {
  const nearest = (v: number, lines: number[]) => {
    let best: number | undefined;
    for (const l of lines)
      if (Math.abs(v - l) <= dist && (best === undefined || Math.abs(v - l) < Math.abs(v - best))) best = l;
    return best;
  };
  const out: Snapped = { cx, cy };
  const v = nearest(cx, [W / 2, 0.1 * W, 0.9 * W]);
  if (v !== undefined) {
    out.cx = v;
    out.v = v;
  }
  if (card) {
    const h = nearest(cy, [H / 2, 0.1 * H, 0.9 * H]);
    if (h !== undefined) {
      out.cy = h;
      out.h = h;
    }
  }
  return out;
}

// ---------------------------------------------------------------- drop targets

export type DropTarget =
  | { kind: "replace"; blockId: string; logoId?: string; rect: Rect }
  | { kind: "lane"; splitId: string; lane: "left" | "right"; index: number; rect: Rect }
  | { kind: "pinned"; blockId: string; x: number; y: number }
  | { kind: "between"; index: number; y: number }
  | { kind: "beside"; blockId: string; side: "left" | "right"; rect: Rect };

export interface Band {
  blockId: string;
  top: number;
  bottom: number;
}

/** On-screen extents of each block's lines and non-pinned images, picture blocks left out, top to bottom. */
export function blockBands(
  layout: Pick<LayoutResult, "lines" | "images">,
  offset: number,
  blocks: readonly Block[],
): Band[] {
  const skip = new Set(blocks.filter(isPictureBlock).map((b) => b.id));
  const bands = new Map<string, Band>();
  const grow = (id: string | undefined, top: number, bottom: number) => {
    if (!id || skip.has(id)) return;
    const b = bands.get(id);
    if (!b) bands.set(id, { blockId: id, top, bottom });
    else {
      b.top = Math.min(b.top, top);
      b.bottom = Math.max(b.bottom, bottom);
    }
  };
  for (const l of layout.lines) grow(l.blockId, l.y - offset, l.y - offset + l.lineHeight);
  for (const im of layout.images)
    if (im.pictureId === undefined) grow(im.blockId, im.y - offset, im.y - offset + im.height);
  return [...bands.values()].sort((a, b) => a.top - b.top);
}

function groupRange(blocks: readonly Block[], index: number): [number, number] {
  const id = blocks[index]?.split?.id;
  if (id === undefined) return [index, index];
  let first = index;
  let last = index;
  blocks.forEach((b, i) => {
    if (b.split?.id === id) {
      first = Math.min(first, i);
      last = Math.max(last, i);
    }
  });
  return [first, last];
}

export interface DropScene {
  layout: Pick<LayoutResult, "lines" | "images" | "splits" | "tops">;
  offset: number;
  W: number;
  H: number;
  blocks: readonly Block[];
  pictures: readonly FramePicture[];
}

/** Default lane boxes of a split made beside a block. */
function sideBox(W: number, side: "left" | "right", band: Band): Rect {
  const m = 0.1 * W;
  const g = (0.03 * W) / 2;
  const x = side === "left" ? m : W / 2 + g;
  return { x, y: band.top, w: W / 2 - g - m, h: band.bottom - band.top };
}

export function dropTarget(
  scene: DropScene,
  fx: number,
  fy: number,
  opts: { pin?: boolean; exclude?: string } = {},
): DropTarget {
  const { layout, offset, W, H, blocks } = scene;
  const indexOf = (id: string) => blocks.findIndex((b) => b.id === id);
  if (!opts.pin) {
    const pic = pictureAt(
      scene.pictures.filter((p) => p.blockId !== opts.exclude),
      fx,
      fy,
    );
    if (pic)
      return {
        kind: "replace",
        blockId: pic.blockId,
        ...(pic.logoId !== undefined ? { logoId: pic.logoId } : {}),
        rect: pic.rect,
      };
    for (const s of layout.splits) {
      const top = s.top - offset;
      const bottom = s.bottom - offset;
      if (fy < top || fy > bottom) continue;
      const { left, right } = s.lanes;
      const divider = (left.band.x0 + left.band.w + right.band.x0) / 2;
      const lane = fx < divider ? "left" : "right";
      const own = blocks.map((b, i) => [b, i] as const).filter(([b]) => b.split?.id === s.id);
      const inLane = own.filter(([b]) => (b.split!.lane === "right") === (lane === "right"));
      let index: number;
      if (inLane.length > 0) index = inLane.at(-1)![1] + 1;
      else if (lane === "left") index = own[0]?.[1] ?? 0;
      else index = (own.at(-1)?.[1] ?? -1) + 1;
      const band = lane === "left" ? left.band : right.band;
      return { kind: "lane", splitId: s.id, lane, index, rect: { x: band.x0, y: top, w: band.w, h: bottom - top } };
    }
  }
  const bands = blockBands(layout, offset, blocks).filter((b) => b.blockId !== opts.exclude);
  const hit = bands.find((b) => fy >= b.top && fy <= b.bottom);
  if (hit) {
    const block = blocks[indexOf(hit.blockId)];
    if (opts.pin) {
      const top = (layout.tops[hit.blockId] ?? 0) - offset;
      return { kind: "pinned", blockId: hit.blockId, x: fx / W, y: (fy - top) / (H / 2160) };
    }
    if (block?.type === "logo") {
      const [first, last] = groupRange(blocks, indexOf(hit.blockId));
      return fy < (hit.top + hit.bottom) / 2
        ? { kind: "between", index: first, y: hit.top - 8 }
        : { kind: "between", index: last + 1, y: hit.bottom + 8 };
    }
    const side = fx < W / 2 ? "left" : "right";
    return { kind: "beside", blockId: hit.blockId, side, rect: sideBox(W, side, hit) };
  }
  const below = bands.find((b) => b.top > fy);
  const above = [...bands].reverse().find((b) => b.bottom < fy);
  if (below) {
    const [first] = groupRange(blocks, indexOf(below.blockId));
    return { kind: "between", index: first, y: above ? (above.bottom + below.top) / 2 : below.top - 8 };
  }
  if (above) {
    const [, last] = groupRange(blocks, indexOf(above.blockId));
    return { kind: "between", index: last + 1, y: above.bottom + 8 };
  }
  return { kind: "between", index: blocks.length, y: H / 2 };
}

/** The block a pinned picture dropped at fy belongs to: the band holding it, else the last above, else the first. */
export function pinBlockAt(bands: readonly Band[], fy: number): Band | null {
  return (
    bands.find((b) => fy >= b.top && fy <= b.bottom) ??
    [...bands].reverse().find((b) => b.bottom < fy) ??
    bands[0] ??
    null
  );
}

export interface PinSpot {
  blockId: string;
  x: number;
  y: number;
}

/**
 * Where a picture whose centre is let go at (fx, fy) is pinned: the block under it, a fraction of the frame's
 * width across and 2160ths of its height below that block's top. Pinned pictures move no line, so the spot
 * read off the frame shown is where the picture is drawn once pinned.
 */
export function pinSpot(
  scene: Pick<DropScene, "layout" | "offset" | "W" | "H" | "blocks">,
  fx: number,
  fy: number,
  exclude?: string,
): PinSpot | null {
  const { layout, offset, W, H } = scene;
  const bands = blockBands(layout, offset, scene.blocks).filter((b) => b.blockId !== exclude);
  const band = pinBlockAt(bands, fy);
  if (!band) return null;
  const top = (layout.tops[band.blockId] ?? 0) - offset;
  return { blockId: band.blockId, x: fx / W, y: (fy - top) / (H / 2160) };
}
