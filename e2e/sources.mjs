// Source files a production team brings, made on the fly for the window tests:
// a one-page PDF of text lines (a call sheet), and workbooks of rows.
import { join } from "node:path";
import { root } from "./harness.mjs";

/** A one-page PDF of Helvetica lines, cells 220 points apart. */
export function pdf(lines) {
  const esc = (s) => s.replace(/[\\()]/g, (c) => `\\${c}`);
  const ops = ["BT", "/F1 11 Tf"];
  lines.forEach((cells, r) =>
    cells.forEach((cell, c) => ops.push(`1 0 0 1 ${50 + c * 220} ${792 - 60 - r * 18} Tm (${esc(cell)}) Tj`)),
  );
  ops.push("ET");
  const stream = ops.join("\n");
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
  ];
  let out = "%PDF-1.4\n";
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

/** A day's call sheet: four crew, the boom operator spelt as given, and any more rows. */
export const callSheet = (date, boom, ...more) =>
  pdf([
    ["CALL SHEET", date],
    ["Position", "Name"],
    ["Director of Photography", "Halvard Brix"],
    ["Gaffer", "Rui Santos"],
    ["Key Grip", "Ama Boateng"],
    ["Boom Operator", boom],
    ...more,
  ]);

/** An .xlsx workbook of one sheet of rows. */
export async function workbook(name, rows) {
  const XLSX = await import(join(root, "web/node_modules/@e965/xlsx/xlsx.mjs"));
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), name);
  return Buffer.from(XLSX.write(wb, { type: "array", bookType: "xlsx" }));
}

/** A crew list with departments, positions, names and addresses. */
export const crewList = () =>
  workbook("Crew", [
    ["Department", "Position", "Name", "Email"],
    ["CAMERA", "First Assistant Camera", "Lea Moreau", "lea@example.com"],
    ["SOUND", "Production Sound Mixer", "Odile Fenn", "odile@example.com"],
    ["ART", "Production Designer", "Marta Voss", "marta@example.com"],
  ]);
