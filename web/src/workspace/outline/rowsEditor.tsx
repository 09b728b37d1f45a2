// The credit rows of an open block: one line per row with its grip, its fields
// and its remove button. Rows are dragged within the block to reorder, or out
// of it onto another section to move there; Ctrl+X on a grip holds the credit
// as a cut and Ctrl+V on another grip pastes the held credit above it.
import {
  createContext,
  memo,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
  type ClipboardEvent as ReactClipboardEvent,
  type KeyboardEvent as ReactKeyboardEvent,
} from "react";
import {
  DndContext,
  DragOverlay,
  PointerSensor,
  KeyboardSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragMoveEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { SortableContext, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import type { RollAction } from "../../edit/actionTypes";
import type { Block, NameRow, PairRow, Roll, SongRow } from "../../model/roll";
import { focusField } from "../events";
import { ReplyPopover, VerifyMark, VerifyMarksContext } from "../../ui/verify/VerifyMark";
import { HitMarksContext } from "./hitMarks";
import { fieldPasteAction, pastedCredits, type PasteField } from "./fieldPaste";
import { replaceWord, SpellMark, spellFixKey, useMisspelling } from "./spelling";
import { cutCreditStore, useHeldCut } from "./cutCredit";
import { keyboardOptions, pointerOptions, useStableIds } from "./dragSetup";
import { ChunkedList } from "../../ui/windowed";
import { reapplyPlayingMarks } from "../preview/playingMarks";
import {
  creditText,
  mayReceive,
  pasteAboveAction,
  rowHeightOf,
  rowMoveAction,
  rowZoneAt,
  type RowTarget,
} from "./outlineModel";

export type RowBlock = Extract<Block, { type: "pairs" | "names" | "song" }>;
type AnyRow = PairRow | NameRow | SongRow;

/** Stable for the editor's life, so that a keystroke redraws only the row it changed. */
export interface RowsContext {
  getRoll: () => Roll;
  dispatch: (action: RollAction) => void;
  /** Shows a row that arrived in a block: the block opens and the row flashes. */
  landed: (blockId: string, rowId: string) => void;
  /** The shortcut key's name, "Ctrl" on Linux. */
  modKey: string;
}

/** Rows drawn, for the outline benchmark's count per keystroke. */
export const rowRenderCount = { value: 0 };

const initialPattern = /(\s[A-Z]\.?$)|(^[A-Z]\.?\s+\S{2,})/;

export function isInitialed(name: string): boolean {
  return initialPattern.test(name.trim());
}

// A cut or paste key handled here; the document's own cut and paste commands
// that follow it within 300 ms are the same press and are left alone.
let lastKeyAt = 0;
export const clipboardGuardMs = 300;

const songFields: [keyof SongRow, string, string?][] = [
  ["writtenBy", "Written by"],
  ["performedBy", "Performed by"],
  ["publishedBy", "Published by"],
  ["courtesyOf", "Courtesy of"],
  ["licensedBy", "License line"],
  ["details", "Other", "e.g. Produced by"],
];

interface RowProps {
  blockId: string;
  blockType: RowBlock["type"];
  row: AnyRow;
  cut: boolean;
  ctx: RowsContext;
}

const RowLine = memo(function RowLine({ blockId, blockType, row, cut, ctx }: RowProps) {
  rowRenderCount.value++;
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: row.id,
  });
  const update = (patch: Record<string, unknown>) => ctx.dispatch({ type: "updateRow", blockId, rowId: row.id, patch });
  const focusRef = (k: string, field?: string) => () =>
    focusField({ k, block: blockId, row: row.id, ...(field ? { field } : {}) });
  const blur = () => focusField(null);
  const marks = useContext(HitMarksContext);
  const hit = (field: "role" | "name" | "song") => (marks.field(blockId, row.id, field) ? " hit-field" : "");
  const verifyMarks = useContext(VerifyMarksContext);
  const [reply, setReply] = useState<DOMRect | null>(null);

  const onGripKey = (e: ReactKeyboardEvent) => {
    if (!(e.ctrlKey || e.metaKey) || e.shiftKey || e.altKey) return;
    const k = e.key.toLowerCase();
    if (k === "x") {
      e.preventDefault();
      lastKeyAt = Date.now();
      holdCut(ctx.getRoll(), blockId, row.id);
    } else if (k === "v") {
      e.preventDefault();
      lastKeyAt = Date.now();
      pasteAbove(ctx, blockId, row.id);
    }
  };

  const role = "role" in row ? row.role : "";
  const misspelt = useMisspelling(role);
  const pasteLines = (e: ReactClipboardEvent<HTMLInputElement>, field: PasteField) => {
    const credits = pastedCredits(e.clipboardData.getData("text/plain"), field, blockType === "pairs");
    if (!credits) return;
    e.preventDefault();
    const action = fieldPasteAction(ctx.getRoll(), blockId, row.id, credits);
    if (action) ctx.dispatch(action);
  };

  const style = { transform: CSS.Translate.toString(transform), transition, opacity: isDragging ? 0.35 : undefined };
  const name = "name" in row ? row.name : "";
  const verification =
    verifyMarks && (blockType === "pairs" || blockType === "names")
      ? verifyMarks.viewOf({ blockId, rowId: row.id, name, role: blockType === "pairs" ? role : "" })
      : null;
  return (
    <div
      ref={setNodeRef}
      style={style}
      id={`row-${row.id}`}
      data-row={row.id}
      className={`erow ${blockType === "song" ? "song-row" : "pair"}${cut ? " cut" : ""}${marks.row(row.id)}`}
    >
      <button
        type="button"
        ref={setActivatorNodeRef}
        className="erow-grip"
        title={`Drag to move. ${ctx.modKey}+X cuts the credit, ${ctx.modKey}+V pastes one above.`}
        data-grip={row.id}
        {...attributes}
        {...listeners}
        onKeyDown={(e) => {
          onGripKey(e);
          if (!e.defaultPrevented) listeners?.onKeyDown?.(e);
        }}
      >
        ⠿
      </button>
      {blockType === "song" ? (
        <div className="song-fields">
          <input
            className={`ti song-title${hit("song")}`}
            placeholder="Song title"
            spellCheck={false}
            value={(row as SongRow).title}
            onChange={(e) => update({ title: e.target.value })}
            onFocus={focusRef("song", "title")}
            onBlur={blur}
          />
          {songFields.map(([key, label, placeholder]) => (
            <label key={key} className="song-field">
              <span className="field-label">{label}</span>
              <input
                className="ti"
                placeholder={placeholder}
                value={((row as SongRow)[key] as string | undefined) ?? ""}
                onChange={(e) => update({ [key]: e.target.value })}
                onFocus={focusRef("song", key)}
                onBlur={blur}
              />
            </label>
          ))}
        </div>
      ) : (
        <>
          {blockType === "pairs" && (
            <>
              <input
                className={`ti pair-role${hit("role")}`}
                placeholder="Role"
                value={role}
                title={role || undefined}
                onChange={(e) => update({ role: e.target.value })}
                onFocus={focusRef("role")}
                onBlur={blur}
                onPaste={(e) => pasteLines(e, "role")}
                onKeyDown={(e) => {
                  if (e.key === spellFixKey.key && e.altKey && misspelt?.suggestion) {
                    e.preventDefault();
                    update({ role: replaceWord(role, misspelt.word, misspelt.suggestion) });
                  }
                }}
              />
              <SpellMark text={role} found={misspelt} onFix={(next) => update({ role: next })} />
            </>
          )}
          <input
            className={`ti pair-name${isInitialed(name) ? " initialed" : ""}${hit("name")}`}
            placeholder="Name"
            title={isInitialed(name) ? "Written with an initial. Add the full name." : name || undefined}
            value={name}
            onChange={(e) => update({ name: e.target.value })}
            onFocus={focusRef("name")}
            onBlur={blur}
            onPaste={(e) => pasteLines(e, "name")}
            onKeyDown={(e) => {
              if (e.key === "Tab" && !e.shiftKey && !e.altKey && !e.ctrlKey && focusNextRow(e.currentTarget))
                e.preventDefault();
            }}
          />
          <VerifyMark view={verification} onReply={setReply} />
          {reply && verification?.answer && (
            <ReplyPopover view={verification} anchor={reply} onClose={() => setReply(null)} />
          )}
        </>
      )}
      <button
        type="button"
        className="erow-x"
        title="Remove"
        tabIndex={-1}
        onClick={() => ctx.dispatch({ type: "removeRow", blockId, rowId: row.id })}
      >
        ✕
      </button>
    </div>
  );
});

