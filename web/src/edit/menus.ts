// Block menu entries owned by the roll: sorting, duplicating and the split
// variants. Each entry dispatches its action when chosen.

import { sortNamesBySurname } from "../model/surnameSort";
import type { RollAction } from "./actionTypes";
import { blockLabel } from "../model/labels";
import { newPictureBlock, type Block, type Roll } from "../model/roll";

export interface BlockMenuEntry {
  label: string;
  hint: string;
  onClick: () => void;
  disabled?: boolean;
}

export type Dispatch = (action: RollAction) => void;

export function sortNamesMenuItem(block: Block, dispatch: Dispatch): BlockMenuEntry {
  const pairs = block.type === "pairs";
  const moving = sortNamesBySurname(block).report.names;
  const lead = pairs
    ? "Alphabetises by surname. Names move only within a role, and the roles themselves never move."
    : "Alphabetises by surname.";
  const tail =
    moving > 0 ? `${moving} ${moving === 1 ? "name" : "names"} will move.` : "These names are already in order.";
  return {
    label: pairs ? "Sort names within each role by A–Z" : "Sort names A–Z",
    hint: `${lead} ${tail}`,
    onClick: () => dispatch({ type: "sortBlockNames", id: block.id }),
  };
}

export function duplicateMenuItem(block: Block, dispatch: Dispatch): BlockMenuEntry {
  return {
    label: "Duplicate section",
    hint: "Copies this section and its credits directly below. The copy starts unverified and carries no sources.",
    onClick: () => dispatch({ type: "duplicateBlock", id: block.id }),
  };
}

export function splitMenuItems(roll: Roll, block: Block, dispatch: Dispatch): BlockMenuEntry[] {
  if (block.split) {
    const splitId = block.split.id;
    let last = -1;
    roll.blocks.forEach((b, i) => b.split?.id === splitId && (last = i));
    return [
      {
        label: "Take out of the split",
        hint: "Back to the whole width of the frame, just after the split.",
        onClick: () => dispatch({ type: "placeBlock", id: block.id, index: last, split: null }),
      },
    ];
  }
  if (block.type === "logo") return [];
  const entries: BlockMenuEntry[] = [
    {
      label: "Put a picture beside",
      hint: "Splits the frame: these credits on the left, a picture on the right. Drop an image on its slot in the preview.",
      onClick: () => dispatch({ type: "makeSplit", id: block.id, side: "left", with: newPictureBlock() }),
    },
  ];
  const next = roll.blocks[roll.blocks.indexOf(block) + 1];
  if (next && !next.split && next.type !== "logo" && (next.card !== undefined) === (block.card !== undefined)) {
    entries.push({
      label: "Put beside the next section",
      hint: `This section and ${blockLabel(next)} side by side.`,
      onClick: () => dispatch({ type: "makeSplit", id: block.id, side: "left", withId: next.id }),
    });
  }
  entries.push({
    label: "Credits to one side",
    hint: "These credits on the left and nothing on the right, for picture added in the edit.",
    onClick: () => dispatch({ type: "makeSplit", id: block.id, side: "left" }),
  });
  return entries;
}
