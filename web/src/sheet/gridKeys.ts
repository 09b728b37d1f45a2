// The sheet's keyboard while no cell is being edited: find, undo and redo,
// selecting all, a row or a column, moving and extending the selection, Tab,
// Enter to edit, Escape back to one cell, filling down and deleting.
import type { KeyboardEvent as ReactKeyboardEvent } from "react";
import { pageRows } from "./gridModel";
import {
  fillDown,
  moveCell,
  nextEditable,
  selectAll,
  selectColumn,
  type CellPos,
  type Move,
  type Rect,
  type SheetCells,
  type SheetEdit,
  type SheetSelection,
} from "./model";

/** A field of its own (not the grid's hidden typing field) keeps its keys and its clipboard. */
export const editableTarget = (el: EventTarget | null) =>
  el instanceof HTMLElement &&
  (el.tagName === "TEXTAREA" || (el.tagName === "INPUT" && !el.classList.contains("sg-typer")) || el.isContentEditable);

export interface GridKeyContext {
  rowCount: number;
  cells: SheetCells;
  selection: SheetSelection | null;
  rect: Rect | null;
  /** The scroller's height, for Page Up and Page Down. */
  pageHeight: number | undefined;
  select: (anchor: CellPos, focus?: CellPos) => void;
  extend: (focus: CellPos) => void;
  startEdit: (p: CellPos) => void;
  deleteSelection: () => void;
  commitPatches: (patches: SheetEdit[]) => void;
  openFind: () => void;
  undo: () => void;
  redo: () => void;
}

export function gridKey(e: ReactKeyboardEvent, x: GridKeyContext): void {
  const mod = e.ctrlKey || e.metaKey;
  const k = e.key;
  const rows = x.rowCount;
  if (mod && k.toLowerCase() === "f") {
    e.preventDefault();
    x.openFind();
    return;
  }
  if (mod && k.toLowerCase() === "z") {
    e.preventDefault();
    if (e.shiftKey) x.redo();
    else x.undo();
    return;
  }
  if (mod && k.toLowerCase() === "a") {
    e.preventDefault();
    const all = selectAll(rows);
    x.select(all.anchor, all.focus);
    return;
  }
  const selection = x.selection;
  if (!selection) return;
  const { anchor, focus } = selection;
  const rect = x.rect;
  const go = (m: Move) => {
    e.preventDefault();
    if (e.shiftKey) x.extend(moveCell(focus, m, rows));
    else x.select(moveCell(anchor, m, rows));
  };
  if (mod && k.toLowerCase() === "d") {
    e.preventDefault();
    x.commitPatches(fillDown(x.cells, selection));
  } else if (k === " " && e.shiftKey) {
    e.preventDefault();
    x.select({ r: anchor.r, c: 0 }, { r: anchor.r, c: 1 });
  } else if (k === " " && e.ctrlKey) {
    e.preventDefault();
    const col = selectColumn(anchor.c, rows);
    x.select(col.anchor, col.focus);
  } else if (k === "Tab") {
    e.preventDefault();
    x.select(nextEditable(x.cells, anchor, e.shiftKey));
  } else if (k === "Enter") {
    e.preventDefault();
    x.startEdit(anchor);
  } else if (k === "Escape") {
    if (rect && (rect.bottom > rect.top || rect.right > rect.left)) {
      e.preventDefault();
      e.stopPropagation();
      x.select(anchor);
    }
  } else if (k === "Backspace" || k === "Delete") {
    e.preventDefault();
    x.deleteSelection();
  } else if (mod && k === "ArrowUp") go("top");
  else if (mod && k === "ArrowDown") go("bottom");
  else if (mod && k === "ArrowLeft") go("rowStart");
  else if (mod && k === "ArrowRight") go("rowEnd");
  else if (k === "ArrowUp") go("up");
  else if (k === "ArrowDown") go("down");
  else if (k === "ArrowLeft") go("left");
  else if (k === "ArrowRight") go("right");
  else if (k === "Home") go("rowStart");
  else if (k === "End") go("rowEnd");
  else if (k === "PageDown" || k === "PageUp") {
    e.preventDefault();
    const n = pageRows(x.pageHeight);
    const from = e.shiftKey ? focus : anchor;
    const to = { r: Math.min(rows - 1, Math.max(0, from.r + (k === "PageDown" ? n : -n))), c: from.c };
    if (e.shiftKey) x.extend(to);
    else x.select(to);
  }
}
