// CSV and tab-separated text into grids of cells, within limits checked
// before and while parsing: the file's bytes and its rows first, then cells
// and cell lengths as each line is split. Lines are cut into cells by slicing
// between separators, never by adding one character at a time.
import { ReadRefusal } from "./readRefusal";

export const delimitedLimits = {
  bytes: 16 * 1024 * 1024,
  rows: 20000,
  cells: 500000,
  /** What a spreadsheet program lets a cell hold. */
  cell: 32767,
};

const n = (x: number) => x.toLocaleString("en-US");

export const delimitedTexts = {
  tooLarge: `This text file is larger than ${Math.round(delimitedLimits.bytes / (1024 * 1024))} MB, so it is not read.`,
  tooManyRows: `This text file has more than ${n(delimitedLimits.rows)} rows, more than a crew list or call sheet holds, so it is not read.`,
  tooManyCells: `This text file has more than ${n(delimitedLimits.cells)} cells, so it is not read.`,
  longCell: `This text file has a cell longer than ${n(delimitedLimits.cell)} characters, so it is not read.`,
};

export interface DelimitedLimits {
  rows: number;
  cells: number;
  cell: number;
}

const unlimited: DelimitedLimits = { rows: Infinity, cells: Infinity, cell: Infinity };

/** UTF-8 unless a UTF-16 byte-order mark says otherwise; one leading mark dropped. */
export function decodeText(bytes: Uint8Array): string {
  const encoding =
    bytes[0] === 0xff && bytes[1] === 0xfe ? "utf-16le" : bytes[0] === 0xfe && bytes[1] === 0xff ? "utf-16be" : "utf-8";
  return new TextDecoder(encoding).decode(bytes);
}

/** One CSV line: a double quote opens or closes quoting, two inside make one, commas outside separate. */
function csvCells(line: string, push: (cells: string[], cell: string) => void): string[] {
  const cells: string[] = [];
  let pieces: string[] = [];
  let from = 0;
  let quoted = false;
  // The next quote and comma at or after `from`, each searched again only once passed (-1: none left).
  let quote = -2;
  let comma = -2;
  const next = (ch: string, known: number) => (known === -1 || known >= from ? known : line.indexOf(ch, from));
  const cell = () => (pieces.length === 1 ? pieces[0] : pieces.join(""));
  for (;;) {
    quote = next('"', quote);
    if (quoted) {
      if (quote < 0) break;
      if (line.charCodeAt(quote + 1) === 0x22) {
        pieces.push(line.slice(from, quote + 1));
        from = quote + 2;
      } else {
        pieces.push(line.slice(from, quote));
        from = quote + 1;
        quoted = false;
      }
      continue;
    }
    comma = next(",", comma);
    const at = comma < 0 ? quote : quote < 0 ? comma : Math.min(comma, quote);
    if (at < 0) break;
    pieces.push(line.slice(from, at));
    from = at + 1;
    if (at === quote) quoted = true;
    else {
      push(cells, cell());
      pieces = [];
    }
  }
  pieces.push(line.slice(from));
  push(cells, cell());
  return cells;
}

/** Lines as the parser will split them (CR, LF or both end one), without splitting. */
function lineCount(text: string): number {
  let ends = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x0a || (c === 0x0d && text.charCodeAt(i + 1) !== 0x0a)) ends++;
  }
  const last = text.charCodeAt(text.length - 1);
  return last === 0x0a || last === 0x0d ? ends : ends + 1;
}

/** The grid of a CSV or tab-separated text; past a limit, a refusal in its plain sentence. */
export function parseDelimited(text: string, limits: DelimitedLimits = unlimited): string[][] {
  const lines = text.replace(/\r\n?/g, "\n").split("\n");
  if (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  if (lines.length > limits.rows) throw new ReadRefusal(delimitedTexts.tooManyRows, `${lines.length} rows`);
  let count = 0;
  const push = (cells: string[], cell: string) => {
    if (cell.length > limits.cell)
      throw new ReadRefusal(delimitedTexts.longCell, `a cell of ${cell.length} characters`);
    if (++count > limits.cells) throw new ReadRefusal(delimitedTexts.tooManyCells, `more than ${limits.cells} cells`);
    cells.push(cell);
  };
  if (text.includes("\t")) {
    return lines.map((l) => {
      const cells: string[] = [];
      for (const cell of l.split("\t")) push(cells, cell);
      return cells;
    });
  }
  return lines.map((l) => csvCells(l, push));
}

/** A text file's bytes to its grid, every limit applied; the line count is taken before the text is split. */
export function readDelimited(bytes: Uint8Array): string[][] {
  if (bytes.length > delimitedLimits.bytes) throw new ReadRefusal(delimitedTexts.tooLarge, `${bytes.length} bytes`);
  const text = decodeText(bytes);
  const rows = lineCount(text);
  if (rows > delimitedLimits.rows) throw new ReadRefusal(delimitedTexts.tooManyRows, `${rows} rows`);
  return parseDelimited(text, delimitedLimits);
}
