// Compound moves of pictures and split lanes. Each function works out a new
// roll (or an action) for the caller to dispatch, or nothing when the move is
// not possible.

import { clamp, splitLanes, splitRatioForWidth } from "../model/lanes";
import type { ActionOf, PictureDrop, PicturePlacement, PictureRef, RollAction } from "./actionTypes";
import { reducePlain } from "./plainActions";
import { blockLabel } from "../model/labels";
import {
  isPictureBlock,
  newPictureBlock,
  type Block,
  type LogoBlock,
  type LogoItem,
  type PinnedPicture,
  type Roll,
  type SplitLane,
} from "../model/roll";
import { otherLane } from "./settingsActions";
import { groupCardBlock } from "../model/splits";

export interface FoundPicture {
  item: PinnedPicture | LogoItem;
  placement: PicturePlacement;
  height: number;
  corner: number;
  block: Block;
  splitId?: string;
  lane?: SplitLane;
}

const frameReference = 2160;

export function findPicture(roll: Roll, ref: PictureRef): FoundPicture | undefined {
  const block = roll.blocks.find((b) => b.id === ref.blockId);
  if (!block) return undefined;
  if (ref.kind === "pinned") {
    const item = (block.pictures ?? []).find((p) => p.id === ref.pictureId);
    if (!item) return undefined;
    return { item, placement: "pinned", height: item.height, corner: item.corner ?? 0, block };
  }
  if (block.type !== "logo" || block.logos.length === 0) return undefined;
  const item = (ref.logoId !== undefined ? block.logos.find((l) => l.id === ref.logoId) : undefined) ?? block.logos[0];
  return {
    item,
    placement: block.split ? "split" : "row",
    height: block.logoHeight,
    corner: block.corner ?? 0,
    block,
    splitId: block.split?.id,
    lane: block.split?.lane,
  };
}

// ---------------------------------------------------------------- split bookkeeping

function splitRange(blocks: readonly Block[], splitId: string): { first: number; last: number } | undefined {
  const first = blocks.findIndex((b) => b.split?.id === splitId);
  if (first < 0) return undefined;
  let last = first;
  for (let i = first; i < blocks.length; i++) if (blocks[i].split?.id === splitId) last = i;
  return { first, last };
}

function laneBlocks(roll: Roll, splitId: string, lane: SplitLane): Block[] {
  return roll.blocks.filter((b) => b.split?.id === splitId && (b.split.lane === "right") === (lane === "right"));
}

/** Applies the action; a split left with an empty lane by it is undone. */
export function applyAndTidySplit(
  roll: Roll,
  blockId: string,
  action: ActionOf<"placeBlock" | "makeSplit" | "removeBlock">,
): Roll {
  const before = roll.blocks.find((b) => b.id === blockId)?.split;
  let next = reducePlain(roll, action);
  if (before && next.splits?.[before.id] && laneBlocks(next, before.id, before.lane).length === 0) {
    next = reducePlain(next, { type: "unsplit", id: before.id });
  }
  return next;
}

function pictureBlockOf(
  item: PinnedPicture,
  height: number,
  corner: number | undefined,
  id: string | undefined,
): LogoBlock {
  const logo: LogoItem = { id: item.id, src: item.src, imgWidth: item.imgWidth, imgHeight: item.imgHeight };
  if (item.name !== undefined) logo.name = item.name;
  const block: LogoBlock = { ...newPictureBlock(logo), logoHeight: Math.round(height) };
  if (id !== undefined) block.id = id;
  if (corner !== undefined) block.corner = corner;
  return block;
}

function pinnedOf(logo: LogoItem, height: number, x: number, y: number, corner: number | undefined): PinnedPicture {
  const pin: PinnedPicture = {
    id: logo.id,
    src: logo.src,
    imgWidth: logo.imgWidth,
    imgHeight: logo.imgHeight,
    height,
    x,
    y,
  };
  if (logo.name !== undefined) pin.name = logo.name;
  if (corner !== undefined) pin.corner = corner;
  return pin;
}

function withoutPinned(block: Block, pictureId: string): Block["pictures"] {
  const rest = (block.pictures ?? []).filter((p) => p.id !== pictureId);
  return rest.length > 0 ? rest : undefined;
}

