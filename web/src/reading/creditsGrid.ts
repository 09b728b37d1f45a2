// Spreadsheet grids of text cells read into sections of credit rows: the credits
// workbook coming back with its ids, marker-column exports, or any sheet with a
// name column; sections turned into roll blocks and an import preview.
import { newBlock, newCardSettings, newId, type Block, type BlockType, type SongRow } from "../model";

export type Grid = readonly (readonly string[])[];

export interface SheetCreditRow {
  rowId: string;
  role: string;
  name: string;
  title: string;
  writtenBy: string;
  performedBy: string;
  publishedBy: string;
  courtesyOf: string;
  licensedBy: string;
  details: string;
  blurb: string;
}

export interface CreditsSheetSection {
  blockId: string;
  type: BlockType | "";
  heading: string;
  card: boolean;
  rows: SheetCreditRow[];
}

export interface SheetImportPreview {
  blocks: Block[];
  sections: { heading: string; type: BlockType; count: number; samples: string[]; blocks: Block[] }[];
  counts: Partial<Record<BlockType, number>>;
  warning: string | null;
}

export const sheetColumns = [
  "block_name",
  "role",
  "name",
  "song_title",
  "written_by",
  "performed_by",
  "published_by",
  "courtesy_of",
  "licensed_by",
  "song_details",
  "blurb",
  "type",
  "block_id",
  "row_id",
] as const;
export type SheetColumn = (typeof sheetColumns)[number];

export const cardTypeSuffix = "+card";

const columnAliases: Readonly<Record<string, SheetColumn>> = {
  position: "role",
  job: "role",
  job_title: "role",
  person: "name",
  crew: "name",
  full_name: "name",
  credited_to: "name",
  section: "block_name",
  department: "block_name",
  heading: "block_name",
  group: "block_name",
  category: "block_name",
};
const knownColumns: ReadonlySet<string> = new Set(sheetColumns);
const blockTypes: ReadonlySet<string> = new Set(["pairs", "names", "song", "card", "text", "logo"]);

/** The column a header cell names: "Job Title" → role, "type — do not edit" → type. */
export function headerKey(cell: string): string {
  const key = cell
    .trim()
    .toLowerCase()
    .replace(/\s*[-–—].*$/s, "")
    .trim()
    .replace(/\s+/g, "_");
  return columnAliases[key] ?? key;
}

const rowFields: readonly [keyof SheetCreditRow, SheetColumn][] = [
  ["rowId", "row_id"],
  ["role", "role"],
  ["name", "name"],
  ["title", "song_title"],
  ["writtenBy", "written_by"],
  ["performedBy", "performed_by"],
  ["publishedBy", "published_by"],
  ["courtesyOf", "courtesy_of"],
  ["licensedBy", "licensed_by"],
  ["details", "song_details"],
  ["blurb", "blurb"],
];

function hasContent(row: SheetCreditRow): boolean {
  return rowFields.some(([field]) => field !== "rowId" && row[field] !== "");
}

const cellAt = (row: readonly string[] | undefined, i: number | undefined) =>
  i === undefined ? "" : (row?.[i] ?? "").trim();

function findMarkerHeader(grid: Grid): number {
  return grid.findIndex((row) => {
    const cells = row.map((c) => c.trim().toLowerCase());
    return cells.includes("@head") && cells.includes("@body");
  });
}

function findHeader(grid: Grid): { index: number; columns: Map<string, number> } | null {
  for (let r = 0; r < Math.min(10, grid.length); r++) {
    const cells = grid[r].map((c) => c.trim()).filter((c) => c !== "");
    if (cells.length === 0) continue;
    const known = cells.filter((c) => knownColumns.has(headerKey(c))).length;
    if (known < 2 && known !== cells.length) continue;
    const columns = new Map<string, number>();
    grid[r].forEach((cell, i) => {
      const key = headerKey(cell);
      if (cell.trim() !== "" && !columns.has(key)) columns.set(key, i);
    });
    if (columns.has("name")) return { index: r, columns };
  }
  return null;
}

interface DataRow {
  row: SheetCreditRow;
  section: string;
  type: string;
  blockId: string;
}

