// A workbook's sheets as rows of text cells, with limits that keep a crafted
// file from taking the reader down: the file's size; what its parts unpack to,
// the package being unpacked here and handed to the spreadsheet library so
// that the library reads exactly what was counted; the shared texts and cell
// styles it holds; and the rows, columns and cell lengths of a sheet.
import * as xlsx from "@e965/xlsx";
import { read, utils, type ParsingOptions, type WorkBook, type WorkSheet } from "@e965/xlsx";
import type { Tab } from "../intakeTypes";
import { readFailureTexts } from "../readFailures";
import { ReadRefusal } from "../readRefusal";
import { unpackZip, type ZipPart } from "./zip";

export const workbookLimits = {
  bytes: 64 * 1024 * 1024,
  unpacked: 160 * 1024 * 1024,
  parts: 10000,
  /** One part alone: a sheet of the row limit's size fits several times over. */
  part: 48 * 1024 * 1024,
  /** Shared texts and cell styles, each a record the library keeps in memory. */
  sharedTexts: 500000,
  styles: 130000,
  rows: 20000,
  columns: 512,
  /** What a spreadsheet program lets a cell hold; more is cut. */
  cell: 32767,
};

const mb = (n: number) => `${Math.round(n / (1024 * 1024))} MB`;

export const workbookTexts = {
  tooLarge: `This workbook is larger than ${mb(workbookLimits.bytes)}, so it is not read.`,
  unpacksTooLarge: `This workbook unpacks to more than ${mb(workbookLimits.unpacked)}, so it is not read.`,
  damaged: readFailureTexts.damaged,
  tooComplex: readFailureTexts.tooComplex,
  tooManyRows: (sheet: string) =>
    `The sheet “${sheet}” has more than ${workbookLimits.rows.toLocaleString("en-US")} rows, more than a crew list or call sheet holds, so it is not read.`,
};

const partLimit = () => ({ bytes: workbookLimits.part, text: workbookTexts.tooComplex });

const zipTexts = {
  damaged: workbookTexts.damaged,
  unpacksTooLarge: workbookTexts.unpacksTooLarge,
  password: readFailureTexts.password,
};

/** Openings of an element (with or without a namespace prefix) in XML bytes, counted in one pass. */
export function countElements(xml: Uint8Array, name: string): number {
  const code = Array.from(name, (c) => c.charCodeAt(0));
  let count = 0;
  for (let i = xml.indexOf(0x3c); i >= 0; i = xml.indexOf(0x3c, i + 1)) {
    let at = i + 1;
    // A prefix is letters up to a colon; give up on it at the first other byte.
    let j = at;
    while (j < xml.length && j - at < 16 && (xml[j] | 0x20) >= 0x61 && (xml[j] | 0x20) <= 0x7a) j++;
    if (xml[j] === 0x3a) at = j + 1;
    let k = 0;
    while (k < code.length && xml[at + k] === code[k]) k++;
    const after = xml[at + k];
    if (
      k === code.length &&
      (after === 0x3e || after === 0x20 || after === 0x2f || after === 0x09 || after === 0x0a || after === 0x0d)
    )
      count++;
  }
  return count;
}

function checkRecords(parts: readonly ZipPart[]): void {
  let texts = 0;
  let styles = 0;
  for (const p of parts) {
    if (!p.name.toLowerCase().endsWith(".xml")) continue;
    texts += countElements(p.data, "si");
    styles += countElements(p.data, "xf");
    if (texts > workbookLimits.sharedTexts)
      throw new ReadRefusal(workbookTexts.tooComplex, `more than ${workbookLimits.sharedTexts} shared texts`);
    if (styles > workbookLimits.styles)
      throw new ReadRefusal(workbookTexts.tooComplex, `more than ${workbookLimits.styles} cell styles`);
  }
}

type Container = { FileIndex: unknown[]; FullPaths: string[] };
type Library = {
  CFB: { utils: { cfb_new(): Container; cfb_add(c: Container, name: string, data: Uint8Array, o: object): void } };
  parse_zip(zip: Container, opts: ParsingOptions): WorkBook;
};

/** The unpacked parts as the library's own container, so it reads them and nothing else. */
function parseParts(parts: readonly ZipPart[], options: ParsingOptions): WorkBook {
  const lib = xlsx as unknown as Library;
  const container = lib.CFB.utils.cfb_new();
  for (const p of parts) lib.CFB.utils.cfb_add(container, p.name, p.data, { unsafe: true });
  return lib.parse_zip(container, { ...options });
}

// Sheets often claim far more rows than they fill; only a sheet reaching past
// this many is refused unread, the rest by the rows that hold something.
const rangeRows = workbookLimits.rows * 10;

function cellText(v: unknown): string {
  const text = v === null || v === undefined ? "" : String(v);
  return text.length > workbookLimits.cell ? text.slice(0, workbookLimits.cell) : text;
}

function sheetRows(sheet: WorkSheet, name: string): string[][] {
  if (sheet["!fullref"]) throw new ReadRefusal(workbookTexts.tooManyRows(name));
  if (!sheet["!ref"]) return [];
  const shown = utils.decode_range(sheet["!ref"]);
  shown.e.c = Math.min(shown.e.c, shown.s.c + workbookLimits.columns - 1);
  const rows = utils.sheet_to_json<unknown[]>(sheet, {
    header: 1,
    raw: false,
    defval: "",
    blankrows: false,
    range: shown,
  });
  if (rows.length > workbookLimits.rows) throw new ReadRefusal(workbookTexts.tooManyRows(name));
  return rows.map((row) => {
    const out = new Array<string>(row.length);
    for (let c = 0; c < row.length; c++) out[c] = cellText(row[c]);
    return out;
  });
}

/** Every sheet of the workbook in its order; a sheet the book does not hold as its own reads as empty. */
export function bookTabs(book: WorkBook): Tab[] {
  return book.SheetNames.map((name) => ({
    name,
    rows: Object.hasOwn(book.Sheets, name) ? sheetRows(book.Sheets[name], name) : [],
  }));
}

const readOptions: ParsingOptions = {
  type: "array",
  dense: true,
  sheetRows: rangeRows,
  cellFormula: false,
  cellHTML: false,
  cellStyles: false,
};

export async function readWorkbookTabs(bytes: Uint8Array): Promise<Tab[]> {
  if (bytes.length > workbookLimits.bytes) throw new ReadRefusal(workbookTexts.tooLarge);
  if (bytes[0] !== 0x50 || bytes[1] !== 0x4b) return bookTabs(read(bytes, readOptions));
  const parts = await unpackZip(
    bytes,
    { unpacked: workbookLimits.unpacked, parts: workbookLimits.parts, part: partLimit },
    zipTexts,
  );
  checkRecords(parts);
  return bookTabs(parseParts(parts, readOptions));
}
