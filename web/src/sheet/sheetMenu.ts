// The sheet's right-button menu as plain entries: what a section row and a
// credit row offer, their labels with the row's kind word and counts, and the
// act each entry stands for (the grid carries the acts out).
import type { BlockType } from "../model";
import type { WordSet } from "../lexicon/spell";
import { isMisspelt } from "../lexicon/spell";
import { verifyButtonLabel } from "../cloud";
import { readReplyLabel, type VerifyHandle } from "../ui/verify/verifyHandle";
import type { CellAddress, SheetCells, SheetGridRow } from "./model";

export type KindWord = "credit" | "song" | "name";

export function kindWord(type: BlockType): KindWord {
  return type === "pairs" ? "credit" : type === "song" ? "song" : "name";
}

/** "the credit" for one row, "3 credits" for several. */
export function rowsPhrase(n: number, kind: KindWord): string {
  return n === 1 ? `the ${kind}` : `${n} ${kind}s`;
}

export interface RowRef {
  blockId: string;
  rowId: string;
}

export type MenuAct =
  | { do: "addRow"; blockId: string }
  | { do: "addFive"; blockId: string; afterRowId?: string }
  | { do: "insert"; blockId: string; afterRowId?: string }
  | { do: "sort"; blockId: string }
  | { do: "pasteTop"; blockId: string }
  | { do: "pasteAbove"; blockId: string; rowId: string }
  | { do: "removeSection"; blockId: string }
  | { do: "spell"; address: CellAddress; text: string; word: string; by: string }
  | { do: "cut"; rows: RowRef[] }
  | { do: "moveTo"; rows: RowRef[]; toBlockId: string }
  | { do: "deleteRows"; rows: RowRef[] }
  | { do: "deleteBlock"; blockId: string }
  | { do: "verify"; rowId: string }
  | { do: "verifySection"; blockId: string }
  | { do: "readReply"; rowId: string }
  | { do: "sources"; id: string };

export interface MenuEntry {
  label: string;
  act?: MenuAct;
  disabled?: boolean;
  /** Hover text: why an entry is disabled. */
  title?: string;
  /** A line that only tells (the rejected word, "No suggestions", the list's title). */
  note?: boolean;
}

/** Songs go only among songs; pairs and names take each other's rows. */
export function compatible(from: BlockType, to: BlockType): boolean {
  if (from === "song" || to === "song") return from === to;
  return (from === "pairs" || from === "names") && (to === "pairs" || to === "names");
}

