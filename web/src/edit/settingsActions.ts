// Reducer steps for card timing, splits and logo grids.

import { newId } from "../model/ids";
import { logoGridRowSizes, logoGridSlots, placeLogosAt, swapLogoSlot } from "../model/logos";
import type { InkBox } from "./actionTypes";
import { clamp } from "../model/lanes";
import { blockIndex, insertAt, mapBlocks, updateBlock, withoutKeys } from "./edit";
import type { Block, LogoBlock, LogoItem, Roll, SplitLane, SplitRef, SplitSettings } from "../model/roll";

// ---------------------------------------------------------------- cards

export function holdAllCards(roll: Roll, seconds: number): Roll {
  const next = mapBlocks(roll, (block) => {
    if (!block.card || !("hold" in block.card)) return block;
    const { hold: _hold, ...card } = block.card;
    return { ...block, card };
  });
  const out = withoutKeys(next, "fitTo");
  out.cardDefaults = { ...(roll.cardDefaults ?? {}), hold: Math.max(0, seconds) };
  return out;
}

/**
 * Every section as a card, or back in the scroll. The blocks the first made
 * cards are remembered, so that the second puts back just those and the roll's
 * runtime comes back with them; the cards the roll had before stay cards. A roll
 * without that record (the switch never used) puts every block back.
 */
export function setAllCards(roll: Roll, cards: boolean): Roll {
  if (cards) {
    const made: string[] = [];
    const next = mapBlocks(roll, (block) => {
      if (block.card) return block;
      made.push(block.id);
      return { ...block, card: {} };
    });
    if (next === roll) return roll;
    return { ...next, madeCards: [...new Set([...(roll.madeCards ?? []), ...made])] };
  }
  const made = roll.madeCards ? new Set(roll.madeCards) : null;
  const next = mapBlocks(roll, (block) => {
    if (!("card" in block) || (made && !made.has(block.id))) return block;
    const { card: _card, ...rest } = block;
    return rest as Block;
  });
  return made ? withoutKeys(next, "madeCards") : next;
}

/** Whole seconds; any positive runtime keeps at least one second so the switch stays on. */
export function setFitTo(roll: Roll, seconds: number | undefined): Roll {
  if (typeof seconds === "number" && Number.isFinite(seconds) && seconds > 0) {
    return { ...roll, fitTo: Math.max(1, Math.round(seconds)) };
  }
  return withoutKeys(roll, "fitTo");
}

// ---------------------------------------------------------------- splits

export function otherLane(lane: SplitLane | undefined): SplitLane {
  return lane === "right" ? "left" : "right";
}

export function makeSplit(
  roll: Roll,
  id: string,
  side: SplitLane | undefined,
  withId: string | undefined,
  withBlock: Block | undefined,
): Roll {
  if (withId !== undefined && withId === id) return roll;
  const at = blockIndex(roll, id);
  if (at < 0) return roll;
  let blocks = [...roll.blocks];
  let partner = withBlock;
  if (withId !== undefined) {
    const p = blocks.findIndex((b) => b.id === withId);
    if (p < 0) return roll;
    partner = blocks[p];
    blocks.splice(p, 1);
  }
  const block = roll.blocks[at];
  const split: SplitRef = block.split ?? { id: newId("s"), lane: side ?? "left" };
  let i = blocks.indexOf(block);
  if (!block.split) blocks[i] = { ...block, split };
  if (partner) {
    while (i + 1 < blocks.length && blocks[i + 1].split?.id === split.id) i++;
    blocks = insertAt(blocks, i + 1, [{ ...partner, split: { id: split.id, lane: otherLane(split.lane) } }]);
  }
  return { ...roll, blocks };
}

export function placeBlock(roll: Roll, id: string, index: number, split: SplitRef | null | undefined): Roll {
  const at = blockIndex(roll, id);
  if (at < 0) return roll;
  const rest = [...roll.blocks.slice(0, at), ...roll.blocks.slice(at + 1)];
  const block = roll.blocks[at];
  let moved: Block;
  if (split) moved = { ...block, split: { id: split.id, lane: split.lane } };
  else {
    const { split: _split, ...plain } = block;
    moved = plain as Block;
  }
  const i = Number.isFinite(index) ? index : rest.length;
  return { ...roll, blocks: insertAt(rest, i, [moved]) };
}

