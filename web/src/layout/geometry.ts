// Small geometric helpers of the layout engine: content bottoms, column dealing
// and the water level of capped widths (split lanes come from the model).

import type { LayoutResult } from "./types";

export { clamp, splitLanes, splitRatioForWidth } from "../model/lanes";

export function contentBottom(result: Pick<LayoutResult, "lines" | "images" | "slots">): number {
  let bottom = 0;
  for (const l of result.lines) bottom = Math.max(bottom, l.y + l.lineHeight);
  for (const i of result.images) bottom = Math.max(bottom, i.y + i.height);
  for (const s of result.slots) bottom = Math.max(bottom, s.y + s.h);
  return bottom;
}

/** Columns a greedy fill at column height h needs. */
function greedyColumns(heights: readonly number[], gap: number, h: number): number {
  let cols = 1;
  let height = -1;
  for (const cell of heights) {
    if (height < 0) height = cell;
    else if (height + gap + cell <= h) height += gap + cell;
    else {
      cols++;
      height = cell;
    }
  }
  return cols;
}

export function balancedColumns(heights: readonly number[], K: number, gap: number): number[][] {
  const n = heights.length;
  if (n === 0) return [];
  if (K <= 1) return [heights.map((_, i) => i)];
  let lo = Math.max(...heights);
  let hi = heights.reduce((a, b) => a + b, 0) + gap * (n - 1);
  if (greedyColumns(heights, gap, lo) > K) {
    for (let step = 0; step < 50 && hi - lo > 0.5; step++) {
      const mid = (lo + hi) / 2;
      if (greedyColumns(heights, gap, mid) <= K) hi = mid;
      else lo = mid;
    }
  } else hi = lo;
  const h = hi;
  const columns: number[][] = [];
  let next = 0;
  for (let j = 0; j < K && next < n; j++) {
    const target = Math.ceil((n - next) / (K - j));
    const col: number[] = [];
    let height = 0;
    while (next < n && col.length < target && (col.length === 0 || height + gap + heights[next] <= h)) {
      height += col.length === 0 ? heights[next] : gap + heights[next];
      col.push(next++);
    }
    columns.push(col);
  }
  while (next < n) columns[columns.length - 1].push(next++);
  return columns;
}

export function capWidth(widths: readonly number[], room: number): number {
  const sum = widths.reduce((a, b) => a + b, 0);
  if (sum <= room) return Infinity;
  const sorted = [...widths].sort((a, b) => a - b);
  let r = room;
  for (let i = 0; i < sorted.length; i++) {
    const k = sorted.length - i;
    if (sorted[i] > r / k) return r / k;
    r -= sorted[i];
  }
  return Infinity;
}
