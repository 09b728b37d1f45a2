// Reviewers' edits made in the browser, as the backend stores them, and how a
// single edit lands in a block: ordering, holds that follow from other holds,
// row-move rules, the ending's answers and the accept button's wording.
import { canMoveRowsBetween as canMoveBetween } from "../edit/rowMoves";
import type { EndingAnswers, StoryKind } from "../model/ending";
import type { Block, BlockType, PairRow, Roll, SongRow } from "../model/roll";

export interface StagedEdit {
  id: string;
  block_id: string;
  row_id: string | null;
  field: string;
  old_value: string | null;
  new_value: string | null;
  op: "set" | "move" | "delete" | null;
  after_row_id: string | null;
  author_id: string | null;
  created_at: string;
  from_verification: string | null;
  held_at: string | null;
  held_value: string | null;
}

export const stagedEditColumns =
  "id, block_id, row_id, field, old_value, new_value, op, after_row_id, author_id, created_at, " +
  "from_verification, held_at, held_value";

export type StagedKind = "added" | "removed" | "updated" | "moved" | "kept" | "held" | "skipped";

export const endingBlockId = "^ending";
export const firstPlace = "^first";
export const songFields: readonly string[] = [
  "title",
  "details",
  "writtenBy",
  "performedBy",
  "publishedBy",
  "courtesyOf",
  "licensedBy",
];

type RowBlock = Extract<Block, { type: "pairs" | "names" | "song" }>;
type AnyRow = RowBlock["rows"][number];

export const isRowBlock = (b: Block | undefined): b is RowBlock =>
  b !== undefined && (b.type === "pairs" || b.type === "names" || b.type === "song");

const isSet = (e: StagedEdit) => (e.op ?? "set") === "set";
const blank = (v: string | null | undefined) => (v ?? "") === "";

export function isEndingEdit(e: Pick<StagedEdit, "block_id" | "field">): boolean {
  return e.block_id === endingBlockId && e.field === "ending";
}

export const isSectionDelete = (e: StagedEdit) => e.field === "__block" && e.op === "delete" && !e.row_id;

/** A set with no old value and no row: the browser made this section. */
export const isSectionCreator = (e: StagedEdit) => e.field === "heading" && !e.row_id && isSet(e) && blank(e.old_value);

/** An edit that makes its row exist where it names it: a move, or a first value. */
export const isRowCreator = (e: StagedEdit) => !!e.row_id && (e.op === "move" || (isSet(e) && blank(e.old_value)));

export function rowIn(block: Block | undefined, rowId: string | null): AnyRow | undefined {
  if (!isRowBlock(block) || !rowId) return undefined;
  return (block.rows as AnyRow[]).find((r) => r.id === rowId);
}

export function blockOfRow(roll: Roll, rowId: string): RowBlock | undefined {
  return roll.blocks.find((b): b is RowBlock => rowIn(b, rowId) !== undefined);
}

/**
 * The given order, except that inside a run of edits made in the same second an
 * edit placed after a row follows the edit of that run that makes that row.
 */
export function orderStagedEdits(edits: readonly StagedEdit[]): StagedEdit[] {
  const out: StagedEdit[] = [];
  for (let i = 0; i < edits.length;) {
    let end = i + 1;
    const at = edits[i].created_at;
    if (at) while (end < edits.length && edits[end].created_at === at) end++;
    out.push(...orderRun(edits.slice(i, end)));
    i = end;
  }
  return out;
}

function orderRun(run: StagedEdit[]): StagedEdit[] {
  if (run.length < 2) return run;
  const creatorsOf = (e: StagedEdit) =>
    e.after_row_id
      ? run.filter((c) => c !== e && isRowCreator(c) && c.row_id === e.after_row_id && c.block_id === e.block_id)
      : [];
  const left = [...run];
  const taken = new Set<StagedEdit>();
  const out: StagedEdit[] = [];
  while (left.length > 0) {
    let k = left.findIndex((e) => creatorsOf(e).every((c) => taken.has(c)));
    if (k < 0) k = 0; // a cycle: keep the given order
    const [e] = left.splice(k, 1);
    taken.add(e);
    out.push(e);
  }
  return out;
}