function readRow(cells: readonly string[], columns: ReadonlyMap<string, number>): DataRow {
  const row = Object.fromEntries(
    rowFields.map(([field, col]) => [field, cellAt(cells, columns.get(col))]),
  ) as unknown as SheetCreditRow;
  return {
    row,
    section: cellAt(cells, columns.get("block_name")),
    type: cellAt(cells, columns.get("type")),
    blockId: cellAt(cells, columns.get("block_id")),
  };
}

function splitType(cell: string): { base: BlockType | ""; card: boolean } {
  const lower = cell.trim().toLowerCase();
  const card = lower.endsWith(cardTypeSuffix);
  const base = card ? lower.slice(0, -cardTypeSuffix.length).trim() : lower;
  return { base: blockTypes.has(base) ? (base as BlockType) : "", card };
}

const newSection = (blockId = "", heading = ""): CreditsSheetSection => ({
  blockId,
  type: "",
  heading,
  card: false,
  rows: [],
});
const holdsRows = (s: CreditsSheetSection) => s.type !== "card" && s.type !== "text" && s.type !== "logo";

function sectionsWithIds(rows: readonly DataRow[]): CreditsSheetSection[] {
  const markerIds = new Set(rows.filter((d) => d.blockId && !d.row.rowId).map((d) => d.blockId));
  const known = new Map<string, CreditsSheetSection>();
  const sections: CreditsSheetSection[] = [];
  let current: CreditsSheetSection | null = null;
  const start = (s: CreditsSheetSection) => {
    sections.push(s);
    if (s.blockId) known.set(s.blockId, s);
    return s;
  };
  for (const d of rows) {
    const x = d.blockId;
    // Only the row that opens a section is its marker; later id-only rows (card lines) are content.
    let marker = false;
    const type = splitType(d.type);
    const content = hasContent(d.row);
    if (x && d.row.rowId && current && holdsRows(current) && (known.has(x) || markerIds.has(x))) {
      // A row moved to another section in the spreadsheet keeps its new place.
    } else if (x && known.has(x)) {
      current = known.get(x)!;
    } else if (x) {
      current = start(newSection(x));
      marker = d.row.rowId === "";
    } else if (current) {
      if ((d.section && d.section.toLowerCase() !== current.heading.toLowerCase()) || current.type === "logo")
        current = start(newSection());
    } else {
      if (!d.section && !content) continue;
      current = start(newSection());
    }
    if (!current.heading) current.heading = d.section;
    if (!current.type) current.type = type.base;
    if (marker) current.card = type.card;
    if (!marker && (content || d.row.rowId || x)) current.rows.push(d.row);
  }
  return sections;
}

const implausibleSection =
  /how to use|credit sheet|block type|\bblocks? (are|for|you)\b|useful for|logo library|licensed material/i;

function plausibleSection(name: string): boolean {
  return name !== "" && name.length <= 45 && !/[\r\n]/.test(name) && !implausibleSection.test(name);
}

function sectionsWithoutIds(rows: readonly DataRow[], hasSectionColumn: boolean): CreditsSheetSection[] {
  if (!hasSectionColumn) {
    const one = newSection();
    one.rows = rows.filter((d) => hasContent(d.row)).map((d) => d.row);
    return [one];
  }
  const first = rows.findIndex((d) => plausibleSection(d.section));
  const sections: CreditsSheetSection[] = [];
  let current: CreditsSheetSection | null = null;
  for (const d of first < 0 ? [] : rows.slice(first)) {
    const content = hasContent(d.row);
    if (!d.section && !content) continue;
    if (d.section && (!current || d.section !== current.heading)) sections.push((current = newSection("", d.section)));
    if (!current) sections.push((current = newSection()));
    if (content) current.rows.push(d.row);
  }
  return sections;
}

const emptyRow = (): SheetCreditRow => ({
  rowId: "",
  role: "",
  name: "",
  title: "",
  writtenBy: "",
  performedBy: "",
  publishedBy: "",
  courtesyOf: "",
  licensedBy: "",
  details: "",
  blurb: "",
});

function cleanMarkerCell(cell: string): string {
  return cell
    .replace(/\{\{.*?\}\}/gs, "")
    .replace(/ {2,}/g, " ")
    .trim();
}

