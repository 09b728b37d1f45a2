// The editor's left column: the roll's sections in roll order, split groups and
// shared cards drawn as groups, each section opening into its fields. Sections
// and pictures are reordered by dragging; everything changes through actions.
import {
  memo,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type CSSProperties,
  type ReactNode,
} from "react";
import {
  DndContext,
  DragOverlay,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  pointerWithin,
  useDroppable,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
  type DragMoveEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { SortableContext, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import type { RollAction } from "../../edit/actionTypes";
import { duplicateMenuItem, sortNamesMenuItem, splitMenuItems, type BlockMenuEntry } from "../../edit/menus";
import { removeBlockAction } from "../../edit/pictures";
import { closingIndex } from "../../model/ending";
import { blockLabel } from "../../model/labels";
import { blockPhase, phaseFill, phaseInk } from "../../model/phases";
import {
  blockTypeLabels,
  isPictureBlock,
  newPictureBlock,
  type Block,
  type BlockType,
  type Roll,
} from "../../model/roll";
import { useImageUrl } from "../../render/useImageUrl";
import { MoreMenu } from "../../ui/MoreMenu";
import { showPictureEvent, type ShowPictureDetail } from "../events";
import { cutCreditStore, useHeldCut } from "./cutCredit";
import type { CardPages } from "../derived";
import {
  blockDropAction,
  canDropBeside,
  dropZoneAt,
  edgeId,
  laneId,
  mayReceive,
  openBlockHeight,
  outlineEntries,
  pictureDropAction,
  pictureInsertIndex,
  pictureOfSplit,
  sharedCardSummary,
  sharedCardTitle,
  splitRatio,
  splitRatioLabel,
  splitTitle,
  type DropZone,
  type OutlineEntry,
  type OutlineGroup,
  type PictureTarget,
} from "./outlineModel";
import { OutlineRollContext, OutlineSectionPanel } from "./sectionPanel";
import { type RowsContext } from "./rowsEditor";
import { VerifyMarksContext } from "../../ui/verify/VerifyMark";
import type { VerifyHandle } from "../../ui/verify/verifyHandle";
import { keyboardOptions, pointerOptions, useStableIds, viewStore, type ViewStore } from "./dragSetup";
import { musicNoteLines } from "./musicNotes";
import { FinishTheRoll, type EpisodeOf } from "./finishRow";
import { HitMarksContext, noMarks, type HitMarks } from "./hitMarks";
import { onlyRowsChanged } from "../rollChanges";
import { useWordSet, WordSetContext } from "./spelling";
import { chunksOf, revealItem } from "../../ui/windowed";
import { reapplyPlayingMarks } from "../preview/playingMarks";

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
}

export interface LintFocus {
  blockId: string;
  rowId?: string;
  field?: "role" | "name";
  /** When it was asked, so that going to the same finding again still goes. */
  at: number;
}

const addTypes: BlockType[] = ["pairs", "names", "card", "text", "song", "logo"];

function showPicture(detail: ShowPictureDetail) {
  window.dispatchEvent(new CustomEvent<ShowPictureDetail>(showPictureEvent, { detail }));
}

function phaseStyle(block: Block): CSSProperties {
  const p = blockPhase(block);
  return { "--phase": phaseFill(p), "--phase-ink": phaseInk(p) } as CSSProperties;
}

interface ViewState {
  expanded: ReadonlySet<string>;
  toggle: (id: string) => void;
  selectedBlockId: string | null;
  lintBlockId: string | null;
  pictureDrag: { id: string; target: PictureTarget | null } | null;
  draggingId: string | null;
}

// ---------------------------------------------------------------- block row

interface BlockRowProps {
  block: Block;
  open: boolean;
  selected: boolean;
  lint: boolean;
  dropZone: DropZone | null;
  dragging: boolean;
  pictureDragging: boolean;
  shared: SharedProps;
}

/** What every block row needs that does not change with typing. */
interface SharedProps {
  getRoll: () => Roll;
  /** The open roll's sections by id: a section typed in draws again from here, the list around it does not. */
  blocks: ViewStore<ReadonlyMap<string, Block>>;
  dispatch: (action: RollAction) => void;
  toggle: (id: string) => void;
  onSelectBlock: OutlineProps["onSelectBlock"];
  rows: RowsContext;
  verify: () => VerifyHandle | null;
}

function Thumb({ src }: { src: string }) {
  const url = useImageUrl(src);
  return url ? <img className="bt-thumb" src={url} alt="" /> : <span className="bt-thumb" />;
}

function PictureTitle({ block }: { block: Extract<Block, { type: "logo" }> }) {
  const first = block.logos[0];
  return (
    <>
      {first ? <Thumb src={first.src} /> : <span className="bt-thumb" />}
      <span className="bt-label">{first?.name || "Picture"}</span>
    </>
  );
}

function blockMenu(
  roll: Roll,
  block: Block,
  dispatch: (a: RollAction) => void,
  landed: RowsContext["landed"],
  verify: VerifyHandle | null,
): BlockMenuEntry[] {
  const items: BlockMenuEntry[] = [];
  if (block.type === "pairs" || block.type === "names") items.push(sortNamesMenuItem(block, dispatch));
  if (verify && (block.type === "pairs" || block.type === "names")) {
    items.push({
      label: "Verify section",
      hint: verify.sectionBlocked ?? "Each person gets one email to confirm or correct their name.",
      disabled: verify.sectionBlocked !== null,
      onClick: () => verify.askSection(block.id),
    });
  }
  items.push(duplicateMenuItem(block, dispatch));
  items.push(...splitMenuItems(roll, block, dispatch));
  const cut = cutCreditStore.current();
  if (cut && mayReceive(roll, cut.fromBlockId, block.id)) {
    items.push({
      label: "Paste credit here",
      hint: "Moves the cut credit to the end of this section.",
      onClick: () => {
        dispatch({ type: "moveRows", rowIds: cut.rowIds, toBlockId: block.id, toEnd: true });
        cutCreditStore.clear();
        for (const id of cut.rowIds) landed(block.id, id);
      },
    });
  }
  return items;
}

const BlockRow = memo(function BlockRow({
  block: listed,
  open,
  selected,
  lint,
  dropZone,
  dragging,
  pictureDragging,
  shared,
}: BlockRowProps) {
  const block = useSyncExternalStore(
    shared.blocks.subscribe,
    () => shared.blocks.get().get(listed.id) ?? listed,
    () => listed,
  );
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition } = useSortable({
    id: block.id,
  });
  useHeldCut(); // the menu's paste entry follows the held cut
  const hitClass = useContext(HitMarksContext).block(block.id);
  const picture = isPictureBlock(block);
  const pinned = block.pictures ?? [];
  const cls =
    ["blk", selected && "sel", lint && "lint", dropZone && `drop-${dropZone}`, open && "open"]
      .filter(Boolean)
      .join(" ") + hitClass;
  const style: CSSProperties = {
    ...phaseStyle(block),
    ...(open ? { containIntrinsicSize: `auto ${openBlockHeight(block)}px` } : {}),
    transform: pictureDragging ? undefined : CSS.Translate.toString(transform),
    transition,
    opacity: dragging ? 0.35 : undefined,
  };
  const onTitle = () => {
    if (picture) {
      shared.onSelectBlock(block.id, { seek: false });
      showPicture({ blockId: block.id });
    } else {
      shared.onSelectBlock(block.id);
      shared.toggle(block.id);
    }
  };
  return (
    <div ref={setNodeRef} id={`blk-${block.id}`} className={cls} style={style} tabIndex={-1}>
      <div
        className="blk-head"
        ref={setActivatorNodeRef}
        {...attributes}
        {...listeners}
        role="group"
        aria-roledescription="section"
      >
        <span className="drag-grip" title="Drag to reorder">
          ⠿
        </span>
        <button
          type="button"
          className="caret"
          aria-label={open ? "Close section" : "Open section"}
          aria-expanded={open}
          onPointerDown={(e) => e.stopPropagation()}
          onClick={() => shared.toggle(block.id)}
        >
          {open ? "▾" : "▸"}
        </button>
        <button type="button" className="bt-title" onPointerDown={(e) => e.stopPropagation()} onClick={onTitle}>
          {picture ? (
            <PictureTitle block={block} />
          ) : (
            <>
              <span className="phase-dot" />
              <span className="bt-label">{blockLabel(block)}</span>
            </>
          )}
        </button>
        {picture && block.logos.length > 1 && <span className="bt-count">{block.logos.length} photos</span>}
        {pinned.length > 0 && (
          <button
            type="button"
            className="chip bt-pinned"
            title="Show on the preview"
            onPointerDown={(e) => e.stopPropagation()}
            onClick={() => showPicture({ blockId: block.id, pictureId: pinned[0].id })}
          >
            {pinned.length} pinned
          </button>
        )}
        <span className="bt-actions" onPointerDown={(e) => e.stopPropagation()}>
          <MoreMenu
            items={() => blockMenu(shared.getRoll(), block, shared.dispatch, shared.rows.landed, shared.verify())}
          />
          <button
            type="button"
            className="bt-x"
            title="Delete block"
            onClick={() => shared.dispatch(removeBlockAction(shared.getRoll(), block))}
          >
            ✕
          </button>
        </span>
      </div>
      {open && (
        <div className="blk-body">
          <OutlineSectionPanel block={block} rows={shared.rows} dispatch={shared.dispatch} />
        </div>
      )}
    </div>
  );
});

