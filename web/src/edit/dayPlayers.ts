// Day players ("additional crew"): which of them stand in the roll. Rows and
// whole blocks taken out are held in `dayPlayersOut` so they can come back to
// their places with their roles.

import { nameKey } from "../model/nameKeys";
import type { SourcesRecord } from "../model/sources";
import { clamp } from "../model/lanes";
import { roleRuns } from "../model/lists";
import type { Block, DayPlayersOut, PairRow, PairsBlock, Roll } from "../model/roll";

function isDay(row: PairRow): boolean {
  return Boolean(row.day);
}

function sameRole(a: string | undefined, b: string | undefined): boolean {
  return (a ?? "").trim() !== "" && (a ?? "").trim() === (b ?? "").trim();
}

/** Puts every held row and block back and drops `dayPlayersOut`. */
function restore(roll: Roll): Roll {
  const out = roll.dayPlayersOut;
  const { dayPlayersOut: _held, ...rest } = roll;
  if (!out) return rest;
  let blocks = [...roll.blocks];
  const byBlock = new Map<string, DayPlayersOut["rows"]>();
  for (const entry of out.rows ?? []) {
    const list = byBlock.get(entry.blockId) ?? [];
    list.push(entry);
    byBlock.set(entry.blockId, list);
  }
  for (const [blockId, entries] of byBlock) {
    const i = blocks.findIndex((b) => b.id === blockId);
    const block = blocks[i];
    if (!block || block.type !== "pairs") continue;
    const rows = [...block.rows];
    const restored = new Set<PairRow>();
    for (const { index, row } of [...entries].sort((a, b) => a.index - b.index)) {
      const at = clamp(index, 0, rows.length);
      rows.splice(at, 0, row);
      restored.add(row);
      const after = rows[at + 1];
      if (after && !restored.has(after) && sameRole(row.role, after.role)) rows[at + 1] = { ...after, role: "" };
    }
    blocks[i] = { ...block, rows };
  }
  const placedAfter = new Map<string | null, number>();
  for (const { afterBlockId, block } of out.blocks ?? []) {
    const done = placedAfter.get(afterBlockId) ?? 0;
    let at: number;
    if (afterBlockId === null) at = done;
    else {
      const i = blocks.findIndex((b) => b.id === afterBlockId);
      at = i < 0 ? blocks.length : i + 1 + done;
    }
    blocks = [...blocks.slice(0, at), block, ...blocks.slice(at)];
    placedAfter.set(afterBlockId, done + 1);
  }
  return { ...rest, blocks };
}

/** Decides which day players stand in the roll: those in `on` stay, the others are held out. */
export function setAdditionalCrew(roll: Roll, on: readonly string[]): Roll {
  const held = (roll.dayPlayersOut?.rows?.length ?? 0) + (roll.dayPlayersOut?.blocks?.length ?? 0) > 0;
  const keep = new Set(on ?? []);
  const takes = (row: PairRow) => isDay(row) && !keep.has(row.id);
  if (!held && !roll.blocks.some((b) => b.type === "pairs" && b.rows.some(takes))) return roll;

  const restored = restore(roll);
  const out: DayPlayersOut = { rows: [], blocks: [] };
  const blocks: Block[] = [];
  let lastKept: string | null = null;
  for (const block of restored.blocks) {
    if (block.type !== "pairs" || !block.rows.some(takes)) {
      blocks.push(block);
      lastKept = block.id;
      continue;
    }
    if (block.rows.every(takes)) {
      out.blocks.push({ afterBlockId: lastKept, block });
      continue;
    }
    const rows: PairRow[] = [];
    for (const run of roleRuns(block.rows)) {
      const role = run.title?.role ?? "";
      let needsRole = run.title !== undefined && takes(run.title);
      for (const row of run.names) {
        if (takes(row)) {
          out.rows.push({ blockId: block.id, index: block.rows.indexOf(row), row });
          continue;
        }
        if (needsRole) {
          rows.push((row.role ?? "").trim() === role.trim() ? row : { ...row, role });
          needsRole = false;
        } else rows.push(row);
      }
    }
    blocks.push({ ...block, rows });
    lastKept = block.id;
  }
  if (out.rows.length === 0 && out.blocks.length === 0) return restored;
  return { ...restored, blocks, dayPlayersOut: out };
}

// ---------------------------------------------------------------- panel list

export interface DayPlayerEntry {
  id: string;
  name: string;
  title: string;
  section: string;
  days?: number;
  of?: number;
  on: boolean;
}

function shootDays(sources: SourcesRecord | undefined): number {
  const days = new Set<string>();
  for (const f of sources?.files ?? []) if (f.day && f.day.trim() !== "") days.add(f.day.trim());
  return days.size;
}

function personDays(sources: SourcesRecord | undefined, name: string): number {
  if (!sources) return 0;
  const key = nameKey(name);
  if (key === "") return 0;
  const files = new Set<number>();
  for (const p of sources.people ?? []) {
    const match = p.key === key || (p.spellings ?? []).some((s) => nameKey(s.name) === key);
    if (!match) continue;
    for (const t of p.titles ?? []) for (const f of t.files ?? []) files.add(f);
  }
  const days = new Set<string>();
  for (const f of files) {
    const day = sources.files?.[f]?.day?.trim();
    if (day) days.add(day);
  }
  return days.size;
}

function entriesOf(
  block: PairsBlock,
  rows: readonly PairRow[],
  held: ReadonlySet<PairRow>,
  roll: Roll,
): DayPlayerEntry[] {
  const sources = roll.sources as SourcesRecord | undefined;
  const list: DayPlayerEntry[] = [];
  for (const run of roleRuns(rows)) {
    for (const row of run.names) {
      if (!isDay(row)) continue;
      const mark = typeof row.day === "object" && row.day !== null ? row.day : undefined;
      const days = mark ? mark.days : personDays(sources, row.name);
      const of = mark ? mark.of : shootDays(sources);
      const entry: DayPlayerEntry = {
        id: row.id,
        name: row.name,
        title: run.title?.role ?? "",
        section: block.heading,
        on: !held.has(row),
      };
      if (days) entry.days = days;
      if (of) entry.of = of;
      list.push(entry);
    }
  }
  return list;
}

/** The day players of the roll as the additional-crew panel lists them, held ones included. */
export function dayPlayerList(roll: Roll): DayPlayerEntry[] {
  const out = roll.dayPlayersOut;
  const heldRows = new Set((out?.rows ?? []).map((e) => e.row));
  const heldBlocks = out?.blocks ?? [];
  const ids = new Set(roll.blocks.map((b) => b.id));
  const list: DayPlayerEntry[] = [];
  const ofHeldBlock = (block: PairsBlock) => entriesOf(block, block.rows, new Set(block.rows), roll);
  for (const block of roll.blocks) {
    if (block.type === "pairs") {
      const rows = [...block.rows];
      const mine = (out?.rows ?? []).filter((e) => e.blockId === block.id).sort((a, b) => a.index - b.index);
      for (const e of mine) rows.splice(clamp(e.index, 0, rows.length), 0, e.row);
      list.push(...entriesOf(block, rows, heldRows, roll));
    }
    for (const h of heldBlocks) if (h.afterBlockId === block.id) list.push(...ofHeldBlock(h.block));
  }
  for (const h of heldBlocks) {
    if (h.afterBlockId === null || !ids.has(h.afterBlockId)) list.push(...ofHeldBlock(h.block));
  }
  return list;
}
