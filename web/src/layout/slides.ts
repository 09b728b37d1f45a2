// Picture slideshows: each picture's visibility window over a span, and its
// opacity at a moment.

import type { LayoutImage, LayoutResult, SlideWindow } from "./types";

export type SlideTransition = "dissolve" | "dip" | "cut";

export interface SlideSpec {
  /** Holds in seconds, one per picture in slide order. */
  lengths: number[];
  transition?: SlideTransition;
  transitionSec?: number;
}

export const defaultSlideTransition: SlideTransition = "dissolve";
export const defaultTransitionSec = 0.5;

export function slideWindows(spec: SlideSpec, start: number, end: number, fadeEdges: boolean): SlideWindow[] {
  const n = spec.lengths.length;
  if (n === 0) return [];
  const transition = spec.transition ?? defaultSlideTransition;
  const tt = transition === "cut" ? 0 : Math.max(0, spec.transitionSec ?? defaultTransitionSec);
  const weights = spec.lengths.map((h) => Math.max(0.01, Number.isFinite(h) ? h : 0));
  const sum = weights.reduce((a, b) => a + b, 0);
  const span = Math.max(0, end - start);
  const d = weights.map((w) => (w / sum) * span);
  const edge = d.map((di) => Math.min(tt, di / 2));
  const trans = d.map((di, i) => (i < n - 1 ? Math.min(tt, di / 2, d[i + 1] / 2) : 0));
  const out: SlideWindow[] = [];
  let from = start;
  for (let i = 0; i < n; i++) {
    const last = i === n - 1;
    const own = last ? end : from + d[i];
    let fadeIn = i === 0 ? (fadeEdges ? edge[0] : 0) : trans[i - 1];
    let fadeOut = last ? (fadeEdges ? edge[i] : 0) : trans[i];
    let to = own;
    if (transition === "dissolve" && !last) {
      to = Math.min(end, own + fadeOut);
      fadeOut = 0;
    } else if (transition === "dip") {
      if (i > 0) fadeIn /= 2;
      if (!last) fadeOut /= 2;
    }
    out.push({ from, to, in: fadeIn, out: fadeOut });
    from = own;
  }
  return out;
}

export type SlideSpecFor = (blockId: string, logoIds: string[]) => SlideSpec | undefined;

export function attachSlideWindows(
  layout: LayoutResult,
  isCard: boolean,
  duration: number,
  speed: number,
  frameHeight: number,
  specFor: SlideSpecFor,
  offset = 0,
): LayoutResult {
  const groups = new Map<string, LayoutImage[]>();
  for (const img of layout.images) {
    if (!img.slide || img.blockId === undefined) continue;
    const g = groups.get(img.blockId);
    if (g) g.push(img);
    else groups.set(img.blockId, [img]);
  }
  for (const [blockId, images] of groups) {
    const ordered = [...images].sort((a, b) => a.slide!.index - b.slide!.index);
    const spec = specFor(
      blockId,
      ordered.map((img) => img.logoId ?? ""),
    );
    if (!spec) continue;
    let from: number;
    let to: number;
    if (isCard) {
      from = offset;
      to = offset + duration;
    } else {
      const top = Math.min(...ordered.map((i) => i.y));
      const bottom = Math.max(...ordered.map((i) => i.y + i.height));
      const v = speed > 0 ? speed : Infinity;
      from = Math.min(duration, Math.max(0, (top - frameHeight) / v));
      to = Math.min(duration, bottom / v);
    }
    const windows = slideWindows(spec, from, to, !isCard);
    ordered.forEach((img, i) => {
      if (windows[i]) img.show = windows[i];
    });
  }
  return layout;
}

export function windowAlpha(w: SlideWindow, t: number): number {
  if (!(t >= w.from && t < w.to)) return 0;
  const a = Math.min(1, w.in > 0 ? (t - w.from) / w.in : 1, w.out > 0 ? (w.to - t) / w.out : 1);
  return Math.max(0, a);
}
