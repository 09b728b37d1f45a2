// The sheet's drawn lines in view: a section's band with its heading, count and
// remove button, a credit's two cells with the move grip and its verification
// mark, the cell editor in place of the cell being edited, and "+ {kind}" under
// each block. Also the one reply opener per row the marks call.
import { useMemo, useRef, type CSSProperties, type ReactNode } from "react";
import type { BlockType } from "../model";
import { phaseFill, phaseInk } from "../model/phases";
import type { WordSet } from "../lexicon/spell";
import type { VerifyHandle } from "../ui/verify/verifyHandle";
import { headingOf } from "./gridEdits";
import type { DrawnTable } from "./gridModel";
import { Cell, CellEditor } from "./gridParts";
import { sectionCountLabel, spellingRuns, type CellPos, type Rect, type SheetCells, type SheetGridRow } from "./model";
import { kindWord, rowDrop, type RowRef } from "./sheetMenu";

export type EditDone = (
  value: string | null,
  move: "down" | "up" | "next" | "prev" | null,
  leftTo: EventTarget | null,
) => void;

export interface GridLinesInput {
  table: DrawnTable;
  first: number;
  last: number;
  rows: SheetGridRow[];
  cells: SheetCells;
  words: WordSet | null;
  canEdit: boolean;
  rect: Rect | null;
  /** The selection as the fill handle is dragged. */
  fillRect: Rect | null;
  active: CellPos | null;
  /** The cell being edited, with the text its editor starts from. */
  editAt: { r: number | undefined; c: number; seed: string | null } | null;
  cut: { rows: RowRef[] } | null;
  moving: { rows: RowRef[]; type: BlockType } | null;
  dropAt: number | null;
  verify: VerifyHandle | null;
  replyOf: (rowId: string) => (anchor: DOMRect) => void;
  finishEdit: EditDone;
  addRowAndEdit: (blockId: string, afterRowId: string | undefined, c: number) => void;
  removeBlock: (blockId: string) => void;
}

/** One reply opener per row, kept across renders so the drawn cells stay as they are. */
export function useReplyOpeners(onReply: ((rowId: string, anchor: DOMRect) => void) | undefined) {
  const replyRef = useRef(onReply);
  replyRef.current = onReply;
  return useMemo(() => {
    const made = new Map<string, (anchor: DOMRect) => void>();
    return (rowId: string) => {
      let open = made.get(rowId);
      if (!open) made.set(rowId, (open = (anchor: DOMRect) => replyRef.current?.(rowId, anchor)));
      return open;
    };
  }, []);
}

export function gridLines(x: GridLinesInput): ReactNode[] {
  const { table, rows, cells, words, canEdit, rect, fillRect, active, editAt, cut, moving, dropAt, verify } = x;
  const drawn: ReactNode[] = [];
  for (let i = x.first; i < x.last; i++) {
    const line = table.lines[i];
    const top = table.tops[i];
    if (line.kind === "add") {
      const kind = kindWord(line.type);
      drawn.push(
        <div key={`add:${line.blockId}`} className="sg-line sg-addline" style={{ top }}>
          <span className="sg-num" />
          <button
            type="button"
            className="sg-add"
            onClick={() => x.addRowAndEdit(line.blockId, undefined, line.type === "names" ? 1 : 0)}
          >
            + {kind}
          </button>
        </div>,
      );
      continue;
    }
    const r = line.r;
    const row = rows[r];
    const inRow = fillRect && r >= fillRect.top && r <= fillRect.bottom;
    const isSel = (c: number) => !!inRow && c >= fillRect!.left && c <= fillRect!.right;
    const isActive = (c: number) => active !== null && active.r === r && active.c === c;
    const editHere = (c: number) => editAt !== null && editAt.r === r && editAt.c === c;
    const editor = (c: number) => (
      <div className="sg-cell editing" data-r={r} data-c={c}>
        <CellEditor
          initial={editAt!.seed ?? cells.grid[r][c].value}
          roleOf={c === 0 && row.blockType === "pairs" && row.kind === "credit" ? headingOf(rows, r) : null}
          onDone={x.finishEdit}
        />
      </div>
    );
    const cut1 = cut?.rows.some((y) => y.rowId === row.rowId && !row.sub);
    const dropHere =
      moving && dropAt === r ? (rowDrop(rows, r, moving.rows, moving.type) ? " drop-ok" : " drop-no") : "";
    if (row.kind === "section") {
      const band = { "--phase": phaseFill(row.phase ?? 0), "--phase-ink": phaseInk(row.phase ?? 0) } as CSSProperties;
      drawn.push(
        <div key={row.key} className={`sg-line sg-section${dropHere}`} style={{ top, ...band }}>
          <span className="sg-num" data-rownum={r}>
            {r + 1}
          </span>
          {editHere(0) ? (
            editor(0)
          ) : (
            <div
              className={`sg-cell sg-heading${isSel(0) || isSel(1) ? " sel" : ""}${isActive(0) || isActive(1) ? " active" : ""}`}
              data-r={r}
              data-c={0}
            >
              <span className="sg-band" />
              <span className="sg-text">
                {spellingRuns(words, "heading", cells.grid[r][0].editable, row.role).map((run, k) =>
                  run.misspelt ? (
                    <span key={k} className="sg-misspelt">
                      {run.text}
                    </span>
                  ) : (
                    run.text
                  ),
                )}
              </span>
              <span className="sg-count">{sectionCountLabel(rows, r)}</span>
              {canEdit && (
                <button
                  type="button"
                  className="sg-x"
                  title="Remove this department and everything in it"
                  aria-label="Remove this department"
                  onClick={() => x.removeBlock(row.blockId)}
                >
                  ✕
                </button>
              )}
            </div>
          )}
        </div>,
      );
      continue;
    }
    const marked = verify !== null && (row.blockType === "pairs" || row.blockType === "names") && !row.sub;
    const fillHandle = !!rect && rect.right === 1 && r === (fillRect?.bottom ?? rect.bottom) && !editAt;
    drawn.push(
      <div
        key={row.key}
        className={`sg-line${row.sub ? " sg-subline" : ""}${cut1 ? " cut" : ""}${dropHere}${moving?.rows.some((y) => y.rowId === row.rowId) ? " moving" : ""}`}
        style={{ top }}
      >
        <span className={`sg-num${inRow ? " sel" : ""}`} data-rownum={r}>
          {canEdit && row.rowId && !row.sub && (
            <span className="sg-move" data-move={r} title="Drag to reorder">
              ⠿
            </span>
          )}
          {r + 1}
        </span>
        {[0, 1].map((c) =>
          editHere(c) ? (
            <div key={c} className={c === 0 ? "sg-wrap-role" : "sg-wrap-name"}>
              {editor(c)}
            </div>
          ) : (
            <div key={c} className={c === 0 ? "sg-wrap-role" : "sg-wrap-name"}>
              <Cell
                r={r}
                c={c}
                value={cells.grid[r][c].value}
                editable={cells.grid[r][c].editable}
                field={cells.addresses[r][c]?.field}
                words={words}
                selected={isSel(c)}
                active={isActive(c)}
                fillHandle={c === 1 && fillHandle}
                sub={!!row.sub}
                verification={c === 1 && marked && row.rowId ? verify.found(row.rowId) : null}
                onReply={c === 1 && row.rowId ? x.replyOf(row.rowId) : undefined}
              />
            </div>
          ),
        )}
      </div>,
    );
  }
  return drawn;
}
