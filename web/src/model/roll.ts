// The roll document: records, defaults and the factories that make new blocks,
// rows and rolls. Rolls are plain JSON-compatible records, copied on every
// change and never changed in place.

import { newId } from "./ids";
import { defaultScrollSpeed } from "./speed";

// ---------------------------------------------------------------- constants

export const currentRollVersion = 7;
/** Sizes in a roll are pixels of a frame this many pixels high. */
export const referenceHeight = 2160;
export const titleSafeFraction = 0.8;
export const actionSafeFraction = 0.9;
export const defaultTextColor = "#ebebeb";
/** Column spacing of a roll whose layout has none. */
export const fullColumnSpacing = 100;
export const defaultPairMargin = 20;
export const unitSectionSpace = 168;
export const defaultPictureHold = 3;
export const contdSuffix = " (CONT’D)";

export const placeholderName = "Name";
export const newNamePlaceholder = "New name";

export function isPlaceholderName(name: string): boolean {
  const t = name.trim();
  return t === placeholderName || t === newNamePlaceholder;
}

export const frameRates: readonly number[] = Object.freeze([23.976, 24, 25, 29.97, 30, 48, 50, 59.94, 60]);

export interface FramePreset {
  label: string;
  width: number;
  height: number;
}

export const framePresets: readonly Readonly<FramePreset>[] = Object.freeze(
  (
    [
      ["HD 1080p — 1920×1080 (16:9)", 1920, 1080],
      ["HD 720p — 1280×720 (16:9)", 1280, 720],
      ["UHD 4K — 3840×2160 (16:9)", 3840, 2160],
      ["HD Scope — 1920×800 (2.40:1)", 1920, 800],
      ["UHD Scope — 3840×1600 (2.40:1)", 3840, 1600],
      ["UHD 2:1 — 3840×1920 (2.0:1)", 3840, 1920],
      ["DCI 2K — 2048×1080 (1.90:1)", 2048, 1080],
      ["DCI 2K Flat — 1998×1080 (1.85:1)", 1998, 1080],
      ["DCI 2K Scope — 2048×858 (2.39:1)", 2048, 858],
      ["DCI 4K — 4096×2160 (1.90:1)", 4096, 2160],
      ["DCI 4K Flat — 3996×2160 (1.85:1)", 3996, 2160],
      ["DCI 4K Scope — 4096×1716 (2.39:1)", 4096, 1716],
      ["Vertical — 1080×1920 (9:16)", 1080, 1920],
      ["Square — 1080×1080 (1:1)", 1080, 1080],
    ] as const
  ).map(([label, width, height]) => Object.freeze({ label, width, height })),
);

// ---------------------------------------------------------------- config

export type ScrollSpeed =
  | { kind: "pixelsPerFrame"; pixelsPerFrame: number }
  | { kind: "targetRuntime"; seconds: number }
  | { kind: "pixelsPerSecond"; pixelsPerSecond: number };

export interface RollConfig {
  width: number;
  height: number;
  fps: number;
  speed: ScrollSpeed;
  shutterAngle: number;
  /** Null = transparent. */
  background: string | null;
  contentScale?: number;
  tailFrames?: number[];
}

// ---------------------------------------------------------------- styles

export type TextCase = "none" | "upper" | "lower" | "title";

export interface TextStyle {
  fontFamily: string;
  weight: number;
  italic: boolean;
  underline: boolean;
  fontSize: number;
  leading: number;
  tracking: number;
  textCase: TextCase;
  color: string;
  strokeColor?: string;
  strokeWidth?: number;
  shadowColor?: string;
  shadowOpacity?: number;
  shadowAngle?: number;
  shadowDistance?: number;
  shadowBlur?: number;
}

export type TextStyleProperty = keyof TextStyle;

/** The properties inheritance and `styleOwn` work on, in their fixed order. */
export const textStyleProperties: readonly TextStyleProperty[] = Object.freeze([
  "fontFamily",
  "weight",
  "italic",
  "underline",
  "fontSize",
  "leading",
  "tracking",
  "textCase",
  "color",
  "strokeColor",
  "strokeWidth",
  "shadowColor",
  "shadowOpacity",
  "shadowAngle",
  "shadowDistance",
  "shadowBlur",
]);

export const defaultShadowOpacity = 75;
export const defaultShadowAngle = 135;
export const defaultShadowDistance = 7;
export const defaultShadowBlur = 16;

export type StyleSheet = Record<string, TextStyle>;

export type StyleSlotKey = "name" | "role" | "heading" | "cardLabel" | "cardName" | "text" | "song" | "songDetails";