export function sizePicture(roll: Roll, id: string, height: number, ratio: number | undefined): Roll {
  const at = blockIndex(roll, id);
  const block = roll.blocks[at];
  if (!block || block.type !== "logo") return { ...roll };
  const out: Roll = { ...roll, blocks: [...roll.blocks] };
  out.blocks[at] = { ...block, logoHeight: height };
  const splitId = block.split?.id;
  if (splitId !== undefined && roll.splits?.[splitId] && ratio !== undefined) {
    out.splits = { ...roll.splits, [splitId]: { ...roll.splits[splitId], ratio } };
  }
  return out;
}

export function setSplit(roll: Roll, id: string, patch: Partial<SplitSettings>): Roll {
  const settings = roll.splits?.[id];
  if (!settings) return roll;
  return { ...roll, splits: { ...roll.splits, [id]: { ...settings, ...patch } } };
}

export function unsplit(roll: Roll, id: string): Roll {
  const next = mapBlocks(roll, (block) => {
    if (block.split?.id !== id) return block;
    const { split: _split, ...plain } = block;
    return plain as Block;
  });
  return next === roll ? { ...roll } : next;
}

export function mirrorSplit(roll: Roll, id: string): Roll {
  const settings = roll.splits?.[id];
  if (!settings) return roll;
  const next = mapBlocks(roll, (block) =>
    block.split?.id === id ? { ...block, split: { id, lane: otherLane(block.split.lane) } } : block,
  );
  const ratio = 100 - clamp(settings.ratio ?? 50, 20, 80);
  return { ...next, splits: { ...next.splits, [id]: { ...settings, ratio } } };
}

// ---------------------------------------------------------------- logos

function updateLogoBlock(roll: Roll, id: string, fn: (block: LogoBlock) => Block): Roll {
  return updateBlock(roll, id, (b) => (b.type === "logo" ? fn(b) : b));
}

export function setLogoGrid(roll: Roll, id: string, patch: Record<string, unknown>): Roll {
  return updateLogoBlock(roll, id, (block) => {
    const out = { ...block, ...patch } as LogoBlock;
    if ("columns" in patch || "gridRows" in patch) delete out.cells;
    return out;
  });
}

/** The cells the logos take, counted to the last one used. */
function usedCells(logos: readonly LogoItem[], columns: number, gridRows: number): number {
  const slots = logoGridSlots(logos, columns, gridRows);
  let last = -1;
  slots.forEach((l, i) => l && (last = i));
  return last + 1;
}

export function addLogos(roll: Roll, id: string, logos: readonly LogoItem[], at: number | undefined): Roll {
  return updateLogoBlock(roll, id, (block) => {
    const next =
      at === undefined
        ? [...block.logos, ...logos]
        : placeLogosAt(block.logos, block.columns, block.gridRows, block.cells, at, logos);
    const out: LogoBlock = { ...block, logos: next };
    if (block.cells !== undefined) {
      const needed = usedCells(next, block.columns, block.gridRows);
      if (needed > block.cells) {
        delete out.cells;
        out.gridRows = logoGridRowSizes(block.columns, needed).length;
      }
    }
    return out;
  });
}

export function setLogoInk(roll: Roll, ink: Record<string, InkBox>): Roll {
  if (!ink) return roll;
  return mapBlocks(roll, (block) => {
    if (block.type !== "logo") return block;
    let logos: LogoItem[] | undefined;
    block.logos.forEach((logo, i) => {
      const box = ink[logo.src];
      if (!box || logo.ink) return;
      logos ??= [...block.logos];
      logos[i] = { ...logo, ink: box };
    });
    return logos ? { ...block, logos } : block;
  });
}

export function moveLogo(roll: Roll, id: string, logoId: string, to: number): Roll {
  return updateLogoBlock(roll, id, (block) => {
    const logos = swapLogoSlot(block.logos, block.columns, block.gridRows, block.cells, logoId, to);
    return logos === block.logos ? block : { ...block, logos };
  });
}

export function removeLogo(roll: Roll, id: string, logoId: string): Roll {
  return updateLogoBlock(roll, id, (block) => {
    const i = block.logos.findIndex((l) => l.id === logoId);
    return i < 0 ? block : { ...block, logos: [...block.logos.slice(0, i), ...block.logos.slice(i + 1)] };
  });
}

export function replaceLogo(roll: Roll, id: string, logoId: string, logo: LogoItem): Roll {
  return updateLogoBlock(roll, id, (block) => {
    const i = block.logos.findIndex((l) => l.id === logoId);
    if (i < 0) return block;
    const old = block.logos[i];
    const next: LogoItem = logo.slot === undefined && old.slot !== undefined ? { ...logo, slot: old.slot } : logo;
    const logos = [...block.logos];
    logos[i] = next;
    return { ...block, logos };
  });
}