function pinTo(roll: Roll, blockId: string, pin: PinnedPicture): Roll {
  const block = roll.blocks.find((b) => b.id === blockId);
  if (!block) return roll;
  return reducePlain(roll, {
    type: "setBlockMeta",
    id: blockId,
    patch: { pictures: [...(block.pictures ?? []), pin] },
  });
}

/** The end of the group (split or single block) that holds the block. */
function groupEnd(blocks: readonly Block[], index: number): number {
  const id = blocks[index]?.split?.id;
  if (id === undefined) return index + 1;
  return (splitRange(blocks, id)?.last ?? index) + 1;
}

// ---------------------------------------------------------------- moves

/** `blockId` names the picture block a pinned picture becomes; a fresh id when absent. */
export function movePicture(
  roll: Roll,
  ref: PictureRef,
  target: PicturePlacement,
  drop?: PictureDrop,
  blockId?: string,
): Roll | undefined {
  const found = findPicture(roll, ref);
  if (!found || found.placement === target) return undefined;
  const { block } = found;

  if (found.placement === "pinned") {
    const pin = found.item as PinnedPicture;
    const picture = pictureBlockOf(pin, pin.height, pin.corner, blockId);
    const cleared = reducePlain(roll, {
      type: "setBlockMeta",
      id: block.id,
      patch: { pictures: withoutPinned(block, pin.id) },
    });
    if (target === "split") {
      const side: SplitLane = pin.x < 0.5 ? "right" : "left";
      return reducePlain(cleared, { type: "makeSplit", id: block.id, side, with: picture });
    }
    if (target === "row") {
      const at = groupEnd(
        cleared.blocks,
        cleared.blocks.findIndex((b) => b.id === block.id),
      );
      return reducePlain(cleared, { type: "addBlock", index: at, block: picture });
    }
    return undefined;
  }

  const pictureBlock = block as LogoBlock;
  if (target === "row") {
    const range = splitRange(roll.blocks, found.splitId!);
    if (!range) return undefined;
    return applyAndTidySplit(roll, block.id, { type: "placeBlock", id: block.id, index: range.last, split: null });
  }

  if (target === "pinned") {
    if (pictureBlock.logos.length > 1) return undefined;
    const onto = drop && drop.blockId !== block.id ? roll.blocks.find((b) => b.id === drop.blockId) : undefined;
    if (drop && onto) {
      const height = drop.height !== undefined ? Math.round(drop.height) : pictureBlock.logoHeight;
      const removed = applyAndTidySplit(roll, block.id, { type: "removeBlock", id: block.id });
      return pinTo(removed, onto.id, pinnedOf(pictureBlock.logos[0], height, drop.x, drop.y, pictureBlock.corner));
    }
  }

  const neighbour = nearestCreditNeighbour(roll.blocks, roll.blocks.indexOf(block));
  if (!neighbour) return undefined;

  if (target === "split") {
    const split = neighbour.split;
    if (!split) return reducePlain(roll, { type: "makeSplit", id: neighbour.id, side: "left", withId: block.id });
    const hasPicture = roll.blocks.some((b) => b.split?.id === split.id && isPictureBlock(b));
    const lane: SplitLane = hasPicture ? otherLane(split.lane) : "right";
    const rest = roll.blocks.filter((b) => b !== block);
    const range = splitRange(rest, split.id)!;
    return reducePlain(roll, {
      type: "placeBlock",
      id: block.id,
      index: range.last + 1,
      split: { id: split.id, lane },
    });
  }

  let x: number;
  if (found.splitId !== undefined) x = found.lane === "right" ? 0.7 : 0.3;
  else x = pictureBlock.align === "left" ? 0.25 : pictureBlock.align === "right" ? 0.75 : 0.5;
  const removed = applyAndTidySplit(roll, block.id, { type: "removeBlock", id: block.id });
  return pinTo(
    removed,
    neighbour.id,
    pinnedOf(pictureBlock.logos[0], pictureBlock.logoHeight, x, 0, pictureBlock.corner),
  );
}

function nearestCreditNeighbour(blocks: readonly Block[], index: number): Block | undefined {
  for (let i = index - 1; i >= 0; i--) if (blocks[i].type !== "logo") return blocks[i];
  for (let i = index + 1; i < blocks.length; i++) if (blocks[i].type !== "logo") return blocks[i];
  return undefined;
}