export const styleSlotKeys: readonly StyleSlotKey[] = Object.freeze([
  "name",
  "role",
  "heading",
  "cardLabel",
  "cardName",
  "text",
  "song",
  "songDetails",
]);

export const styleSlotLabels: Readonly<Record<StyleSlotKey, string>> = Object.freeze({
  name: "Names",
  role: "Roles",
  heading: "Section heading",
  cardLabel: "Card roles",
  cardName: "Card names",
  text: "Text block",
  song: "Song title",
  songDetails: "Song details",
});

// ---------------------------------------------------------------- layout

export interface RollLayout {
  gutterGap: number;
  blockGap: number;
  sectionGap: number;
  headingGap: number;
  headingAbove?: number;
  colSpacing?: number;
  gapScale?: number;
  showHeadings?: boolean | "groups";
  pairAlign?: "gutter" | "left" | "justified";
  pairMargin?: number;
  pairLeader?: "none" | "dots";
  gridAlign?: "center" | "left";
  cardAnchor?: "center" | "bottom";
}

// ---------------------------------------------------------------- cards, splits

export type ContdMode = "suffix" | "plain" | "none";

export const contdModeLabels: Readonly<Record<ContdMode, string>> = Object.freeze({
  suffix: "Repeat heading + (CONT’D)",
  plain: "Repeat heading",
  none: "No heading",
});

export interface CardSettings {
  gapBefore: number;
  fadeIn: number;
  hold: number;
  fadeOut: number;
  gap: number;
  paginate: boolean;
  contd: ContdMode;
  fill: number;
  maxPerCard: number;
  withBefore?: boolean;
}

export type SplitLane = "left" | "right";

export interface SplitRef {
  id: string;
  lane: SplitLane;
}

export interface SplitSettings {
  ratio?: number;
  gap?: number;
}

// ---------------------------------------------------------------- rows, logos

export type DayMark = { days: number; of?: number } | true | number | string;

export interface PairRow {
  id: string;
  /** Empty = same role as the row above. */
  role: string;
  name: string;
  day?: DayMark;
}

export interface NameRow {
  id: string;
  name: string;
}

export interface SongRow {
  id: string;
  title: string;
  details: string;
  writtenBy: string;
  performedBy: string;
  publishedBy?: string;
  courtesyOf?: string;
  licensedBy?: string;
}

export interface LogoItem {
  id: string;
  src: string;
  imgWidth: number;
  imgHeight: number;
  ink?: [number, number, number, number];
  slot?: number;
  hold?: number;
  name?: string;
  /** The logo catalogue key of a logo taken from the logo library. */
  library?: string;
}

export interface PinnedPicture {
  id: string;
  src: string;
  imgWidth: number;
  imgHeight: number;
  name?: string;
  height: number;
  x: number;
  y: number;
  corner?: number;
}

// ---------------------------------------------------------------- blocks

export type BlockType = "pairs" | "names" | "card" | "text" | "song" | "logo";

export const blockTypeLabels: Readonly<Record<BlockType, string>> = Object.freeze({
  pairs: "Role + Name",
  names: "Name list",
  card: "Card",
  song: "Song",
  logo: "Logo",
  text: "Text",
});

export type InlineMode = "stacked" | "runin";
export type SeparatorKind = "bullet" | "dot" | "comma" | "slash";

export interface BlockBase {
  id: string;
  type: BlockType;
  heading: string;
  showHeading?: boolean;
  spaceBefore?: number;
  phase?: number;
  card?: Partial<CardSettings>;
  split?: SplitRef;
  pictures?: PinnedPicture[];
  headingStyleRef?: string;
  headingStyle?: Partial<TextStyle>;
  styleRef?: string;
  style?: Partial<TextStyle>;
  roleStyleRef?: string;
  roleStyle?: Partial<TextStyle>;
  detailsStyleRef?: string;
  detailsStyle?: Partial<TextStyle>;
  lineGap?: number;
  colSpacing?: number;
}

export interface PairsBlock extends BlockBase {
  type: "pairs";
  rows: PairRow[];
  inline?: InlineMode;
  separator?: SeparatorKind;
  byCredit?: boolean;
  lists?: "paragraph" | "grid";
  columns?: number;
}

export interface NamesBlock extends BlockBase {
  type: "names";
  rows: NameRow[];
  /** Absent or 1 = one full-width list. */
  columns?: number;
  inline?: InlineMode;
  separator?: SeparatorKind;
}

