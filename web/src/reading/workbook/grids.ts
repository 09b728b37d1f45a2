// Workbooks (.xlsx, .xls, and Numbers documents once converted) read into grids
// of text cells with SheetJS, and the sheet that holds the most credits.
import { read, utils, type WorkBook } from "@e965/xlsx";
import { gridBlocks, type Grid } from "../creditsGrid";

export interface NamedGrid {
  name: string;
  grid: string[][];
}

function sheetGrid(book: WorkBook, name: string): string[][] {
  const rows = utils.sheet_to_json<unknown[]>(book.Sheets[name], {
    header: 1,
    raw: false,
    defval: "",
    blankrows: false,
  });
  return rows.map((row) => Array.from(row, (v) => (v == null ? "" : String(v))));
}

/** Every sheet as rows of text cells, blank rows left out. */
export function workbookGrids(bytes: Uint8Array): NamedGrid[] {
  const book = read(bytes, { type: "array", cellFormula: false, cellHTML: false, cellStyles: false });
  return book.SheetNames.map((name) => ({ name, grid: sheetGrid(book, name) }));
}

/** Rows of row blocks, lines of cards and text, 1 for any other block. */
export function creditsScore(grid: Grid): number {
  return gridBlocks(grid).reduce((n, b) => n + ("rows" in b ? b.rows.length : "lines" in b ? b.lines.length : 1), 0);
}

/** The sheet whose grid gives the most credits; the first one on a tie. */
export function bestCreditsSheet(sheets: readonly NamedGrid[]): NamedGrid | null {
  let best: NamedGrid | null = null;
  let bestScore = -1;
  for (const s of sheets) {
    const score = creditsScore(s.grid);
    if (score > bestScore) [best, bestScore] = [s, score];
  }
  return best;
}
