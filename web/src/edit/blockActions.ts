// Reducer steps for blocks, rows and the roll-wide answers and switches.

import { sortNamesBySurname } from "../model/surnameSort";
import { newId } from "../model/ids";
import { clamp } from "../model/lanes";
import { blockIndex, hasRows, insertAt, isValidIndex, mapBlocks, updateBlock, withBlockAt, withoutKeys } from "./edit";
import {
  copyBlock,
  isPictureBlock,
  newBlock,
  newRow,
  type Block,
  type BlockType,
  type NameRow,
  type Roll,
} from "../model/roll";
import { isMostlyCards, prefersCards } from "../model/splits";
import type { BlockPatch } from "./actionTypes";

const blockTypes: ReadonlySet<string> = new Set(["pairs", "names", "card", "text", "song", "logo"]);

// ---------------------------------------------------------------- blocks

export function addBlock(
  roll: Roll,
  index: number | undefined,
  given: Block | undefined,
  type: BlockType | undefined,
): Roll {
  let block = given;
  if (!block) {
    if (!type || !blockTypes.has(type)) return { ...roll };
    block = newBlock(type);
  }
  if (block.card === undefined && !isPictureBlock(block) && isMostlyCards(roll.blocks, prefersCards(roll, false))) {
    block = { ...block, card: {} };
  }
  const at = typeof index === "number" && Number.isFinite(index) ? index : roll.blocks.length;
  return { ...roll, blocks: insertAt(roll.blocks, at, [block]) };
}

export function duplicateBlock(roll: Roll, id: string): Roll {
  const i = blockIndex(roll, id);
  if (i < 0) return roll;
  return { ...roll, blocks: insertAt(roll.blocks, i + 1, [copyBlock(roll.blocks[i])]) };
}

export function removeBlock(roll: Roll, id: string): Roll {
  const i = blockIndex(roll, id);
  if (i < 0) return { ...roll };
  return { ...roll, blocks: [...roll.blocks.slice(0, i), ...roll.blocks.slice(i + 1)] };
}

/** Moves a block; indexes outside the list leave the roll as it is. */
export function reorderBlocks(roll: Roll, from: number, to: number): Roll {
  const n = roll.blocks.length;
  if (!isValidIndex(from, n) || !isValidIndex(to, n)) return roll;
  const blocks = [...roll.blocks];
  const [moved] = blocks.splice(from, 1);
  blocks.splice(to, 0, moved);
  return { ...roll, blocks };
}

export function setBlockMeta(roll: Roll, id: string, patch: BlockPatch): Roll {
  const i = blockIndex(roll, id);
  if (i < 0) return { ...roll };
  const block = roll.blocks[i];
  const next = { ...block, ...patch } as Block;
  const splitId = block.split?.id;
  if (splitId === undefined || !("card" in patch)) return withBlockAt(roll, i, next);
  const blocks = roll.blocks.map((b, k) => {
    if (k === i) return next;
    return b.split?.id === splitId ? ({ ...b, card: patch.card } as Block) : b;
  });
  return { ...roll, blocks };
}

export function setCardField(roll: Roll, id: string, type: "card" | "text", patch: Record<string, unknown>): Roll {
  return updateBlock(roll, id, (b) => (b.type === type ? ({ ...b, ...patch } as Block) : b));
}

export function setBoxWidth(roll: Roll, id: string, pct: number | undefined): Roll {
  return updateBlock(roll, id, (b) => {
    if (b.type !== "card" && b.type !== "text") return b;
    if (pct === undefined) {
      const { boxWidth: _w, ...rest } = b;
      return rest as Block;
    }
    return { ...b, boxWidth: clamp(Math.round(pct), 10, 100) };
  });
}

// ---------------------------------------------------------------- rows

type RowsBlock = Extract<Block, { rows: unknown[] }>;
type AnyRow = RowsBlock["rows"][number];

function updateRows(roll: Roll, blockId: string, fn: (block: RowsBlock) => AnyRow[] | undefined): Roll {
  const i = blockIndex(roll, blockId);
  const block = roll.blocks[i];
  if (!block || !hasRows(block)) return { ...roll };
  const rows = fn(block);
  if (!rows) return { ...roll };
  return withBlockAt(roll, i, { ...block, rows } as Block);
}

export function addRow(roll: Roll, blockId: string): Roll {
  return updateRows(roll, blockId, (b) => [...(b.rows as AnyRow[]), newRow(b.type) as AnyRow]);
}

export function insertRows(roll: Roll, blockId: string, index: number, rows: { role?: string; name?: string }[]): Roll {
  return updateRows(roll, blockId, (b) => {
    if (b.type !== "pairs" && b.type !== "names") return undefined;
    const fresh: AnyRow[] = (rows ?? []).map((r) =>
      b.type === "pairs"
        ? { id: newId("r"), role: r.role ?? "", name: r.name ?? "" }
        : { id: newId("r"), name: r.name ?? "" },
    );
    return insertAt(b.rows, Number.isFinite(index) ? index : b.rows.length, fresh);
  });
}

