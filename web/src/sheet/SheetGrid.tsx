// The sheet's grid: selection by mouse and keys, typing to edit, the clipboard,
// the fill handle, dragging rows and the Role column's width, the find bar and
// the right-button menu. Only the rows in view are drawn (gridLines.tsx); the
// keys are gridKeys.ts, the menu's entries sheetMenu.ts and gridMenuActs.ts.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import type { KeyboardEvent as ReactKeyboardEvent } from "react";
import { createPortal } from "react-dom";
import type { BlockType, Roll } from "../model";
import type { RollAction } from "../edit";
import { spellSuggestions, type WordSet } from "../lexicon/spell";
import { creditRefs, cutOfSelection, gripRows, moveAboveAction, pasteChange } from "./gridEdits";
import { editableTarget, gridKey } from "./gridKeys";
import { gridLines, useReplyOpeners } from "./gridLines";
import { runMenuAct, type HeldCut } from "./gridMenuActs";
import { AddSectionForm, FindBar, GridHead, GridMenu } from "./gridParts";
import {
  addRows,
  addSection,
  copySelection,
  deleteBlocks,
  deleteCells,
  editActions,
  fillDown,
  moveCell,
  moveRowsAction,
  nextEditable,
  parseTsv,
  pasteCells,
  selectAll,
  selectColumn,
  selectionRect,
  sheetCells,
  type CellPos,
  type SheetEdit,
  type SheetGridRow,
  type SheetSelection,
} from "./model";
import {
  autoScrollStep,
  draggedRoleWidth,
  drawnTable,
  headHeight,
  readRoleWidth,
  roleWidthKey,
  rowHeight,
  rowNumberWidth,
  sameShape,
  visibleLines,
} from "./gridModel";
import { compatible, rowDrop, sheetMenu, type MenuAct, type MenuEntry, type RowRef } from "./sheetMenu";
import type { VerifyHandle } from "../ui/verify/verifyHandle";

export interface SheetGridProps {
  rows: SheetGridRow[];
  canEdit: boolean;
  words: WordSet | null;
  findOpen: boolean;
  setFindOpen: (open: boolean) => void;
  findSlot: HTMLElement | null;
  /** Hands the actions of a gesture, worked out on the latest roll, to the sheet's one undo step. */
  change: (make: (roll: Roll) => RollAction[]) => void;
  undo: () => void;
  redo: () => void;
  /** Every section of the roll (for moving rows). */
  sections: readonly { id: string; type: BlockType; heading: string }[];
  /** The production's verifications, where credits can be asked. */
  verify?: VerifyHandle | null;
  /** Opens a credit's sources (a row id, or a card's block id). */
  onSources?: (id: string) => void;
  /** Opens the person's reply to a credit's ask beside the anchor. */
  onReply?: (rowId: string, anchor: { left: number; top: number; right: number; bottom: number }) => void;
}

interface Pos {
  key: string;
  r: number;
  c: number;
}

interface Sel {
  anchor: Pos;
  focus: Pos;
}

interface Editing {
  key: string;
  r: number;
  c: number;
  seed: string | null;
}

const typed = (values: string) =>
  values
    .split(/[\t\n]/)
    .map((v) => v.trim())
    .filter(Boolean)
    .join("\u0001");

// ------------------------------------------------------------ the grid

/** The first of a run of row lists with the same shape. */
function useRowShape(rows: SheetGridRow[]): SheetGridRow[] {
  const kept = useRef(rows);
  if (!sameShape(kept.current, rows)) kept.current = rows;
  return kept.current;
}

type Drag = { mode: "select" | "rows" | "fill" | "width" | "move"; y: number } | null;