const addable = (t: BlockType) => t === "pairs" || t === "names" || t === "song";
const spellFields: ReadonlySet<string> = new Set(["role", "heading", "label", "title"]);
const wordRun = /\p{L}[\p{L}'’.-]*/gu;

export interface MenuContext {
  rows: readonly SheetGridRow[];
  cells: SheetCells;
  r: number;
  c: number;
  canEdit: boolean;
  /** Credit rows (with ids) inside the selection. */
  selectedRows: readonly RowRef[];
  /** Rows cut and waiting for a paste, with their block type. */
  cut: { rows: readonly RowRef[]; type: BlockType } | null;
  words: WordSet | null;
  suggest: (word: string) => string[];
  /** Every section of the roll: id, type and heading. */
  sections: readonly { id: string; type: BlockType; heading: string }[];
  /** The production's verifications, where credits can be asked. */
  verify?: VerifyHandle | null;
  /** Whether a credit's sources can be opened. */
  sources?: boolean;
}

const askable = (t: BlockType) => t === "pairs" || t === "names";

function verifyEntries(verify: VerifyHandle, rowId: string): MenuEntry[] {
  const found = verify.found(rowId);
  const out: MenuEntry[] = [];
  if (found) out.push({ label: found.line, note: true });
  const blocked = verify.askBlocked(rowId);
  out.push({
    label: verifyButtonLabel(found?.state ?? null),
    act: { do: "verify", rowId },
    disabled: blocked !== null,
    title: blocked ?? undefined,
  });
  const read = readReplyLabel(found);
  if (read) out.push({ label: read, act: { do: "readReply", rowId } });
  return out;
}

function spellingEntries(ctx: MenuContext): MenuEntry[] {
  const cell = ctx.cells.grid[ctx.r]?.[ctx.c];
  const address = ctx.cells.addresses[ctx.r]?.[ctx.c];
  if (!ctx.words || !cell?.editable || !address || !spellFields.has(address.field)) return [];
  const word = [...cell.value.matchAll(wordRun)].map((m) => m[0]).find((w) => isMisspelt(ctx.words!, w));
  if (!word) return [];
  const fixes = ctx.suggest(word).slice(0, 4);
  return [
    { label: `Not in the dictionary: ${word}`, note: true },
    ...(fixes.length
      ? fixes.map((by) => ({ label: by, act: { do: "spell", address, text: cell.value, word, by } as MenuAct }))
      : [{ label: "No suggestions", note: true }]),
  ];
}

function sectionEntries(ctx: MenuContext, row: SheetGridRow): MenuEntry[] {
  if (!ctx.canEdit) return [];
  const kind = kindWord(row.blockType);
  const out: MenuEntry[] = [];
  if (addable(row.blockType)) out.push({ label: `Add a ${kind}`, act: { do: "addRow", blockId: row.blockId } });
  if (row.blockType === "pairs" || row.blockType === "names") {
    out.push({ label: `Add 5 ${kind}s`, act: { do: "addFive", blockId: row.blockId } });
    out.push({ label: "Sort by name", act: { do: "sort", blockId: row.blockId } });
  }
  if (ctx.verify && askable(row.blockType)) {
    const blocked = ctx.verify.sectionBlocked;
    out.push({
      label: "Verify section",
      act: { do: "verifySection", blockId: row.blockId },
      disabled: blocked !== null,
      title: blocked ?? undefined,
    });
  }
  if (ctx.cut && compatible(ctx.cut.type, row.blockType)) {
    out.push({
      label: `Paste ${rowsPhrase(ctx.cut.rows.length, kindWord(ctx.cut.type))} here`,
      act: { do: "pasteTop", blockId: row.blockId },
    });
  }
  out.push({ label: "Remove this department", act: { do: "removeSection", blockId: row.blockId } });
  return out;
}

function creditEntries(ctx: MenuContext, row: SheetGridRow): MenuEntry[] {
  const out = spellingEntries(ctx);
  const kind = kindWord(row.blockType);
  const own = row.rowId ? { blockId: row.blockId, rowId: row.rowId } : null;
  const inSelection =
    own !== null && ctx.selectedRows.length > 1 && ctx.selectedRows.some((s) => s.rowId === own.rowId);
  const moving: RowRef[] = inSelection ? [...ctx.selectedRows] : own ? [own] : [];
  if (ctx.canEdit && own && addable(row.blockType)) {
    const blockRows = ctx.rows.filter((x) => x.blockId === row.blockId && x.kind === "credit" && !x.sub && x.rowId);
    const at = blockRows.findIndex((x) => x.rowId === own.rowId);
    const before = at > 0 ? blockRows[at - 1].rowId : undefined;
    out.push({ label: `Add a ${kind} above`, act: { do: "insert", blockId: row.blockId, afterRowId: before } });
    out.push({ label: `Add a ${kind} below`, act: { do: "insert", blockId: row.blockId, afterRowId: own.rowId } });
    if (row.blockType !== "song")
      out.push({ label: `Add 5 ${kind}s below`, act: { do: "addFive", blockId: row.blockId, afterRowId: own.rowId } });
  }
  if (ctx.verify && own && askable(row.blockType)) out.push(...verifyEntries(ctx.verify, own.rowId));
  if (ctx.sources && (askable(row.blockType) || row.blockType === "card"))
    out.push({ label: "Sources", act: { do: "sources", id: row.rowId ?? row.blockId } });
  if (ctx.canEdit && own) {
    out.push({
      label: moving.length === 1 ? `Cut ${kind}` : `Cut ${moving.length} ${kind}s`,
      act: { do: "cut", rows: moving },
    });
    if (ctx.cut && compatible(ctx.cut.type, row.blockType) && !ctx.cut.rows.some((x) => x.rowId === own.rowId)) {
      out.push({
        label: `Paste ${rowsPhrase(ctx.cut.rows.length, kindWord(ctx.cut.type))} above`,
        act: { do: "pasteAbove", blockId: row.blockId, rowId: own.rowId },
      });
    }
    const targets = ctx.sections.filter((s) => s.id !== row.blockId && compatible(row.blockType, s.type));
    out.push({ label: `Move ${rowsPhrase(moving.length, kind)} to…`, note: true });
    if (targets.length === 0) out.push({ label: "No other section takes these", note: true });
    for (const t of targets)
      out.push({ label: t.heading || "Untitled section", act: { do: "moveTo", rows: moving, toBlockId: t.id } });
  }
  if (ctx.canEdit) {
    if (inSelection) out.push({ label: `Delete ${moving.length} rows`, act: { do: "deleteRows", rows: moving } });
    else if (own)
      out.push({
        label: row.blockType === "song" ? "Delete song" : "Delete row",
        act: { do: "deleteRows", rows: [own] },
      });
    else {
      const what = row.blockType === "card" ? "card" : row.blockType === "text" ? "text" : "logos";
      out.push({ label: `Delete ${what}`, act: { do: "deleteBlock", blockId: row.blockId } });
    }
  }
  return out;
}

export function sheetMenu(ctx: MenuContext): MenuEntry[] {
  const row = ctx.rows[ctx.r];
  if (!row) return [];
  return row.kind === "section" ? sectionEntries(ctx, row) : creditEntries(ctx, row);
}

/** Where dragged rows may land on grid row r: the top of a section, or after a credit. */
export function rowDrop(
  rows: readonly SheetGridRow[],
  r: number,
  moving: readonly RowRef[],
  type: BlockType,
): { blockId: string; afterRowId?: string } | null {
  const target = rows[r];
  if (!target || !compatible(type, target.blockType)) return null;
  if (target.kind === "section") return { blockId: target.blockId };
  if (!target.rowId || moving.some((m) => m.rowId === target.rowId)) return null;
  // A song's title line is followed by its own details: songs land after the details.
  if (target.blockType === "song" && !target.sub) return null;
  return { blockId: target.blockId, afterRowId: target.rowId };
}
