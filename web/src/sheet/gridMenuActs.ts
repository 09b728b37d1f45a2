// What the sheet's right-button menu does once an entry is picked: its edits
// as one change, rows added for editing, cut rows pasted, a credit or a
// section asked, a credit's sources or reply opened, rows cut.
import type { BlockType, Roll } from "../model";
import type { RollAction } from "../edit";
import type { VerifyHandle } from "../ui/verify/verifyHandle";
import { cutOfRows, menuChange, startColumn } from "./gridEdits";
import type { SheetGridRow } from "./model";
import type { MenuAct, RowRef } from "./sheetMenu";

export type HeldCut = { rows: RowRef[]; type: BlockType; text: string };
type Anchor = { left: number; top: number; right: number; bottom: number };

export interface MenuActContext {
  rows: SheetGridRow[];
  cut: HeldCut | null;
  setCut: (cut: HeldCut | null) => void;
  change: (make: (roll: Roll) => RollAction[]) => void;
  addRowAndEdit: (blockId: string, afterRowId: string | undefined, c: number, place?: "end" | "top") => void;
  moveAbove: (moving: readonly RowRef[], blockId: string, rowId: string | undefined) => void;
  verify: VerifyHandle | null;
  onSources?: (id: string) => void;
  onReply?: (rowId: string, anchor: Anchor) => void;
  /** Where the menu opened, the reply's anchor. */
  menuAt: { x: number; y: number } | null;
}

export function runMenuAct(act: MenuAct, x: MenuActContext): void {
  const edit = menuChange(act);
  if (edit) return x.change(edit);
  switch (act.do) {
    case "addRow":
      return x.addRowAndEdit(act.blockId, undefined, startColumn(x.rows, act.blockId));
    case "insert":
      return x.addRowAndEdit(act.blockId, act.afterRowId, startColumn(x.rows, act.blockId), "top");
    case "pasteTop":
      if (x.cut) x.moveAbove(x.cut.rows, act.blockId, undefined);
      return x.setCut(null);
    case "pasteAbove":
      if (x.cut) x.moveAbove(x.cut.rows, act.blockId, act.rowId);
      return x.setCut(null);
    case "verify":
      return x.verify?.ask(act.rowId);
    case "verifySection":
      return x.verify?.askSection(act.blockId);
    case "sources":
      return x.onSources?.(act.id);
    case "readReply": {
      const m = x.menuAt;
      if (m) x.onReply?.(act.rowId, { left: m.x, top: m.y, right: m.x, bottom: m.y });
      return;
    }
    case "cut": {
      const held = cutOfRows(x.rows, act.rows);
      x.setCut(held);
      void navigator.clipboard?.writeText(held.text).catch(() => undefined);
      return;
    }
  }
}
