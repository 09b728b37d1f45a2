// Merging reviewers' browser edits into a roll: rows moved between sections
// first, then each section's edits in order, then the sections the browser
// made, then the ending's answers. Pure: the same roll and edits give the same
// result, so the review can preview exactly what accepting will do.
import { applyMoveRows } from "../edit/rowMoves";
import { endingState } from "../model/ending";
import { buildEnding, endingLogoFiles } from "../model/endingBuild";
import type { Block, Roll } from "../model/roll";
import { matchCardMode, splitGroupEnd } from "../model/splits";
import {
  applyStagedEdit,
  blockOfRow,
  expandHolds,
  firstPlace,
  isEndingEdit,
  isSectionCreator,
  isSectionDelete,
  orderStagedEdits,
  parseEndingAnswers,
  resolveAfter,
  rowIn,
  songFields,
  type StagedEdit,
  type StagedKind,
} from "./stagedEdits";

export interface StagedEditOutcome {
  id: string;
  kind: StagedKind;
  blockId: string;
  rowId: string | null;
  field: string;
  section: string;
  rowLabel: string | null;
  localValue: string | null;
  oldValue: string | null;
  newValue: string | null;
  conflict: boolean;
}

export interface StagedSummary {
  updated: number;
  added: number;
  removed: number;
  moved: number;
  skipped: number;
}

export interface StagedMerge {
  roll: Roll;
  summary: StagedSummary;
  appliedIds: string[];
  skippedIds: string[];
  heldIds: string[];
  outcomes: StagedEditOutcome[];
}

export interface MergeOptions {
  hold?: Iterable<string>;
  keepLocal?: Iterable<string>;
}

const applied: ReadonlySet<StagedKind> = new Set(["added", "removed", "updated", "moved", "kept"]);
const newSpaceBefore = 90;

/** Rows the browser moved into another section go there first, so later edits find them. */
export function applySectionMoves(
  roll: Roll,
  edits: readonly StagedEdit[],
  held: ReadonlySet<string>,
): { roll: Roll; edits: StagedEdit[] } {
  const ids = new Set(roll.blocks.map((b) => b.id));
  const moves = edits.filter((e) => {
    if (e.op !== "move" || !e.row_id || held.has(e.id) || !ids.has(e.block_id)) return false;
    const from = blockOfRow(roll, e.row_id);
    return !!from && from.id !== e.block_id;
  });
  const createdIn = (target: string, row: string) =>
    edits.some(
      (c) =>
        c.block_id === target &&
        c.row_id === row &&
        (c.op ?? "set") === "set" &&
        (c.old_value ?? "") === "" &&
        !held.has(c.id),
    );
  let next = roll;
  for (const e of moves) {
    const after = e.after_row_id;
    const fits =
      !after ||
      rowIn(
        next.blocks.find((b) => b.id === e.block_id),
        after,
      ) !== undefined ||
      moves.some((m) => m.row_id === after && m.block_id === e.block_id) ||
      createdIn(e.block_id, after);
    if (fits) next = applyMoveRows(next, { rowIds: [e.row_id!], toBlockId: e.block_id, toEnd: true });
  }
  if (next === roll) return { roll, edits: [...edits] };
  const redirected = edits.map((e) => {
    if (!e.row_id) return e;
    const was = blockOfRow(roll, e.row_id);
    const now = blockOfRow(next, e.row_id);
    return now && was && now.id !== was.id && e.block_id !== now.id ? { ...e, block_id: now.id } : e;
  });
  return { roll: next, edits: redirected };
}

const zero = (): StagedSummary => ({ updated: 0, added: 0, removed: 0, moved: 0, skipped: 0 });
const isNewRowEdit = (e: StagedEdit, roll: Roll) =>
  !!e.row_id && (e.op ?? "set") === "set" && (e.old_value ?? "") === "" && !blockOfRow(roll, e.row_id);

interface Walk {
  held: ReadonlySet<string>;
  keep: ReadonlySet<string>;
  heldAfter: Map<string, string | null>;
  kinds: Map<string, StagedKind>;
  summary: StagedSummary;
}

function walkGroup(block: Block, group: readonly StagedEdit[], w: Walk): Block {
  const gone = new Set(
    group.filter((e) => e.op === "delete" && e.row_id && !w.held.has(e.id) && !w.keep.has(e.id)).map((e) => e.row_id),
  );
  let b = block;
  for (const e of group) {
    if (w.held.has(e.id)) w.kinds.set(e.id, "held");
    else if (w.keep.has(e.id)) w.kinds.set(e.id, "kept");
    else if (e.op !== "delete" && e.row_id && gone.has(e.row_id)) w.kinds.set(e.id, "removed");
    else {
      const r = applyStagedEdit(b, e, w.heldAfter);
      if (!r) w.kinds.set(e.id, "skipped");
      else {
        b = r.block;
        w.kinds.set(e.id, r.kind);
        w.summary[r.kind]++;
      }
    }
  }
  return b;
}