/** Tab from a name goes to the first field of the next credit, past its grip; false on the last. */
function focusNextRow(from: HTMLElement): boolean {
  const row = from.closest(".erow");
  const rows = [...(row?.closest(".rows")?.querySelectorAll(".erow") ?? [])];
  const next = rows[rows.indexOf(row!) + 1];
  const field = next?.querySelector<HTMLInputElement>("input");
  if (!field) return false;
  field.focus();
  field.select();
  return true;
}

function holdCut(roll: Roll, blockId: string, rowId: string) {
  const block = roll.blocks.find((b) => b.id === blockId);
  if (!block) return;
  cutCreditStore.hold({ rowIds: [rowId], fromBlockId: blockId }, creditText(block, rowId));
}

function pasteAbove(ctx: RowsContext, blockId: string, rowId: string) {
  const cut = cutCreditStore.current();
  const roll = ctx.getRoll();
  if (!cut || !mayPaste(roll, cut.fromBlockId, blockId)) return;
  const action = pasteAboveAction(roll, blockId, rowId, cut.rowIds);
  if (!action) return;
  ctx.dispatch(action);
  cutCreditStore.clear();
  if (cut.fromBlockId !== blockId) for (const id of cut.rowIds) ctx.landed(blockId, id);
}

function mayPaste(roll: Roll, from: string, to: string): boolean {
  return from === to || mayReceive(roll, from, to);
}