/** A pinned picture is unpinned; one logo of a several-picture block goes; else the picture block goes. */
export function removePicture(roll: Roll, ref: PictureRef): Roll | undefined {
  const found = findPicture(roll, ref);
  if (!found) return undefined;
  const { block } = found;
  if (found.placement === "pinned") {
    return reducePlain(roll, {
      type: "setBlockMeta",
      id: block.id,
      patch: { pictures: withoutPinned(block, found.item.id) },
    });
  }
  const logos = (block as LogoBlock).logos;
  if (isPictureBlock(block) && logos.length > 1 && ref.logoId !== undefined) {
    const next = reducePlain(roll, { type: "removeLogo", id: block.id, logoId: found.item.id });
    return refitPicture(next, block.id);
  }
  return applyAndTidySplit(roll, block.id, { type: "removeBlock", id: block.id });
}

export function removeBlockAction(roll: Roll, block: Block): RollAction {
  const ref: PictureRef = { kind: "picture", blockId: block.id };
  if (isPictureBlock(block) && removePicture(roll, ref)) return { type: "removePicture", ref };
  return { type: "removeBlock", id: block.id };
}

export function moveToLaneAction(
  roll: Roll,
  blockId: string,
  splitId: string,
  lane: SplitLane,
  index: number,
): ActionOf<"mirrorSplit" | "placeBlock"> | undefined {
  const block = roll.blocks.find((b) => b.id === blockId);
  if (!block) return undefined;
  if (block.split?.id === splitId && block.split.lane === lane) return undefined;
  if (block.split?.id === splitId && laneBlocks(roll, splitId, block.split.lane).every(isPictureBlock)) {
    return { type: "mirrorSplit", id: splitId };
  }
  return { type: "placeBlock", id: blockId, index, split: { id: splitId, lane } };
}

export interface LaneSummary {
  first: string;
  last: string;
  count: number;
}

export function otherLaneSummary(roll: Roll, blockId: string): LaneSummary | undefined {
  const split = roll.blocks.find((b) => b.id === blockId)?.split;
  if (!split) return undefined;
  const other = laneBlocks(roll, split.id, otherLane(split.lane));
  if (other.length === 0) return undefined;
  return { first: blockLabel(other[0]), last: blockLabel(other[other.length - 1]), count: other.length };
}

function splitPlaysAsCards(roll: Roll, splitId: string): boolean {
  return groupCardBlock(roll.blocks.filter((b) => b.split?.id === splitId)) !== undefined;
}

function pullIntoSplit(roll: Roll, blockId: string, after: boolean): Roll | undefined {
  const split = roll.blocks.find((b) => b.id === blockId)?.split;
  if (!split) return undefined;
  const range = splitRange(roll.blocks, split.id)!;
  const candidate = roll.blocks[after ? range.last + 1 : range.first - 1];
  if (!candidate || candidate.split || isPictureBlock(candidate)) return undefined;
  if ((candidate.card !== undefined) !== splitPlaysAsCards(roll, split.id)) return undefined;
  const index = after ? range.last + 1 : range.first - 1;
  return reducePlain(roll, {
    type: "placeBlock",
    id: candidate.id,
    index,
    split: { id: split.id, lane: otherLane(split.lane) },
  });
}

export function pullNextIntoSplit(roll: Roll, blockId: string): Roll | undefined {
  return pullIntoSplit(roll, blockId, true);
}

export function pullPreviousIntoSplit(roll: Roll, blockId: string): Roll | undefined {
  return pullIntoSplit(roll, blockId, false);
}

function pushOutOfSplit(roll: Roll, blockId: string, last: boolean): Roll | undefined {
  const split = roll.blocks.find((b) => b.id === blockId)?.split;
  if (!split) return undefined;
  const other = laneBlocks(roll, split.id, otherLane(split.lane));
  if (other.length < 2) return undefined;
  const moving = last ? other[other.length - 1] : other[0];
  const range = splitRange(roll.blocks, split.id)!;
  return reducePlain(roll, { type: "placeBlock", id: moving.id, index: last ? range.last : range.first, split: null });
}