export interface CardBlock extends BlockBase {
  type: "card";
  label: string;
  lines: string[];
  boxWidth?: number;
}

export interface TextBlock extends BlockBase {
  type: "text";
  lines: string[];
  boxWidth?: number;
}

export interface SongBlock extends BlockBase {
  type: "song";
  rows: SongRow[];
  columns: number;
  showPublishers?: boolean;
}

export type LogoTone = "original" | "text" | "white" | "gray" | "black";

export interface LogoBlock extends BlockBase {
  type: "logo";
  logos: LogoItem[];
  columns: number;
  gridRows: number;
  cells?: number;
  logoHeight: number;
  gapX: number;
  gapY: number;
  tone?: LogoTone;
  keyBackground?: boolean;
  evenSizes?: boolean;
  align?: "left" | "center" | "right";
  corner?: number;
  captions?: Record<string, string>;
  captionsBelow?: Record<string, string>;
  slotNames?: Record<string, string>;
  picture?: boolean;
  fit?: "fit" | "fill";
  transition?: "dissolve" | "cut";
  transitionSec?: number;
}

export type Block = PairsBlock | NamesBlock | CardBlock | TextBlock | SongBlock | LogoBlock;

export type BlockOf<T extends BlockType> = Extract<Block, { type: T }>;

export function isPictureBlock(block: Block): block is LogoBlock {
  return block.type === "logo" && block.picture === true;
}

// ---------------------------------------------------------------- the roll

// Records owned by other parts of the program; the roll only carries them.
export type EndingRecord = Record<string, unknown>;
export type IntakeRecord = Record<string, unknown>;
export type SourcesRecord = Record<string, unknown>;
export type MusicNotes = Record<string, unknown>;

export interface DayPlayersOut {
  rows: { blockId: string; index: number; row: PairRow }[];
  blocks: { afterBlockId: string | null; block: PairsBlock }[];
}

export type OpeningCredits = "start" | "end";

export interface Roll {
  version: number;
  config: RollConfig;
  styles: StyleSheet;
  layout: RollLayout;
  blocks: Block[];
  splits?: Record<string, SplitSettings>;
  cardDefaults?: Partial<CardSettings>;
  fitTo?: number;
  openingCredits?: OpeningCredits;
  picture?: "animated" | "documentary";
  styleNames?: Record<string, string>;
  styleOrder?: string[];
  styleOwn?: Record<string, TextStyleProperty[]>;
  styleTemplateId?: string;
  styleTemplateName?: string;
  titlesKept?: Record<string, string>;
  namesKept?: string[];
  /** Blocks that "Play every section as a card" made cards; putting the roll back in the scroll takes just these. */
  madeCards?: string[];
  titlePreferences?: Record<string, string>;
  creditOrder?: string;
  sagAftra?: true;
  dga?: false;
  wga?: false;
  ending?: EndingRecord;
  intake?: IntakeRecord;
  sources?: SourcesRecord;
  musicNotes?: MusicNotes;
  dayPlayersOut?: DayPlayersOut;
  startTimecode?: string;
}

// ---------------------------------------------------------------- defaults

function deepFreeze<T>(value: T): T {
  if (value && typeof value === "object") {
    for (const v of Object.values(value)) deepFreeze(v);
    Object.freeze(value);
  }
  return value;
}

function copy<T>(value: T): T {
  return structuredClone(value);
}

export const defaultRollConfig: Readonly<RollConfig> = deepFreeze({
  width: 1920,
  height: 1080,
  fps: 24,
  speed: { kind: "pixelsPerFrame", pixelsPerFrame: 3 },
  shutterAngle: 180,
  background: "#000000",
});

export const defaultLayout: Readonly<RollLayout> = deepFreeze({
  gutterGap: 56,
  blockGap: 17,
  sectionGap: 84,
  headingGap: 57,
  headingAbove: 44,
  colSpacing: 50,
  gapScale: 1,
});

export const defaultTextStyle: Readonly<TextStyle> = deepFreeze({
  fontFamily: "Avenir Next Condensed",
  weight: 700,
  italic: false,
  underline: false,
  fontSize: 84,
  leading: 1.05,
  tracking: 0,
  textCase: "none",
  color: defaultTextColor,
});

function styleFrom(changes: Partial<TextStyle>): TextStyle {
  return { ...defaultTextStyle, ...changes };
}

