// The outline's pure rules: how blocks gather into split groups and shared-card
// runs, what a drop of a block, a picture or a credit row does, and the labels
// of groups. Everything here computes from the roll; nothing touches the page.
import { applyAndTidySplit } from "../../edit/pictures";
import { otherLane } from "../../edit/settingsActions";
import { reduceRoll } from "../../edit/actions";
import type { PictureBlockMove, RollAction } from "../../edit/actionTypes";
import { canMoveRowsBetween } from "../../edit/rowMoves";
import { cardSettingsFor } from "../../model/cards";
import { blockLabel } from "../../model/labels";
import { clamp } from "../../model/lanes";
import { blockGroups } from "../../model/splits";
import { isPictureBlock, type Block, type Roll, type SplitLane } from "../../model/roll";

// ---------------------------------------------------------------- grouping

export type OutlineGroup =
  { kind: "block"; block: Block } | { kind: "split"; splitId: string; blocks: Block[]; left: Block[]; right: Block[] };

export type OutlineEntry =
  { kind: "group"; group: OutlineGroup } | { kind: "card"; key: string; groups: OutlineGroup[]; last: boolean };

function groupOf(blocks: Block[]): OutlineGroup {
  const splitId = blocks[0].split?.id;
  if (splitId === undefined) return { kind: "block", block: blocks[0] };
  return {
    kind: "split",
    splitId,
    blocks,
    left: blocks.filter((b) => b.split?.lane !== "right"),
    right: blocks.filter((b) => b.split?.lane === "right"),
  };
}

export function groupBlocks(group: OutlineGroup): Block[] {
  return group.kind === "block" ? [group.block] : group.blocks;
}

// Heights in pixels of an open section before it was first drawn: its head and
// panel, and each credit row (a song's fields take several lines).
const openChrome = 190;
const otherPanel = 40;

/** The height of one credit row of a section of this type, its gap included. */
export function rowHeightOf(type: Block["type"]): number {
  return type === "song" ? 200 : 35;
}

/** How tall an open section is likely to be, for the scroll height until it is drawn. */
export function openBlockHeight(block: Block): number {
  if (!("rows" in block)) return openChrome + otherPanel;
  return openChrome + block.rows.length * rowHeightOf(block.type);
}

/** Split groups first, then runs of groups that share one card. */
export function outlineEntries(blocks: readonly Block[]): OutlineEntry[] {
  const runs: OutlineGroup[][] = [];
  for (const g of blockGroups(blocks).map(groupOf)) {
    const first = groupBlocks(g)[0];
    const run = runs[runs.length - 1];
    if (run && first.card?.withBefore && groupBlocks(run[0])[0].card !== undefined) run.push(g);
    else runs.push([g]);
  }
  return runs.map((run, i) =>
    run.length === 1
      ? { kind: "group", group: run[0] }
      : { kind: "card", key: groupBlocks(run[0])[0].id, groups: run, last: i === runs.length - 1 },
  );
}

// What the grouping reads of a block: its split, its lane and how it stands to the card before.
const sameGrouping = (a: Block, b: Block) =>
  a === b ||
  (a.id === b.id &&
    a.split?.id === b.split?.id &&
    a.split?.lane === b.split?.lane &&
    (a.card === undefined) === (b.card === undefined) &&
    !!a.card?.withBefore === !!b.card?.withBefore);

const entryBlockCount = (entry: OutlineEntry) =>
  entry.kind === "group"
    ? groupBlocks(entry.group).length
    : entry.groups.reduce((n, g) => n + groupBlocks(g).length, 0);

/**
 * `outlineEntries(blocks)`, where the blocks group as `before`'s did, from
 * `before`'s entries: each entry whose blocks are the very same is kept as it
 * was, so a keystroke makes one entry anew rather than the whole outline's.
 */
