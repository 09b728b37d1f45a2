// The review of browser edits as the sheet shows it: outcomes grouped into
// sections and cells, the holds the user's choices imply, and the toggles.
import type { Roll } from "../model/roll";
import { mergeStagedEdits, type StagedEditOutcome } from "./stagedMerge";
import { expandHolds, type StagedEdit, type StagedKind } from "./stagedEdits";

export interface CellField {
  field: string;
  localValue: string | null;
  oldValue: string | null;
  newValue: string | null;
}

export interface ReviewCell {
  key: string;
  blockId: string;
  rowId: string | null;
  section: string;
  ids: string[];
  fields: CellField[];
  rowLabel: string | null;
  conflict: boolean;
  kind: StagedKind;
}

export interface ReviewSection {
  blockId: string;
  name: string;
  cells: ReviewCell[];
}

export interface ReviewLayout {
  sections: ReviewSection[];
  waiting: ReviewCell[];
  cells: ReviewCell[];
}

const rank: Record<StagedKind, number> = {
  removed: 5,
  skipped: 4,
  added: 3,
  moved: 2,
  held: 1.5,
  kept: 1,
  updated: 0,
};

/** The edits merged with no holds, one cell per block and row, strongest outcome first. */
export function reviewLayout(roll: Roll, edits: readonly StagedEdit[]): ReviewLayout {
  const outcomes: StagedEditOutcome[] = mergeStagedEdits(roll, edits).outcomes;
  const cells = new Map<string, ReviewCell>();
  for (const o of outcomes) {
    const key = `${o.blockId}\u0000${o.rowId ?? ""}`;
    let cell = cells.get(key);
    if (!cell) {
      cell = {
        key,
        blockId: o.blockId,
        rowId: o.rowId,
        section: o.section,
        ids: [],
        fields: [],
        rowLabel: null,
        conflict: false,
        kind: o.kind,
      };
      cells.set(key, cell);
    }
    cell.ids.push(o.id);
    cell.fields.push({ field: o.field, localValue: o.localValue, oldValue: o.oldValue, newValue: o.newValue });
    cell.rowLabel ??= o.rowLabel;
    cell.conflict ||= o.conflict;
    if (rank[o.kind] > rank[cell.kind]) cell.kind = o.kind;
  }
  const all = [...cells.values()];
  const sections = new Map<string, ReviewSection>();
  const waiting: ReviewCell[] = [];
  for (const cell of all) {
    if (cell.kind === "skipped") {
      waiting.push(cell);
      continue;
    }
    const s = sections.get(cell.blockId) ?? { blockId: cell.blockId, name: cell.section, cells: [] };
    s.cells.push(cell);
    sections.set(cell.blockId, s);
  }
  return { sections: [...sections.values()], waiting, cells: all };
}

/** The holds closed under what they imply: a held cell holds all its edits, a held maker holds what it makes. */
export function effectiveHolds(
  roll: Roll,
  edits: readonly StagedEdit[],
  cells: readonly ReviewCell[],
  holds: Iterable<string>,
): Set<string> {
  let held = new Set(holds);
  for (;;) {
    const before = held.size;
    held = expandHolds(roll, edits, held);
    for (const c of cells) if (c.ids.some((id) => held.has(id))) for (const id of c.ids) held.add(id);
    if (held.size === before) return held;
  }
}

export const isTaken = (cell: ReviewCell, held: ReadonlySet<string>) => !cell.ids.some((id) => held.has(id));

export function holdCells(holds: ReadonlySet<string>, cells: readonly ReviewCell[]): Set<string> {
  const next = new Set(holds);
  for (const c of cells) for (const id of c.ids) next.add(id);
  return next;
}

/**
 * Takes cells: their own ids leave the holds, and so does any held edit of the
 * same block (same row, or the section itself) whose hold would hold them again.
 */
export function takeCells(
  roll: Roll,
  edits: readonly StagedEdit[],
  holds: ReadonlySet<string>,
  cells: readonly ReviewCell[],
): Set<string> {
  const next = new Set(holds);
  const byId = new Map(edits.map((e) => [e.id, e]));
  for (const c of cells) {
    for (const id of c.ids) next.delete(id);
    for (const h of [...next]) {
      const e = byId.get(h);
      if (!e || e.block_id !== c.blockId || (e.row_id && e.row_id !== c.rowId)) continue;
      const forced = expandHolds(roll, edits, [h]);
      if (c.ids.some((id) => forced.has(id))) next.delete(h);
    }
  }
  return next;
}

export interface ReviewCounts {
  taken: number;
  held: number;
  dismissed: number;
  sections: number;
  conflicts: number;
}

export function reviewCounts(layout: ReviewLayout, held: ReadonlySet<string>): ReviewCounts {
  const applicable = layout.sections.flatMap((s) => s.cells);
  const taken = applicable.filter((c) => isTaken(c, held));
  return {
    taken: taken.length,
    held: applicable.length - taken.length,
    dismissed: layout.waiting.filter((c) => !isTaken(c, held)).length,
    sections: layout.sections.length,
    conflicts: applicable.filter((c) => c.conflict).length,
  };
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** The parts of "3 changes in 2 sections · 1 held · Runtime 2:01 to 2:04 · 2 also changed here". */
export function reviewSummary(
  layout: ReviewLayout,
  held: ReadonlySet<string>,
  receipt: boolean,
  runtime: { from: string; to: string } | null = null,
): string[] {
  const applicable = layout.sections.flatMap((s) => s.cells).length;
  const n = reviewCounts(layout, held);
  const parts = [`${plural(applicable, "change", "changes")} in ${plural(n.sections, "section", "sections")}`];
  if (n.held > 0) parts.push(`${n.held} held`);
  if (runtime) parts.push(`Runtime ${runtime.from} to ${runtime.to}`);
  if (!receipt && n.conflicts > 0) parts.push(`${n.conflicts} also changed here`);
  return parts;
}
