// What a picture dragged or a file dropped on the frame does to the roll, for
// each kind of drop target: a new roll to dispatch as one step, or nothing.
import type { DropTarget } from "../layout/frameHits";
import type { ActionOf } from "./actionTypes";
import {
  isPictureBlock,
  newPictureBlock,
  type Block,
  type LogoItem,
  type PinnedPicture,
  type Roll,
  type SplitLane,
} from "../model/roll";
import { addLogosFitted, moveToLaneAction, replaceLogoFitted } from "./pictures";
import { reducePlain } from "./plainActions";

const other = (side: SplitLane): SplitLane => (side === "left" ? "right" : "left");
const indexOf = (roll: Roll, id: string) => roll.blocks.findIndex((b) => b.id === id);

/** A drop index counted with the moved block still in place, as placeBlock counts without it. */
function without(roll: Roll, id: string, index: number): number {
  const at = indexOf(roll, id);
  return at >= 0 && at < index ? index - 1 : index;
}

export function alignForDrop(fx: number, W: number): "left" | "center" | "right" {
  return fx < W / 3 ? "left" : fx > (2 * W) / 3 ? "right" : "center";
}

/** A picture block's image moved onto a drop target. */
export function movePictureBlock(roll: Roll, blockId: string, target: DropTarget, fx: number): Roll | undefined {
  const block = roll.blocks.find((b) => b.id === blockId);
  if (!block) return undefined;
  switch (target.kind) {
    case "between": {
      const placed = reducePlain(roll, {
        type: "placeBlock",
        id: blockId,
        index: without(roll, blockId, target.index),
        split: null,
      });
      return reducePlain(placed, {
        type: "setBlockMeta",
        id: blockId,
        patch: { align: alignForDrop(fx, roll.config.width) },
      });
    }
    case "beside":
      return reducePlain(roll, { type: "makeSplit", id: target.blockId, side: other(target.side), withId: blockId });
    case "lane": {
      const action = moveToLaneAction(roll, blockId, target.splitId, target.lane, without(roll, blockId, target.index));
      return action ? reducePlain(roll, action) : undefined;
    }
    case "replace": {
      const onto = roll.blocks.find((b) => b.id === target.blockId);
      if (!onto || onto.id === blockId) return undefined;
      const at = without(roll, blockId, indexOf(roll, onto.id) + 1);
      return reducePlain(roll, { type: "placeBlock", id: blockId, index: at, split: onto.split ?? null });
    }
    case "pinned":
      return undefined;
  }
}

export const droppedPinHeight = 540;

function pinnedOf(logo: LogoItem, x: number, y: number): PinnedPicture {
  const pin: PinnedPicture = {
    id: logo.id,
    src: logo.src,
    imgWidth: logo.imgWidth,
    imgHeight: logo.imgHeight,
    height: droppedPinHeight,
    x,
    y,
  };
  if (logo.name !== undefined) pin.name = logo.name;
  return pin;
}

/** A picture file dropped on a target; the file is already in the picture store. */
export function dropPictureFile(roll: Roll, logo: LogoItem, target: DropTarget): Roll | undefined {
  switch (target.kind) {
    case "between":
      return reducePlain(roll, { type: "addBlock", index: target.index, block: newPictureBlock(logo) });
    case "beside":
      return reducePlain(roll, {
        type: "makeSplit",
        id: target.blockId,
        side: other(target.side),
        with: newPictureBlock(logo),
      });
    case "lane": {
      const lane = roll.blocks.filter(
        (b) => b.split?.id === target.splitId && (b.split.lane === "right") === (target.lane === "right"),
      );
      const pictures = lane.length > 0 && lane.every(isPictureBlock) ? lane[0] : undefined;
      if (pictures) return addLogosFitted(roll, pictures.id, [logo]);
      const block: Block = { ...newPictureBlock(logo), split: { id: target.splitId, lane: target.lane } };
      return reducePlain(roll, { type: "addBlock", index: target.index, block });
    }
    case "replace":
      if (target.logoId === undefined) return undefined;
      return replaceLogoFitted(roll, target.blockId, target.logoId, logo);
    case "pinned": {
      const block = roll.blocks.find((b) => b.id === target.blockId);
      if (!block) return undefined;
      return reducePlain(roll, {
        type: "setBlockMeta",
        id: block.id,
        patch: { pictures: [...(block.pictures ?? []), pinnedOf(logo, target.x, target.y)] },
      });
    }
  }
}

/** A pinned picture moved to a block at (x, y) there, taken out of its old block in the same step. */
export function movePinned(
  roll: Roll,
  fromBlock: string,
  pictureId: string,
  toBlock: string,
  x: number,
  y: number,
): Roll | undefined {
  const from = roll.blocks.find((b) => b.id === fromBlock);
  const pin = from?.pictures?.find((p) => p.id === pictureId);
  if (!from || !pin) return undefined;
  const moved = { ...pin, x, y };
  const blocks = roll.blocks.map((b) => {
    let pictures = b.pictures;
    if (b.id === fromBlock) pictures = (pictures ?? []).filter((p) => p.id !== pictureId);
    if (b.id === toBlock) pictures = [...(pictures ?? []), moved];
    if (pictures === b.pictures) return b;
    const next = { ...b } as Block;
    if (pictures && pictures.length > 0) next.pictures = pictures;
    else delete next.pictures;
    return next;
  });
  return { ...roll, blocks };
}

export interface FramePoint {
  x: number;
  y: number;
}

/**
 * The pin that draws a picture with its centre on `at`. The spot read off the frame is right unless the pin
 * itself moves what is shown (it can stretch a card, or the end of a scroll fitted to a length), so it is tried
 * on the laid-out roll and corrected: once by the miss, then by the miss's slope, which is exact while the
 * drawn place follows the pin in a straight line. At most two layouts, most often one.
 */
export function pinAt(
  roll: Roll,
  pic: { blockId: string; pictureId: string },
  spot: { blockId: string; x: number; y: number },
  at: FramePoint,
  frame: { W: number; H: number },
  drawnAt: (roll: Roll) => FramePoint | undefined,
): ActionOf<"pinPicture"> | undefined {
  const unit = frame.H / 2160;
  const miss = (x: number, y: number) => {
    const next = movePinned(roll, pic.blockId, pic.pictureId, spot.blockId, x, y);
    const drawn = next && drawnAt(next);
    return drawn && { dx: at.x - drawn.x, dy: at.y - drawn.y };
  };
  const close = (m: { dx: number; dy: number }) => Math.abs(m.dx) < 0.25 && Math.abs(m.dy) < 0.25;
  if (!movePinned(roll, pic.blockId, pic.pictureId, spot.blockId, spot.x, spot.y)) return undefined;
  let { x, y } = spot;
  const first = miss(x, y);
  if (first && !close(first)) {
    const [x0, y0] = [x, y];
    x += first.dx / frame.W;
    y += first.dy / unit;
    const second = miss(x, y);
    if (second && !close(second)) {
      // The miss falls by this much per unit the pin moves; where it reaches zero is the pin.
      const slopeX = (first.dx - second.dx) / (x - x0 || 1);
      const slopeY = (first.dy - second.dy) / (y - y0 || 1);
      if (Math.abs(slopeX) > 1e-9) x += second.dx / slopeX;
      if (Math.abs(slopeY) > 1e-9) y += second.dy / slopeY;
    }
  }
  return { type: "pinPicture", blockId: pic.blockId, pictureId: pic.pictureId, toBlockId: spot.blockId, x, y };
}
