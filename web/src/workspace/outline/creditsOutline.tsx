// The editor's left column: the roll's sections in roll order, split groups and
// shared cards drawn as groups, each section opening into its fields. Sections
// and pictures are reordered by dragging; everything changes through actions.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import {
  DndContext,
  DragOverlay,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  pointerWithin,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
  type DragMoveEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import type { RollAction } from "../../edit/actionTypes";
import { closingIndex } from "../../model/ending";
import { blockLabel } from "../../model/labels";
import {
  blockTypeLabels,
  isPictureBlock,
  newPictureBlock,
  type Block,
  type BlockType,
  type Roll,
} from "../../model/roll";
import { cutCreditStore, useHeldCut } from "./cutCredit";
import type { CardPages } from "../derived";
import {
  blockDropAction,
  canDropBeside,
  dropZoneAt,
  keptOutlineEntries,
  pictureDropAction,
  pictureInsertIndex,
  type OutlineEntry,
  type PictureTarget,
} from "./outlineModel";
import { OutlineRollContext } from "./sectionPanel";
import { VerifyMarksContext } from "../../ui/verify/VerifyMark";
import type { VerifyHandle } from "../../ui/verify/verifyHandle";
import { keyboardOptions, pointerOptions, useStableIds } from "./dragSetup";
import { viewStore, type ViewStore } from "../viewStore";
import { musicNoteLines } from "./musicNotes";
import { FinishTheRoll, type EpisodeOf } from "./finishRow";
import { HitMarksContext, noMarks, type HitMarks } from "./hitMarks";
import { onlyRowsChanged } from "../rollChanges";
import { useWordSet, WordSetContext } from "./spelling";
import { chunksOf, revealItem } from "../../ui/windowed";
import { reapplyPlayingMarks } from "../preview/playingMarks";
import { GroupView, PictureTitle, SharedCard, showPicture, type SharedProps, type ViewState } from "./outlineGroups";

export interface OutlineProps {
  roll: Roll;
  dispatch: (action: RollAction) => void;
  selectedBlockId: string | null;
  lintBlockId?: string | null;
  /** A finding to go to: its section opens and the row's field takes the focus. */
  lintFocus?: LintFocus | null;
  cardPages: Record<string, CardPages>;
  onSelectBlock: (id: string, opts?: { seek?: boolean }) => void;
  /** Stores picture files chosen by the user; the stored pictures. */
  choosePictures: () => Promise<Block[] | null>;
  modKey: string;
  /** The search's marks while its query is not blank. */
  search?: HitMarks | null;
  /** The hosted episode's season, for an ending other episodes already settled. */
  season?: EpisodeOf | null;
  /** The production's verifications, where credits can be asked. */
  verify?: VerifyHandle | null;
  /** The newest roll as the editor's history sets it; without one the outline keeps its own. */
  latest?: ViewStore<Roll>;
}

export interface LintFocus {
  blockId: string;
  rowId?: string;
  field?: "role" | "name";
  /** When it was asked, so that going to the same finding again still goes. */
  at: number;
}

const addTypes: BlockType[] = ["pairs", "names", "card", "text", "song", "logo"];

// ---------------------------------------------------------------- the outline

function pointerOf(e: { activatorEvent: Event; delta: { x: number; y: number } }) {
  const a = e.activatorEvent as PointerEvent;
  return { x: (a.clientX ?? 0) + e.delta.x, y: (a.clientY ?? 0) + e.delta.y };
}

/** The picture drag's target under the pointer: a split edge, else a block and its zone. */
function pictureTargetAt(roll: Roll, draggedId: string, x: number, y: number): PictureTarget | null {
  const under = document.elementsFromPoint(x, y).filter((el) => !el.closest(".drag-overlay"));
  for (const el of under) {
    const edge = (el as HTMLElement).dataset?.drop;
    if (edge?.startsWith("edge:")) return { id: edge, zone: edge.endsWith(":before") ? "before" : "after" };
  }
  const blockEl = under
    .map((el) => el.closest<HTMLElement>("[id^='blk-']"))
    .find((el) => el && el.id !== `blk-${draggedId}`);
  if (!blockEl) return null;
  const id = blockEl.id.slice(4);
  const r = blockEl.getBoundingClientRect();
  const zone = dropZoneAt(
    { left: r.left, top: r.top, width: r.width, height: r.height },
    x,
    y,
    canDropBeside(roll, draggedId, id),
  );
  return zone ? { id, zone } : null;
}