/** The held ids, with every edit of a held new section and of a held new row. */
export function expandHolds(roll: Roll, edits: readonly StagedEdit[], holdIds: Iterable<string>): Set<string> {
  const held = new Set(holdIds);
  const blocks = new Set(roll.blocks.map((b) => b.id));
  const rowExists = (id: string) => blockOfRow(roll, id) !== undefined;
  for (let grew = true; grew;) {
    grew = false;
    const heldSections = new Set(
      edits.filter((e) => held.has(e.id) && isSectionCreator(e) && !blocks.has(e.block_id)).map((e) => e.block_id),
    );
    const heldRows = new Set(
      edits
        .filter((e) => held.has(e.id) && e.row_id && isSet(e) && blank(e.old_value) && !rowExists(e.row_id))
        .map((e) => `${e.block_id}\u0000${e.row_id}`),
    );
    for (const e of edits) {
      if (held.has(e.id)) continue;
      if (heldSections.has(e.block_id) || (e.row_id && heldRows.has(`${e.block_id}\u0000${e.row_id}`))) {
        held.add(e.id);
        grew = true;
      }
    }
  }
  return held;
}

export function canMoveRowsBetween(fromType: BlockType, toType: BlockType): boolean {
  return canMoveBetween({ type: fromType }, { type: toType });
}

/** The blocks all the given rows may move into; their own block is left out when they share one. */
export function moveTargetsFor(roll: Roll, rowIds: readonly string[]): RowBlock[] {
  const from = rowIds.map((id) => blockOfRow(roll, id));
  if (from.length === 0 || from.some((b) => !b)) return [];
  const own = new Set(from.map((b) => b!.id));
  return roll.blocks.filter(
    (b): b is RowBlock =>
      isRowBlock(b) && !(own.size === 1 && own.has(b.id)) && from.every((f) => canMoveRowsBetween(f!.type, b.type)),
  );
}

// ---------------------------------------------------------------- the ending's answers

const maxText = 500;
const maxItems = 60;

const text = (v: unknown, fallback = ""): string => (typeof v === "string" ? v.slice(0, maxText) : fallback);
const flag = (v: unknown): boolean => v === true;
const stories: readonly StoryKind[] = ["fiction", "real", "none"];

function list(v: unknown): string[] | null {
  if (v === undefined) return [];
  if (!Array.isArray(v) || v.some((x) => typeof x !== "string")) return null;
  return (v as string[]).slice(0, maxItems).map((x) => x.slice(0, maxText));
}

/**
 * The Finish-the-roll answers a reviewer sent: an object with a text `owner`
 * and lists `places` and `vendors`; anything else of the wrong type is left at
 * its default and long texts and lists are cut, since the page is outside input.
 */
export function parseEndingAnswers(json: string | null): EndingAnswers | null {
  let v: unknown;
  try {
    v = JSON.parse(json ?? "");
  } catch {
    return null;
  }
  if (!v || typeof v !== "object" || Array.isArray(v)) return null;
  const o = v as Record<string, unknown>;
  if (typeof o.owner !== "string" || !Array.isArray(o.places) || !Array.isArray(o.vendors)) return null;
  const places = list(o.places);
  const vendors = list(o.vendors);
  const helped = list(o.helped);
  const otherVendors = list(o.otherVendors);
  if (!places || !vendors || !helped || !otherVendors) return null;
  const answers: EndingAnswers = {
    owner: text(o.owner),
    year: text(o.year, String(new Date().getFullYear())),
    story: stories.includes(o.story as StoryKind) ? (o.story as StoryKind) : "fiction",
    rated: flag(o.rated),
    mpa: text(o.mpa),
    iatse: flag(o.iatse),
    sag: flag(o.sag),
    places,
    helped,
    animals: flag(o.animals),
    humane: flag(o.humane),
    humaneNo: text(o.humaneNo),
    vendors,
    otherVendors,
    series: flag(o.series),
  };
  if (typeof o.legal === "string") answers.legal = o.legal.slice(0, 20 * maxText);
  if (o.picture === "animated" || o.picture === "documentary") answers.picture = o.picture;
  return answers;
}

// ---------------------------------------------------------------- one edit on one block

/** A held new row's id → the row it would follow; references to it resolve through this. */
export type HeldAfter = ReadonlyMap<string, string | null>;

/** The row an `after_row_id` really means once held new rows are passed over; null for none. */
export function resolveAfter(after: string | null, heldAfter: HeldAfter): string | null {
  const seen = new Set<string>();
  let at = after || null;
  while (at && heldAfter.has(at) && !seen.has(at)) {
    seen.add(at);
    at = heldAfter.get(at) || null;
  }
  return at;
}

