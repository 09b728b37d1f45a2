// A roll as the rows of the credits workbook: one marker row (a band) per block
// and one row per credit, with the block and row ids that let the file be
// merged back. Pure, so tests and the writer share it.
import { logoCaptionLines, type Block, type Roll } from "../model";
import { cardTypeSuffix, sheetColumns, type SheetColumn } from "../reading/creditsGrid";

export const protectedColumns: ReadonlySet<SheetColumn> = new Set(["type", "block_id", "row_id"]);
export const doNotEdit = " — do not edit";

export const workbookHeader: string[] = sheetColumns.map((c) => (protectedColumns.has(c) ? `${c}${doNotEdit}` : c));

type Cells = Partial<Record<SheetColumn, string>>;

const line = (cells: Cells): string[] => sheetColumns.map((c) => cells[c] ?? "");

function logoDescription(block: Extract<Block, { type: "logo" }>): string {
  const n = block.logos.length;
  return [`🖼 ${n} ${n === 1 ? "image" : "images"}`, ...logoCaptionLines(block)].join(" · ") + " — edit in Orvane";
}

function blockRows(block: Block): { band: string[]; rows: string[][] } {
  const id = block.id;
  const type = `${block.type}${block.card ? cardTypeSuffix : ""}`;
  const band = (name: string, extra: Cells = {}) => line({ block_name: name, type, block_id: id, ...extra });
  switch (block.type) {
    case "pairs":
      return {
        band: band(block.heading),
        rows: block.rows.map((r) => line({ role: r.role, name: r.name, block_id: id, row_id: r.id })),
      };
    case "names":
      return {
        band: band(block.heading),
        rows: block.rows.map((r) => line({ name: r.name, block_id: id, row_id: r.id })),
      };
    case "song":
      return {
        band: band(block.heading),
        rows: block.rows.map((r) =>
          line({
            song_title: r.title,
            written_by: r.writtenBy,
            performed_by: r.performedBy,
            published_by: r.publishedBy,
            courtesy_of: r.courtesyOf,
            licensed_by: r.licensedBy,
            song_details: r.details,
            block_id: id,
            row_id: r.id,
          }),
        ),
      };
    case "card":
      return block.label
        ? { band: band(block.label), rows: block.lines.map((l) => line({ name: l, block_id: id })) }
        : { band: band(block.heading || "LEGAL"), rows: block.lines.map((l) => line({ blurb: l, block_id: id })) };
    case "text":
      return {
        band: band(block.heading || "TEXT"),
        rows: block.lines.map((l) => line({ blurb: l, type: "text", block_id: id })),
      };
    case "logo":
      return { band: band(block.heading || "Logos", { name: logoDescription(block) }), rows: [] };
  }
}

export function rollToRows(roll: Pick<Roll, "blocks">): { rows: string[][]; bands: Set<number> } {
  const rows: string[][] = [workbookHeader];
  const bands = new Set<number>();
  for (const block of roll.blocks) {
    const made = blockRows(block);
    bands.add(rows.length);
    rows.push(made.band, ...made.rows);
  }
  return { rows, bands };
}
