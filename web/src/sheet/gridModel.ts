// The sheet grid's arithmetic: the Role column's stored width, the page a
// PageDown moves, the rows a scroller shows, the auto-scroll near its edges,
// and the Escape chain of sheet mode.
import type { SheetGridRow } from "./model";

export const roleWidthKey = "ov.sheet.roleWidth";
export const paperKey = "ov.sheetPaper";
export const defaultRoleWidth = 34;
export const rowNumberWidth = 46;
export const rowHeight = 36;
export const addRowHeight = 30;
export const headHeight = 30;

type Storage = Pick<globalThis.Storage, "getItem" | "setItem">;

export function readRoleWidth(storage: Storage): number {
  const v = Number(storage.getItem(roleWidthKey));
  return Number.isInteger(v) && v >= 15 && v <= 70 ? v : defaultRoleWidth;
}

/** The Role width for a pointer at x, as a share of the table less the row numbers. */
export function draggedRoleWidth(pointerX: number, tableLeft: number, tableWidth: number): number {
  const room = tableWidth - rowNumberWidth;
  if (room <= 0) return defaultRoleWidth;
  const pct = ((pointerX - tableLeft - rowNumberWidth) / room) * 100;
  return Math.min(70, Math.max(15, pct));
}

export function readPaper(storage: Storage): boolean {
  return storage.getItem(paperKey) !== "0";
}

/** Rows a PageDown or PageUp moves. */
export function pageRows(scrollerHeight: number | undefined): number {
  if (!scrollerHeight) return 400;
  return Math.max(1, Math.floor(scrollerHeight / 36) - 1);
}

/** Auto-scroll step while selecting: within 44 px of an edge, a third of the depth, rounded up. */
export function autoScrollStep(pointerY: number, top: number, bottom: number): number {
  const band = 44;
  if (pointerY < top + band) return -Math.ceil((top + band - pointerY) / 3);
  if (pointerY > bottom - band) return Math.ceil((pointerY - (bottom - band)) / 3);
  return 0;
}

/** One line of the drawn table: a grid row, or the "+ {kind}" button under a block's last credit. */
export type DrawnLine = { kind: "row"; r: number } | { kind: "add"; blockId: string; type: SheetGridRow["blockType"] };

export interface DrawnTable {
  lines: DrawnLine[];
  tops: number[];
  /** The top of each grid row. */
  rowTops: number[];
  height: number;
}

export function drawnTable(rows: readonly SheetGridRow[], canEdit: boolean): DrawnTable {
  const lines: DrawnLine[] = [];
  const tops: number[] = [];
  const rowTops: number[] = [];
  let y = 0;
  rows.forEach((row, r) => {
    tops.push(y);
    rowTops.push(y);
    lines.push({ kind: "row", r });
    y += rowHeight;
    const last = rows[r + 1]?.blockId !== row.blockId;
    const addable = row.blockType === "pairs" || row.blockType === "names" || row.blockType === "song";
    if (canEdit && last && addable) {
      tops.push(y);
      lines.push({ kind: "add", blockId: row.blockId, type: row.blockType });
      y += addRowHeight;
    }
  });
  return { lines, tops, rowTops, height: y };
}

/**
 * Whether two lists of grid rows have the same lines: the same keys, of the same
 * kinds of block, in the same order. An edit of a cell's text keeps the shape,
 * so the drawn table and the row index made for the one stand for the other.
 */
export function sameShape(a: readonly SheetGridRow[], b: readonly SheetGridRow[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i];
    const y = b[i];
    if (x !== y && (x.key !== y.key || x.blockType !== y.blockType)) return false;
  }
  return true;
}

/** Lines that meet the scroller's view, with a few more either side. */
export function visibleLines(table: DrawnTable, scrollTop: number, viewHeight: number, extra = 6): [number, number] {
  const { tops } = table;
  let lo = 0;
  let hi = tops.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid] < scrollTop) lo = mid + 1;
    else hi = mid;
  }
  const first = Math.max(0, lo - 1 - extra);
  let last = first;
  while (last < tops.length && tops[last] < scrollTop + viewHeight) last++;
  return [first, Math.min(tops.length, last + extra)];
}

export type EscapeStep = "collapse" | "sources" | "find" | "close" | "none";

/** What one Escape does in sheet mode, in the order the layers sit. */
export function escapeStep(s: {
  multiCell: boolean;
  suggestionsOpen: boolean;
  menuOpen: boolean;
  sourcesOpen: boolean;
  findOpen: boolean;
}): EscapeStep {
  if (s.suggestionsOpen || s.menuOpen) return "none";
  if (s.multiCell) return "collapse";
  if (s.sourcesOpen) return "sources";
  if (s.findOpen) return "find";
  return "close";
}
