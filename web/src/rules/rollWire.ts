// A roll sent to a worker again and again while the user types: only the
// blocks and top-level fields that changed since the roll sent before travel;
// the rest are named by number and taken from what the worker already holds.
// So a keystroke copies one block, not the whole roll, and the worker keeps the
// same block objects, which its per-block caches are keyed by.
import type { Block, Roll } from "../model/roll";

/** A block that travels, or the number of one the worker already holds. */
export type WireBlock = { n: number; block: Block } | { n: number };

export interface WireRoll {
  /** The roll's own keys in order, so the rebuilt roll reads as the sent one. */
  keys: string[];
  /** The top-level fields that changed (blocks aside). */
  fields: Partial<Omit<Roll, "blocks">>;
  /** The top-level fields the worker keeps from the roll before. */
  same: string[];
  blocks: WireBlock[];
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

export function rollSender(): RollSender {
  let numbers = new Map<Block, number>();
  let fields: Record<string, unknown> = {};
  let next = 0;
  return {
    encode(roll) {
      const sentNumbers = new Map<Block, number>();
      const blocks: WireBlock[] = roll.blocks.map((block) => {
        const had = numbers.get(block) ?? sentNumbers.get(block);
        if (had !== undefined) {
          sentNumbers.set(block, had);
          return { n: had };
        }
        const n = next++;
        sentNumbers.set(block, n);
        return { n, block };
      });
      const out: Record<string, unknown> = {};
      const same: string[] = [];
      for (const [key, value] of Object.entries(roll)) {
        if (key === "blocks") continue;
        if (key in fields && fields[key] === value && value !== undefined) same.push(key);
        else out[key] = value;
      }
      numbers = sentNumbers;
      fields = withoutBlocks(roll);
      return { keys: Object.keys(roll), fields: out as WireRoll["fields"], same, blocks };
    },
    reset() {
      numbers = new Map();
      fields = {};
    },
  };
}

/** The worker's side: the roll rebuilt from its changes and what it held. */
export interface RollReceiver {
  decode(wire: WireRoll): Roll;
}

export function rollReceiver(): RollReceiver {
  let held = new Map<number, Block>();
  let fields: Record<string, unknown> = {};
  return {
    decode(wire) {
      const now = new Map<number, Block>();
      const blocks = wire.blocks.map((w) => {
        const block = "block" in w ? w.block : (now.get(w.n) ?? held.get(w.n));
        if (!block) throw new Error(`roll wire: block ${w.n} was never sent`);
        now.set(w.n, block);
        return block;
      });
      const same = new Set(wire.same);
      const roll: Record<string, unknown> = {};
      for (const key of wire.keys) {
        if (key === "blocks") roll.blocks = blocks;
        else if (!same.has(key)) roll[key] = (wire.fields as Record<string, unknown>)[key];
        else if (key in fields) roll[key] = fields[key];
        else throw new Error(`roll wire: field ${key} was never sent`);
      }
      held = now;
      fields = withoutBlocks(roll);
      return roll as unknown as Roll;
    },
  };
}
