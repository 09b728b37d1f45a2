// The reducer's plain actions: each handler changes the roll itself. The
// compound edits (pictures, the ending, batches) in actions.ts are made of
// these, so the modules they live in build on this one, never on actions.ts.

import { addSourceClips, type SourcesRecord } from "../model/sources";
import { applyStyleTemplate } from "./styleTemplates";
import { structuralActionTypes, type ActionOf, type PlainAction, type RollActionType } from "./actionTypes";
import * as blocks from "./blockActions";
import { withoutKeys } from "./edit";
import { setAdditionalCrew } from "./dayPlayers";
import { answerIntakeQuestion } from "./intakeQuestions";
import type { Roll } from "../model/roll";
import { applyMoveRows, renameName } from "./rowMoves";
import * as settings from "./settingsActions";
import { normaliseSplits } from "../model/splits";
import * as styles from "./styleActions";

type PlainHandlers = { [T in PlainAction["type"]]: (roll: Roll, action: ActionOf<T>) => Roll };

export const plainHandlers: PlainHandlers = {
  // document
  replaceRoll: (_r, a) => a.roll,
  setSources: (r, a) => ({ ...r, sources: a.sources as Roll["sources"] }),
  addClips: (r, a) =>
    Array.isArray(a.clips) && a.clips.length > 0
      ? { ...r, sources: addSourceClips(r.sources as SourcesRecord | undefined, a.clips) as unknown as Roll["sources"] }
      : r,
  setStartTimecode: (r, a) => (r.startTimecode === a.timecode ? r : { ...r, startTimecode: a.timecode }),
  clearMusicNotes: (r) => (r.musicNotes === undefined ? r : withoutKeys(r, "musicNotes")),
  importBlocks: (r, a) => ({ ...r, blocks: a.blocks }),
  // blocks
  addBlock: (r, a) => blocks.addBlock(r, a.index, a.block, a.blockType),
  duplicateBlock: (r, a) => blocks.duplicateBlock(r, a.id),
  removeBlock: (r, a) => blocks.removeBlock(r, a.id),
  reorderBlocks: (r, a) => blocks.reorderBlocks(r, a.from, a.to),
  setBlockMeta: (r, a) => blocks.setBlockMeta(r, a.id, a.patch),
  setListLayout: (r, a) => blocks.setBlockMeta(r, a.id, withoutCard(a.patch)),
  setCardLabel: (r, a) => blocks.setCardField(r, a.id, "card", { label: a.label }),
  setCardLines: (r, a) => blocks.setCardField(r, a.id, "card", { lines: a.lines }),
  setTextLines: (r, a) => blocks.setCardField(r, a.id, "text", { lines: a.lines }),
  setBoxWidth: (r, a) => blocks.setBoxWidth(r, a.id, a.pct),
  clearHeadingOverrides: (r) => blocks.clearHeadingOverrides(r),
  // rows
  addRow: (r, a) => blocks.addRow(r, a.blockId),
  insertRows: (r, a) => blocks.insertRows(r, a.blockId, a.index, a.rows),
  removeRow: (r, a) => blocks.removeRow(r, a.blockId, a.rowId),
  setNameRows: (r, a) => blocks.setNameRows(r, a.id, a.rows),
  pasteRows: (r, a) => blocks.pasteRows(r, a.blockId, a.startRowId, a.values),
  updateRow: (r, a) => blocks.updateRow(r, a.blockId, a.rowId, a.patch),
  reorderRows: (r, a) => blocks.reorderRows(r, a.blockId, a.from, a.to),
  moveRows: (r, a) => applyMoveRows(r, a),
  sortBlockNames: (r, a) => blocks.sortBlockNames(r, a.id),
  renameName: (r, a) => renameName(r, a.from, a.to),
  // answers and switches
  setCreditOrder: (r, a) => blocks.setFlag(r, "creditOrder", a.id),
  setSagAftra: (r, a) => blocks.setSagAftra(r, a.value),
  setGuild: (r, a) => blocks.setGuild(r, a.guild, a.value),
  setOpeningCredits: (r, a) => blocks.setFlag(r, "openingCredits", a.value),
  keepTitle: (r, a) => blocks.keepTitle(r, a.rowId, a.role),
  keepNames: (r, a) => blocks.keepNames(r, a.names),
  setTitlePreference: (r, a) => blocks.setTitlePreference(r, a.standard, a.form),
  answerQuestion: (r, a) => {
    const next = answerIntakeQuestion(r, a.key, a.answer);
    return next === r ? { ...r } : next;
  },
  setAdditionalCrew: (r, a) => setAdditionalCrew(r, a.on),
  // configuration and layout
  setConfig: (r, a) => ({ ...r, config: { ...r.config, ...a.patch } }),
  setLayout: (r, a) => ({ ...r, layout: { ...r.layout, ...a.patch } }),
  // styles
  setStyle: (r, a) => styles.setStyle(r, a.key, a.patch ?? {}),
  inheritStyle: (r, a) => styles.inheritStyle(r, a.key, a.fields ?? []),
  addStyle: (r, a) => styles.addStyle(r, a.label, a.from, a.assign),
  renameStyle: (r, a) => styles.renameStyle(r, a.key, a.label),
  deleteStyle: (r, a) => styles.deleteStyle(r, a.key),
  assignStyle: (r, a) => styles.assignStyle(r, a.blockId, a.slot, a.key),
  clearOverridesForStyles: (r, a) => styles.clearOverridesForStyles(r, a.styleKeys),
  applyStyleTemplate: (r, a) => {
    const next = applyStyleTemplate(r, a.template, a.clearOverrides);
    return next === r ? { ...r } : next;
  },
  setStyleTemplateRef: (r, a) => ({ ...r, styleTemplateId: a.id, styleTemplateName: a.name }),
  // card timing
  setCardDefaults: (r, a) => ({ ...r, cardDefaults: { ...(r.cardDefaults ?? {}), ...a.patch } }),
  holdAllCards: (r, a) => settings.holdAllCards(r, a.seconds),
  setAllCards: (r, a) => settings.setAllCards(r, a.cards),
  setFitTo: (r, a) => settings.setFitTo(r, a.seconds),
  // splits and pictures
  makeSplit: (r, a) => settings.makeSplit(r, a.id, a.side, a.withId, a.with),
  placeBlock: (r, a) => settings.placeBlock(r, a.id, a.index, a.split),
  sizePicture: (r, a) => settings.sizePicture(r, a.id, a.height, a.ratio),
  setSplit: (r, a) => settings.setSplit(r, a.id, a.patch),
  unsplit: (r, a) => settings.unsplit(r, a.id),
  mirrorSplit: (r, a) => settings.mirrorSplit(r, a.id),
  // logos
  setLogoGrid: (r, a) => settings.setLogoGrid(r, a.id, a.patch),
  addLogos: (r, a) => settings.addLogos(r, a.id, a.logos ?? [], a.at),
  setLogoInk: (r, a) => settings.setLogoInk(r, a.ink),
  moveLogo: (r, a) => settings.moveLogo(r, a.id, a.logoId, a.to),
  removeLogo: (r, a) => settings.removeLogo(r, a.id, a.logoId),
  replaceLogo: (r, a) => settings.replaceLogo(r, a.id, a.logoId, a.logo),
};

/** List settings never carry the card switch; that belongs to `setBlockMeta`. */
function withoutCard<T extends Record<string, unknown>>(patch: T): T {
  if (!patch || !("card" in patch)) return patch;
  const { card: _card, ...rest } = patch;
  return rest as T;
}

/** A structural change leaves the splits in their normal form. */
export function settleSplits(type: RollActionType, roll: Roll, next: Roll): Roll {
  return next === roll || !structuralActionTypes.has(type) ? next : normaliseSplits(next);
}

export function reducePlain(roll: Roll, action: PlainAction): Roll {
  const handler = plainHandlers[action.type] as (roll: Roll, action: PlainAction) => Roll;
  return settleSplits(action.type, roll, handler(roll, action));
}