function newSection(id: string, creator: StagedEdit, group: readonly StagedEdit[], blocks: readonly Block[]): Block {
  const song = group.some((e) => !!e.row_id && songFields.includes(e.field));
  const base: Block = song
    ? { id, type: "song", heading: creator.new_value ?? "", spaceBefore: newSpaceBefore, rows: [], columns: 2 }
    : { id, type: "pairs", heading: creator.new_value ?? "", spaceBefore: newSpaceBefore, rows: [] };
  return matchCardMode(base, blocks, false);
}

function place(out: Block[], block: Block, after: string | null): void {
  if (after === firstPlace) {
    out.unshift(block);
    return;
  }
  const i = after ? out.findIndex((b) => b.id === after) : -1;
  if (i < 0) out.push(block);
  else out.splice(splitGroupEnd(out, i), 0, block);
}

function mergeSections(roll: Roll, edits: readonly StagedEdit[], options: MergeOptions): StagedMerge {
  if (edits.length === 0) return { roll, summary: zero(), appliedIds: [], skippedIds: [], heldIds: [], outcomes: [] };
  const sorted = orderStagedEdits(edits);
  const held = expandHolds(roll, sorted, options.hold ?? []);
  const moved = applySectionMoves(roll, sorted, held);
  const base = moved.roll;
  const known = new Set(base.blocks.map((b) => b.id));
  const w: Walk = {
    held,
    keep: new Set(options.keepLocal ?? []),
    heldAfter: new Map(),
    kinds: new Map(),
    summary: zero(),
  };
  const heldSections = new Map<string, string | null>();
  for (const e of moved.edits) {
    if (!held.has(e.id)) continue;
    // the row's other edits carry no place of their own; the first one that names one counts
    if (isNewRowEdit(e, base) && !w.heldAfter.get(e.row_id!)) w.heldAfter.set(e.row_id!, e.after_row_id || null);
    if (isSectionCreator(e) && !known.has(e.block_id)) heldSections.set(e.block_id, e.after_row_id || null);
  }
  const groups = new Map<string, StagedEdit[]>();
  for (const e of moved.edits) groups.set(e.block_id, [...(groups.get(e.block_id) ?? []), e]);

  const out: Block[] = [];
  for (const block of base.blocks) {
    const group = groups.get(block.id);
    groups.delete(block.id);
    if (!group) out.push(block);
    else if (group.some((e) => isSectionDelete(e) && !held.has(e.id) && !w.keep.has(e.id))) {
      for (const e of group) w.kinds.set(e.id, "removed");
      w.summary.removed++;
    } else out.push(walkGroup(block, group, w));
  }
  for (const [id, group] of groups) {
    const creator = group.find(isSectionCreator);
    if (!creator || held.has(creator.id)) {
      for (const e of group) w.kinds.set(e.id, held.has(e.id) ? "held" : "skipped");
      continue;
    }
    w.kinds.set(creator.id, "added");
    w.summary.added++;
    const rest = group.filter((e) => e !== creator);
    const block = walkGroup(newSection(id, creator, rest, base.blocks), rest, w);
    place(out, block, resolveAfter(creator.after_row_id, heldSections));
  }

  const s = w.summary;
  const changed = s.updated + s.added + s.removed + s.moved > 0;
  const merged = changed ? { ...base, blocks: out } : base;
  const effective = new Map(moved.edits.map((e) => [e.id, e]));
  return finish(roll, merged, edits, effective, w.kinds, s);
}

function finish(
  before: Roll,
  merged: Roll,
  edits: readonly StagedEdit[],
  effective: ReadonlyMap<string, StagedEdit>,
  kinds: ReadonlyMap<string, StagedKind>,
  summary: StagedSummary,
): StagedMerge {
  const outcomes = edits.map((e) => outcomeOf(before, merged, effective.get(e.id) ?? e, kinds.get(e.id) ?? "skipped"));
  const ids = (pick: (k: StagedKind) => boolean) => outcomes.filter((o) => pick(o.kind)).map((o) => o.id);
  summary.skipped = ids((k) => k === "skipped").length;
  return {
    roll: merged,
    summary,
    appliedIds: ids((k) => applied.has(k)),
    skippedIds: ids((k) => k === "skipped"),
    heldIds: ids((k) => k === "held"),
    outcomes,
  };
}