export function SheetGrid({
  rows,
  canEdit,
  words,
  findOpen,
  setFindOpen,
  findSlot,
  change,
  undo,
  redo,
  sections,
  verify = null,
  onSources,
  onReply,
}: SheetGridProps) {
  const cells = useMemo(() => sheetCells(rows, canEdit), [rows, canEdit]);
  // A cell's text changing leaves the lines where they are: the table and the index stay.
  const shape = useRowShape(rows);
  const table = useMemo(() => drawnTable(shape, canEdit), [shape, canEdit]);
  const keyIndex = useMemo(() => new Map(shape.map((row, r) => [row.key, r])), [shape]);
  const [sel, setSel] = useState<Sel | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; entries: MenuEntry[] } | null>(null);
  const [cut, setCut] = useState<HeldCut | null>(null);
  const [roleWidth, setRoleWidth] = useState(() => readRoleWidth(localStorage));
  const [fillTo, setFillTo] = useState<number | null>(null);
  const [view, setView] = useState({ top: 0, height: 800 });
  const seenView = useRef(view);
  const scroller = useRef<HTMLDivElement>(null);
  const tableRef = useRef<HTMLDivElement>(null);
  const typer = useRef<HTMLInputElement>(null);
  const composing = useRef(false);
  const drag = useRef<Drag>(null);
  const pointerY = useRef(0);
  const editNext = useRef<{ key: string; c: number } | null>(null);
  const [moving, setMoving] = useState<{ rows: RowRef[]; type: BlockType } | null>(null);
  const moveRef = useRef<{ rows: RowRef[]; type: BlockType } | null>(null);
  const [dropAt, setDropAt] = useState<number | null>(null);
  const drag0 = (y: number) => (drag.current = { mode: "move", y });

  const at = useCallback(
    (p: Pos): CellPos => ({ r: keyIndex.get(p.key) ?? Math.min(p.r, Math.max(0, rows.length - 1)), c: p.c }),
    [keyIndex, rows.length],
  );
  const pos = (p: CellPos): Pos => ({ key: rows[p.r]?.key ?? "", r: p.r, c: p.c });
  const selection: SheetSelection | null = sel && rows.length ? { anchor: at(sel.anchor), focus: at(sel.focus) } : null;
  const rect = selection ? selectionRect(selection) : null;
  const active = selection?.anchor ?? null;
  const selRef = useRef(selection);
  selRef.current = selection;

  const select = useCallback(
    (anchor: CellPos, focus: CellPos = anchor) => {
      setSel({
        anchor: { key: rows[anchor.r]?.key ?? "", ...anchor },
        focus: { key: rows[focus.r]?.key ?? "", ...focus },
      });
    },
    [rows],
  );
  const selectRange = (s: SheetSelection) => select(s.anchor, s.focus);
  const extend = (focus: CellPos) => sel && setSel({ anchor: sel.anchor, focus: pos(focus) });

  // The editor follows its row; it stops when the row is gone.
  const editAt = editing ? { r: keyIndex.get(editing.key), c: editing.c } : null;
  useEffect(() => {
    if (editing && !keyIndex.has(editing.key)) setEditing(null);
  }, [editing, keyIndex]);

  // A row added by a "+" button or the menu opens for editing as soon as it is there.
  useEffect(() => {
    const want = editNext.current;
    if (!want) return;
    const r = keyIndex.get(want.key);
    if (r === undefined) return;
    editNext.current = null;
    select({ r, c: want.c });
    setEditing({ key: want.key, r, c: want.c, seed: null });
  }, [keyIndex, select]);

  // The active cell stays in view (nearest edge) whenever it moves. The scroller's place
  // is the one last seen, so that a move inside the view asks nothing of the layout.
  const scrollToRow = useCallback(
    (r: number) => {
      const el = scroller.current;
      const top = table.rowTops[r];
      if (!el || top === undefined) return;
      const seen = seenView.current;
      // Row tops count from under the sticky column heads.
      let to: number | null = null;
      if (top < seen.top) to = top;
      else if (headHeight + top + rowHeight > seen.top + seen.height) to = headHeight + top + rowHeight - seen.height;
      if (to === null) return;
      el.scrollTop = to;
      seenView.current = { top: el.scrollTop, height: el.clientHeight };
    },
    [table],
  );
  const activeR = active?.r;
  const activeC = active?.c;
  useLayoutEffect(() => {
    if (activeR !== undefined) scrollToRow(activeR);
  }, [activeR, activeC, scrollToRow]);

  // Keys go to the hidden field over the active cell, which also takes typing and composition.
  const focusTyper = useCallback(() => {
    const el = typer.current;
    if (!el || document.activeElement === el) return;
    el.value = " ";
    el.focus({ preventScroll: true });
    el.select();
  }, []);
  // Not while another field (the find bar, say) has the keys.
  useEffect(() => {
    const focused = document.activeElement;
    const elsewhere = focused && focused !== document.body && !tableRef.current?.contains(focused);
    if (!editing && activeR !== undefined && !elsewhere) focusTyper();
  }, [editing, activeR, activeC, focusTyper]);

  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    seenView.current = { top: el.scrollTop, height: el.clientHeight };
    setView(seenView.current);
  };
  useLayoutEffect(() => {
    onScroll();
    const el = scroller.current;
    if (!el) return;
    const ro = new ResizeObserver(onScroll);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);

  // ---------------------------------------------------------- edits

  const commitPatches = useCallback(
    (patches: SheetEdit[]) => {
      if (patches.length) change((roll) => editActions(roll, patches));
    },
    [change],
  );

  const addRowAndEdit = useCallback(
    (blockId: string, afterRowId: string | undefined, c: number, place: "end" | "top" = "end") => {
      change((roll) => {
        const made = addRows(roll, blockId, afterRowId, [{ role: "", name: "" }], place);
        if (made.rowIds[0]) editNext.current = { key: `${blockId}:${made.rowIds[0]}`, c };
        return made.actions;
      });
    },
    [change],
  );

  const startEdit = (p: CellPos, seed: string | null) => {
    const cell = cells.grid[p.r]?.[p.c];
    if (!cell?.editable) return;
    setEditing({ key: rows[p.r].key, r: p.r, c: p.c, seed });
  };

  const finishEdit = (
    value: string | null,
    move: "down" | "up" | "next" | "prev" | null,
    leftTo: EventTarget | null,
  ) => {
    const e = editing;
    setEditing(null);
    if (!e) return;
    const r = keyIndex.get(e.key);
    if (r === undefined) return;
    const cell = cells.grid[r][e.c];
    const address = cells.addresses[r][e.c];
    if (value !== null && address && value !== cell.value) change((roll) => editActions(roll, [{ ...address, value }]));
    // Enter only moves down, also from a section's last credit: a row left blank would
    // print as an empty credit. New rows come from the section's "+" line.
    if (move === "down") select(moveCell({ r, c: e.c }, "down", rows.length));
    else if (move === "up") select(moveCell({ r, c: e.c }, "up", rows.length));
    else if (move === "next" || move === "prev") select(nextEditable(cells, { r, c: e.c }, move === "prev"));
    // Leaving the field gives the focus back only when it goes nowhere or stays in the sheet.
    if (move === null && leftTo instanceof HTMLElement && !leftTo.closest(".sheet-mode")) return;
    if (move === null && leftTo instanceof HTMLElement && leftTo !== typer.current) return;
    // After a move the keys go back to the grid at once, while the page has nothing to lay out.
    if (move !== null) focusTyper();
    else setTimeout(focusTyper, 0);
  };

  const deleteSelection = useCallback(() => {
    const s = selRef.current;
    if (!s || !canEdit) return;
    const { patches, blocks } = deleteCells(cells, rows, s);
    if (!patches.length && !blocks.length) return;
    change((roll) => [...editActions(roll, patches), ...deleteBlocks(blocks)]);
  }, [cells, rows, canEdit, change]);

  const pasteText = useCallback(
    (text: string) => {
      const s = selRef.current;
      if (!s || !canEdit) return;
      const top = selectionRect(s).top;
      if (cut && typed(text) === typed(cut.text)) {
        const target = rows[top];
        if (target && compatible(cut.type, target.blockType) && !cut.rows.some((x) => x.rowId === target.rowId)) {
          moveAbove(cut.rows, target.blockId, target.kind === "section" ? undefined : target.rowId);
          setCut(null);
          return;
        }
      }
      const pasted = /[\t\n\r]/.test(text) ? parseTsv(text) : [[text]];
      const { patches, spill } = pasteCells(cells, rows, s, pasted);
      if (!patches.length && !spill) return;
      change(pasteChange(patches, spill));
      // moveAbove is stable for the grid's rows.
    },
    [cells, rows, canEdit, cut, change],
  );

  function moveAbove(moving: readonly RowRef[], blockId: string, rowId: string | undefined) {
    change(() => [moveAboveAction(rows, moving, blockId, rowId)]);
  }

  // ---------------------------------------------------------- the clipboard

  const onCopy = (e: React.ClipboardEvent) => {
    if (editing || !selection || editableTarget(e.target)) return;
    e.preventDefault();
    e.clipboardData.setData("text/plain", copySelection(cells, selection));
  };
  const onCut = (e: React.ClipboardEvent) => {
    if (editing || !selection || editableTarget(e.target)) return;
    e.preventDefault();
    const text = copySelection(cells, selection);
    e.clipboardData.setData("text/plain", text);
    if (!canEdit) return;
    const held = cutOfSelection(rows, selectionRect(selection), text);
    if (held) setCut(held);
    else deleteSelection();
  };
  const onPaste = (e: React.ClipboardEvent) => {
    if (editing || !selection || editableTarget(e.target)) return;
    e.preventDefault();
    pasteText(e.clipboardData.getData("text/plain"));
  };

  // ---------------------------------------------------------- keys

  const onKey = (e: ReactKeyboardEvent) => {
    if (editing || editableTarget(e.target) || composing.current) return;
    gridKey(e, {
      rowCount: rows.length,
      cells,
      selection,
      rect,
      pageHeight: scroller.current?.clientHeight,
      select,
      extend,
      startEdit: (p) => startEdit(p, null),
      deleteSelection,
      commitPatches,
      openFind: () => setFindOpen(true),
      undo,
      redo,
    });
  };

  // Typing on the active cell: the hidden field's text becomes the edit's seed.
  const onTyped = () => {
    const el = typer.current;
    if (!el || composing.current || !active) return;
    const text = el.value;
    if (text === " " || text === "") return;
    el.value = " ";
    const cell = cells.grid[active.r]?.[active.c];
    if (!cell?.editable) {
      el.select();
      return;
    }
    startEdit(active, text);
  };

  // ---------------------------------------------------------- the mouse

  const cellFromPoint = (x: number, y: number): { r: number; c: number | null } | null => {
    const el = document.elementFromPoint(x, y)?.closest<HTMLElement>("[data-r]");
    if (!el) return null;
    const c = el.dataset.c;
    return { r: Number(el.dataset.r), c: c === undefined ? null : Number(c) };
  };

  useEffect(() => {
    let frame = 0;
    const tick = () => {
      const el = scroller.current;
      const d = drag.current;
      if (!el || !d || d.mode === "width") return;
      const box = el.getBoundingClientRect();
      const step = autoScrollStep(pointerY.current, box.top, box.bottom);
      if (step !== 0) el.scrollTop += step;
      frame = requestAnimationFrame(tick);
    };
    const onMove = (e: MouseEvent) => {
      const d = drag.current;
      if (!d) return;
      pointerY.current = e.clientY;
      if (!frame && d.mode !== "width") frame = requestAnimationFrame(tick);
      if (d.mode === "width") {
        const box = tableRef.current?.getBoundingClientRect();
        if (box) setRoleWidth(draggedRoleWidth(e.clientX, box.left, box.width));
        return;
      }
      const hit = cellFromPoint(e.clientX, e.clientY);
      if (!hit) return;
      if (d.mode === "fill") setFillTo(hit.r);
      else if (d.mode === "move") setDropAt(hit.r);
      else if (d.mode === "rows")
        setSel((s) => (s ? { anchor: s.anchor, focus: { key: rows[hit.r]?.key ?? "", r: hit.r, c: 1 } } : s));
      else if (hit.c !== null)
        setSel((s) => (s ? { anchor: s.anchor, focus: { key: rows[hit.r]?.key ?? "", r: hit.r, c: hit.c! } } : s));
    };
    const onUp = () => {
      const d = drag.current;
      drag.current = null;
      cancelAnimationFrame(frame);
      frame = 0;
      if (d?.mode === "move") {
        const moving = moveRef.current;
        setDropAt((at) => {
          const drop = moving && at !== null ? rowDrop(rows, at, moving.rows, moving.type) : null;
          if (drop && moving)
            change(() => [
              moveRowsAction(
                moving.rows.map((x) => x.rowId),
                drop.blockId,
                drop.afterRowId,
                false,
              ),
            ]);
          return null;
        });
        moveRef.current = null;
        setMoving(null);
      }
      if (d?.mode === "width")
        setRoleWidth((w) => (localStorage.setItem(roleWidthKey, String(Math.round(w))), Math.round(w)));
      if (d?.mode === "fill") {
        setFillTo((to) => {
          const s = selRef.current;
          if (s && to !== null) {
            const r = selectionRect(s);
            const grown: SheetSelection = {
              anchor: { r: r.top, c: r.left },
              focus: { r: Math.max(r.top, to), c: r.right },
            };
            select(grown.anchor, grown.focus);
            commitPatches(fillDown(cells, grown));
          }
          return null;
        });
      }
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
    return () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
      cancelAnimationFrame(frame);
    };
  }, [rows, cells, select, commitPatches]);

  const onMouseDown = (e: React.MouseEvent) => {
    if (e.button !== 0) return;
    const target = e.target as HTMLElement;
    if (target.closest("button, input, form, .sg-edit")) return;
    focusTyper();
    if (target.dataset.fill) {
      e.preventDefault();
      drag.current = { mode: "fill", y: e.clientY };
      return;
    }
    const grip = target.closest<HTMLElement>("[data-move]");
    if (grip) {
      e.preventDefault();
      const r = Number(grip.dataset.move);
      const { inSelection, ...drag } = gripRows(rows, r, rect);
      if (!inSelection) select({ r, c: 0 }, { r, c: 1 });
      moveRef.current = drag;
      setMoving(drag);
      drag0(e.clientY);
      return;
    }
    const num = target.closest<HTMLElement>("[data-rownum]");
    if (num) {
      e.preventDefault();
      const r = Number(num.dataset.rownum);
      const from = e.shiftKey && selection ? selection.anchor.r : r;
      select({ r: from, c: 0 }, { r, c: 1 });
      drag.current = { mode: "rows", y: e.clientY };
      return;
    }
    const hit = target.closest<HTMLElement>("[data-r][data-c]");
    if (!hit) return;
    e.preventDefault();
    const p = { r: Number(hit.dataset.r), c: Number(hit.dataset.c) };
    if (e.shiftKey && selection) extend(p);
    else if (
      selection &&
      rect &&
      rect.top === rect.bottom &&
      rect.left === rect.right &&
      active!.r === p.r &&
      active!.c === p.c
    ) {
      startEdit(p, null);
      return;
    } else select(p);
    drag.current = { mode: "select", y: e.clientY };
  };

  const replyOf = useReplyOpeners(onReply);

  const runAct = (act: MenuAct) =>
    runMenuAct(act, {
      rows,
      cut,
      setCut,
      change,
      addRowAndEdit,
      moveAbove,
      verify,
      onSources,
      onReply,
      menuAt: menu,
    });

  const onContextMenu = (e: React.MouseEvent) => {
    const hit = (e.target as HTMLElement).closest<HTMLElement>("[data-r][data-c]");
    if (!hit) return;
    e.preventDefault();
    const p = { r: Number(hit.dataset.r), c: Number(hit.dataset.c) };
    let current = selection;
    const inSel = rect && p.r >= rect.top && p.r <= rect.bottom;
    if (!inSel || rows[p.r]?.kind === "section") {
      select(p);
      current = { anchor: p, focus: p };
    }
    const r = current ? selectionRect(current) : { top: p.r, bottom: p.r };
    const selectedRows = creditRefs(rows.slice(r.top, r.bottom + 1));
    const entries = sheetMenu({
      rows,
      cells,
      r: p.r,
      c: p.c,
      canEdit,
      selectedRows,
      cut: cut ? { rows: cut.rows, type: cut.type } : null,
      words,
      suggest: (w) => (words ? spellSuggestions(words, w, 4) : []),
      sections,
      verify,
      sources: !!onSources,
    });
    if (entries.length) setMenu({ x: e.clientX, y: e.clientY, entries });
  };

  // ---------------------------------------------------------- drawing

  const [first, last] = visibleLines(table, Math.max(0, view.top - headHeight), view.height);
  const fillRect = rect && fillTo !== null ? { ...rect, bottom: Math.max(rect.top, fillTo) } : rect;
  const gridStyle = { "--role-w": roleWidth, "--num-w": `${rowNumberWidth}px` } as CSSProperties;
  const drawn = gridLines({
    table,
    first,
    last,
    rows,
    cells,
    words,
    canEdit,
    rect,
    fillRect,
    active,
    editAt: editAt && editing ? { ...editAt, seed: editing.seed } : null,
    cut,
    moving,
    dropAt,
    verify,
    replyOf,
    finishEdit,
    addRowAndEdit,
    removeBlock: (blockId) => change(() => deleteBlocks([blockId])),
  });

  const typerTop = active ? (table.rowTops[active.r] ?? 0) : 0;
  const findBar =
    findOpen && findSlot
      ? createPortal(
          <FindBar
            cells={cells}
            sel={selection}
            goTo={(p) => select(p)}
            onReplace={commitPatches}
            onClose={() => {
              setFindOpen(false);
              focusTyper();
            }}
          />,
          findSlot,
        )
      : null;

  return (
    <div
      className="sg"
      ref={tableRef}
      style={gridStyle}
      onKeyDown={onKey}
      onCopy={onCopy}
      onCut={onCut}
      onPaste={onPaste}
      onMouseDown={onMouseDown}
      onContextMenu={onContextMenu}
    >
      {findBar}
      <div className="sg-scroll" ref={scroller} onScroll={onScroll}>
        <GridHead
          onSelectAll={() => selectRange(selectAll(rows.length))}
          onSelectColumn={(c) => selectRange(selectColumn(c, rows.length))}
          onGrip={(y) => (drag.current = { mode: "width", y })}
        />
        {rows.length === 0 ? (
          <div className="sg-empty-sheet">
            <p className="sg-empty-title">No credits yet.</p>
            <p className="sg-empty-hint">Add a department to start.</p>
            {canEdit && <AddSectionForm startOpen onAdd={(n) => change(() => addSection(n))} />}
          </div>
        ) : (
          <>
            <div className="sg-body" style={{ height: table.height }}>
              {drawn}
              <input
                ref={typer}
                className="sg-typer"
                aria-label="Active cell"
                style={{
                  top: typerTop,
                  left:
                    active?.c === 1
                      ? `calc(var(--num-w) + (100% - var(--num-w)) * ${roleWidth / 100})`
                      : "var(--num-w)",
                }}
                defaultValue=" "
                onInput={onTyped}
                onCompositionStart={() => (composing.current = true)}
                onCompositionEnd={() => {
                  composing.current = false;
                  onTyped();
                }}
              />
            </div>
            {canEdit && (
              <div className="sg-foot">
                <AddSectionForm startOpen={false} onAdd={(n) => change(() => addSection(n))} />
              </div>
            )}
          </>
        )}
      </div>
      {menu && (
        <GridMenu
          x={menu.x}
          y={menu.y}
          entries={menu.entries}
          onPick={(act) => runAct(act)}
          onClose={() => setMenu(null)}
        />
      )}
    </div>
  );
}
