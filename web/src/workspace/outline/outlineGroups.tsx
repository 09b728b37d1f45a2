// The outline's sections and groups: a section's row with its head, menu and
// panel, split groups and shared-card runs. Each is memoised so that a keystroke
// redraws only the section it changed, which reads itself from the sections store.
import { memo, useContext, useSyncExternalStore, type CSSProperties, type ReactNode } from "react";
import { useDroppable } from "@dnd-kit/core";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import type { RollAction } from "../../edit/actionTypes";
import { duplicateMenuItem, sortNamesMenuItem, splitMenuItems, type BlockMenuEntry } from "../../edit/menus";
import { removeBlockAction } from "../../edit/pictures";
import { blockLabel } from "../../model/labels";
import { blockPhase, phaseFill, phaseInk } from "../../model/phases";
import { isPictureBlock, type Block, type Roll } from "../../model/roll";
import { useImageUrl } from "../../render/useImageUrl";
import { MoreMenu } from "../../ui/MoreMenu";
import { showPictureEvent, type ShowPictureDetail } from "../events";
import { cutCreditStore, useHeldCut } from "./cutCredit";
import {
  edgeId,
  laneId,
  mayReceive,
  openBlockHeight,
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
import { OutlineSectionPanel } from "./sectionPanel";
import { type RowsContext } from "./rowsEditor";
import type { VerifyHandle } from "../../ui/verify/verifyHandle";
import type { ViewStore } from "../viewStore";
import { HitMarksContext } from "./hitMarks";

// The sections of a roll by id, made once per roll.
const byId = new WeakMap<Roll, ReadonlyMap<string, Block>>();
export function blocksById(roll: Roll): ReadonlyMap<string, Block> {
  let map = byId.get(roll);
  if (!map) {
    map = new Map(roll.blocks.map((b) => [b.id, b]));
    byId.set(roll, map);
  }
  return map;
}

export function showPicture(detail: ShowPictureDetail) {
  window.dispatchEvent(new CustomEvent<ShowPictureDetail>(showPictureEvent, { detail }));
}

function phaseStyle(block: Block): CSSProperties {
  const p = blockPhase(block);
  return { "--phase": phaseFill(p), "--phase-ink": phaseInk(p) } as CSSProperties;
}

export interface ViewState {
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
export interface SharedProps {
  getRoll: () => Roll;
  /** The newest roll: a section typed in draws again from here, the list around it does not. */
  rolls: ViewStore<Roll>;
  dispatch: (action: RollAction) => void;
  toggle: (id: string) => void;
  onSelectBlock: (id: string, opts?: { seek?: boolean }) => void;
  rows: RowsContext;
  verify: () => VerifyHandle | null;
}

function Thumb({ src }: { src: string }) {
  const url = useImageUrl(src);
  return url ? <img className="bt-thumb" src={url} alt="" /> : <span className="bt-thumb" />;
}

export function PictureTitle({ block }: { block: Extract<Block, { type: "logo" }> }) {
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
    shared.rolls.subscribe,
    () => blocksById(shared.rolls.get()).get(listed.id) ?? listed,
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

export const GroupView = memo(function GroupView({ group, roll, view, shared }: GroupProps<OutlineGroup>) {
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

export const SharedCard = memo(function SharedCard({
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
