// Small PDF documents for tests and benchmarks: pages of Helvetica lines,
// optionally rotated for display or with a media box away from 0,0.

export interface TestPage {
  /** Lines from the top; each line's cells are set 220 points apart. */
  lines: string[][];
  rotate?: 0 | 90 | 180 | 270;
  mediaBox?: [number, number, number, number];
}

const escape = (s: string) => s.replace(/[\\()]/g, (c) => `\\${c}`);

/** Text drawn so that it reads upright once the page is turned for display. */
function content(page: TestPage): string {
  const [x0, y0, x1, y1] = page.mediaBox ?? [0, 0, 612, 792];
  const ops: string[] = ["BT", "/F1 11 Tf"];
  page.lines.forEach((cells, r) => {
    cells.forEach((cell, c) => {
      const across = 50 + c * 220;
      const down = 60 + r * 18;
      let m: number[];
      switch (page.rotate ?? 0) {
        case 90:
          m = [0, 1, -1, 0, x0 + down, y0 + across];
          break;
        case 180:
          m = [-1, 0, 0, -1, x1 - across, y0 + down];
          break;
        case 270:
          m = [0, -1, 1, 0, x1 - down, y1 - across];
          break;
        default:
          m = [1, 0, 0, 1, x0 + across, y1 - down];
      }
      ops.push(`${m.join(" ")} Tm (${escape(cell)}) Tj`);
    });
  });
  ops.push("ET");
  return ops.join("\n");
}

export function testPdf(pages: readonly TestPage[], extra: { openAction?: string } = {}): Uint8Array {
  const objects: string[] = [];
  const add = (body: string) => objects.push(body) - 1 + 1;
  const catalog = add("");
  const pagesObj = add("");
  const font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const kids: number[] = [];
  for (const p of pages) {
    const text = content(p);
    const stream = add(`<< /Length ${text.length} >>\nstream\n${text}\nendstream`);
    const box = (p.mediaBox ?? [0, 0, 612, 792]).join(" ");
    kids.push(
      add(
        `<< /Type /Page /Parent ${pagesObj} 0 R /MediaBox [${box}] /Rotate ${p.rotate ?? 0} ` +
          `/Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${stream} 0 R >>`,
      ),
    );
  }
  let open = "";
  if (extra.openAction) {
    const js = add(`<< /Type /Action /S /JavaScript /JS (${escape(extra.openAction)}) >>`);
    open = ` /OpenAction ${js} 0 R`;
  }
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${pagesObj} 0 R${open} >>`;
  objects[pagesObj - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(" ")}] /Count ${kids.length} >>`;
  let out = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) out += `${String(o).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return new TextEncoder().encode(out);
}