// ---------------------------------------------------------------- groups

function Droppable({ id, className, children }: { id: string; className: string; children?: ReactNode }) {
  const { setNodeRef, isOver } = useDroppable({ id });
  return (
    <div ref={setNodeRef} className={`${className}${isOver ? " over" : ""}`} data-drop={id}>
      {children}
    </div>
  );
}

function blockRowProps(block: Block, view: ViewState, shared: SharedProps): BlockRowProps {
  const target = view.pictureDrag?.target;
  return {
    block,
    open: view.expanded.has(block.id),
    selected: view.selectedBlockId === block.id,
    lint: view.lintBlockId === block.id,
    dropZone: target && target.id === block.id ? target.zone : null,
    dragging: view.draggingId === block.id,
    pictureDragging: view.pictureDrag !== null,
    shared,
  };
}

interface GroupProps<G> {
  group: G;
  roll: Roll;
  view: ViewState;
  shared: SharedProps;
}

const sameBlocks = (a: readonly Block[], b: readonly Block[]) =>
  a === b || (a.length === b.length && a.every((x, i) => x === b[i]));

/** A group draws again only when one of its own sections, the view or the roll's splits and card defaults change. */
function sameGroup(a: OutlineGroup, b: OutlineGroup): boolean {
  if (a.kind === "block") return b.kind === "block" && a.block === b.block;
  return b.kind === "split" && a.splitId === b.splitId && sameBlocks(a.left, b.left) && sameBlocks(a.right, b.right);
}