function sectionsFromMarkers(grid: Grid, headerIndex: number): CreditsSheetSection[] {
  const header = grid[headerIndex].map((c) => c.trim().toLowerCase());
  const col = (name: string) => {
    const i = header.indexOf(name);
    return i < 0 ? undefined : i;
  };
  const [headCol, bodyCol, tailCol, styleCol, pageCol] = [
    "@head",
    "@body",
    "@tail",
    "@content style",
    "@page style",
  ].map(col);
  const sections: CreditsSheetSection[] = [];
  let current: CreditsSheetSection | null = null;
  let style = "";
  let broke = false;
  let last: "credit" | "blurb" | null = null;
  const start = (heading = "") => {
    sections.push((current = newSection("", heading)));
    last = null;
    return current;
  };
  for (const cells of grid.slice(headerIndex + 1)) {
    const ownStyle = cellAt(cells, styleCol).toLowerCase();
    if (ownStyle) style = ownStyle;
    const page = cellAt(cells, pageCol);
    if (page) broke = true;
    const head = cleanMarkerCell(cells[headCol ?? -1] ?? "");
    const body = cleanMarkerCell(cells[bodyCol ?? -1] ?? "");
    const tail = cleanMarkerCell(cells[tailCol ?? -1] ?? "");
    if (!head && !body && !tail) {
      broke = true;
      continue;
    }
    if (ownStyle === "heading") {
      start(body || head || tail);
      broke = false;
      continue;
    }
    if (style === "blurb" || style === "text") {
      let section: CreditsSheetSection = current ?? start();
      if (section.rows.length > 0 && (last === "credit" || broke)) section = start();
      if (/card/i.test(page)) {
        section.type = "card";
        section.card = true;
      } else if (!section.type) section.type = "text";
      section.rows.push({ ...emptyRow(), blurb: body || head || tail });
      last = "blurb";
    } else {
      let section: CreditsSheetSection = current ?? start();
      if (last === "blurb") section = start();
      section.rows.push({ ...emptyRow(), role: head, name: tail ? `${body} ${tail}` : body });
      last = "credit";
    }
    broke = false;
  }
  return sections.filter((s) => s.rows.length > 0);
}

export function parseCreditsGrid(grid: Grid): { hasIds: boolean; sections: CreditsSheetSection[] } {
  if (grid.length === 0) return { hasIds: false, sections: [] };
  const marker = findMarkerHeader(grid);
  if (marker >= 0) return { hasIds: false, sections: sectionsFromMarkers(grid, marker) };
  const header = findHeader(grid);
  const columns =
    header?.columns ??
    new Map<string, number>([
      ["block_name", 0],
      ["name", 1],
    ]);
  const rows = grid.slice(header ? header.index + 1 : 0).map((cells) => readRow(cells, columns));
  if (columns.has("block_id") && rows.some((d) => d.blockId)) return { hasIds: true, sections: sectionsWithIds(rows) };
  return { hasIds: false, sections: sectionsWithoutIds(rows, columns.has("block_name")) };
}

export function isCreditsSheet(grid: Grid): boolean {
  return findMarkerHeader(grid) >= 0 || parseCreditsGrid(grid).hasIds;
}

const songCredits = ["writtenBy", "performedBy", "publishedBy", "courtesyOf", "licensedBy"] as const;

function songRow(r: SheetCreditRow): SongRow {
  const row: SongRow = {
    id: newId("r"),
    title: r.title,
    details: r.details,
    writtenBy: r.writtenBy,
    performedBy: r.performedBy,
  };
  for (const f of ["publishedBy", "courtesyOf", "licensedBy"] as const) if (r[f]) row[f] = r[f];
  return row;
}

function cardBlock(section: CreditsSheetSection): Block | null {
  const typed = section.type === "card";
  const raw = section.rows.map((r) => r.name || r.blurb);
  const lines = typed ? raw : raw.filter((l) => l !== "");
  if (lines.length === 0) return null;
  const legal = section.heading.trim().toUpperCase() === "LEGAL";
  const hasBlurbs = section.rows.some((r) => r.blurb);
  const base = { ...newBlock("card"), lines, spaceBefore: 180 };
  if (typed && legal) return { ...base, heading: "", label: "" };
  if (section.rows.some((r) => r.name) || (typed && !hasBlurbs))
    return { ...base, heading: "", label: section.heading };
  return { ...base, heading: section.heading, showHeading: false, label: "" };
}

