// The action records of the roll reducer. `step` true makes an action its own
// undo step, never merged with the one before it.

import type { DropTarget } from "../layout/frameHits";
import type { EndingAnswers } from "../model/ending";
import type { EndingFiles } from "../model/endingBuild";
import type { IntakeAnswer } from "../model/nameKeys";
import type { SourceClip, SourcesRecord } from "../model/sources";
import type {
  Block,
  BlockType,
  CardSettings,
  LogoBlock,
  LogoItem,
  NameRow,
  OpeningCredits,
  Roll,
  RollConfig,
  RollLayout,
  SplitLane,
  SplitRef,
  SplitSettings,
  TextStyle,
  TextStyleProperty,
} from "../model/roll";
import type { StyleSlotId } from "../model/styles";

type Act<T extends string, P = object> = { type: T; step?: boolean } & P;

/** A patch of any block's fields. */
export type BlockPatch = Partial<Omit<LogoBlock, "type" | "id">> & Record<string, unknown>;
export type InkBox = [number, number, number, number];

export type PicturePlacement = "pinned" | "split" | "row";

export interface PictureRef {
  kind: "pinned" | "picture";
  blockId: string;
  pictureId?: string;
  logoId?: string;
}

/** Where a picture is dropped onto another block. */
export interface PictureDrop {
  blockId: string;
  x: number;
  y: number;
  height?: number;
}