export function pushLastOutOfSplit(roll: Roll, blockId: string): Roll | undefined {
  return pushOutOfSplit(roll, blockId, true);
}

export function pushFirstOutOfSplit(roll: Roll, blockId: string): Roll | undefined {
  return pushOutOfSplit(roll, blockId, false);
}

// ---------------------------------------------------------------- sizes

function pictureAspect(block: Block): number {
  if (block.type !== "logo" || block.logos.length === 0) return 1;
  const logo = block.logos[0];
  return Math.max(0.01, logo.imgWidth / Math.max(1, logo.imgHeight));
}

export function maxPictureHeight(roll: Roll, ref: PictureRef): number {
  const found = findPicture(roll, ref);
  if (!found || found.placement === "pinned") return frameReference;
  const { width, height } = roll.config;
  const s = height / frameReference;
  const a = pictureAspect(found.block);
  if (found.placement === "row") return Math.min(frameReference, (width * 0.8) / a / s);
  const lanes = found.lane === "right" ? splitLanes({ ratio: 20 }, width).right : splitLanes({ ratio: 80 }, width).left;
  return Math.min(frameReference, lanes.w / a / s);
}

export function sizePictureAction(roll: Roll, blockId: string, height: number): ActionOf<"sizePicture"> | undefined {
  const block = roll.blocks.find((b) => b.id === blockId);
  if (!block || block.type !== "logo") return undefined;
  const h = clamp(height, 1, maxPictureHeight(roll, { kind: "picture", blockId }));
  if (!block.split) return { type: "sizePicture", id: blockId, height: h };
  const { width, height: frameHeight } = roll.config;
  const pictureWidth = h * (frameHeight / frameReference) * pictureAspect(block);
  const ratio = Math.ceil(splitRatioForWidth(pictureWidth, width));
  return { type: "sizePicture", id: blockId, height: h, ratio: block.split.lane === "right" ? 100 - ratio : ratio };
}

// A drag of a picture's corner shrinks it no further than these heights, in 2160ths of the frame.
const dragFloor = { pinned: 20, picture: 40 } as const;

/** The action that scales a picture's height by `ratio`, as a drag of its corner does. */
export function scalePictureAction(roll: Roll, ref: PictureRef, ratio: number): RollAction | undefined {
  const block = roll.blocks.find((b) => b.id === ref.blockId);
  if (!block) return undefined;
  if (ref.kind === "pinned") {
    const height = (p: PinnedPicture) => Math.max(dragFloor.pinned, Math.round(p.height * ratio));
    const pictures = (block.pictures ?? []).map((p) => (p.id === ref.pictureId ? { ...p, height: height(p) } : p));
    return { type: "setBlockMeta", id: block.id, patch: { pictures } };
  }
  if (block.type !== "logo") return undefined;
  return sizePictureAction(roll, block.id, Math.max(dragFloor.picture, Math.round(block.logoHeight * ratio)));
}

/** A picture block takes the size (and split ratio) its picture's aspect asks for. */
export function refitPicture(roll: Roll, blockId: string): Roll {
  const block = roll.blocks.find((b) => b.id === blockId);
  if (!block || !isPictureBlock(block) || block.logos.length === 0) return roll;
  const action = sizePictureAction(roll, blockId, block.logoHeight);
  return action ? reducePlain(roll, action) : roll;
}

export function addLogosFitted(roll: Roll, id: string, logos: LogoItem[], at?: number): Roll {
  const next = reducePlain(
    roll,
    at === undefined ? { type: "addLogos", id, logos } : { type: "addLogos", id, logos, at },
  );
  const block = next.blocks.find((b) => b.id === id);
  return block && isPictureBlock(block) ? refitPicture(next, id) : next;
}

export function replaceLogoFitted(roll: Roll, id: string, logoId: string, logo: LogoItem): Roll {
  const block = roll.blocks.find((b) => b.id === id);
  const old = block?.type === "logo" ? block.logos.find((l) => l.id === logoId) : undefined;
  const kept: LogoItem = { ...logo };
  if (old?.hold !== undefined) kept.hold = old.hold;
  else delete kept.hold;
  const next = reducePlain(roll, { type: "replaceLogo", id, logoId, logo: kept });
  return block && isPictureBlock(block) ? refitPicture(next, id) : next;
}