function insertAfter<T extends { id: string }>(rows: readonly T[], row: T, after: string | null, top: boolean): T[] {
  const i = after ? rows.findIndex((r) => r.id === after) : -1;
  const at = i >= 0 ? i + 1 : top ? 0 : rows.length;
  return [...rows.slice(0, at), row, ...rows.slice(at)];
}

export interface AppliedEdit {
  block: Block;
  kind: "added" | "removed" | "updated" | "moved";
}

const withRows = (block: RowBlock, rows: AnyRow[]): Block => ({ ...block, rows }) as Block;

function moveInBlock(block: RowBlock, e: StagedEdit, heldAfter: HeldAfter): AppliedEdit | null {
  const rows = block.rows as AnyRow[];
  const row = rows.find((r) => r.id === e.row_id);
  if (!row) return null;
  const rest = rows.filter((r) => r !== row);
  const target = resolveAfter(e.after_row_id, heldAfter);
  if (e.after_row_id && (!target || !rest.some((r) => r.id === target))) return null;
  return { block: withRows(block, insertAfter(rest, row, target, true)), kind: "moved" };
}

function sectionField(block: Block, field: string, value: string): AppliedEdit | null {
  if (field === "heading") return { block: { ...block, heading: value }, kind: "updated" };
  if (block.type === "card" && field === "label") return { block: { ...block, label: value }, kind: "updated" };
  if (block.type === "card" && field === "lines") {
    const lines = value
      .split(" / ")
      .map((s) => s.trim())
      .filter((s) => s !== "");
    return { block: { ...block, lines }, kind: "updated" };
  }
  if (block.type === "text" && field === "lines") {
    return { block: { ...block, lines: value.split(" / ") }, kind: "updated" };
  }
  return null;
}

function newRow(block: RowBlock, e: StagedEdit, value: string): AnyRow {
  const id = e.row_id!;
  if (block.type === "pairs") {
    return { id, role: e.field === "role" ? value : "", name: e.field === "name" ? value : "" } satisfies PairRow;
  }
  if (block.type === "names") return { id, name: e.field === "name" ? value : "" };
  const song: SongRow = { id, title: "", details: "", writtenBy: "", performedBy: "" };
  return { ...song, [e.field]: value };
}

function fieldsOf(block: RowBlock): readonly string[] {
  if (block.type === "pairs") return ["role", "name"];
  if (block.type === "names") return ["name"];
  return songFields;
}

/** One edit on one block as it stands: the changed block and what happened, or null when it cannot apply. */
export function applyStagedEdit(block: Block, e: StagedEdit, heldAfter: HeldAfter = new Map()): AppliedEdit | null {
  const value = e.new_value ?? "";
  if (e.op === "move") return isRowBlock(block) && e.row_id ? moveInBlock(block, e, heldAfter) : null;
  if (e.op === "delete") {
    if (!isRowBlock(block) || !e.row_id) return null;
    return {
      block: withRows(
        block,
        (block.rows as AnyRow[]).filter((r) => r.id !== e.row_id),
      ),
      kind: "removed",
    };
  }
  if (!e.row_id) return sectionField(block, e.field, value);
  if (!isRowBlock(block) || (block.type === "song" && !songFields.includes(e.field))) return null;
  const rows = block.rows as AnyRow[];
  const i = rows.findIndex((r) => r.id === e.row_id);
  if (i < 0) {
    if (!blank(e.old_value)) return null;
    const row = newRow(block, e, value);
    return {
      block: withRows(block, insertAfter(rows, row, resolveAfter(e.after_row_id, heldAfter), false)),
      kind: "added",
    };
  }
  if (!fieldsOf(block).includes(e.field)) return null;
  const next = [...rows];
  next[i] = { ...rows[i], [e.field]: value } as AnyRow;
  return { block: withRows(block, next), kind: "updated" };
}

// ---------------------------------------------------------------- the accept button

/** taken t, held h, waiting changes dismissed w. */
export function acceptButtonLabel(t: number, h: number, w: number): string {
  if (t === 0 && h === 0) return w > 0 ? `Dismiss ${w}` : "Accept";
  const head = t === 0 ? "Hold" : h > 0 ? `Accept ${t}, hold ${h}` : "Accept";
  if (w === 0) return head;
  if (t === 0) return `Hold ${h}, dismiss ${w}`;
  return `${head}${h === 0 ? ` ${t}` : ""}, dismiss ${w}`;
}
