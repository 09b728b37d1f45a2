// Records of layout documents and their laid-out results. Everything is in output
// pixels of the frame; y grows downward from the top of the document.

import type { RollConfig, RollLayout, TextStyle } from "../model";

export type { LaneBox } from "../model/lanes";
import type { LaneBox } from "../model/lanes";

export type LineRefKind = "heading" | "role" | "name" | "cardLabel" | "cardLine" | "legal" | "song" | "inlineList";

/** What part of the roll a line shows. */
export interface LineRef {
  k: LineRefKind;
  block: string;
  row?: string;
  field?: string;
  index?: number;
}

export interface StyledText {
  text: string;
  ts: TextStyle;
}

export interface RefText extends StyledText {
  ref: LineRef;
}

interface ItemBase {
  blockId?: string;
  gapAfter?: number;
  lane?: LaneBox;
}

export interface SpacerItem extends ItemBase {
  type: "spacer";
  height: number;
}

export interface SplitItem extends ItemBase {
  type: "split";
  phase: "start" | "lane" | "end";
  id: string;
  gap?: number;
}

export interface PinnedItem {
  id: string;
  src: string;
  cx: number;
  dy: number;
  w: number;
  h: number;
  radius: number;
}

export interface PicturesItem extends ItemBase {
  type: "pictures";
  items: PinnedItem[];
  blockId: string;
}

export interface SectionHeaderItem extends ItemBase {
  type: "section-header";
  text: string;
  ts: TextStyle;
  blockId: string;
  ref: LineRef;
}

export interface SingleCardItem extends ItemBase {
  type: "single-card";
  lines: RefText[];
  blockId: string;
  boxPct?: number;
}

export interface FullWidthItem extends ItemBase {
  type: "full-width";
  lines: string[];
  ts: TextStyle;
  blockId: string;
  refs: LineRef[];
}

export interface GridCell {
  lines: RefText[];
}

export interface GridItem extends ItemBase {
  type: "grid";
  columns: number;
  cells: GridCell[];
  blockId: string;
  spacingPct?: number;
  rowGap?: number;
  across?: boolean;
}

export interface InlineItem extends ItemBase {
  type: "inline";
  items: string[];
  ts: TextStyle;
  sep?: string;
  blockId: string;
  ref: LineRef;
}

export interface RunPiece {
  text: string;
  ts: TextStyle;
  ref?: LineRef;
  join?: string;
  joinTs?: TextStyle;
  glue?: boolean;
}

export interface RunsItem extends ItemBase {
  type: "runs";
  items: RunPiece[];
  head?: RefText;
  measure?: number;
  perLine?: number;
  apart?: boolean;
  blockId: string;
}

export interface GutterPairItem extends ItemBase {
  type: "gutter-pair";
  role: string;
  roleTs: TextStyle;
  name: string;
  nameTs: TextStyle;
  roleRef?: LineRef;
  nameRef: LineRef;
  more?: { names: string[]; refs: LineRef[]; sep: string };
  blockId: string;
}

export interface LogoGridEntry {
  id: string;
  src: string;
  w: number;
  h: number;
  cell?: number;
  crop?: [number, number, number, number];
}

export interface LogoGridItem extends ItemBase {
  type: "logo-grid";
  columns: number;
  items: LogoGridEntry[];
  gapX: number;
  gapY: number;
  gridRows: number;
  emptyCellW: number;
  emptyCellH: number;
  align?: "left" | "center" | "right";
  radius: number;
  rowSizes?: number[];
  captions?: Record<number, StyledText[]>;
  captionsBelow?: Record<number, StyledText[]>;
  picture?: boolean;
  fit?: "fill" | "fit";
  blockId: string;
}

export type LayoutItem =
  | SpacerItem
  | SplitItem
  | PicturesItem
  | SectionHeaderItem
  | SingleCardItem
  | FullWidthItem
  | GridItem
  | InlineItem
  | RunsItem
  | GutterPairItem
  | LogoGridItem;

export interface LayoutDoc {
  config: RollConfig;
  layout: RollLayout;
  blocks: LayoutItem[];
}

export type LineAlign = "center" | "gutter-left" | "gutter-right";

export interface LayoutLine {
  text: string;
  ts: TextStyle;
  y: number;
  align: LineAlign;
  anchorX: number;
  lineHeight: number;
  blockId?: string;
  ref?: LineRef;
  lane?: LaneBox;
}

export interface SlideWindow {
  from: number;
  to: number;
  in: number;
  out: number;
}

export interface LayoutImage {
  src: string;
  x: number;
  y: number;
  width: number;
  height: number;
  blockId?: string;
  logoId?: string;
  logoIndex?: number;
  pictureId?: string;
  radius?: number;
  crop?: [number, number, number, number];
  picture?: boolean;
  slide?: { index: number; count: number };
  show?: SlideWindow;
}

export interface LayoutSlot {
  x: number;
  y: number;
  w: number;
  h: number;
  blockId?: string;
  cell: number;
}

export interface SplitLaneResult {
  band: LaneBox;
  blockIds: string[];
  lines: [number, number];
  images: [number, number];
  fit?: number;
}

export interface LayoutSplit {
  id: string;
  top: number;
  bottom: number;
  lanes: { left: SplitLaneResult; right: SplitLaneResult };
  gap?: number;
  gapMax?: number;
}

export interface LayoutResult {
  lines: LayoutLine[];
  images: LayoutImage[];
  slots: LayoutSlot[];
  totalHeight: number;
  width: number;
  breaks: number[];
  tops: Record<string, number>;
  splits: LayoutSplit[];
}

/**
 * The measuring the engine needs, injected so that layout stays a pure function
 * of its document (the shared canvas in the app, the fixed fallback in tests).
 */
export interface TextMeasurer {
  measureText(text: string, style: TextStyle): number;
  styleAscent(style: TextStyle): number;
  repeatAdvance(char: string, style: TextStyle): number;
  lineHeightOf(style: TextStyle): number;
  scaleStyle(style: TextStyle, k: number): TextStyle;
  wrapWords(text: string, style: TextStyle, maxWidth?: number): string[];
  balancedBreaks(widths: number[], joins: number[], maxWidth: number, maxPerLine?: number): number[];
  cardBoxWidth(style: TextStyle, width: number): number;
}
