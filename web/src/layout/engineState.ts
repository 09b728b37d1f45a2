// The layout engine's running state and the few steps every item takes: a new
// line at the pen, a break candidate, the box of a lane.

import type { TextStyle } from "../model";
import type {
  LaneBox,
  LayoutDoc,
  LayoutImage,
  LayoutItem,
  LayoutLine,
  LayoutSlot,
  LayoutSplit,
  LineAlign,
  LineRef,
  TextMeasurer,
} from "./types";

export interface PairColumns {
  mode: "gutter" | "left" | "justified";
  roleX: number;
  nameX: number;
  margin: number;
}

export interface Side {
  band?: LaneBox;
  blockIds: string[];
  lines: [number, number];
  images: [number, number];
  slots: [number, number];
  bottom: number;
  fit?: number;
}

export interface SplitState {
  id: string;
  gap?: number;
  top: number;
  left: Side;
  right?: Side;
  current: Side;
}

export function newSide(st: Engine): Side {
  return {
    blockIds: [],
    lines: [st.lines.length, st.lines.length],
    images: [st.images.length, st.images.length],
    slots: [st.slots.length, st.slots.length],
    bottom: st.y,
  };
}

export interface Engine {
  doc: LayoutDoc;
  m: TextMeasurer;
  W: number;
  y: number;
  D: number;
  afterHeading: boolean;
  split?: SplitState;
  lines: LayoutLine[];
  images: LayoutImage[];
  slots: LayoutSlot[];
  breaks: number[];
  tops: Record<string, number>;
  splits: LayoutSplit[];
  pairs: PairColumns;
}

export function isBlank(text: string | undefined): boolean {
  return (text ?? "").trim() === "";
}

export function propose(st: Engine): void {
  if (st.split) return;
  if (st.afterHeading) {
    st.afterHeading = false;
    return;
  }
  if (st.breaks.length > 0 && st.breaks[st.breaks.length - 1] === st.y) return;
  st.breaks.push(st.y);
}

export function box(st: Engine, lane: LaneBox | undefined): { x0: number; w: number; c: number } {
  if (lane) return { x0: lane.x0, w: lane.w, c: lane.x0 + lane.w / 2 };
  return { x0: 0, w: st.W, c: st.W / 2 };
}

export function addLine(
  st: Engine,
  item: LayoutItem,
  text: string,
  ts: TextStyle,
  align: LineAlign,
  anchorX: number,
  lineHeight: number,
  ref?: LineRef,
): void {
  const line: LayoutLine = { text, ts, y: st.y, align, anchorX, lineHeight };
  if (item.blockId !== undefined) line.blockId = item.blockId;
  if (ref) line.ref = ref;
  if (item.lane) line.lane = item.lane;
  st.lines.push(line);
}

export function emitCentred(st: Engine, item: LayoutItem, text: string, ts: TextStyle, c: number, ref?: LineRef): void {
  propose(st);
  const lh = st.m.lineHeightOf(ts);
  addLine(st, item, text, ts, "center", c, lh, ref);
  st.y += lh;
}
