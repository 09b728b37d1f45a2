// A workbook's sheets as rows of text cells, with limits that keep a crafted
// file from taking the reader down: the file's size, what its parts unpack
// to (measured by inflating them, not taken from the headers), and the rows
// and columns of a sheet.
import { read, utils, type WorkBook, type WorkSheet } from "@e965/xlsx";
import type { Tab } from "../intakeTypes";
import { ReadRefusal } from "../readRefusal";

export const workbookLimits = {
  bytes: 64 * 1024 * 1024,
  unpacked: 160 * 1024 * 1024,
  rows: 20000,
  columns: 512,
};

const mb = (n: number) => `${Math.round(n / (1024 * 1024))} MB`;

export const workbookTexts = {
  tooLarge: `This workbook is larger than ${mb(workbookLimits.bytes)}, so it is not read.`,
  unpacksTooLarge: `This workbook unpacks to more than ${mb(workbookLimits.unpacked)}, so it is not read.`,
  damaged: "This workbook is damaged: its parts cannot be unpacked.",
  tooManyRows: (sheet: string) =>
    `The sheet “${sheet}” has more than ${workbookLimits.rows.toLocaleString("en-US")} rows, more than a crew list or call sheet holds, so it is not read.`,
};


interface ZipPart {
  method: number;
  start: number;
  size: number;
}

/** The parts a ZIP's central directory lists; null when the directory cannot be found. */
function zipParts(bytes: Uint8Array): ZipPart[] | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = -1;
  for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65535); i--) {
    if (view.getUint32(i, true) === 0x06054b50) {
      end = i;
      break;
    }
  }
  if (end < 0) return null;
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const parts: ZipPart[] = [];
  for (let n = 0; n < count; n++) {
    if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) return null;
    const method = view.getUint16(at + 10, true);
    const size = view.getUint32(at + 20, true);
    const local = view.getUint32(at + 42, true);
    at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50) return null;
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    parts.push({ method, start, size: Math.min(size, bytes.length - start) });
  }
  return parts;
}

/** Inflates a part only to count its bytes, stopping once the budget is spent. */
async function inflatedSize(data: Uint8Array, budget: number): Promise<number> {
  const stream = new Blob([data as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  const reader = stream.getReader();
  let total = 0;
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return total;
      total += value.length;
      if (total > budget) return total;
    }
  } finally {
    reader.cancel().catch(() => {});
  }
}

export async function checkUnpackedSize(bytes: Uint8Array): Promise<void> {
  if (bytes[0] !== 0x50 || bytes[1] !== 0x4b) return;
  const parts = zipParts(bytes);
  if (!parts) throw new ReadRefusal(workbookTexts.damaged);
  let total = 0;
  for (const p of parts) {
    const data = bytes.subarray(p.start, p.start + p.size);
    try {
      total += p.method === 8 ? await inflatedSize(data, workbookLimits.unpacked - total) : p.size;
    } catch {
      throw new ReadRefusal(workbookTexts.damaged);
    }
    if (total > workbookLimits.unpacked) throw new ReadRefusal(workbookTexts.unpacksTooLarge);
  }
}

// Sheets often claim far more rows than they fill; only a sheet reaching past
// this many is refused unread, the rest by the rows that hold something.
const rangeRows = workbookLimits.rows * 10;

function sheetRows(sheet: WorkSheet, name: string): string[][] {
  if (sheet["!fullref"]) throw new ReadRefusal(workbookTexts.tooManyRows(name));
  if (!sheet["!ref"]) return [];
  const shown = utils.decode_range(sheet["!ref"]);
  shown.e.c = Math.min(shown.e.c, shown.s.c + workbookLimits.columns - 1);
  const rows = utils.sheet_to_json<unknown[]>(sheet, { header: 1, raw: false, defval: "", blankrows: false, range: shown });
  if (rows.length > workbookLimits.rows) throw new ReadRefusal(workbookTexts.tooManyRows(name));
  return rows.map((row) => Array.from(row, (v) => (v === null || v === undefined ? "" : String(v))));
}

/** Every sheet of the workbook in its order; a sheet the book does not hold as its own reads as empty. */
export function bookTabs(book: WorkBook): Tab[] {
  return book.SheetNames.map((name) => ({
    name,
    rows: Object.hasOwn(book.Sheets, name) ? sheetRows(book.Sheets[name], name) : [],
  }));
}

export async function readWorkbookTabs(bytes: Uint8Array): Promise<Tab[]> {
  if (bytes.length > workbookLimits.bytes) throw new ReadRefusal(workbookTexts.tooLarge);
  await checkUnpackedSize(bytes);
  const book = read(bytes, {
    type: "array",
    dense: true,
    sheetRows: rangeRows,
    cellFormula: false,
    cellHTML: false,
    cellStyles: false,
  });
  return bookTabs(book);
}
