// The two lanes of a split as arithmetic over its settings: shared by the layout
// engine and by the picture moves of the reducer, so both see the same lanes.

import type { SplitSettings } from "./roll";

/** A lane box of a split: left edge and width. */
export interface LaneBox {
  x0: number;
  w: number;
}

export function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

export function splitLanes(settings: SplitSettings | undefined, W: number): { left: LaneBox; right: LaneBox } {
  const m = 0.1 * W;
  const ratio = settings?.ratio;
  const s = (W * clamp(typeof ratio === "number" && Number.isFinite(ratio) ? ratio : 50, 20, 80)) / 100;
  const g = (0.03 * W) / 2;
  return {
    left: { x0: m, w: Math.max(1, s - g - m) },
    right: { x0: s + g, w: Math.max(1, W - m - s - g) },
  };
}

export function splitRatioForWidth(leftWidth: number, W: number): number {
  return clamp(((leftWidth + 0.015 * W + 0.1 * W) / W) * 100, 20, 80);
}
