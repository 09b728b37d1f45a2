// Side-by-side splits and the card mode of block groups. The blocks of one split
// stand together in `blocks`, left lane before right lane.

import { newId } from "./ids";
import { isPictureBlock, type Block, type Roll, type SplitSettings } from "./roll";

export function blockGroups(blocks: readonly Block[]): Block[][] {
  const groups: Block[][] = [];
  for (let i = 0; i < blocks.length;) {
    const end = splitGroupEnd(blocks, i);
    groups.push(blocks.slice(i, end));
    i = end;
  }
  return groups;
}

export function splitGroupEnd(blocks: readonly Block[], index: number): number {
  const id = blocks[index]?.split?.id;
  if (id === undefined) return Math.min(blocks.length, index + 1);
  let end = index + 1;
  while (end < blocks.length && blocks[end].split?.id === id) end++;
  return end;
}

interface SplitOrder {
  blocks: Block[];
  /** New split id → the id the run carried before. */
  renamed: Map<string, string>;
}

function orderSplits(blocks: readonly Block[]): SplitOrder {
  const renamed = new Map<string, string>();
  const seen = new Set<string>();
  const out: Block[] = [];
  let changed = false;
  for (let i = 0; i < blocks.length;) {
    const end = splitGroupEnd(blocks, i);
    const run = blocks.slice(i, end);
    i = end;
    const id = run[0].split?.id;
    if (id === undefined) {
      out.push(...run);
      continue;
    }
    let runId = id;
    if (seen.has(id)) {
      runId = newId("s");
      renamed.set(runId, id);
    }
    seen.add(runId);
    const left = run.filter((b) => b.split!.lane !== "right");
    const right = run.filter((b) => b.split!.lane === "right");
    const ordered = [...left, ...right];
    ordered.forEach((b, k) => {
      if (runId !== id) {
        changed = true;
        out.push({ ...b, split: { ...b.split!, id: runId } });
      } else {
        if (b !== run[k]) changed = true;
        out.push(b);
      }
    });
  }
  return { blocks: changed ? out : (blocks as Block[]), renamed };
}

export function normaliseSplitOrder(blocks: readonly Block[]): Block[] {
  return orderSplits(blocks).blocks;
}

export function normaliseSplits(roll: Roll): Roll {
  const { blocks, renamed } = orderSplits(roll.blocks);
  const used: string[] = [];
  for (const b of blocks) if (b.split && !used.includes(b.split.id)) used.push(b.split.id);
  const old = roll.splits;
  if (used.length === 0) {
    if (blocks === roll.blocks && old === undefined) return roll;
    const { splits: _dropped, ...rest } = roll;
    return { ...rest, blocks };
  }
  const splits: Record<string, SplitSettings> = {};
  for (const id of used) {
    splits[id] = old?.[id] ?? old?.[renamed.get(id) ?? ""] ?? {};
  }
  const sameSplits =
    old !== undefined &&
    Object.keys(old).length === used.length &&
    used.every((id) => Object.prototype.hasOwnProperty.call(old, id) && old[id] === splits[id]);
  if (blocks === roll.blocks && sameSplits) return roll;
  return { ...roll, blocks, splits };
}

// ---------------------------------------------------------------- card mode

function playsAsCard(block: Block): boolean {
  return block.card !== undefined;
}

export function groupCardBlock(group: readonly Block[]): Block | undefined {
  return group.find((b) => playsAsCard(b) && !isPictureBlock(b)) ?? group.find(playsAsCard);
}

function holdsCredits(group: readonly Block[]): boolean {
  return group.some((b) => b.type === "pairs" || b.type === "names" || b.type === "song");
}

export function isMostlyCards(blocks: readonly Block[], fallback: boolean): boolean {
  const groups = blockGroups(blocks).filter(holdsCredits);
  if (groups.length === 0) return fallback;
  const cards = groups.filter((g) => groupCardBlock(g) !== undefined).length;
  return cards > groups.length - cards;
}

export function prefersCards(roll: Pick<Roll, "fitTo" | "blocks">, forced: boolean): boolean {
  if (forced) return true;
  if (!((roll.fitTo ?? 0) > 0) || roll.blocks.length === 0) return false;
  return blockGroups(roll.blocks).every((g) => groupCardBlock(g) !== undefined);
}

/** A new block joins a roll of cards as a card. */
export function matchCardMode<T extends Block>(block: T, blocks: readonly Block[], forced: boolean): T {
  if (playsAsCard(block) || isPictureBlock(block)) return block;
  return isMostlyCards(blocks, forced) ? { ...block, card: {} } : block;
}
