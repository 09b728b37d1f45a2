// The roll seen as a two-column spreadsheet (Role, Name): grid rows and cells,
// which roll field each cell writes, the rectangular selection and its moves,
// and the gestures (copy, paste with spill, fill down, clear, delete, find and
// replace) turned into cell patches and roll actions. Pure over roll and grid.
import { blockPhase, logoCaptionLines, newBlock, newId, type Block, type BlockType, type Roll } from "../model";
import type { RollAction } from "../edit";
import { isMisspelt, type WordSet } from "../lexicon/spell";

export type SongSubField = "writtenBy" | "performedBy" | "publishedBy" | "courtesyOf" | "licensedBy" | "details";

export interface SheetGridRow {
  key: string;
  kind: "section" | "credit";
  blockId: string;
  rowId?: string;
  blockType: BlockType;
  sub?: SongSubField;
  role: string;
  name: string;
  phase?: number;
}

export const songSubRows: readonly [SongSubField, string][] = [
  ["writtenBy", "Written by"],
  ["performedBy", "Performed by"],
  ["publishedBy", "Published by"],
  ["courtesyOf", "Courtesy of"],
  ["licensedBy", "License line"],
  ["details", "Other"],
];

export const lineSeparator = " / ";

const joinLines = (lines: readonly string[]) => lines.join(lineSeparator);
export const splitLines = (text: string) => text.split(lineSeparator);

function logoSummary(block: Extract<Block, { type: "logo" }>): string {
  const n = block.logos.length;
  const what = block.picture ? "Picture" : `${n} ${n === 1 ? "logo" : "logos"}`;
  return [what, ...logoCaptionLines(block), "edit in the editor"].join(" · ");
}

function rowsOfBlock(block: Block): SheetGridRow[] {
  const out: SheetGridRow[] = [];
  const base = { blockId: block.id, blockType: block.type };
  if (block.heading && block.type !== "card" && block.type !== "text") {
    out.push({
      ...base,
      key: `s:${block.id}`,
      kind: "section",
      role: block.heading,
      name: "",
      phase: blockPhase(block),
    });
  }
  switch (block.type) {
    case "pairs":
      for (const r of block.rows)
        out.push({ ...base, key: `${block.id}:${r.id}`, kind: "credit", rowId: r.id, role: r.role, name: r.name });
      break;
    case "names":
      for (const r of block.rows)
        out.push({ ...base, key: `${block.id}:${r.id}`, kind: "credit", rowId: r.id, role: "", name: r.name });
      break;
    case "song":
      for (const r of block.rows) {
        out.push({ ...base, key: `${block.id}:${r.id}`, kind: "credit", rowId: r.id, role: r.title, name: "" });
        for (const [field, label] of songSubRows) {
          out.push({
            ...base,
            key: `${block.id}:${r.id}:${field}`,
            kind: "credit",
            rowId: r.id,
            sub: field,
            role: label,
            name: r[field] ?? "",
          });
        }
      }
      break;
    case "card":
      out.push({ ...base, key: `c:${block.id}`, kind: "credit", role: block.label, name: joinLines(block.lines) });
      break;
    case "text":
      out.push({ ...base, key: `t:${block.id}`, kind: "credit", role: "", name: joinLines(block.lines) });
      break;
    case "logo":
      out.push({ ...base, key: `l:${block.id}`, kind: "credit", role: "", name: logoSummary(block) });
      break;
  }
  return out;
}

// Rows are kept per block object: an edit replaces one block, so only its rows are made again.
const rowsByBlock = new WeakMap<Block, SheetGridRow[]>();

export function sheetRows(roll: Pick<Roll, "blocks">): SheetGridRow[] {
  return roll.blocks.flatMap((block) => {
    let rows = rowsByBlock.get(block);
    if (!rows) rowsByBlock.set(block, (rows = rowsOfBlock(block)));
    return rows;
  });
}

// ------------------------------------------------------------ cells

export interface SheetCell {
  value: string;
  editable: boolean;
}

/** Where a cell writes: the block, the row (absent for headings, cards and text) and the field. */
export interface CellAddress {
  blockId: string;
  rowId?: string;
  field: string;
}

export interface SheetCells {
  grid: SheetCell[][];
  addresses: (CellAddress | null)[][];
}

export interface SheetEdit extends CellAddress {
  value: string;
}

