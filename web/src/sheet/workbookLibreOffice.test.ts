// The credits workbook opened by an independent reader: LibreOffice, headless
// and with a private profile, converts the exported file to CSV, and the CSV
// holds the same credits, row for row, as the rows the workbook was made of.
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../model";
import { parseDelimited } from "../reading/delimitedText";
import { rollWorkbookBytes } from "./rollSheet";
import { rollToRows } from "./workbookRows";

const soffice = ["/usr/bin/soffice", "/usr/bin/libreoffice"].find((p) => existsSync(p));

function roll(): Roll {
  const blocks: Block[] = [
    { id: "bd", type: "card", heading: "", label: "Directed by", lines: ["Zoë Marchetti"] },
    {
      id: "bc",
      type: "pairs",
      heading: "CAMERA",
      rows: [
        { id: "r1", role: "Director of Photography", name: 'Jane "JJ" Doe' },
        { id: "r2", role: "=SUM(A1)", name: "Al, Jr." },
      ],
    },
    { id: "bn", type: "names", heading: "THANKS", rows: [{ id: "r4", name: "Mo Ørsted" }] },
    {
      id: "bs",
      type: "song",
      heading: "SONGS",
      columns: 1,
      rows: [{ id: "r5", title: "Tune", details: "Courtesy line", writtenBy: "Al", performedBy: "Band" }],
    },
    { id: "bt", type: "text", heading: "", lines: ["Filmed in Malta."] },
  ];
  return { ...blankRoll(newDefaultRollConfig()), blocks };
}

test.skipIf(!soffice)(
  "LibreOffice reads the exported workbook back with the same credits",
  async () => {
    const dir = mkdtempSync(join(tmpdir(), "orvane-lo-"));
    try {
      const r = roll();
      writeFileSync(join(dir, "credits.xlsx"), await rollWorkbookBytes(r));
      // Its first start builds a profile: minutes on a busy machine. The bounds only catch a hang.
      await promisify(execFile)(
        soffice!,
        [
          `-env:UserInstallation=file://${join(dir, "profile")}`,
          "--headless",
          "--norestore",
          "--convert-to",
          "csv:Text - txt - csv (StarCalc):44,34,76",
          "--outdir",
          join(dir, "out"),
          join(dir, "credits.xlsx"),
        ],
        { timeout: 480_000 },
      );
      const csv = readFileSync(join(dir, "out", "credits.csv"), "utf8");
      const read = parseDelimited(csv).map((row) => row.map((c) => c.trim()));
      const want = rollToRows(r).rows.map((row) => row.map((c) => c.trim()));
      // Trailing empty cells are not written by every reader.
      const trim = (rows: string[][]) =>
        rows.map((row) => {
          const out = [...row];
          while (out.length && out[out.length - 1] === "") out.pop();
          return out;
        });
      expect(trim(read)).toEqual(trim(want));
      // A text that looks like a formula stays text.
      expect(csv).toContain("=SUM(A1)");
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  },
  600_000,
);