function sameGroupProps(prev: GroupProps<OutlineGroup>, next: GroupProps<OutlineGroup>): boolean {
  return (
    prev.view === next.view &&
    prev.shared === next.shared &&
    prev.roll.splits === next.roll.splits &&
    prev.roll.cardDefaults === next.roll.cardDefaults &&
    sameGroup(prev.group, next.group)
  );
}

function SplitGroup({ group, roll, view, shared }: GroupProps<Extract<OutlineGroup, { kind: "split" }>>) {
  const ratio = splitRatio(roll, group.splitId);
  const picture = pictureOfSplit(group);
  const openKey = `split:${group.splitId}`;
  const open = !picture && view.expanded.has(openKey);
  const sel = group.blocks.some((b) => b.id === view.selectedBlockId);
  const edgeTarget = view.pictureDrag?.target?.id.startsWith(`edge:${group.splitId}`)
    ? view.pictureDrag.target.zone
    : null;
  const lane = (side: "left" | "right", blocks: Block[]) => (
    <div className="split-lane">
      <div className="split-lane-label">{side === "left" ? "Left" : "Right"}</div>
      {blocks.length === 0 ? (
        <Droppable id={laneId(group.splitId, side)} className="split-empty">
          Empty
        </Droppable>
      ) : (
        blocks.map((b) => <BlockRow key={b.id} {...blockRowProps(b, view, shared)} />)
      )}
    </div>
  );
  return (
    <div className={`split-grp${sel ? " sel" : ""}`}>
      <Droppable
        id={edgeId(group.splitId, "before")}
        className={`split-edge top${edgeTarget === "before" ? " over" : ""}`}
      />
      <div className="split-head">
        {!picture && (
          <button
            type="button"
            className="caret"
            aria-expanded={open}
            aria-label={open ? "Close split" : "Open split"}
            onClick={() => shared.toggle(openKey)}
          >
            {open ? "▾" : "▸"}
          </button>
        )}
        <button
          type="button"
          className="bt-title"
          onClick={() => {
            if (picture) {
              shared.onSelectBlock(picture.id, { seek: false });
              showPicture({ blockId: picture.id });
            } else {
              shared.onSelectBlock(group.blocks[0].id);
              shared.toggle(openKey);
            }
          }}
        >
          {picture && picture.type === "logo" ? (
            <PictureTitle block={picture} />
          ) : (
            <span className="bt-label">{splitTitle(group)}</span>
          )}
        </button>
        <span className="split-ratio">{splitRatioLabel(ratio)}</span>
        <button
          type="button"
          className="bt-x"
          title="Unsplit"
          onClick={() => shared.dispatch({ type: "unsplit", id: group.splitId })}
        >
          ✕
        </button>
      </div>
      {open && (
        <div className="split-ctl">
          <label className="split-range">
            <span className="field-label">Left lane</span>
            <input
              type="range"
              min={20}
              max={80}
              value={ratio}
              onChange={(e) =>
                shared.dispatch({ type: "setSplit", id: group.splitId, patch: { ratio: Number(e.target.value) } })
              }
            />
            <span className="val-readout">{ratio}%</span>
          </label>
          <button
            type="button"
            className="chip"
            onClick={() => shared.dispatch({ type: "mirrorSplit", id: group.splitId })}
          >
            Swap sides
          </button>
        </div>
      )}
      <div className="split-lanes">
        {lane("left", group.left)}
        {lane("right", group.right)}
      </div>
      <Droppable
        id={edgeId(group.splitId, "after")}
        className={`split-edge bottom${edgeTarget === "after" ? " over" : ""}`}
      />
    </div>
  );
}