export function keptOutlineEntries(
  blocks: readonly Block[],
  before: { blocks: readonly Block[]; entries: OutlineEntry[] } | null,
): OutlineEntry[] {
  if (!before || before.blocks.length !== blocks.length) return outlineEntries(blocks);
  for (let i = 0; i < blocks.length; i++) if (!sameGrouping(blocks[i], before.blocks[i])) return outlineEntries(blocks);
  let at = 0;
  return before.entries.map((entry) => {
    const start = at;
    at += entryBlockCount(entry);
    let same = true;
    for (let i = start; i < at && same; i++) same = blocks[i] === before.blocks[i];
    if (same) return entry;
    const [made] = outlineEntries(blocks.slice(start, at));
    return made.kind === "card" ? { ...made, last: (entry as Extract<OutlineEntry, { kind: "card" }>).last } : made;
  });
}

export function sharedCardTitle(entry: Extract<OutlineEntry, { kind: "card" }>): string {
  return entry.last ? "End card" : "Card";
}

export function sharedCardSummary(
  roll: Pick<Roll, "cardDefaults">,
  entry: Extract<OutlineEntry, { kind: "card" }>,
): string {
  const blocks = entry.groups.flatMap(groupBlocks);
  const c = cardSettingsFor(roll, blocks[0]);
  const seconds = c.gapBefore + c.fadeIn + c.hold + c.fadeOut + c.gap;
  return `${blocks.length} sections · ${seconds.toFixed(1)} s`;
}

export function splitRatio(roll: Pick<Roll, "splits">, splitId: string): number {
  return clamp(roll.splits?.[splitId]?.ratio ?? 50, 20, 80);
}

export function splitRatioLabel(ratio: number): string {
  return `${ratio} | ${100 - ratio}`;
}

export function splitTitle(group: Extract<OutlineGroup, { kind: "split" }>): string {
  const labels = group.blocks.filter((b) => !isPictureBlock(b)).map(blockLabel);
  return labels.length > 0 ? labels.join(", ") : "Split";
}

/** A split one of whose lanes holds only pictures: the picture, not the credits, names the group. */
export function pictureOfSplit(group: Extract<OutlineGroup, { kind: "split" }>): Block | undefined {
  for (const lane of [group.left, group.right]) {
    if (lane.length > 0 && lane.every(isPictureBlock)) return lane[0];
  }
  return undefined;
}

// ---------------------------------------------------------------- drag ids

export const edgeId = (splitId: string, side: "before" | "after") => `edge:${splitId}:${side}`;
export const laneId = (splitId: string, lane: SplitLane) => `lane:${splitId}:${lane}`;

type DropId =
  | { kind: "block"; id: string }
  | { kind: "edge"; splitId: string; side: "before" | "after" }
  | { kind: "lane"; splitId: string; lane: SplitLane };

export function parseDropId(id: string): DropId {
  const [kind, splitId, part] = id.split(":");
  if (kind === "edge" && (part === "before" || part === "after") && splitId) return { kind, splitId, side: part };
  if (kind === "lane" && (part === "left" || part === "right") && splitId) return { kind, splitId, lane: part };
  return { kind: "block", id };
}

function splitSpan(blocks: readonly Block[], splitId: string): { first: number; last: number } | null {
  let first = -1;
  let last = -1;
  blocks.forEach((b, i) => {
    if (b.split?.id !== splitId) return;
    if (first < 0) first = i;
    last = i;
  });
  return first < 0 ? null : { first, last };
}

const sameLane = (a: Block, b: Block) =>
  a.split === undefined
    ? b.split === undefined
    : b.split !== undefined && a.split.id === b.split.id && a.split.lane === b.split.lane;

// ---------------------------------------------------------------- block drops

