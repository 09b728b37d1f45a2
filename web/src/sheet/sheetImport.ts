// A credits spreadsheet brought back into a roll: merged by the workbook's block
// and row ids (keeping logos, styles and card timing), replacing all blocks, or
// added after them, with a count of what changes.
import { newId, type Block, type NameRow, type PairRow, type Roll, type SongRow } from "../model";
import {
  parseCreditsGrid,
  sectionToBlocks,
  type CreditsSheetSection,
  type Grid,
  type SheetCreditRow,
} from "../reading/creditsGrid";

export type SheetImportMode = "merge" | "replace" | "add";

export interface SheetImportSummary {
  mode: SheetImportMode;
  updated: number;
  added: number;
  removed: number;
  logosKept: number;
}

export interface SheetImportResult {
  blocks: Block[];
  summary: SheetImportSummary;
}

export function itemCount(block: Block): number {
  if (block.type === "card" || block.type === "text") return block.lines.length;
  if (block.type === "logo") return block.logos.length;
  return block.rows.length;
}

const total = (blocks: readonly Block[]) => blocks.reduce((n, b) => n + itemCount(b), 0);

const songCredits = ["writtenBy", "performedBy", "publishedBy", "courtesyOf", "licensedBy"] as const;
type AnyRow = PairRow | NameRow | SongRow;
type RowsBlock = Extract<Block, { rows: unknown[] }>;

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

function mergeLines(
  block: Extract<Block, { type: "card" | "text" }>,
  section: CreditsSheetSection,
): { block: Block; updated: boolean } {
  const lines = section.rows.length ? section.rows.map((r) => r.name || r.blurb) : block.lines;
  let label = block.type === "card" ? block.label : undefined;
  if (block.type === "card" && block.label && section.heading && section.heading !== block.label.trim())
    label = section.heading;
  // Lists, not their joined text: ["A", "B"] → ["AB"] is a change.
  const updated = !sameList(lines, block.lines) || (block.type === "card" && label !== block.label);
  return { block: block.type === "card" ? { ...block, lines, label: label ?? "" } : { ...block, lines }, updated };
}

function updatedRow(type: RowsBlock["type"], old: AnyRow, r: SheetCreditRow): AnyRow {
  if (type === "pairs") return { ...(old as PairRow), role: r.role, name: r.name };
  if (type === "names") return { ...(old as NameRow), name: r.name };
  const song: SongRow = { ...(old as SongRow), title: r.title, details: r.details };
  const loose = song as unknown as Record<string, unknown>;
  for (const f of songCredits) {
    if (r[f]) loose[f] = r[f];
    else if ((old as SongRow)[f] === "") loose[f] = "";
    else delete loose[f];
  }
  return song;
}

function freshRow(type: RowsBlock["type"], r: SheetCreditRow): AnyRow {
  const id = newId("r");
  if (type === "pairs") return { id, role: r.role, name: r.name };
  if (type === "names") return { id, name: r.name };
  const song: SongRow = { id, title: r.title, details: r.details, writtenBy: r.writtenBy, performedBy: r.performedBy };
  for (const f of ["publishedBy", "courtesyOf", "licensedBy"] as const) if (r[f]) song[f] = r[f];
  return song;
}

function sameRow(a: AnyRow, b: AnyRow): boolean {
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  return (
    ka.length === kb.length &&
    ka.every((k) => (a as unknown as Record<string, unknown>)[k] === (b as unknown as Record<string, unknown>)[k])
  );
}

function mergeSheet(roll: Pick<Roll, "blocks">, grid: Grid): SheetImportResult {
  const { sections } = parseCreditsGrid(grid);
  const byId = new Map(roll.blocks.map((b) => [b.id, b]));
  const rowIndex = new Map<string, { blockId: string; type: RowsBlock["type"]; row: AnyRow }>();
  for (const b of roll.blocks) {
    if (b.type === "pairs" || b.type === "names" || b.type === "song") {
      for (const row of b.rows as AnyRow[]) rowIndex.set(row.id, { blockId: b.id, type: b.type, row });
    }
  }
  const taken = new Set<string>();
  const matched = new Set<string>();
  const summary: SheetImportSummary = { mode: "merge", updated: 0, added: 0, removed: 0, logosKept: 0 };
  const blocks: Block[] = [];
  for (const section of sections) {
    const block = section.blockId && !taken.has(section.blockId) ? byId.get(section.blockId) : undefined;
    if (!block) {
      const made = sectionToBlocks(section);
      summary.added += total(made);
      blocks.push(...made);
      continue;
    }
    taken.add(block.id);
    if (block.type === "logo") {
      summary.logosKept++;
      blocks.push(block);
    } else if (block.type === "card" || block.type === "text") {
      const merged = mergeLines(block, section);
      if (merged.updated) summary.updated++;
      blocks.push(merged.block);
    } else {
      const rows: AnyRow[] = [];
      for (const r of section.rows) {
        const known = r.rowId ? rowIndex.get(r.rowId) : undefined;
        if (known && !matched.has(r.rowId) && known.type === block.type) {
          matched.add(r.rowId);
          const next = updatedRow(block.type, known.row, r);
          if (known.blockId !== block.id || !sameRow(next, known.row)) summary.updated++;
          rows.push(next);
        } else {
          summary.added++;
          rows.push(freshRow(block.type, r));
        }
      }
      blocks.push({ ...block, ...(section.heading ? { heading: section.heading } : {}), rows } as Block);
    }
  }
  for (const b of roll.blocks) {
    if (b.type === "card" || b.type === "text" || b.type === "logo") {
      if (!taken.has(b.id)) summary.removed += Math.max(1, itemCount(b));
    } else {
      summary.removed += (b.rows as AnyRow[]).filter((r) => !matched.has(r.id)).length;
      if (!taken.has(b.id) && b.rows.length === 0) summary.removed += 1;
    }
  }
  return { blocks, summary };
}

export function applySheetImport(roll: Pick<Roll, "blocks">, grid: Grid, mode: SheetImportMode): SheetImportResult {
  if (mode === "merge") return mergeSheet(roll, grid);
  const made = parseCreditsGrid(grid).sections.flatMap(sectionToBlocks);
  const summary: SheetImportSummary = { mode, updated: 0, added: total(made), removed: 0, logosKept: 0 };
  if (mode === "add") return { blocks: [...roll.blocks, ...made], summary };
  summary.removed = total(roll.blocks);
  return { blocks: made, summary };
}

const count = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function importSummaryText(s: SheetImportSummary): string {
  if (s.mode === "merge") {
    const kept = s.logosKept > 0 ? `keeps ${count(s.logosKept, "logo section")} and all styling` : "keeps your styling";
    return `Merge: ${count(s.updated, "row")} updated, ${s.added} added, ${s.removed} removed · ${kept}.`;
  }
  if (s.mode === "add") return `Adds ${count(s.added, "row")} to the end of the roll.`;
  const removed = s.removed > 0 ? ` (removes ${count(s.removed, "existing row")})` : "";
  return `Replaces everything with ${count(s.added, "row")} from the sheet${removed}.`;
}