function leftField(row: SheetGridRow): string | null {
  if (row.blockType === "card") return "label";
  if (row.blockType === "song") return row.sub ? null : "title";
  return "role";
}

function rightField(row: SheetGridRow): string {
  if (row.sub) return row.sub;
  if (row.blockType === "card" || row.blockType === "text") return "lines";
  return "name";
}

const at = (row: SheetGridRow, field: string): CellAddress =>
  row.rowId ? { blockId: row.blockId, rowId: row.rowId, field } : { blockId: row.blockId, field };

function rowCells(row: SheetGridRow, canEdit: boolean): [SheetCell[], (CellAddress | null)[]] {
  if (row.kind === "section")
    return [
      [
        { value: row.role, editable: canEdit },
        { value: "", editable: false },
      ],
      [at(row, "heading"), null],
    ];
  const lf = leftField(row);
  const leftEditable =
    canEdit && lf !== null && row.blockType !== "names" && row.blockType !== "text" && row.blockType !== "logo";
  const rightEditable = canEdit && row.blockType !== "logo" && !(row.blockType === "song" && !row.sub);
  return [
    [
      { value: row.role, editable: leftEditable },
      { value: row.name, editable: rightEditable },
    ],
    [lf !== null && (leftEditable || row.blockType === "names") ? at(row, lf) : null, at(row, rightField(row))],
  ];
}

// Cells are kept per row object, which lives as long as its block is unchanged.
const cellsByRow = [
  new WeakMap<SheetGridRow, ReturnType<typeof rowCells>>(),
  new WeakMap<SheetGridRow, ReturnType<typeof rowCells>>(),
];

export function sheetCells(rows: readonly SheetGridRow[], canEdit: boolean): SheetCells {
  const cache = cellsByRow[canEdit ? 1 : 0];
  const grid: SheetCell[][] = new Array(rows.length);
  const addresses: (CellAddress | null)[][] = new Array(rows.length);
  for (let i = 0; i < rows.length; i++) {
    let made = cache.get(rows[i]);
    if (!made) cache.set(rows[i], (made = rowCells(rows[i], canEdit)));
    grid[i] = made[0];
    addresses[i] = made[1];
  }
  return { grid, addresses };
}

const cellOf = (cells: SheetCells, r: number, c: number): SheetCell =>
  cells.grid[r]?.[c] ?? { value: "", editable: false };

// ------------------------------------------------------------ selection

export interface CellPos {
  r: number;
  c: number;
}

export interface SheetSelection {
  anchor: CellPos;
  focus: CellPos;
}

