// The two lanes of a split: their extents, fitting a lane into its box, and
// setting the lanes side by side when the split closes.

import type { LayoutLine, LayoutSplit, TextMeasurer } from "./types";
import { newSide, type Engine, type Side, type SplitState } from "./engineState";

// ---------------------------------------------------------------- splits

interface Extent {
  left: number;
  right: number;
}

function lineExtent(m: TextMeasurer, l: LayoutLine): Extent {
  const w = m.measureText(l.text, l.ts);
  if (l.align === "center") return { left: l.anchorX - w / 2, right: l.anchorX + w / 2 };
  if (l.align === "gutter-left") return { left: l.anchorX, right: l.anchorX + w };
  return { left: l.anchorX - w, right: l.anchorX };
}

function sideExtent(st: Engine, side: Side): Extent | undefined {
  let left = Infinity;
  let right = -Infinity;
  for (let i = side.lines[0]; i < side.lines[1]; i++) {
    const e = lineExtent(st.m, st.lines[i]);
    left = Math.min(left, e.left);
    right = Math.max(right, e.right);
  }
  for (let i = side.images[0]; i < side.images[1]; i++) {
    const img = st.images[i];
    if (img.pictureId !== undefined) continue;
    left = Math.min(left, img.x);
    right = Math.max(right, img.x + img.width);
  }
  for (let i = side.slots[0]; i < side.slots[1]; i++) {
    left = Math.min(left, st.slots[i].x);
    right = Math.max(right, st.slots[i].x + st.slots[i].w);
  }
  return left <= right ? { left, right } : undefined;
}

export function closeSide(st: Engine, side: Side): void {
  side.lines[1] = st.lines.length;
  side.images[1] = st.images.length;
  side.slots[1] = st.slots.length;
  side.bottom = st.y;
}

function moveSideX(st: Engine, side: Side, dx: number): void {
  if (dx === 0) return;
  for (let i = side.lines[0]; i < side.lines[1]; i++) st.lines[i].anchorX += dx;
  for (let i = side.images[0]; i < side.images[1]; i++) if (st.images[i].pictureId === undefined) st.images[i].x += dx;
  for (let i = side.slots[0]; i < side.slots[1]; i++) st.slots[i].x += dx;
}

function moveSideY(st: Engine, side: Side, dy: number): void {
  if (dy === 0) return;
  for (let i = side.lines[0]; i < side.lines[1]; i++) st.lines[i].y += dy;
  for (let i = side.images[0]; i < side.images[1]; i++) st.images[i].y += dy;
  for (let i = side.slots[0]; i < side.slots[1]; i++) st.slots[i].y += dy;
  for (const id of side.blockIds) if (st.tops[id] !== undefined) st.tops[id] += dy;
}

/** Brings a side's content into its band, scaling it down when it is wider. */
export function fitSide(st: Engine, side: Side, top: number): void {
  const band = side.band;
  const ext = sideExtent(st, side);
  if (!band || !ext) return;
  const bandRight = band.x0 + band.w;
  const extW = ext.right - ext.left;
  if (ext.left >= band.x0 - 0.5 && ext.right <= bandRight + 0.5) return;
  if (extW <= band.w + 0.5) {
    moveSideX(st, side, ext.left < band.x0 ? band.x0 - ext.left : bandRight - ext.right);
    return;
  }
  const s = band.w / extW;
  const mx = (x: number) => band.x0 + (x - ext.left) * s;
  const my = (y: number) => top + (y - top) * s;
  for (let i = side.lines[0]; i < side.lines[1]; i++) {
    const l = st.lines[i];
    l.ts = st.m.scaleStyle(l.ts, s);
    l.anchorX = mx(l.anchorX);
    l.y = my(l.y);
    l.lineHeight *= s;
  }
  const oldTops: Record<string, number> = {};
  for (const id of side.blockIds) {
    if (st.tops[id] === undefined) continue;
    oldTops[id] = st.tops[id];
    st.tops[id] = my(st.tops[id]);
  }
  for (let i = side.images[0]; i < side.images[1]; i++) {
    const img = st.images[i];
    if (img.pictureId !== undefined) {
      const id = img.blockId;
      if (id !== undefined && oldTops[id] !== undefined) img.y += st.tops[id] - oldTops[id];
      continue;
    }
    img.x = mx(img.x);
    img.y = my(img.y);
    img.width *= s;
    img.height *= s;
    if (img.radius !== undefined) img.radius *= s;
  }
  for (let i = side.slots[0]; i < side.slots[1]; i++) {
    const sl = st.slots[i];
    sl.x = mx(sl.x);
    sl.y = my(sl.y);
    sl.w *= s;
    sl.h *= s;
  }
  side.bottom = my(side.bottom - st.D) + st.D;
  side.fit = s;
}

function sideResult(side: Side): LayoutSplit["lanes"]["left"] {
  const out: LayoutSplit["lanes"]["left"] = {
    band: side.band ?? { x0: 0, w: 0 },
    blockIds: side.blockIds,
    lines: [side.lines[0], side.lines[1]],
    images: [side.images[0], side.images[1]],
  };
  if (side.fit !== undefined) out.fit = side.fit;
  return out;
}

export function finishSplit(st: Engine, sp: SplitState): void {
  const left = sp.left;
  const right = sp.right ?? newSide(st);
  const pictureOnly = (s: Side) => s.lines[1] === s.lines[0] && (s.images[1] > s.images[0] || s.slots[1] > s.slots[0]);
  const out: LayoutSplit = {
    id: sp.id,
    top: sp.top,
    bottom: 0,
    lanes: { left: sideResult(left), right: sideResult(right) },
  };
  const anyPictureOnly = pictureOnly(left) || pictureOnly(right);
  if (anyPictureOnly || sp.gap !== undefined) {
    const el = sideExtent(st, left);
    const er = sideExtent(st, right);
    if (el && er) {
      const wl = el.right - el.left;
      const wr = er.right - er.left;
      const freeRoom = st.W - 0.2 * st.W - wl - wr;
      out.gapMax = Math.max(0, freeRoom);
      if (sp.gap !== undefined) {
        const g = Math.max(0, Math.min(sp.gap, freeRoom));
        const start = (st.W - (wl + g + wr)) / 2;
        moveSideX(st, left, start - el.left);
        moveSideX(st, right, start + wl + g - er.left);
        out.gap = g;
      } else out.gap = er.left - el.right;
    }
  }
  if (anyPictureOnly) {
    const diff = left.bottom - right.bottom;
    if (diff > 0) moveSideY(st, right, diff / 2);
    else if (diff < 0) moveSideY(st, left, -diff / 2);
  }
  out.bottom = Math.max(left.bottom, right.bottom);
  st.y = out.bottom;
  st.splits.push(out);
}
