// The credits workbook written with ExcelJS. Loaded on first use: the writer is
// large and only exporting needs it. String values only, never formulas.
import ExcelJS from "exceljs";
import type { Roll } from "../model";
import { protectedColumns, rollToRows } from "./workbookRows";
import { sheetColumns } from "../reading/creditsGrid";

const widths = [22, 26, 24, 20, 16, 16, 16, 16, 24, 30, 34, 10, 16, 16];
const font = "Helvetica Neue";
const argb = (hex: string) => `FF${hex.replace("#", "").toUpperCase()}`;
const solid = (hex: string): ExcelJS.Fill => ({ type: "pattern", pattern: "solid", fgColor: { argb: argb(hex) } });

export const mergeNote =
  "Orvane uses block_id and row_id to merge your edits back into the project without losing logos or styling. Leave these two columns (and this header) untouched. To import as a fresh project instead, choose 'Replace all'.";

export const readMe: readonly { text: string; heading?: boolean }[] = [
  { text: "Editing this spreadsheet", heading: true },
  { text: "" },
  {
    text: "Edit names, roles and section headings freely. Add or remove rows and sections — Orvane will apply your changes.",
  },
  { text: "" },
  { text: "⚠  Do not edit or delete the block_id and row_id columns (far right of the Credits tab).", heading: true },
  {
    text: "They let Orvane MERGE your edits back into your project without losing logos, fonts, card timings or other styling. If you clear them, only 'Replace all' and 'Add to end' will be available on import — and 'Replace all' rebuilds the project from scratch, so logos and custom styling are lost.",
  },
  { text: "" },
  {
    text: "Logo sections show as a single '🖼 … edit in Orvane' marker row. Keep the row to keep the logos in place; delete it to remove that logo section.",
  },
  { text: "" },
  {
    text: "When you're done: in Orvane open Spreadsheet mode (or Import), choose this file, and pick Merge to sync your edits.",
  },
];

const idColumns = sheetColumns.map((c, i) => (protectedColumns.has(c) ? i + 1 : 0)).filter((i) => i > 0);

export async function rollWorkbookBytes(roll: Pick<Roll, "blocks">): Promise<Uint8Array> {
  const { rows, bands } = rollToRows(roll);
  const book = new ExcelJS.Workbook();
  book.creator = "Orvane";
  const sheet = book.addWorksheet("Credits", { views: [{ state: "frozen", ySplit: 1, showGridLines: false }] });
  sheet.columns = widths.map((width) => ({ width }));
  // One shared style object per kind of cell: setting fill, font and borders one by one
  // copies the cell's style each time, which dominates a long sheet.
  const styles = new Map<string, Partial<ExcelJS.Style>>();
  const styleOf = (band: boolean, filled: boolean, idCol: boolean, nameCol: boolean): Partial<ExcelJS.Style> | null => {
    const key = `${+band}${+filled}${+idCol}${+nameCol}`;
    let style = styles.get(key);
    if (!style) {
      style = {};
      if (band) style.fill = solid("#EDEFF3");
      if (filled) {
        style.alignment = { vertical: "middle", indent: 1, wrapText: true };
        style.border = { bottom: { style: "thin", color: { argb: argb("#E7E9EE") } } };
      }
      if (idCol) {
        style.fill = solid("#F3F4F6");
        style.font = { italic: true, color: { argb: argb("#9AA0AA") }, size: 9.5 };
      } else if (band && nameCol) style.font = { bold: true, color: { argb: argb("#232833") }, size: 11 };
      styles.set(key, style);
    }
    return Object.keys(style).length ? style : null;
  };
  rows.forEach((cells, i) => {
    // Empty cells stay unwritten unless their row or column is painted.
    const row = sheet.addRow(i === 0 ? cells : cells.map((c) => (c === "" ? null : c)));
    if (i === 0) return;
    const band = bands.has(i);
    cells.forEach((value, k) => {
      const style = styleOf(band, value !== "", idColumns.includes(k + 1), k === 0);
      if (style) row.getCell(k + 1).style = style;
    });
  });
  const header = sheet.getRow(1);
  header.height = 22;
  header.eachCell((cell) => {
    cell.fill = solid("#1F2430");
    cell.font = { bold: true, color: { argb: argb("#FFFFFF") }, name: font, size: 10.5 };
    cell.alignment = { vertical: "middle", indent: 1 };
  });
  header.getCell(sheetColumns.indexOf("block_id") + 1).note = mergeNote;

  const about = book.addWorksheet("Read me", { views: [{ showGridLines: false }] });
  about.getColumn(1).width = 96;
  for (const p of readMe) {
    const cell = about.addRow([p.text]).getCell(1);
    cell.alignment = { wrapText: true, vertical: "top" };
    cell.font = p.heading
      ? { name: font, bold: true, size: 12, color: { argb: argb("#232833") } }
      : { name: font, size: 11, color: { argb: argb("#6B7280") } };
  }
  return new Uint8Array(await book.xlsx.writeBuffer({ useSharedStrings: false }));
}
