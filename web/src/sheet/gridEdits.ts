// The sheet's gestures as roll actions, worked out on the grid rows and the
// latest roll: a paste with its spilled rows, cut rows pasted above a row, the
// right-button menu's edits, and which rows a cut or a drag of the grip takes.
import { applyActions, type RollAction } from "../edit";
import type { BlockType, Roll } from "../model";
import {
  addRows,
  deleteBlocks,
  deleteRows,
  editActions,
  moveRowsAction,
  type Rect,
  type SheetEdit,
  type SheetGridRow,
  type Spill,
} from "./model";
import { compatible, type MenuAct, type RowRef } from "./sheetMenu";

export type SheetChange = (roll: Roll) => RollAction[];

/** The cell patches of a paste, then the rows it spills, laid among the rows as edited. */
export function pasteChange(patches: readonly SheetEdit[], spill: Spill | null): SheetChange {
  return (roll) => {
    const edits = editActions(roll, patches);
    if (!spill) return edits;
    return [...edits, ...addRows(applyActions(roll, edits), spill.blockId, spill.afterRowId, spill.rows).actions];
  };
}

/** Moving rows to just above a row of a block (its top when no row): after the nearest credit above that is not moving. */
export function moveAboveAction(
  rows: readonly SheetGridRow[],
  moving: readonly RowRef[],
  blockId: string,
  rowId: string | undefined,
): RollAction {
  const ids = new Set(moving.map((m) => m.rowId));
  const credits = rows.filter((x) => x.blockId === blockId && x.kind === "credit" && !x.sub && x.rowId);
  const at = rowId === undefined ? -1 : credits.findIndex((x) => x.rowId === rowId);
  let after: string | undefined;
  for (let i = at - 1; i >= 0; i--) {
    if (!ids.has(credits[i].rowId!)) {
      after = credits[i].rowId;
      break;
    }
  }
  return moveRowsAction([...ids], blockId, after, false);
}

/** The column a new row's editing starts in: Name in a names block, where Role is not written. */
export function startColumn(rows: readonly SheetGridRow[], blockId: string): number {
  return rows.find((x) => x.blockId === blockId)?.blockType === "names" ? 1 : 0;
}

/** The text one word's spelling fix leaves. */
export function respelled(text: string, word: string, by: string): string {
  const at = text.indexOf(word);
  return at < 0 ? text : text.slice(0, at) + by + text.slice(at + word.length);
}

/** The menu entries that only change the roll; null for those that do more (editing, the clipboard). */
export function menuChange(act: MenuAct): SheetChange | null {
  switch (act.do) {
    case "addFive":
      return (roll) =>
        addRows(
          roll,
          act.blockId,
          act.afterRowId,
          Array.from({ length: 5 }, () => ({ role: "", name: "" })),
        ).actions;
    case "sort":
      return () => [{ type: "sortBlockNames", id: act.blockId }];
    case "removeSection":
    case "deleteBlock":
      return () => deleteBlocks([act.blockId]);
    case "spell":
      return (roll) => editActions(roll, [{ ...act.address, value: respelled(act.text, act.word, act.by) }]);
    case "moveTo":
      return () => [
        moveRowsAction(
          act.rows.map((x) => x.rowId),
          act.toBlockId,
          undefined,
          true,
        ),
      ];
    case "deleteRows":
      return () => deleteRows(act.rows);
    default:
      return null;
  }
}

export interface CutRows {
  rows: RowRef[];
  type: BlockType;
  text: string;
}

/** Rows cut from the menu, with the Role–Name text they copy. */
export function cutOfRows(rows: readonly SheetGridRow[], refs: RowRef[]): CutRows {
  const text = refs
    .map((ref) => rows.find((x) => x.rowId === ref.rowId && !x.sub))
    .map((x) => (x ? `${x.role}\t${x.name}` : ""))
    .join("\n");
  return { rows: refs, type: rows.find((x) => x.rowId === refs[0]?.rowId)?.blockType ?? "pairs", text };
}

/** A cut selection that is whole credits of one kind is held to be pasted as rows; anything else is cleared. */
export function cutOfSelection(rows: readonly SheetGridRow[], rect: Rect, text: string): CutRows | null {
  const picked = rows.slice(rect.top, rect.bottom + 1);
  const creditsOnly =
    rect.left === 0 && rect.right === 1 && picked.every((x) => x.kind === "credit" && x.rowId && !x.sub);
  if (!creditsOnly || !picked.every((x) => compatible(picked[0].blockType, x.blockType))) return null;
  return { rows: picked.map((x) => ({ blockId: x.blockId, rowId: x.rowId! })), type: picked[0].blockType, text };
}

/** The rows a drag of row r's grip moves: the selected credits that can go where it goes, or that row alone. */
export function gripRows(
  rows: readonly SheetGridRow[],
  r: number,
  rect: Rect | null,
): { rows: RowRef[]; type: BlockType; inSelection: boolean } {
  const row = rows[r];
  const inSelection = !!rect && r >= rect.top && r <= rect.bottom && rect.bottom > rect.top;
  const picked = (inSelection ? rows.slice(rect!.top, rect!.bottom + 1) : [row]).filter(
    (x) => x.kind === "credit" && x.rowId && !x.sub && compatible(row.blockType, x.blockType),
  );
  return { rows: picked.map((x) => ({ blockId: x.blockId, rowId: x.rowId! })), type: row.blockType, inSelection };
}

/** The credit rows among grid rows, as row references. */
export const creditRefs = (rows: readonly SheetGridRow[]): RowRef[] =>
  rows.filter((x) => x.kind === "credit" && x.rowId && !x.sub).map((x) => ({ blockId: x.blockId, rowId: x.rowId! }));

/** The heading of the section row r belongs to, for title suggestions. */
export function headingOf(rows: readonly SheetGridRow[], r: number): string {
  const blockId = rows[r]?.blockId;
  for (let i = r; i >= 0 && rows[i].blockId === blockId; i--) if (rows[i].kind === "section") return rows[i].role;
  return "";
}