export interface Rect {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export const columnCount = 2;

export function selectionRect(sel: SheetSelection): Rect {
  return {
    top: Math.min(sel.anchor.r, sel.focus.r),
    bottom: Math.max(sel.anchor.r, sel.focus.r),
    left: Math.min(sel.anchor.c, sel.focus.c),
    right: Math.max(sel.anchor.c, sel.focus.c),
  };
}

export type Move = "up" | "down" | "left" | "right" | "rowStart" | "rowEnd" | "top" | "bottom";

export function moveCell(pos: CellPos, move: Move, rowCount: number): CellPos {
  const lastR = Math.max(0, rowCount - 1);
  const lastC = columnCount - 1;
  const clampR = (r: number) => Math.min(lastR, Math.max(0, r));
  const clampC = (c: number) => Math.min(lastC, Math.max(0, c));
  switch (move) {
    case "up":
      return { r: clampR(pos.r - 1), c: pos.c };
    case "down":
      return { r: clampR(pos.r + 1), c: pos.c };
    case "left":
      return { r: pos.r, c: clampC(pos.c - 1) };
    case "right":
      return { r: pos.r, c: clampC(pos.c + 1) };
    case "rowStart":
      return { r: pos.r, c: 0 };
    case "rowEnd":
      return { r: pos.r, c: lastC };
    case "top":
      return { r: 0, c: pos.c };
    case "bottom":
      return { r: lastR, c: pos.c };
  }
}

/** The next (or previous) editable cell in reading order, wrapping; the same position when there is none. */
export function nextEditable(cells: SheetCells, pos: CellPos, backwards = false): CellPos {
  const total = cells.grid.length * columnCount;
  if (total === 0) return pos;
  const start = pos.r * columnCount + pos.c;
  for (let step = 1; step < total; step++) {
    const i = (((start + (backwards ? -step : step)) % total) + total) % total;
    const r = Math.floor(i / columnCount);
    const c = i % columnCount;
    if (cellOf(cells, r, c).editable) return { r, c };
  }
  return pos;
}

export function selectAll(rowCount: number): SheetSelection {
  return { anchor: { r: 0, c: 0 }, focus: { r: Math.max(0, rowCount - 1), c: columnCount - 1 } };
}

export function selectColumn(c: number, rowCount: number): SheetSelection {
  return { anchor: { r: 0, c }, focus: { r: Math.max(0, rowCount - 1), c } };
}

// ------------------------------------------------------------ clipboard

export function copySelection(cells: SheetCells, sel: SheetSelection): string {
  const { top, bottom, left, right } = selectionRect(sel);
  const lines: string[] = [];
  for (let r = top; r <= bottom; r++) {
    const values: string[] = [];
    for (let c = left; c <= right; c++) values.push(cellOf(cells, r, c).value);
    lines.push(values.join("\t"));
  }
  return lines.join("\n");
}

export function parseTsv(text: string): string[][] {
  const lines = text.replace(/\r\n?/g, "\n").split("\n");
  while (lines.length > 1 && lines[lines.length - 1].trim() === "") lines.pop();
  return lines.map((l) => l.split("\t"));
}

export interface Spill {
  blockId: string;
  afterRowId?: string;
  rows: { role: string; name: string }[];
}

function patchIfChanged(cells: SheetCells, r: number, c: number, value: string, out: SheetEdit[]): void {
  const cell = cellOf(cells, r, c);
  const address = cells.addresses[r]?.[c];
  if (cell.editable && address && cell.value !== value) out.push({ ...address, value });
}

function lastCreditRowOf(rows: readonly SheetGridRow[], from: number): number {
  const blockId = rows[from]?.blockId;
  let last = from;
  for (let i = from; i < rows.length && rows[i].blockId === blockId; i++) if (rows[i].kind === "credit") last = i;
  return last;
}

export function pasteCells(
  cells: SheetCells,
  rows: readonly SheetGridRow[],
  sel: SheetSelection,
  pasted: string[][],
): { patches: SheetEdit[]; spill: Spill | null } {
  const rect = selectionRect(sel);
  let values = pasted;
  const oneValue = pasted.length === 1 && pasted[0].length === 1;
  if (oneValue && (rect.bottom > rect.top || rect.right > rect.left)) {
    values = Array.from({ length: rect.bottom - rect.top + 1 }, () =>
      Array.from({ length: rect.right - rect.left + 1 }, () => pasted[0][0]),
    );
  }
  const startRow = rows[rect.top];
  let startC = rect.left;
  if (
    startRow?.kind === "credit" &&
    startRow.blockType === "names" &&
    startC === 0 &&
    values.every((v) => v.length <= 1)
  )
    startC = 1;
  const patches: SheetEdit[] = [];
  if (!startRow) return { patches, spill: null };
  const last = lastCreditRowOf(rows, rect.top);
  const spilled: { role: string; name: string }[] = [];
  values.forEach((line, k) => {
    const r = rect.top + k;
    if (r <= last) {
      line.forEach((value, j) => {
        if (startC + j < columnCount) patchIfChanged(cells, r, startC + j, value, patches);
      });
      return;
    }
    const cut = line.slice(0, columnCount - startC);
    spilled.push(startC === 0 ? { role: cut[0] ?? "", name: cut[1] ?? "" } : { role: "", name: cut[0] ?? "" });
  });
  const type = startRow.blockType;
  if (spilled.length === 0 || (type !== "pairs" && type !== "names")) return { patches, spill: null };
  const lastRowId = rows[last]?.rowId;
  return { patches, spill: { blockId: startRow.blockId, afterRowId: lastRowId, rows: spilled } };
}

export function fillDown(cells: SheetCells, sel: SheetSelection): SheetEdit[] {
  const { top, bottom, left, right } = selectionRect(sel);
  const patches: SheetEdit[] = [];
  for (let c = left; c <= right; c++) {
    const value = cellOf(cells, top, c).value;
    for (let r = top + 1; r <= bottom; r++) patchIfChanged(cells, r, c, value, patches);
  }
  return patches;
}

function clearRect(cells: SheetCells, rect: Rect, skip: (r: number) => boolean = () => false): SheetEdit[] {
  const patches: SheetEdit[] = [];
  for (let r = rect.top; r <= rect.bottom; r++) {
    if (skip(r)) continue;
    for (let c = rect.left; c <= rect.right; c++)
      if (cellOf(cells, r, c).value !== "") patchIfChanged(cells, r, c, "", patches);
  }
  return patches;
}

export function clearCells(cells: SheetCells, sel: SheetSelection): SheetEdit[] {
  return clearRect(cells, selectionRect(sel));
}

/** Delete: sections wholly inside the selection go with their block; every other cell is cleared. */
export function deleteCells(
  cells: SheetCells,
  rows: readonly SheetGridRow[],
  sel: SheetSelection,
): { patches: SheetEdit[]; blocks: string[] } {
  const rect = selectionRect(sel);
  const fullWidth = rect.left === 0 && rect.right === columnCount - 1;
  const blocks = new Set<string>();
  for (let r = rect.top; r <= rect.bottom; r++) {
    const row = rows[r];
    if (row?.kind !== "section") continue;
    let lastLine = r;
    while (lastLine + 1 < rows.length && rows[lastLine + 1].blockId === row.blockId) lastLine++;
    const onlyHeader = rect.top === r && rect.bottom === r && rect.left === 0 && rect.right === 0 && lastLine === r;
    if (rect.bottom >= lastLine && (fullWidth || onlyHeader)) blocks.add(row.blockId);
  }
  const patches = clearRect(cells, rect, (r) => blocks.has(rows[r]?.blockId ?? ""));
  return { patches, blocks: [...blocks] };
}

export function findCells(cells: SheetCells, query: string): CellPos[] {
  const q = query.trim().toLowerCase();
  if (!q) return [];
  const out: CellPos[] = [];
  cells.grid.forEach((row, r) =>
    row.forEach((cell, c) => {
      if (cell.value.toLowerCase().includes(q)) out.push({ r, c });
    }),
  );
  return out;
}

const regexSpecials = /[.*+?^${}()|[\]\\]/g;

export function replaceAll(cells: SheetCells, query: string, replacement: string, sel?: SheetSelection): SheetEdit[] {
  const q = query.trim();
  if (!q) return [];
  const pattern = new RegExp(q.replace(regexSpecials, "\\$&"), "gi");
  const rect = sel ? selectionRect(sel) : null;
  const patches: SheetEdit[] = [];
  cells.grid.forEach((row, r) =>
    row.forEach((cell, c) => {
      if (rect && (r < rect.top || r > rect.bottom || c < rect.left || c > rect.right)) return;
      if (!cell.editable) return;
      // A function keeps the replacement literal: "$&" is written as typed.
      const next = cell.value.replace(pattern, () => replacement);
      if (next !== cell.value) patchIfChanged(cells, r, c, next, patches);
    }),
  );
  return patches;
}

// ------------------------------------------------------------ edits to actions

export function editActions(roll: Pick<Roll, "blocks">, edits: readonly SheetEdit[]): RollAction[] {
  const actions: RollAction[] = [];
  for (const e of edits) {
    if (e.field === "heading") actions.push({ type: "setBlockMeta", id: e.blockId, patch: { heading: e.value } });
    else if (e.field === "label") actions.push({ type: "setCardLabel", id: e.blockId, label: e.value });
    else if (e.field === "lines") {
      const isText = roll.blocks.find((b) => b.id === e.blockId)?.type === "text";
      actions.push({ type: isText ? "setTextLines" : "setCardLines", id: e.blockId, lines: splitLines(e.value) });
    } else if (e.rowId)
      actions.push({ type: "updateRow", blockId: e.blockId, rowId: e.rowId, patch: { [e.field]: e.value } });
  }
  return actions;
}

type AnyRow = { id: string } & Record<string, unknown>;

function madeRow(type: BlockType, v: { role: string; name: string }): AnyRow | null {
  const id = newId("r");
  if (type === "pairs") return { id, role: v.role, name: v.name };
  if (type === "names") return { id, name: v.name || v.role };
  if (type === "song") return { id, title: v.role || v.name, details: "", writtenBy: "", performedBy: "" };
  return null;
}

/** New rows after a row (or at the end or top of the block), made here so that their ids are known. */
export function addRows(
  roll: Roll,
  blockId: string,
  afterRowId: string | undefined,
  values: readonly { role: string; name: string }[],
  place: "end" | "top" = "end",
): { actions: RollAction[]; rowIds: string[] } {
  const block = roll.blocks.find((b) => b.id === blockId);
  if (!block || !("rows" in block)) return { actions: [], rowIds: [] };
  const fresh = values.map((v) => madeRow(block.type, v)).filter((r): r is AnyRow => r !== null);
  if (fresh.length === 0) return { actions: [], rowIds: [] };
  const rows = block.rows as unknown as AnyRow[];
  const after = afterRowId === undefined ? -1 : rows.findIndex((r) => r.id === afterRowId);
  const index = after >= 0 ? after + 1 : afterRowId === undefined && place === "top" ? 0 : rows.length;
  const next = [...rows.slice(0, index), ...fresh, ...rows.slice(index)];
  return { actions: [{ type: "setBlockMeta", id: blockId, patch: { rows: next } }], rowIds: fresh.map((r) => r.id) };
}

export const deleteRows = (rows: readonly { blockId: string; rowId: string }[]): RollAction[] =>
  rows.map((r) => ({ type: "removeRow", blockId: r.blockId, rowId: r.rowId }));

export const deleteBlocks = (ids: readonly string[]): RollAction[] => ids.map((id) => ({ type: "removeBlock", id }));

/** A new credits section at the end, named in capitals; nothing for a blank name. */
export function addSection(name: string): RollAction[] {
  const heading = name.trim().toUpperCase();
  if (!heading) return [];
  const block = newBlock("pairs");
  return [
    { type: "addBlock", block },
    { type: "setBlockMeta", id: block.id, patch: { heading, rows: [] } },
  ];
}

export function moveRowsAction(
  rowIds: string[],
  toBlockId: string,
  afterRowId: string | undefined,
  toEnd: boolean,
): RollAction {
  return { type: "moveRows", rowIds, toBlockId, ...(afterRowId ? { afterRowId } : {}), ...(toEnd ? { toEnd } : {}) };
}

/** "{n} credit(s)" under a section header: its credit rows, song details not counted. */
export function sectionCountLabel(rows: readonly SheetGridRow[], sectionIndex: number): string {
  let n = 0;
  for (let i = sectionIndex + 1; i < rows.length && rows[i].kind !== "section"; i++) if (!rows[i].sub) n++;
  return `${n} ${n === 1 ? "credit" : "credits"}`;
}

const spellFields: ReadonlySet<string> = new Set(["role", "heading", "label", "title"]);
const wordRun = /\p{L}[\p{L}'’.-]*/gu;

export interface TextRun {
  text: string;
  misspelt: boolean;
}

/** A cell's text cut into runs, words the spell checker rejects marked; only for the fields that are checked. */
export function spellingRuns(
  words: WordSet | null,
  field: string | undefined,
  editable: boolean,
  text: string,
): TextRun[] {
  if (!words || !editable || !field || !spellFields.has(field)) return [{ text, misspelt: false }];
  const runs: TextRun[] = [];
  let last = 0;
  for (const m of text.matchAll(wordRun)) {
    if (m.index > last) runs.push({ text: text.slice(last, m.index), misspelt: false });
    runs.push({ text: m[0], misspelt: isMisspelt(words, m[0]) });
    last = m.index + m[0].length;
  }
  if (last < text.length) runs.push({ text: text.slice(last), misspelt: false });
  return runs;
}

const personFills = ["#9c3d86", "#2a7a45", "#7a41c0", "#7e6a1b", "#45577f", "#bb3a6c", "#7a4a2f", "#6d3560"];
export const personInks = personFills.map((fill) => ({ fill, ink: "#f7f7f8" }));

export function personInk(id: string, colorIndex?: number): { fill: string; ink: string } {
  if (Number.isInteger(colorIndex) && colorIndex! >= 0 && colorIndex! < personInks.length)
    return personInks[colorIndex!];
  const key = id.trim();
  if (!key) return personInks[0];
  let h = 0;
  for (let i = 0; i < key.length; i++) h = (h * 31 + key.charCodeAt(i)) >>> 0;
  return personInks[h % personInks.length];
}