const GroupView = memo(function GroupView({ group, roll, view, shared }: GroupProps<OutlineGroup>) {
  if (group.kind === "block") return <BlockRow {...blockRowProps(group.block, view, shared)} />;
  return <SplitGroup group={group} roll={roll} view={view} shared={shared} />;
}, sameGroupProps);

type CardEntry = Extract<OutlineEntry, { kind: "card" }>;

function sameCardProps(
  prev: Omit<GroupProps<never>, "group"> & { entry: CardEntry },
  next: Omit<GroupProps<never>, "group"> & { entry: CardEntry },
): boolean {
  const a = prev.entry;
  const b = next.entry;
  return (
    prev.view === next.view &&
    prev.shared === next.shared &&
    prev.roll.splits === next.roll.splits &&
    prev.roll.cardDefaults === next.roll.cardDefaults &&
    a.key === b.key &&
    a.last === b.last &&
    a.groups.length === b.groups.length &&
    a.groups.every((g, i) => sameGroup(g, b.groups[i]))
  );
}

const SharedCard = memo(function SharedCard({
  entry,
  roll,
  view,
  shared,
}: {
  entry: CardEntry;
  roll: Roll;
  view: ViewState;
  shared: SharedProps;
}) {
  const key = `card:${entry.key}`;
  const open = view.expanded.has(key);
  return (
    <div className="split-grp shared-card">
      <div className="split-head">
        <button
          type="button"
          className="caret"
          aria-expanded={open}
          aria-label={open ? "Close card" : "Open card"}
          onClick={() => shared.toggle(key)}
        >
          {open ? "▾" : "▸"}
        </button>
        <span className="bt-label">{sharedCardTitle(entry)}</span>
        <span className="split-ratio">{sharedCardSummary(roll, entry)}</span>
      </div>
      {open && <div className="shared-note">Plays as one card on the first section's timing.</div>}
      <div className="shared-groups">
        {entry.groups.map((g) => (
          <GroupView
            key={g.kind === "block" ? g.block.id : g.splitId}
            group={g}
            roll={roll}
            view={view}
            shared={shared}
          />
        ))}
      </div>
    </div>
  );
}, sameCardProps);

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

// The sections of a roll by id, made once per roll.
const byId = new WeakMap<Roll, ReadonlyMap<string, Block>>();
function blocksById(roll: Roll): ReadonlyMap<string, Block> {
  let map = byId.get(roll);
  if (!map) {
    map = new Map(roll.blocks.map((b) => [b.id, b]));
    byId.set(roll, map);
  }
  return map;
}

// The list inside the drag context reads the roll from a store, so that a
// keystroke redraws the list and the one changed section without the drag
// context itself (which measures every droppable when it redraws).
type ListStore = ViewStore<ListState>;

const entriesPerRun = 20;

function OutlineList({ store }: { store: ListStore }) {
  const { roll, view, shared } = useSyncExternalStore(store.subscribe, store.get, store.get);
  const entries = useMemo(() => outlineEntries(roll.blocks), [roll.blocks]);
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

export function CreditsOutline(props: OutlineProps) {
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
  const [blocks] = useState(() => viewStore(blocksById(roll)));
  const shared = useMemo<SharedProps>(
    () => ({
      getRoll: () => rollRef.current,
      blocks,
      dispatch,
      toggle,
      onSelectBlock,
      rows: { getRoll: () => rollRef.current, dispatch, landed, modKey: props.modKey },
      verify: () => verifyRef.current,
    }),
    [blocks, dispatch, toggle, onSelectBlock, landed, props.modKey],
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
    if (blocks.get() !== blocksById(roll)) blocks.set(blocksById(roll));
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
}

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