export const defaultStyleSheet: Readonly<StyleSheet> = deepFreeze({
  base: styleFrom({ fontSize: 64 }),
  name: styleFrom({ fontSize: 64, textCase: "upper" }),
  role: styleFrom({ fontSize: 59, weight: 500 }),
  heading: styleFrom({ fontSize: 64, textCase: "upper" }),
  cardLabel: styleFrom({ fontSize: 74 }),
  cardName: styleFrom({ fontSize: 96, textCase: "upper" }),
  text: styleFrom({ fontSize: 48, weight: 400, tracking: 5, leading: 1.35 }),
  song: styleFrom({ fontSize: 64, textCase: "upper" }),
  songDetails: styleFrom({ fontSize: 59 }),
});

export const defaultCardSettings: Readonly<CardSettings> = deepFreeze({
  gapBefore: 0,
  fadeIn: 0.5,
  hold: 2.5,
  fadeOut: 0.5,
  gap: 0,
  paginate: true,
  contd: "suffix",
  fill: 0.8,
  maxPerCard: 0,
});

export function newCardSettings(): Partial<CardSettings> {
  return {};
}

/** Fresh, changeable copies of the defaults. */
export function newDefaultLayout(): RollLayout {
  return copy(defaultLayout) as RollLayout;
}

export function newDefaultStyleSheet(): StyleSheet {
  return copy(defaultStyleSheet) as StyleSheet;
}

export function newDefaultRollConfig(): RollConfig {
  return copy(defaultRollConfig) as RollConfig;
}

/** Kind "film" gives a scope DCI 4K frame; any other kind UHD. */
export function newRollConfig(kind: string = "film"): RollConfig {
  const [width, height] = kind === "film" ? [4096, 1716] : [3840, 2160];
  return {
    ...newDefaultRollConfig(),
    width,
    height,
    speed: { kind: "pixelsPerFrame", pixelsPerFrame: defaultScrollSpeed(height, 24, kind) },
  };
}

// ---------------------------------------------------------------- factories

export function newRow(type: "pairs"): PairRow;
export function newRow(type: "names"): NameRow;
export function newRow(type: "song"): SongRow;
export function newRow(type: BlockType): PairRow | NameRow | SongRow | undefined;
export function newRow(type: BlockType): PairRow | NameRow | SongRow | undefined {
  switch (type) {
    case "pairs":
      return { id: newId("r"), role: "", name: "" };
    case "names":
      return { id: newId("r"), name: "" };
    case "song":
      return { id: newId("r"), title: "Song Title", details: "", writtenBy: "", performedBy: "" };
    default:
      return undefined;
  }
}

export function newBlock<T extends BlockType>(type: T): BlockOf<T>;
export function newBlock(type: BlockType): Block {
  const id = newId("b");
  switch (type) {
    case "pairs":
      return { id, type, heading: "", rows: [newRow("pairs")] };
    case "names":
      return { id, type, heading: "", rows: [newRow("names")] };
    case "card":
      return { id, type, heading: "", label: "Directed by", lines: ["NAME"] };
    case "song":
      return { id, type, heading: "SONGS", columns: 2, rows: [newRow("song")] };
    case "logo":
      return {
        id,
        type,
        heading: "",
        logos: [],
        columns: 3,
        gridRows: 1,
        logoHeight: 200,
        gapX: 120,
        gapY: 80,
        tone: "white",
        keyBackground: true,
        evenSizes: true,
      };
    case "text":
      return { id, type, heading: "", lines: [""] };
  }
}

export function newPictureBlock(logo?: LogoItem): LogoBlock {
  return {
    id: newId("b"),
    type: "logo",
    picture: true,
    heading: "",
    logos: logo ? [logo] : [],
    columns: 1,
    gridRows: 1,
    logoHeight: 900,
    gapX: 0,
    gapY: 0,
  };
}

/** A deep copy under new block, row and logo ids. */
export function copyBlock<T extends Block>(block: T): T {
  const out = copy(block) as Block;
  out.id = newId("b");
  if (out.type === "pairs" || out.type === "names" || out.type === "song") {
    for (const row of out.rows) row.id = newId("r");
  } else if (out.type === "logo") {
    for (const logo of out.logos) logo.id = newId("l");
  }
  return out as T;
}

export function blankRoll(config: RollConfig): Roll {
  return {
    version: currentRollVersion,
    config: copy(config),
    styles: newDefaultStyleSheet(),
    layout: newDefaultLayout(),
    blocks: [
      { id: newId("b"), type: "card", heading: "", spaceBefore: 0, label: "Directed by", lines: ["NAME"] },
      {
        id: newId("b"),
        type: "pairs",
        heading: "CAST",
        rows: [{ id: newId("r"), role: "Character", name: "Actor Name" }],
      },
    ],
  };
}