export function removeRow(roll: Roll, blockId: string, rowId: string): Roll {
  return updateRows(roll, blockId, (b) => {
    const rows = b.rows as AnyRow[];
    const i = rows.findIndex((r) => r.id === rowId);
    return i < 0 ? undefined : [...rows.slice(0, i), ...rows.slice(i + 1)];
  });
}

export function pasteRows(
  roll: Roll,
  blockId: string,
  startRowId: string,
  values: { role?: string; name?: string }[],
): Roll {
  return updateRows(roll, blockId, (b) => {
    const rows = [...(b.rows as AnyRow[])];
    const start = rows.findIndex((r) => r.id === startRowId);
    if (start < 0) return undefined;
    (values ?? []).forEach((value, k) => {
      const at = start + k;
      if (at < rows.length) {
        const defined: Record<string, unknown> = {};
        for (const [key, v] of Object.entries(value)) if (v !== undefined) defined[key] = v;
        rows[at] = { ...rows[at], ...defined } as AnyRow;
      } else if (b.type === "pairs") {
        rows.push({ id: newId("r"), role: value.role ?? "", name: value.name ?? "" });
      } else {
        rows.push({ id: newId("r"), name: value.name ?? "" } as AnyRow);
      }
    });
    return rows;
  });
}

export function updateRow(roll: Roll, blockId: string, rowId: string, patch: Record<string, unknown>): Roll {
  return updateRows(roll, blockId, (b) => {
    const rows = b.rows as AnyRow[];
    const i = rows.findIndex((r) => r.id === rowId);
    if (i < 0) return undefined;
    const next = [...rows];
    next[i] = { ...rows[i], ...patch } as AnyRow;
    return next;
  });
}

/** Moves a row within its block; indexes outside the rows leave the roll as it is. */
export function reorderRows(roll: Roll, blockId: string, from: number, to: number): Roll {
  const block = roll.blocks.find((b) => b.id === blockId);
  if (!block || !hasRows(block)) return { ...roll };
  const n = block.rows.length;
  if (!isValidIndex(from, n) || !isValidIndex(to, n)) return roll;
  return updateRows(roll, blockId, (b) => {
    const rows = [...(b.rows as AnyRow[])];
    const [moved] = rows.splice(from, 1);
    rows.splice(to, 0, moved);
    return rows;
  });
}

export function sortBlockNames(roll: Roll, id: string): Roll {
  return updateBlock(roll, id, (b) => sortNamesBySurname(b).block);
}

// ---------------------------------------------------------------- answers and switches

export function setFlag<K extends "creditOrder" | "openingCredits">(
  roll: Roll,
  key: K,
  value: Roll[K] | "" | undefined,
): Roll {
  if (value === undefined || value === null || value === "") return withoutKeys(roll, key);
  return { ...roll, [key]: value };
}

export function setSagAftra(roll: Roll, value: boolean): Roll {
  return value ? { ...roll, sagAftra: true } : withoutKeys(roll, "sagAftra");
}

export function setGuild(roll: Roll, guild: "dga" | "wga", value: boolean): Roll {
  if (guild !== "dga" && guild !== "wga") return { ...roll };
  return value ? withoutKeys(roll, guild) : { ...roll, [guild]: false };
}

export function keepTitle(roll: Roll, rowId: string, role: string): Roll {
  return { ...roll, titlesKept: { ...(roll.titlesKept ?? {}), [rowId]: role } };
}

/** The stored form of two spellings marked as two people. */
export function namesKeptKey(a: string, b: string): string {
  return a < b ? `${a}\u0001${b}` : `${b}\u0001${a}`;
}

export function keepNames(roll: Roll, names: readonly [string, string]): Roll {
  const key = namesKeptKey(names[0], names[1]);
  if ((roll.namesKept ?? []).includes(key)) return roll;
  return { ...roll, namesKept: [...(roll.namesKept ?? []), key] };
}

export function setTitlePreference(roll: Roll, standard: string, form: string | undefined): Roll {
  const { [standard]: _old, ...prefs } = roll.titlePreferences ?? {};
  if (form !== undefined && form !== null && form !== "") prefs[standard] = form;
  if (Object.keys(prefs).length === 0) return withoutKeys(roll, "titlePreferences");
  return { ...roll, titlePreferences: prefs };
}

/** Every section follows the global heading switch again. */
export function clearHeadingOverrides(roll: Roll): Roll {
  return mapBlocks(roll, (block) => {
    if (!("showHeading" in block)) return block;
    const { showHeading: _own, ...rest } = block;
    return rest as Block;
  });
}

/** The rows of a names list, replaced as one edit (the list typed on the frame). */
export function setNameRows(roll: Roll, id: string, rows: NameRow[]): Roll {
  return updateBlock(roll, id, (block) => (block.type === "names" ? { ...block, rows } : block));
}