export type RollAction =
  // document
  | Act<"replaceRoll", { roll: Roll }>
  | Act<"setSources", { sources: SourcesRecord | undefined }>
  | Act<"addClips", { clips: SourceClip[] }>
  | Act<"setStartTimecode", { timecode: string }>
  | Act<"clearMusicNotes">
  /** Every block at once, as a spreadsheet import brings them. */
  | Act<"importBlocks", { blocks: Block[] }>
  /** Several actions as one undo step. */
  | Act<"batch", { actions: RollAction[] }>
  // blocks
  | Act<"addBlock", { index?: number; block?: Block; blockType?: BlockType }>
  | Act<"duplicateBlock", { id: string }>
  | Act<"removeBlock", { id: string }>
  | Act<"reorderBlocks", { from: number; to: number }>
  | Act<"setBlockMeta", { id: string; patch: BlockPatch }>
  | Act<"setListLayout", { id: string; patch: BlockPatch }>
  | Act<"setCardLabel", { id: string; label: string }>
  | Act<"setCardLines", { id: string; lines: string[] }>
  | Act<"setTextLines", { id: string; lines: string[] }>
  | Act<"setBoxWidth", { id: string; pct?: number }>
  | Act<"clearHeadingOverrides">
  // rows
  | Act<"addRow", { blockId: string }>
  | Act<"insertRows", { blockId: string; index: number; rows: { role?: string; name?: string }[] }>
  | Act<"removeRow", { blockId: string; rowId: string }>
  | Act<"setNameRows", { id: string; rows: NameRow[] }>
  | Act<"pasteRows", { blockId: string; startRowId: string; values: { role?: string; name?: string }[] }>
  | Act<"updateRow", { blockId: string; rowId: string; patch: Record<string, unknown> }>
  | Act<"reorderRows", { blockId: string; from: number; to: number }>
  | Act<"moveRows", { rowIds: string[]; toBlockId: string; afterRowId?: string; toEnd?: boolean }>
  | Act<"sortBlockNames", { id: string }>
  | Act<"renameName", { from: string; to: string }>
  // answers and switches
  | Act<"setCreditOrder", { id?: string }>
  | Act<"setSagAftra", { value: boolean }>
  | Act<"setGuild", { guild: "dga" | "wga"; value: boolean }>
  | Act<"setOpeningCredits", { value?: OpeningCredits | "" }>
  | Act<"keepTitle", { rowId: string; role: string }>
  | Act<"keepNames", { names: [string, string] }>
  | Act<"setTitlePreference", { standard: string; form?: string }>
  | Act<"answerQuestion", { key: string; answer: IntakeAnswer }>
  | Act<"setAdditionalCrew", { on: string[] }>
  // configuration and layout
  | Act<"setConfig", { patch: Partial<RollConfig> }>
  | Act<"setLayout", { patch: Partial<RollLayout> }>
  // styles
  | Act<"setStyle", { key: string; patch: Partial<TextStyle> }>
  | Act<"inheritStyle", { key: string; fields: TextStyleProperty[] }>
  | Act<"addStyle", { label: string; from?: TextStyle; assign?: { blockId: string; slot: StyleSlotId } }>
  | Act<"renameStyle", { key: string; label: string }>
  | Act<"deleteStyle", { key: string }>
  | Act<"assignStyle", { blockId: string; slot: StyleSlotId; key: string }>
  | Act<"clearOverridesForStyles", { styleKeys: string[] }>
  | Act<"applyStyleTemplate", { template: unknown; clearOverrides: boolean }>
  | Act<"setStyleTemplateRef", { id: string; name: string }>
  // card timing
  | Act<"setCardDefaults", { patch: Partial<CardSettings> }>
  | Act<"holdAllCards", { seconds: number }>
  | Act<"setAllCards", { cards: boolean }>
  | Act<"setFitTo", { seconds?: number }>
  // splits and pictures
  | Act<"makeSplit", { id: string; side?: SplitLane; withId?: string; with?: Block }>
  | Act<"placeBlock", { id: string; index: number; split: SplitRef | null }>
  | Act<"sizePicture", { id: string; height: number; ratio?: number }>
  | Act<"setSplit", { id: string; patch: Partial<SplitSettings> }>
  | Act<"unsplit", { id: string }>
  | Act<"mirrorSplit", { id: string }>
  // logos
  | Act<"setLogoGrid", { id: string; patch: BlockPatch }>
  | Act<"addLogos", { id: string; logos: LogoItem[]; at?: number }>
  | Act<"setLogoInk", { ink: Record<string, InkBox> }>
  | Act<"moveLogo", { id: string; logoId: string; to: number }>
  | Act<"removeLogo", { id: string; logoId: string }>
  | Act<"replaceLogo", { id: string; logoId: string; logo: LogoItem }>
  // compound edits, made of the plain ones above
  | Act<"removePicture", { ref: PictureRef }>
  /** `blockId` names the picture block the move makes, when it makes one. */
  | Act<"movePicture", { ref: PictureRef; target: PicturePlacement; drop?: PictureDrop; blockId?: string }>
  | Act<"pinPicture", { blockId: string; pictureId: string; toBlockId: string; x: number; y: number }>
  /** A picture block dragged on the frame, `fx` the frame x of its centre. */
  | Act<"placePicture", { id: string; target: DropTarget; fx: number }>
  | Act<"dropPictureFile", { logo: LogoItem; target: DropTarget }>
  /** A placeBlock or makeSplit of a picture block; a split it leaves with an empty lane is undone. */
  | Act<"movePictureBlock", { id: string; move: PictureBlockMove }>
  | Act<"replacePicture", { id: string; logoId: string; logo: LogoItem }>
  | Act<"addPictures", { id: string; logos: LogoItem[] }>
  | Act<"removePlaceholders">
  | Act<"buildEnding", { answers: EndingAnswers; files: EndingFiles }>;

export type PictureBlockMove = ActionOf<"placeBlock" | "makeSplit">;

/** The actions whose handlers are made of other actions. */
export type CompoundActionType =
  | "batch"
  | "removePicture"
  | "movePicture"
  | "pinPicture"
  | "placePicture"
  | "dropPictureFile"
  | "movePictureBlock"
  | "replacePicture"
  | "addPictures"
  | "removePlaceholders"
  | "buildEnding";
export type PlainAction = Exclude<RollAction, { type: CompoundActionType }>;

export type RollActionType = RollAction["type"];
export type ActionOf<T extends RollActionType> = Extract<RollAction, { type: T }>;

export const structuralActionTypes: ReadonlySet<RollActionType> = new Set<RollActionType>([
  "replaceRoll",
  "importBlocks",
  "addBlock",
  "duplicateBlock",
  "removeBlock",
  "reorderBlocks",
  "setBlockMeta",
  "makeSplit",
  "placeBlock",
  "unsplit",
  "mirrorSplit",
  "removePicture",
  "movePicture",
  "pinPicture",
  "placePicture",
  "dropPictureFile",
  "movePictureBlock",
  "replacePicture",
  "addPictures",
  "removePlaceholders",
  "buildEnding",
]);