/** What dropping a block (not a picture) over a drop target does, or null for nothing. */
export function blockDropAction(roll: Roll, activeId: string, overId: string | null): RollAction | null {
  if (overId === null || overId === activeId) return null;
  const from = roll.blocks.findIndex((b) => b.id === activeId);
  if (from < 0) return null;
  const rest = roll.blocks.filter((b) => b.id !== activeId);
  const over = parseDropId(overId);
  if (over.kind === "edge") {
    const span = splitSpan(rest, over.splitId);
    if (!span) return null;
    return {
      type: "placeBlock",
      id: activeId,
      index: over.side === "before" ? span.first : span.last + 1,
      split: null,
    };
  }
  if (over.kind === "lane") {
    const span = splitSpan(roll.blocks, over.splitId);
    if (!span) return null;
    let at = over.lane === "left" ? span.first : span.last + 1;
    if (at > from) at--;
    return { type: "placeBlock", id: activeId, index: at, split: { id: over.splitId, lane: over.lane } };
  }
  const to = roll.blocks.findIndex((b) => b.id === over.id);
  if (to < 0) return null;
  const target = roll.blocks[to];
  if (sameLane(roll.blocks[from], target)) return { type: "reorderBlocks", from, to };
  return { type: "placeBlock", id: activeId, index: to, split: target.split ? { ...target.split } : null };
}

// ---------------------------------------------------------------- picture drops

export type DropZone = "before" | "after" | "left" | "right";

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Where over a block's box a picture would land; beside-drops only when `beside`. */
export function dropZoneAt(box: Box, x: number, y: number, beside: boolean): DropZone | null {
  if (x < box.left || x > box.left + box.width || y < box.top || y > box.top + box.height) return null;
  const band = beside ? Math.min(24, box.height / 4) : box.height / 2;
  if (y - box.top < band) return "before";
  if (box.top + box.height - y <= band) return "after";
  return x < box.left + box.width / 2 ? "left" : "right";
}

/** A picture may split a credits block that is in no split, or in another split whose other lane holds at most pictures. */
export function canDropBeside(roll: Roll, draggedId: string, targetId: string): boolean {
  const dragged = roll.blocks.find((b) => b.id === draggedId);
  const target = roll.blocks.find((b) => b.id === targetId);
  if (!dragged || !target || dragged === target || !isPictureBlock(dragged) || target.type === "logo") return false;
  const split = target.split;
  if (!split) return true;
  if (dragged.split?.id === split.id) return false;
  const other = otherLane(split.lane);
  return roll.blocks.every((b) => b.split?.id !== split.id || b.split.lane !== other || isPictureBlock(b));
}

export interface PictureTarget {
  /** A block id, or "edge:" and a split id. */
  id: string;
  zone: DropZone;
}

/** The action that drops the picture block on the target, a split it leaves empty undone; null for nothing. */
export function pictureDropAction(roll: Roll, pictureId: string, target: PictureTarget): RollAction | null {
  if (!roll.blocks.some((b) => b.id === pictureId)) return null;
  const rest = roll.blocks.filter((b) => b.id !== pictureId);
  const place = (index: number, split: Block["split"] | null): PictureBlockMove => ({
    type: "placeBlock",
    id: pictureId,
    index,
    split: split ?? null,
  });
  let move: PictureBlockMove;
  if (target.id.startsWith("edge:")) {
    const splitId = target.id.split(":")[1];
    const span = splitSpan(rest, splitId);
    if (!span) return null;
    move = place(target.zone === "before" ? span.first : span.last + 1, null);
  } else {
    const onto = rest.findIndex((b) => b.id === target.id);
    if (onto < 0) return null;
    const block = rest[onto];
    if (target.zone === "before" || target.zone === "after") {
      move = place(target.zone === "before" ? onto : onto + 1, block.split);
    } else {
      if (!canDropBeside(roll, pictureId, block.id)) return null;
      if (!block.split)
        move = { type: "makeSplit", id: block.id, side: target.zone === "left" ? "right" : "left", withId: pictureId };
      else
        move = place(splitSpan(rest, block.split.id)!.last + 1, {
          id: block.split.id,
          lane: otherLane(block.split.lane),
        });
    }
  }
  return applyAndTidySplit(roll, pictureId, move) === roll ? null : { type: "movePictureBlock", id: pictureId, move };
}

// ---------------------------------------------------------------- credit rows

export type RowZone = "before" | "after" | "end";

export interface RowBox {
  id: string;
  top: number;
  bottom: number;
}