interface ListState {
  roll: Roll;
  cardPages: Record<string, CardPages>;
  view: ViewState;
  shared: SharedProps;
}

// The list inside the drag context reads the roll from a store, so that a
// keystroke redraws the list and the one changed section without the drag
// context itself (which measures every droppable when it redraws).
type ListStore = ViewStore<ListState>;

const entriesPerRun = 20;

/** The outline's entries, those whose blocks did not change kept from the render before. */
function useKeptEntries(blocks: readonly Block[]): OutlineEntry[] {
  const last = useRef<{ blocks: readonly Block[]; entries: OutlineEntry[] } | null>(null);
  return useMemo(() => {
    const entries = keptOutlineEntries(blocks, last.current);
    last.current = { blocks, entries };
    return entries;
  }, [blocks]);
}

function OutlineList({ store }: { store: ListStore }) {
  const { roll, view, shared } = useSyncExternalStore(store.subscribe, store.get, store.get);
  const entries = useKeptEntries(roll.blocks);
  const blockIds = useStableIds(roll.blocks.map((b) => b.id));
  const carried = view.draggingId ? roll.blocks.find((b) => b.id === view.draggingId) : undefined;
  return (
    <>
      <SortableContext items={blockIds} strategy={verticalListSortingStrategy}>
        {chunksOf(entries, entriesPerRun).map((run, i) => (
          // Runs keep the page's layout of one section from walking every section of a long roll.
          <div key={i} className="outline-run">
            {run.map((entry) =>
              entry.kind === "card" ? (
                <SharedCard key={`card:${entry.key}`} entry={entry} roll={roll} view={view} shared={shared} />
              ) : (
                <GroupView
                  key={entry.group.kind === "block" ? entry.group.block.id : entry.group.splitId}
                  group={entry.group}
                  roll={roll}
                  view={view}
                  shared={shared}
                />
              ),
            )}
          </div>
        ))}
      </SortableContext>
      <DragOverlay dropAnimation={null} className="drag-overlay">
        {carried && (
          <div className="carried-blk">
            <span className="drag-grip">⠿</span>
            {isPictureBlock(carried) ? (
              <PictureTitle block={carried} />
            ) : (
              <span className="bt-label">{blockLabel(carried)}</span>
            )}
          </div>
        )}
      </DragOverlay>
    </>
  );
}

/**
 * The outline of every section. It redraws when its own inputs change, not
 * when the editor around it does (a new layout, the save status, the findings'
 * counts), since walking five hundred sections each time costs a frame.
 */
