// The roll reducer: the one way a roll changes. An action that changes nothing
// where the history needs to know returns the very same roll object. The plain
// handlers live in plainActions.ts; here are the compound ones built on them.

import { buildEnding } from "../model/endingBuild";
import type { Roll } from "../model/roll";
import type { ActionOf, CompoundActionType, RollAction, RollActionType } from "./actionTypes";
import { withoutPlaceholders } from "./placeholders";
import { plainHandlers, settleSplits } from "./plainActions";
import { dropPictureFile, movePictureBlock, movePinned } from "./pictureDrops";
import * as pictures from "./pictures";

type CompoundHandlers = { [T in CompoundActionType]: (roll: Roll, action: ActionOf<T>) => Roll };

const compoundHandlers: CompoundHandlers = {
  batch: (r, a) => applyActions(r, a.actions ?? []),
  removePicture: (r, a) => pictures.removePicture(r, a.ref) ?? r,
  movePicture: (r, a) => pictures.movePicture(r, a.ref, a.target, a.drop, a.blockId) ?? r,
  pinPicture: (r, a) => movePinned(r, a.blockId, a.pictureId, a.toBlockId, a.x, a.y) ?? r,
  placePicture: (r, a) => movePictureBlock(r, a.id, a.target, a.fx) ?? r,
  dropPictureFile: (r, a) => dropPictureFile(r, a.logo, a.target) ?? r,
  movePictureBlock: (r, a) => pictures.applyAndTidySplit(r, a.id, a.move),
  replacePicture: (r, a) => pictures.replaceLogoFitted(r, a.id, a.logoId, a.logo),
  addPictures: (r, a) => pictures.addLogosFitted(r, a.id, a.logos ?? []),
  removePlaceholders: (r) => withoutPlaceholders(r).roll,
  buildEnding: (r, a) => buildEnding(r, a.answers, a.files),
};

type Handlers = { [T in RollActionType]: (roll: Roll, action: ActionOf<T>) => Roll };

const handlers: Handlers = { ...plainHandlers, ...compoundHandlers };

export const rollActionTypes: readonly RollActionType[] = Object.freeze(Object.keys(handlers) as RollActionType[]);

export function isRollAction(action: { type?: unknown }): action is RollAction {
  return typeof action?.type === "string" && Object.prototype.hasOwnProperty.call(handlers, action.type);
}

export function reduceRoll(roll: Roll, action: RollAction): Roll {
  if (!isRollAction(action)) return roll;
  const handler = handlers[action.type] as (roll: Roll, action: RollAction) => Roll;
  return settleSplits(action.type, roll, handler(roll, action));
}

export function applyActions(roll: Roll, actions: readonly RollAction[]): Roll {
  return actions.reduce(reduceRoll, roll);
}
