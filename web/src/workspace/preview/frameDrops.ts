// What a picture dragged or a file dropped on the frame does to the roll, for
// each kind of drop target: a new roll to dispatch as one step, or nothing.
import { reduceRoll } from "../../edit/actions";
import { addLogosFitted, moveToLaneAction, replaceLogoFitted } from "../../edit/pictures";
import type { DropTarget } from "../../layout/frameHits";
import { isPictureBlock, newPictureBlock, type Block, type LogoItem, type PinnedPicture, type Roll, type SplitLane } from "../../model/roll";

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
      const placed = reduceRoll(roll, { type: "placeBlock", id: blockId, index: without(roll, blockId, target.index), split: null });
      return reduceRoll(placed, { type: "setBlockMeta", id: blockId, patch: { align: alignForDrop(fx, roll.config.width) } });
    }
    case "beside":
      return reduceRoll(roll, { type: "makeSplit", id: target.blockId, side: other(target.side), withId: blockId });
    case "lane": {
      const action = moveToLaneAction(roll, blockId, target.splitId, target.lane, without(roll, blockId, target.index));
      return action ? reduceRoll(roll, action) : undefined;
    }
    case "replace": {
      const onto = roll.blocks.find((b) => b.id === target.blockId);
      if (!onto || onto.id === blockId) return undefined;
      const at = without(roll, blockId, indexOf(roll, onto.id) + 1);
      return reduceRoll(roll, { type: "placeBlock", id: blockId, index: at, split: onto.split ?? null });
    }
    case "pinned":
      return undefined;
  }
}

export const droppedPinHeight = 540;

function pinnedOf(logo: LogoItem, x: number, y: number): PinnedPicture {
  const pin: PinnedPicture = { id: logo.id, src: logo.src, imgWidth: logo.imgWidth, imgHeight: logo.imgHeight, height: droppedPinHeight, x, y };
  if (logo.name !== undefined) pin.name = logo.name;
  return pin;
}

/** A picture file dropped on a target; the file is already in the picture store. */
export function dropPictureFile(roll: Roll, logo: LogoItem, target: DropTarget): Roll | undefined {
  switch (target.kind) {
    case "between":
      return reduceRoll(roll, { type: "addBlock", index: target.index, block: newPictureBlock(logo) });
    case "beside":
      return reduceRoll(roll, { type: "makeSplit", id: target.blockId, side: other(target.side), with: newPictureBlock(logo) });
    case "lane": {
      const lane = roll.blocks.filter((b) => b.split?.id === target.splitId && (b.split.lane === "right") === (target.lane === "right"));
      const pictures = lane.length > 0 && lane.every(isPictureBlock) ? lane[0] : undefined;
      if (pictures) return addLogosFitted(roll, pictures.id, [logo]);
      const block: Block = { ...newPictureBlock(logo), split: { id: target.splitId, lane: target.lane } };
      return reduceRoll(roll, { type: "addBlock", index: target.index, block });
    }
    case "replace":
      if (target.logoId === undefined) return undefined;
      return replaceLogoFitted(roll, target.blockId, target.logoId, logo);
    case "pinned": {
      const block = roll.blocks.find((b) => b.id === target.blockId);
      if (!block) return undefined;
      return reduceRoll(roll, { type: "setBlockMeta", id: block.id, patch: { pictures: [...(block.pictures ?? []), pinnedOf(logo, target.x, target.y)] } });
    }
  }
}

/** A pinned picture moved to a block at (x, y) there, taken out of its old block in the same step. */
export function movePinned(roll: Roll, fromBlock: string, pictureId: string, toBlock: string, x: number, y: number): Roll | undefined {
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