function rowBlocks(section: CreditsSheetSection): Block[] {
  const { type, rows, heading } = section;
  const songs = type === "song" ? rows : rows.filter((r) => r.title || songCredits.some((f) => r[f]));
  const credits = type === "names" || type === "pairs" ? rows : rows.filter((r) => r.name || r.role);
  const out: Block[] = [];
  const base = { heading, spaceBefore: 180 };
  if (type === "song" || (type === "" && songs.length > 0)) {
    out.push({ ...newBlock("song"), ...base, rows: songs.map(songRow) });
  }
  if (type === "song") return out;
  const asPairs = type === "pairs" || (type === "" && credits.some((r) => r.role));
  if (type === "names" || type === "pairs" || credits.length > 0) {
    out.push(
      asPairs
        ? { ...newBlock("pairs"), ...base, rows: credits.map((r) => ({ id: newId("r"), role: r.role, name: r.name })) }
        : { ...newBlock("names"), ...base, rows: credits.map((r) => ({ id: newId("r"), name: r.name })) },
    );
  }
  return out;
}

export function sectionToBlocks(section: CreditsSheetSection): Block[] {
  let blocks: Block[];
  if (section.type === "logo") blocks = [];
  else if (section.type === "text") {
    const lines = section.rows.map((r) => r.blurb || r.name).filter((l) => l !== "");
    blocks = lines.length ? [{ ...newBlock("text"), lines, spaceBefore: 180 }] : [];
  } else if (
    section.type === "card" ||
    (section.type === "" && section.rows.length > 0 && section.rows.every((r) => r.blurb && !r.name && !r.title))
  ) {
    const card = cardBlock(section);
    blocks = card ? [card] : [];
  } else blocks = rowBlocks(section);
  return section.card ? blocks.map((b) => ({ ...b, card: newCardSettings() })) : blocks;
}

export function gridBlocks(grid: Grid): Block[] {
  return parseCreditsGrid(grid).sections.flatMap(sectionToBlocks);
}

function blockCount(b: Block): number {
  if (b.type === "card" || b.type === "text") return b.lines.length;
  if (b.type === "logo") return b.logos.length;
  return b.rows.length;
}

function clip(line: string): string {
  return line.length > 70 ? `${line.slice(0, 69)}…` : line;
}

function blockSamples(b: Block): string[] {
  switch (b.type) {
    case "pairs":
      return b.rows.map((r) => (r.role ? `${r.role} → ${r.name}` : r.name));
    case "names":
      return b.rows.map((r) => r.name);
    case "song":
      return b.rows.map((r) => `♪ ${r.title}`);
    case "card":
    case "text":
      return b.lines;
    default:
      return [];
  }
}

export function previewCreditsSheet(grid: Grid): SheetImportPreview {
  const sections: SheetImportPreview["sections"] = [];
  const blocks: Block[] = [];
  const counts: Partial<Record<BlockType, number>> = {};
  for (const section of parseCreditsGrid(grid).sections) {
    const made = sectionToBlocks(section);
    if (made.length === 0) continue;
    blocks.push(...made);
    for (const b of made) counts[b.type] = (counts[b.type] ?? 0) + 1;
    sections.push({
      heading: section.heading,
      type: made[0].type,
      count: made.reduce((n, b) => n + blockCount(b), 0),
      samples: made.flatMap(blockSamples).slice(0, 3).map(clip),
      blocks: made,
    });
  }
  const filled = grid.filter((row) => row.filter((c) => c.trim() !== "").length >= 2).length;
  const roles = blocks.some((b) => b.type === "pairs" && b.rows.some((r) => r.role));
  const warning =
    filled >= 5 && !roles
      ? `This sheet has ${filled} rows with two or more filled columns, but no roles were recognized — so every credit will stack instead of forming two columns. The column headings probably aren't ones Orvane knows.`
      : null;
  return { blocks, sections, counts, warning };
}