/** The section under the pointer that may take the dragged rows, and where in it. */
export function rowDropTarget(roll: Roll, fromBlockId: string, x: number, y: number): RowTarget | null {
  const under = document.elementsFromPoint(x, y).filter((el) => !el.closest(".drag-overlay"));
  const blockEl = under.map((el) => el.closest<HTMLElement>("[id^='blk-']")).find((el) => el !== null);
  if (!blockEl) return null;
  const blockId = blockEl.id.slice(4);
  if (!mayReceive(roll, fromBlockId, blockId)) return null;
  const rows = [...blockEl.querySelectorAll<HTMLElement>(".erow[data-row]")].map((el) => {
    const r = el.getBoundingClientRect();
    return { id: el.dataset.row!, top: r.top, bottom: r.bottom };
  });
  return { blockId, ...rowZoneAt(rows, y) };
}

const markClasses = ["row-drop-before", "row-drop-after", "row-drop-end"];

function clearMarks() {
  for (const c of markClasses) document.querySelectorAll(`.${c}`).forEach((el) => el.classList.remove(c));
}

function markTarget(t: RowTarget | null) {
  clearMarks();
  if (!t) return;
  const el =
    t.zone === "end" || !t.rowId
      ? document.getElementById(`blk-${t.blockId}`)
      : document.getElementById(`row-${t.rowId}`);
  el?.classList.add(`row-drop-${t.zone}`);
}

// A long section mounts only the rows near the view, a dozen at a time.
const rowsPerChunk = 12;
const rowKey = (row: AnyRow) => row.id;

interface RowsView {
  rows: AnyRow[];
  rowIds: string[];
  blockType: RowBlock["type"];
  renderRow: (row: AnyRow) => ReactNode;
  hold: boolean;
}

// The rows reach their list through a context, so that a keystroke redraws the
// list in the same pass and leaves the drag context between them alone.
const RowsViewContext = createContext<RowsView | null>(null);

function RowsList() {
  const { rows, rowIds, blockType, renderRow, hold } = useContext(RowsViewContext)!;
  return (
    <SortableContext items={rowIds} strategy={verticalListSortingStrategy}>
      <ChunkedList
        items={rows}
        keyOf={rowKey}
        size={rowsPerChunk}
        estimate={rowHeightOf(blockType)}
        renderItem={renderRow}
        chunkClass="rows-chunk"
        hold={hold}
        onDrawn={reapplyPlayingMarks}
      />
    </SortableContext>
  );
}

