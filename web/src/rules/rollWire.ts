// A roll sent to a worker again and again while the user types: only the
// blocks and top-level fields that changed since the roll sent before travel;
// the rest are named by number and taken from what the worker already holds.
// So a keystroke copies one block, not the whole roll, and the worker keeps the
// same block objects, which its per-block caches are keyed by.
import type { Block, Roll } from "../model/roll";

/** A block that travels, or the number of one the worker already holds. */
export type WireBlock = { n: number; block: Block } | { n: number };

/** One place of the block list that holds another block than before. */
export type WirePlace = WireBlock & { at: number };

/** A keystroke changes one or two places; past this the whole list is cheaper to name. */
export const maxChangedPlaces = 8;

export interface WireRoll {
  /** The roll's own keys in order, so the rebuilt roll reads as the sent one. */
  keys: string[];
  /** The top-level fields that changed (blocks aside). */
  fields: Partial<Omit<Roll, "blocks">>;
  /** The top-level fields the worker keeps from the roll before. */
  same: string[];
  /** The whole block list, each block sent or named by number. */
  blocks?: WireBlock[];
  /** Or, for a list of the same length as before, only its places that changed. */
  changed?: WirePlace[];
}

/** The page's side: what was sent last, so the next roll sends only its changes. */
export interface RollSender {
  encode(roll: Roll): WireRoll;
  /** The worker starts again from nothing (it failed or was replaced). */
  reset(): void;
}

function withoutBlocks(roll: object): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(roll)) if (key !== "blocks") out[key] = value;
  return out;
}

/** The places where `now` holds another block than `before`, or null past the limit. */
function changedPlaces(before: readonly Block[], now: readonly Block[]): number[] | null {
  if (before.length !== now.length) return null;
  const at: number[] = [];
  for (let i = 0; i < now.length; i++) {
    if (before[i] === now[i]) continue;
    if (at.length === maxChangedPlaces) return null;
    at.push(i);
  }
  return at;
}

export function rollSender(): RollSender {
  let numbers = new Map<Block, number>();
  let sent: readonly Block[] = [];
  // A list holding one block twice cannot drop a block by its place alone.
  let unique = false;
  let fields: Record<string, unknown> = {};
  let next = 0;

  const whole = (blocks: readonly Block[]): WireBlock[] => {
    const sentNumbers = new Map<Block, number>();
    const out = blocks.map((block): WireBlock => {
      const had = numbers.get(block) ?? sentNumbers.get(block);
      if (had !== undefined) {
        sentNumbers.set(block, had);
        return { n: had };
      }
      const n = next++;
      sentNumbers.set(block, n);
      return { n, block };
    });
    numbers = sentNumbers;
    unique = sentNumbers.size === blocks.length;
    return out;
  };

  const patch = (blocks: readonly Block[], at: number[]): WirePlace[] => {
    const gone = at.map((i) => sent[i]);
    const out = at.map((i): WirePlace => {
      const block = blocks[i];
      const had = numbers.get(block);
      if (had !== undefined) return { at: i, n: had };
      const n = next++;
      numbers.set(block, n);
      return { at: i, n, block };
    });
    const kept = new Set(at.map((i) => blocks[i]));
    for (const block of gone) if (!kept.has(block)) numbers.delete(block);
    unique = numbers.size === blocks.length;
    return out;
  };

  return {
    encode(roll) {
      const at = unique ? changedPlaces(sent, roll.blocks) : null;
      const list: Pick<WireRoll, "blocks" | "changed"> = at
        ? { changed: patch(roll.blocks, at) }
        : { blocks: whole(roll.blocks) };
      sent = roll.blocks;
      const out: Record<string, unknown> = {};
      const same: string[] = [];
      for (const [key, value] of Object.entries(roll)) {
        if (key === "blocks") continue;
        if (key in fields && fields[key] === value && value !== undefined) same.push(key);
        else out[key] = value;
      }
      fields = withoutBlocks(roll);
      return { keys: Object.keys(roll), fields: out as WireRoll["fields"], same, ...list };
    },
    reset() {
      numbers = new Map();
      sent = [];
      unique = false;
      fields = {};
    },
  };
}

/** The worker's side: the roll rebuilt from its changes and what it held. */
export interface RollReceiver {
  decode(wire: WireRoll): Roll;
}

interface Held {
  byNumber: Map<number, Block>;
  order: Block[];
  numbers: number[];
}

function wholeList(list: WireBlock[], held: Held): Held {
  const byNumber = new Map<number, Block>();
  const order = list.map((w) => {
    const block = "block" in w ? w.block : (byNumber.get(w.n) ?? held.byNumber.get(w.n));
    if (!block) throw new Error(`roll wire: block ${w.n} was never sent`);
    byNumber.set(w.n, block);
    return block;
  });
  return { byNumber, order, numbers: list.map((w) => w.n) };
}

function patchedList(changed: WirePlace[], held: Held): Held {
  const byNumber = new Map(held.byNumber);
  const order = [...held.order];
  const numbers = [...held.numbers];
  const gone: number[] = [];
  for (const w of changed) {
    if (w.at < 0 || w.at >= order.length) throw new Error(`roll wire: place ${w.at} is past the list`);
    const block = "block" in w ? w.block : byNumber.get(w.n);
    if (!block) throw new Error(`roll wire: block ${w.n} was never sent`);
    gone.push(numbers[w.at]);
    byNumber.set(w.n, block);
    order[w.at] = block;
    numbers[w.at] = w.n;
  }
  const kept = new Set(changed.map((w) => w.n));
  for (const n of gone) if (!kept.has(n)) byNumber.delete(n);
  return { byNumber, order, numbers };
}

export function rollReceiver(): RollReceiver {
  let held: Held = { byNumber: new Map(), order: [], numbers: [] };
  let fields: Record<string, unknown> = {};
  return {
    decode(wire) {
      const list = wire.blocks ? wholeList(wire.blocks, held) : patchedList(wire.changed ?? [], held);
      const same = new Set(wire.same);
      const roll: Record<string, unknown> = {};
      for (const key of wire.keys) {
        if (key === "blocks") roll.blocks = list.order;
        else if (!same.has(key)) roll[key] = (wire.fields as Record<string, unknown>)[key];
        else if (key in fields) roll[key] = fields[key];
        else throw new Error(`roll wire: field ${key} was never sent`);
      }
      held = list;
      fields = withoutBlocks(roll);
      return roll as unknown as Roll;
    },
  };
}