/** Over a row: before or after it by its vertical middle; elsewhere in the block: the end. */
export function rowZoneAt(rows: readonly RowBox[], y: number): { zone: RowZone; rowId?: string } {
  const row = rows.find((r) => y >= r.top && y < r.bottom);
  if (!row) return { zone: "end" };
  return { zone: y < (row.top + row.bottom) / 2 ? "before" : "after", rowId: row.id };
}

export interface RowTarget {
  blockId: string;
  zone: RowZone;
  rowId?: string;
}

export function rowMoveAction(roll: Roll, rowId: string, target: RowTarget): RollAction | null {
  const to = roll.blocks.find((b) => b.id === target.blockId);
  if (!to || !("rows" in to)) return null;
  if (target.zone === "end" || !target.rowId)
    return { type: "moveRows", rowIds: [rowId], toBlockId: to.id, toEnd: true };
  if (target.zone === "after") return { type: "moveRows", rowIds: [rowId], toBlockId: to.id, afterRowId: target.rowId };
  const i = to.rows.findIndex((r) => r.id === target.rowId);
  const before = i > 0 ? to.rows[i - 1].id : undefined;
  return { type: "moveRows", rowIds: [rowId], toBlockId: to.id, ...(before ? { afterRowId: before } : {}) };
}

/** The block that holds the row. */
export function blockOfRow(roll: Roll, rowId: string): Block | undefined {
  return roll.blocks.find((b) => "rows" in b && b.rows.some((r) => r.id === rowId));
}

/** Whether the rows of `fromBlockId` may move into `toBlockId`. */
export function mayReceive(roll: Roll, fromBlockId: string, toBlockId: string): boolean {
  if (fromBlockId === toBlockId) return false;
  const from = roll.blocks.find((b) => b.id === fromBlockId);
  const to = roll.blocks.find((b) => b.id === toBlockId);
  return !!from && !!to && canMoveRowsBetween(from, to);
}

/** Blocks a row may be moved into, for the context menu's "Move to". */
export function moveTargets(roll: Roll, fromBlockId: string): Block[] {
  return roll.blocks.filter((b) => mayReceive(roll, fromBlockId, b.id));
}

/** Paste above a row: after the last row before it that is not held, or at the top. */
export function pasteAboveAction(
  roll: Roll,
  blockId: string,
  rowId: string,
  held: readonly string[],
): RollAction | null {
  const block = roll.blocks.find((b) => b.id === blockId);
  if (!block || !("rows" in block) || held.includes(rowId)) return null;
  const i = block.rows.findIndex((r) => r.id === rowId);
  if (i < 0) return null;
  let after: string | undefined;
  for (let j = i - 1; j >= 0; j--) {
    if (!held.includes(block.rows[j].id)) {
      after = block.rows[j].id;
      break;
    }
  }
  return { type: "moveRows", rowIds: [...held], toBlockId: blockId, ...(after ? { afterRowId: after } : {}) };
}

/** The text a held cut puts on the clipboard: a song's title, else the role (none in a name list), a blank and the name. */
export function creditText(block: Block, rowId: string): string {
  if (!("rows" in block)) return "";
  const row = block.rows.find((r) => r.id === rowId);
  if (!row) return "";
  if ("title" in row) return row.title;
  const role = block.type === "pairs" && "role" in row ? row.role : "";
  return `${role} ${row.name}`;
}

/** Where "+ Picture" adds its block: just after the group holding the selection, else at the end. */
export function pictureInsertIndex(roll: Roll, selectedId: string | null): number {
  const i = selectedId ? roll.blocks.findIndex((b) => b.id === selectedId) : -1;
  if (i < 0) return roll.blocks.length;
  const split = roll.blocks[i].split;
  if (!split) return i + 1;
  return splitSpan(roll.blocks, split.id)!.last + 1;
}

/** Checks an action the outline is about to dispatch by running it on a copy. */
export function changes(roll: Roll, action: RollAction): boolean {
  return reduceRoll(roll, action) !== roll;
}
