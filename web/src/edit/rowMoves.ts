// Row moves between blocks, and renaming a person across the roll.

import { mapBlocks } from "./edit";
import { roleRuns } from "../model/lists";
import type { Block, NameRow, PairRow, Roll, SongRow } from "../model/roll";

type AnyRow = PairRow | NameRow | SongRow;
type RowBlock = Extract<Block, { type: "pairs" | "names" | "song" }>;

function isRowBlock(block: Block | undefined): block is RowBlock {
  return block !== undefined && (block.type === "pairs" || block.type === "names" || block.type === "song");
}

/** Song rows move only among song blocks; pairs and names rows among pairs and names blocks. */
export function canMoveRowsBetween(from: Pick<Block, "type">, to: Pick<Block, "type">): boolean {
  const credits = (t: string) => t === "pairs" || t === "names";
  if (from.type === "song" || to.type === "song") return from.type === "song" && to.type === "song";
  return credits(from.type) && credits(to.type);
}

export interface MoveRows {
  rowIds: string[];
  toBlockId: string;
  afterRowId?: string;
  toEnd?: boolean;
}

/** Takes the moved rows out of a pairs block run by run, so every run keeps its role. */
function takeFromPairs(rows: readonly PairRow[], moving: ReadonlySet<string>, taken: Map<string, AnyRow>): PairRow[] {
  const kept: PairRow[] = [];
  for (const run of roleRuns(rows)) {
    const r = run.title?.role ?? "";
    let titleGone = false;
    for (const row of run.names) {
      if (moving.has(row.id)) {
        taken.set(row.id, (row.role ?? "").trim() === "" && r !== "" ? { ...row, role: r } : row);
        if (row === run.title) titleGone = true;
        continue;
      }
      if (titleGone && (row.role ?? "").trim() === "") {
        kept.push({ ...row, role: r });
        titleGone = false;
      } else kept.push(row);
    }
  }
  return kept;
}

function convertRow(row: AnyRow, target: RowBlock["type"]): AnyRow {
  if (target === "names") {
    const r = row as NameRow;
    return { id: r.id, name: r.name ?? "" };
  }
  if (target === "pairs" && typeof (row as PairRow).role !== "string") return { ...(row as NameRow), role: "" };
  return row;
}

function sameList<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

export function applyMoveRows(roll: Roll, move: MoveRows): Roll {
  const ids = [...new Set(move.rowIds ?? [])];
  if (ids.length === 0) return roll;
  if (move.afterRowId !== undefined && ids.includes(move.afterRowId)) return roll;
  const target = roll.blocks.find((b) => b.id === move.toBlockId);
  if (!isRowBlock(target)) return roll;

  const sources = new Map<string, RowBlock>();
  for (const id of ids) {
    const block = roll.blocks.find((b) => isRowBlock(b) && (b.rows as AnyRow[]).some((r) => r.id === id));
    if (!isRowBlock(block) || !canMoveRowsBetween(block, target)) return roll;
    sources.set(block.id, block);
  }

  const moving = new Set(ids);
  const taken = new Map<string, AnyRow>();
  const remaining = new Map<string, AnyRow[]>();
  for (const block of sources.values()) {
    const rows =
      block.type === "pairs"
        ? takeFromPairs(block.rows, moving, taken)
        : (block.rows as AnyRow[]).filter((r) => {
            if (!moving.has(r.id)) return true;
            taken.set(r.id, r);
            return false;
          });
    remaining.set(block.id, rows);
  }

  const moved = ids.map((id) => convertRow(taken.get(id)!, target.type));
  const rest = remaining.get(target.id) ?? (target.rows as AnyRow[]);
  let at = 0;
  if (move.toEnd) at = rest.length;
  else if (move.afterRowId !== undefined) {
    const i = rest.findIndex((r) => r.id === move.afterRowId);
    if (i < 0) return roll;
    at = i + 1;
  }
  remaining.set(target.id, [...rest.slice(0, at), ...moved, ...rest.slice(at)]);

  return mapBlocks(roll, (block) => {
    const rows = remaining.get(block.id);
    if (!rows || !isRowBlock(block) || sameList(rows, block.rows as AnyRow[])) return block;
    return { ...block, rows } as Block;
  });
}

// ---------------------------------------------------------------- rename

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** Renames a person: whole names in rows, whole words in the lines of titled cards. */
export function renameName(roll: Roll, fromText: string, toText: string): Roll {
  const from = (fromText ?? "").trim();
  const to = (toText ?? "").trim();
  if (from === "" || to === "" || from === to) return roll;
  const word = new RegExp(`(?<![\\p{L}\\p{M}])${escapeRegExp(from)}(?![\\p{L}\\p{M}])`, "gu");
  return mapBlocks(roll, (block) => {
    if (block.type === "pairs" || block.type === "names") {
      let rows: (PairRow | NameRow)[] | undefined;
      block.rows.forEach((row, i) => {
        if ((row.name ?? "").trim() !== from) return;
        rows ??= [...block.rows];
        rows[i] = { ...row, name: to };
      });
      return rows ? ({ ...block, rows } as Block) : block;
    }
    if (block.type === "card" && (block.label ?? "").trim() !== "") {
      let changed = false;
      const lines = block.lines.map((line) => {
        const next = line.replace(word, () => to);
        if (next !== line) changed = true;
        return next;
      });
      return changed ? { ...block, lines } : block;
    }
    return block;
  });
}