/** What the roll holds now in the place the edit touches, or null when nothing is known. */
function localValueOf(roll: Roll, e: StagedEdit): string | null {
  if (e.row_id) {
    const row = blockOfRow(roll, e.row_id)?.rows.find((r) => r.id === e.row_id) as Record<string, unknown> | undefined;
    if (!row) return null;
    const v = e.op === "move" || e.op === "delete" ? (row.name ?? row.title) : row[e.field];
    return typeof v === "string" ? v : null;
  }
  const block = roll.blocks.find((b) => b.id === e.block_id);
  if (!block) return null;
  if (e.field === "heading" || e.field === "__block") return block.heading;
  if (block.type === "card" && e.field === "label") return block.label;
  if ((block.type === "card" || block.type === "text") && e.field === "lines") return block.lines.join(" / ");
  return null;
}

function rowLabelOf(rolls: readonly Roll[], rowId: string | null): string | null {
  if (!rowId) return null;
  for (const roll of rolls) {
    const block = blockOfRow(roll, rowId);
    const row = rowIn(block, rowId) as Record<string, unknown> | undefined;
    if (!block || !row) continue;
    const label = block.type === "pairs" ? row.role : block.type === "song" ? row.title : undefined;
    return typeof label === "string" && label.trim() !== "" ? label : null;
  }
  return null;
}

function outcomeOf(before: Roll, merged: Roll, e: StagedEdit, kind: StagedKind): StagedEditOutcome {
  const localValue = localValueOf(before, e);
  // the section and the credit as the user knows them now; a new one as the edits make it
  const block = before.blocks.find((b) => b.id === e.block_id) ?? merged.blocks.find((b) => b.id === e.block_id);
  const set = (e.op ?? "set") === "set";
  const old = e.old_value ?? "";
  return {
    id: e.id,
    kind,
    blockId: e.block_id,
    rowId: e.row_id,
    field: e.field,
    section: block?.heading ?? "",
    rowLabel: rowLabelOf([before, merged], e.row_id),
    localValue,
    oldValue: e.old_value,
    newValue: e.new_value,
    conflict: set && old !== "" && localValue !== null && localValue !== old,
  };
}

/** The browser edits merged into the roll: `hold` keeps edits out, `keepLocal` settles them keeping the roll as is. */
export function mergeStagedEdits(roll: Roll, edits: readonly StagedEdit[], options: MergeOptions = {}): StagedMerge {
  const endings = edits.filter(isEndingEdit);
  if (endings.length === 0) return mergeSections(roll, edits, options);
  const rest = mergeSections(
    roll,
    edits.filter((e) => !isEndingEdit(e)),
    options,
  );
  const hold = new Set(options.hold ?? []);
  const keep = new Set(options.keepLocal ?? []);
  const answers = endingState(roll)?.answers;
  const localValue = answers ? JSON.stringify(answers) : null;
  let out = rest.roll;
  const mine = new Map<string, StagedEditOutcome>();
  for (const e of endings) {
    const parsed = hold.has(e.id) || keep.has(e.id) ? null : parseEndingAnswers(e.new_value);
    const kind: StagedKind = hold.has(e.id) ? "held" : keep.has(e.id) ? "kept" : parsed ? "updated" : "skipped";
    if (parsed) out = buildEnding(out, parsed, endingLogoFiles(out));
    mine.set(e.id, {
      id: e.id,
      kind,
      blockId: e.block_id,
      rowId: null,
      field: e.field,
      section: "ENDING",
      rowLabel: null,
      localValue,
      oldValue: e.old_value,
      newValue: e.new_value,
      conflict: false,
    });
  }
  const theirs = new Map(rest.outcomes.map((o) => [o.id, o]));
  const outcomes = edits.map((e) => mine.get(e.id) ?? theirs.get(e.id)!);
  const endingApplied = [...mine.values()].filter((o) => applied.has(o.kind)).length;
  const ids = (pick: (k: StagedKind) => boolean) => outcomes.filter((o) => pick(o.kind)).map((o) => o.id);
  return {
    roll: out,
    summary: {
      ...rest.summary,
      updated: rest.summary.updated + endingApplied,
      skipped: ids((k) => k === "skipped").length,
    },
    appliedIds: ids((k) => applied.has(k)),
    skippedIds: ids((k) => k === "skipped"),
    heldIds: ids((k) => k === "held"),
    outcomes,
  };
}