export function RowsEditor({ block, ctx }: { block: RowBlock; ctx: RowsContext }) {
  const held = useHeldCut();
  const [dragging, setDragging] = useState<AnyRow | null>(null);
  const start = useRef({ x: 0, y: 0 });
  const target = useRef<RowTarget | null>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const sensors = useSensors(useSensor(PointerSensor, pointerOptions), useSensor(KeyboardSensor, keyboardOptions));
  const rows = block.rows as AnyRow[];
  const rowsRef = useRef(rows);
  rowsRef.current = rows;
  const rowIds = useStableIds(rows.map((r) => r.id));
  const blockId = block.id;
  const blockType = block.type;
  const renderRow = useCallback(
    (row: AnyRow) => (
      <RowLine
        key={row.id}
        blockId={blockId}
        blockType={blockType}
        row={row}
        cut={!!held?.rowIds.includes(row.id)}
        ctx={ctx}
      />
    ),
    [blockId, blockType, held, ctx],
  );
  const hold = dragging !== null;
  const view = useMemo<RowsView>(
    () => ({ rows, rowIds, blockType, renderRow, hold }),
    [rows, rowIds, blockType, renderRow, hold],
  );

  // The document's cut and paste commands reach a focused grip too.
  useEffect(() => {
    const el = listRef.current;
    if (!el) return;
    const onClip = (kind: "cut" | "paste") => (e: ClipboardEvent) => {
      const grip = (document.activeElement as HTMLElement | null)?.dataset?.grip;
      if (!grip || !el.contains(document.activeElement) || Date.now() - lastKeyAt < clipboardGuardMs) return;
      e.preventDefault();
      if (kind === "cut") holdCut(ctx.getRoll(), blockId, grip);
      else pasteAbove(ctx, blockId, grip);
    };
    const cut = onClip("cut");
    const paste = onClip("paste");
    document.addEventListener("cut", cut);
    document.addEventListener("paste", paste);
    return () => {
      document.removeEventListener("cut", cut);
      document.removeEventListener("paste", paste);
    };
  }, [ctx, blockId]);

  const onStart = useCallback((e: DragStartEvent) => {
    const ev = e.activatorEvent as PointerEvent;
    start.current = { x: ev.clientX ?? 0, y: ev.clientY ?? 0 };
    target.current = null;
    setDragging(rowsRef.current.find((r) => r.id === e.active.id) ?? null);
  }, []);

  const onMove = useCallback(
    (e: DragMoveEvent) => {
      const x = start.current.x + e.delta.x;
      const y = start.current.y + e.delta.y;
      const box = document.getElementById(`blk-${blockId}`)?.getBoundingClientRect();
      const inside = !!box && x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
      target.current = inside ? null : rowDropTarget(ctx.getRoll(), blockId, x, y);
      markTarget(target.current);
    },
    [ctx, blockId],
  );

  const onEnd = useCallback(
    (e: DragEndEvent) => {
      const t = target.current;
      target.current = null;
      clearMarks();
      setDragging(null);
      const id = String(e.active.id);
      if (t) {
        const action = rowMoveAction(ctx.getRoll(), id, t);
        if (action) {
          ctx.dispatch(action);
          ctx.landed(t.blockId, id);
        }
        return;
      }
      if (!e.over || e.over.id === id) return;
      const from = rowsRef.current.findIndex((r) => r.id === id);
      const to = rowsRef.current.findIndex((r) => r.id === e.over!.id);
      if (from >= 0 && to >= 0) ctx.dispatch({ type: "reorderRows", blockId, from, to });
    },
    [ctx, blockId],
  );

  const onCancel = useCallback(() => {
    target.current = null;
    clearMarks();
    setDragging(null);
  }, []);

  // The same element while nothing of the drag changes: React then leaves the context alone.
  const dnd = useMemo(
    () => (
      <DndContext
        sensors={sensors}
        collisionDetection={closestCenter}
        onDragStart={onStart}
        onDragMove={onMove}
        onDragEnd={onEnd}
        onDragCancel={onCancel}
      >
        <RowsList />
        <DragOverlay dropAnimation={null} className="drag-overlay">
          {dragging && (
            <div className="carried-row">
              <span className="erow-grip">⠿</span>
              {"title" in dragging
                ? dragging.title || "Untitled song"
                : `${"role" in dragging && dragging.role ? `${dragging.role} · ` : ""}${dragging.name}`}
            </div>
          )}
        </DragOverlay>
      </DndContext>
    ),
    [sensors, onStart, onMove, onEnd, onCancel, dragging],
  );

  return (
    <div className="rows" ref={listRef}>
      <RowsViewContext.Provider value={view}>{dnd}</RowsViewContext.Provider>
      <button type="button" className="addrow" onClick={() => ctx.dispatch({ type: "addRow", blockId })}>
        + add row
      </button>
    </div>
  );
}

export const rowsOf = (block: Block): AnyRow[] | null => ("rows" in block ? (block.rows as AnyRow[]) : null);
export { mayPaste };
