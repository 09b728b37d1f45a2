// Copy-on-path helpers of the reducer: only the roll, the block list and the
// one block (or row) an action touches are copied; everything else is shared.

import { clamp } from "../model/lanes";
import type { Block, Roll } from "../model/roll";

export function blockIndex(roll: Roll, id: string): number {
  return roll.blocks.findIndex((b) => b.id === id);
}

export function withBlockAt(roll: Roll, index: number, block: Block): Roll {
  if (roll.blocks[index] === block) return { ...roll };
  const blocks = [...roll.blocks];
  blocks[index] = block;
  return { ...roll, blocks };
}

/** Applies `fn` to the first block with the id; a new record with the same content when none matches. */
export function updateBlock(roll: Roll, id: string, fn: (block: Block) => Block): Roll {
  const i = blockIndex(roll, id);
  if (i < 0) return { ...roll };
  return withBlockAt(roll, i, fn(roll.blocks[i]));
}

/** Maps every block; the same roll when no block changed. */
export function mapBlocks(roll: Roll, fn: (block: Block, index: number) => Block): Roll {
  let blocks: Block[] | undefined;
  roll.blocks.forEach((block, i) => {
    const next = fn(block, i);
    if (next === block) return;
    blocks ??= [...roll.blocks];
    blocks[i] = next;
  });
  return blocks ? { ...roll, blocks } : roll;
}

export function hasRows(block: Block): block is Extract<Block, { rows: unknown[] }> {
  return (block.type === "pairs" || block.type === "names" || block.type === "song") && Array.isArray(block.rows);
}

export function insertAt<T>(list: readonly T[], index: number, items: readonly T[]): T[] {
  const i = clamp(Math.trunc(index), 0, list.length);
  return [...list.slice(0, i), ...items, ...list.slice(i)];
}

export function isValidIndex(index: unknown, length: number): index is number {
  return typeof index === "number" && Number.isInteger(index) && index >= 0 && index < length;
}

/** The roll without the named top-level keys. */
export function withoutKeys(roll: Roll, ...keys: (keyof Roll)[]): Roll {
  if (!keys.some((k) => k in roll)) return { ...roll };
  const out = { ...roll };
  for (const k of keys) delete out[k];
  return out;
}