export const CreditsOutline = memo(function CreditsOutline(props: OutlineProps) {
  const { roll, dispatch, selectedBlockId, onSelectBlock } = props;
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [draggingId, setDraggingId] = useState<string | null>(null);
  const [pictureDrag, setPictureDrag] = useState<{ id: string; target: PictureTarget | null } | null>(null);
  const rollRef = useRef(roll);
  rollRef.current = roll;
  const held = useHeldCut();
  const words = useWordSet();

  // While the search has hits the outline opens its own set of blocks, so that
  // clearing the search gives the user's set back as it was.
  const marks = props.search ?? null;
  const searching = marks !== null && marks.blocks.size > 0;
  const searchingRef = useRef(searching);
  searchingRef.current = searching;
  const [searchOpen, setSearchOpen] = useState<{ hits: string; current: string | null; set: ReadonlySet<string> }>({
    hits: "",
    current: null,
    set: new Set(),
  });
  let searchSet = searchOpen.set;
  if (searching) {
    const hitBlocks = [...marks.blocks].join(" ");
    if (searchOpen.hits !== hitBlocks || searchOpen.current !== marks.currentBlock) {
      searchSet = new Set(searchOpen.hits === hitBlocks ? searchOpen.set : marks.blocks);
      if (marks.currentBlock) (searchSet as Set<string>).add(marks.currentBlock);
      setSearchOpen({ hits: hitBlocks, current: marks.currentBlock, set: searchSet });
    }
  }

  const toggle = useCallback((id: string) => {
    const flip = (s: ReadonlySet<string>) => {
      const next = new Set(s);
      if (!next.delete(id)) next.add(id);
      return next;
    };
    if (searchingRef.current) setSearchOpen((o) => ({ ...o, set: flip(o.set) }));
    else setExpanded(flip);
  }, []);

  const landed = useCallback((blockId: string, rowId: string) => {
    revealItem(rowId);
    setExpanded((s) => (s.has(blockId) ? s : new Set([...s, blockId])));
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        const el = document.getElementById(`row-${rowId}`);
        if (!el) return;
        el.scrollIntoView({ block: "nearest", behavior: "smooth" });
        el.classList.add("landed");
        setTimeout(() => el.classList.remove("landed"), 1400);
      }),
    );
  }, []);

  const lintFocus = props.lintFocus;
  useEffect(() => {
    if (!lintFocus) return;
    setExpanded((s) => (s.has(lintFocus.blockId) ? s : new Set([...s, lintFocus.blockId])));
    const { rowId, field } = lintFocus;
    if (!rowId) return;
    revealItem(rowId);
    const frame = requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        const row = document.getElementById(`row-${rowId}`);
        const input = row?.querySelector<HTMLInputElement>(field === "role" ? "input.pair-role" : "input.pair-name");
        row?.scrollIntoView({ block: "nearest", behavior: "smooth" });
        if (field && input) {
          input.focus();
          input.select();
        }
      }),
    );
    return () => cancelAnimationFrame(frame);
  }, [lintFocus]);

  const verifyRef = useRef(props.verify ?? null);
  verifyRef.current = props.verify ?? null;
  const [ownRolls] = useState(() => viewStore(roll));
  const rolls = props.latest ?? ownRolls;
  const shared = useMemo<SharedProps>(
    () => ({
      getRoll: () => rollRef.current,
      rolls,
      dispatch,
      toggle,
      onSelectBlock,
      rows: { getRoll: () => rollRef.current, dispatch, landed, modKey: props.modKey },
      verify: () => verifyRef.current,
    }),
    [rolls, dispatch, toggle, onSelectBlock, landed, props.modKey],
  );

  // The preview's playing marks go back on whatever this render drew anew.
  useEffect(() => reapplyPlayingMarks());

  // Escape drops a held cut; so does a change after which none of its rows exist.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && cutCreditStore.clear();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  useEffect(() => {
    if (!held) return;
    const ids = new Set(roll.blocks.flatMap((b) => ("rows" in b ? b.rows.map((r) => r.id) : [])));
    if (!held.rowIds.some((id) => ids.has(id))) cutCreditStore.clear();
  }, [roll, held]);

  const sensors = useSensors(useSensor(PointerSensor, pointerOptions), useSensor(KeyboardSensor, keyboardOptions));
  const pictureDragRef = useRef(pictureDrag);
  pictureDragRef.current = pictureDrag;
  const collision = useCallback<CollisionDetection>((args) => {
    if (pictureDragRef.current) {
      const hit = pointerWithin(args);
      if (hit.length > 0) return hit;
    }
    return closestCenter(args);
  }, []);

  const onStart = useCallback((e: DragStartEvent) => {
    const id = String(e.active.id);
    setDraggingId(id);
    const b = rollRef.current.blocks.find((x) => x.id === id);
    if (b && isPictureBlock(b)) setPictureDrag({ id, target: null });
  }, []);
  const onMove = useCallback((e: DragMoveEvent) => {
    const drag = pictureDragRef.current;
    if (!drag) return;
    const { x, y } = pointerOf(e);
    const target = pictureTargetAt(rollRef.current, drag.id, x, y);
    const same = drag.target?.id === target?.id && drag.target?.zone === target?.zone;
    if (!same) setPictureDrag({ id: drag.id, target });
  }, []);
  const onEnd = useCallback(
    (e: DragEndEvent) => {
      const drag = pictureDragRef.current;
      const roll = rollRef.current;
      setDraggingId(null);
      setPictureDrag(null);
      const id = String(e.active.id);
      if (drag) {
        const action = drag.target ? pictureDropAction(roll, id, drag.target) : null;
        if (action) dispatch(action);
        return;
      }
      const action = blockDropAction(roll, id, e.over ? String(e.over.id) : null);
      if (action) dispatch(action);
    },
    [dispatch],
  );
  const onCancel = useCallback(() => {
    setDraggingId(null);
    setPictureDrag(null);
  }, []);

  // The same view while none of it changes, so that a keystroke redraws only its own section.
  const openSet = searching ? searchSet : expanded;
  const lintBlockId = props.lintBlockId ?? null;
  const view = useMemo<ViewState>(
    () => ({ expanded: openSet, toggle, selectedBlockId, lintBlockId, pictureDrag, draggingId }),
    [openSet, toggle, selectedBlockId, lintBlockId, pictureDrag, draggingId],
  );
  // The list draws from the roll as it last changed in anything but rows;
  // a section whose rows changed draws again from the sections store alone.
  const shape = useRef(roll);
  if (!onlyRowsChanged(shape.current, roll)) shape.current = roll;
  const listState: ListState = { roll: shape.current, cardPages: props.cardPages, view, shared };
  const [store] = useState(() => viewStore(listState));
  useLayoutEffect(() => {
    if (rolls === ownRolls && ownRolls.get() !== roll) ownRolls.set(roll);
    const was = store.get();
    const same = (Object.keys(listState) as (keyof ListState)[]).every((k) => was[k] === listState[k]);
    if (!same) store.set(listState);
  });

  // The same element while nothing of the drag itself changes: React then leaves the context alone.
  const dnd = useMemo(
    () => (
      <DndContext
        sensors={sensors}
        collisionDetection={collision}
        onDragStart={onStart}
        onDragMove={onMove}
        onDragEnd={onEnd}
        onDragCancel={onCancel}
      >
        <OutlineList store={store} />
      </DndContext>
    ),
    [sensors, collision, onStart, onMove, onEnd, onCancel, store],
  );

  const addPicture = async () => {
    const blocks = await props.choosePictures();
    if (!blocks || blocks.length === 0) return;
    const block = blocks[0];
    dispatch({ type: "addBlock", index: pictureInsertIndex(roll, selectedBlockId), block });
    onSelectBlock(block.id, { seek: false });
    setTimeout(() => showPicture({ blockId: block.id }), 60);
  };

  return (
    <OutlineRollContext.Provider value={store}>
      <HitMarksContext.Provider value={marks ?? noMarks}>
        <VerifyMarksContext.Provider value={props.verify?.marks ?? null}>
          <WordSetContext.Provider value={words}>
            <div className="outline">
              {dnd}
              {roll.blocks.length === 0 && <p className="outline-empty">No sections yet. Add the first one below.</p>}
              <FinishTheRoll
                roll={roll}
                dispatch={dispatch}
                onSelectBlock={onSelectBlock}
                derived={props.cardPages}
                season={props.season}
              />
              <div className="add-row">
                <span className="add-label">Add block:</span>
                {addTypes.map((t) => (
                  <button
                    key={t}
                    type="button"
                    className="chip"
                    onClick={() => dispatch({ type: "addBlock", blockType: t, index: closingIndex(roll) })}
                  >
                    + {blockTypeLabels[t]}
                  </button>
                ))}
                <button type="button" className="chip" onClick={() => void addPicture()}>
                  + Picture
                </button>
              </div>
              {!roll.blocks.some((b) => b.type === "song") && <MusicNotesBox roll={roll} dispatch={dispatch} />}
            </div>
          </WordSetContext.Provider>
        </VerifyMarksContext.Provider>
      </HitMarksContext.Provider>
    </OutlineRollContext.Provider>
  );
});

export function MusicNotesBox({ roll, dispatch }: { roll: Roll; dispatch: (a: RollAction) => void }) {
  const lines = musicNoteLines(roll);
  if (lines.length === 0) return null;
  return (
    <div className="music-todo">
      <div className="music-head">
        <span className="sec-title">Still to do</span>
        {roll.musicNotes !== undefined && (
          <button
            type="button"
            className="chip"
            title="Clear the notes from every music file checked"
            onClick={() => dispatch({ type: "clearMusicNotes" })}
          >
            Clear notes
          </button>
        )}
      </div>
      {lines.map((l, i) => (
        <div key={i} className="music-item">
          <div className="music-title">{l.title}</div>
          <div className="music-text">{l.text}</div>
          {l.items.map((t, j) => (
            <div key={j} className="music-sub">
              {t}
            </div>
          ))}
        </div>
      ))}
    </div>
  );
}

export { newPictureBlock };
