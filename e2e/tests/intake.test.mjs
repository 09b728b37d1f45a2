// Reading source files in the real window: the app's own PDF.js worker reads a
// LibreOffice PDF, a page turned a quarter for display and (through the native
// text recognition) a scanned page; the read cache answers the second time and
// after the app restarts; crafted files give their texts and leave the page sound.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, root } from "../harness.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";

const probe = (app, name, ...args) => probeOf(app, "orvaneIntake", name, ...args);
const crew = [
  ["Position", "Name"],
  ["Director of Photography", "Jane Doe"],
  ["Key Grip", "Tom Reed"],
  ["Gaffer", "Mary Jones"],
];
const credits = crew.slice(1);
// A call sheet: its title and date over the crew table.
const callSheet = [["CALL SHEET", "March 3, 2025"], [], ...crew, ["Boom Operator", "Sam Hill"]];

async function ready(app) {
  await app.setScriptTimeout(240000);
  await loadBundle(app, "intake", "orvaneIntake");
}

const b64 = (bytes) => Buffer.from(bytes).toString("base64");

/** A crew list typed into a spreadsheet and printed to PDF by LibreOffice. */
function officePdf(dir) {
  writeFileSync(join(dir, "crew.csv"), crew.map((r) => r.join(",")).join("\n") + "\n");
  execFileSync(
    "soffice",
    [
      `-env:UserInstallation=file://${dir}/profile`,
      "--headless",
      "--convert-to",
      "pdf",
      "--outdir",
      dir,
      join(dir, "crew.csv"),
    ],
    { stdio: "ignore", timeout: 120000 },
  );
  return readFileSync(join(dir, "crew.pdf"));
}

/** Lines (a crew list by default) drawn as a picture and wrapped in a PDF with no text layer. */
function scannedPdf(dir, lines = crew) {
  const args = ["-size", "1275x1650", "xc:white", "-fill", "black", "-font", "DejaVu-Sans", "-pointsize", "30"];
  lines.forEach((cells, i) =>
    cells.forEach((cell, c) => args.push("-annotate", `+${120 + c * 580}+${200 + i * 60}`, cell)),
  );
  execFileSync("convert", [...args, "-quality", "90", join(dir, "scan.jpg")]);
  const jpeg = readFileSync(join(dir, "scan.jpg"));
  const draw = "612 0 0 792 0 0 cm /Im1 Do";
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 4 0 R >> >> /Contents 5 0 R >>",
    null,
    `<< /Length ${draw.length} >>\nstream\n${draw}\nendstream`,
  ];
  const parts = [Buffer.from("%PDF-1.4\n")];
  const offsets = [];
  let at = parts[0].length;
  objects.forEach((body, i) => {
    offsets.push(at);
    const chunk =
      body === null
        ? Buffer.concat([
            Buffer.from(
              `${i + 1} 0 obj\n<< /Type /XObject /Subtype /Image /Width 1275 /Height 1650 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ${jpeg.length} >>\nstream\n`,
            ),
            jpeg,
            Buffer.from("\nendstream\nendobj\n"),
          ])
        : Buffer.from(`${i + 1} 0 obj\n${body}\nendobj\n`);
    parts.push(chunk);
    at += chunk.length;
  });
  let xref = `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) xref += `${String(o).padStart(10, "0")} 00000 n \n`;
  parts.push(Buffer.from(`${xref}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${at}\n%%EOF\n`));
  return Buffer.concat(parts);
}

async function pollutingWorkbook() {
  const XLSX = await import(join(root, "web/node_modules/@e965/xlsx/xlsx.mjs"));
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(
    wb,
    XLSX.utils.aoa_to_sheet([
      ["__proto__", "constructor"],
      ["polluted", "yes"],
    ]),
    "__proto__",
  );
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(crew), "Crew");
  return Buffer.from(XLSX.write(wb, { type: "array", bookType: "xlsx" }));
}

export const standalone = [
  {
    name: "text, turned and scanned PDFs read through the app's PDF.js worker and recognition; the cache answers again and after a restart",
    async run() {
      const dir = mkdtempSync(join(tmpdir(), "orvane-intake-"));
      let app;
      try {
        const files = [
          { name: "Crew list.pdf", b64: b64(officePdf(dir)) },
          { name: "Turned.pdf", pdf: [{ lines: crew, rotate: 90 }] },
          { name: "Scanned call sheet.pdf", b64: b64(scannedPdf(dir)) },
        ];
        app = await App.launch();
        await ready(app);
        const first = await probe(app, "read", files);
        for (const r of first.results) {
          assert.equal(r.error, null, `${r.name}: ${r.error}`);
          assert.equal(r.kind, "pdf");
          assert.deepEqual(r.credits, credits, r.name);
        }
        assert.deepEqual(
          first.results.map((r) => [r.cached, r.fromPicture]),
          [
            [false, false],
            [false, false],
            [false, true],
          ],
        );
        const again = await probe(app, "read", files);
        assert.deepEqual(
          again.results.map((r) => r.cached),
          [true, true, true],
        );
        console.log(`       first read ${first.ms.toFixed(0)} ms, from the cache ${again.ms.toFixed(0)} ms`);
        const home = app.home;
        await app.close({ keepHome: true });
        app = await App.launch({ home });
        await ready(app);
        const restarted = await probe(app, "read", files);
        assert.deepEqual(
          restarted.results.map((r) => [r.cached, r.credits.length]),
          [
            [true, 3],
            [true, 3],
            [true, 3],
          ],
        );
        await app.screenshot("intake-after-restart");

        // The same call sheet with a text layer and as a scanned picture reads into the same credits.
        const sheets = await probe(app, "read", [
          { name: "Call sheet.pdf", pdf: [{ lines: callSheet }] },
          { name: "Call sheet scan.pdf", b64: b64(scannedPdf(dir, callSheet)) },
        ]);
        const [text, scan] = sheets.results;
        assert.equal(text.error, null, text.error);
        assert.equal(scan.error, null, scan.error);
        assert.deepEqual([text.fromPicture, scan.fromPicture], [false, true]);
        assert.deepEqual(text.credits, [...credits, ["Boom Operator", "Sam Hill"]]);
        assert.deepEqual(scan.credits, text.credits);
        assert.deepEqual([text.day, scan.day], ["2025-03-03", "2025-03-03"]);
      } finally {
        await app?.close();
        rmSync(dir, { recursive: true, force: true });
      }
    },
  },
];

export const tests = [
  {
    name: "ZIP bombs posing as workbooks, prototype keys, a PDF with a script and a cut-off PDF give their texts; the page stays sound",
    async run(app) {
      await ready(app);
      const pdf = [{ lines: crew }];
      const r = await probe(app, "read", [
        { name: "crew.xlsx", bombMb: 200, claimMb: 200 },
        { name: "lying.xlsx", bombMb: 200 },
        { name: "tabs.xlsx", b64: b64(await pollutingWorkbook()) },
        { name: "script.pdf", pdf, openAction: "globalThis.hacked = 1; app.alert('hi')" },
        { name: "cut.pdf", pdf, cut: 0.4 },
      ]);
      const byName = Object.fromEntries(r.results.map((x) => [x.name, x]));
      assert.equal(byName["crew.xlsx"].error, "This workbook unpacks to more than 160 MB, so it is not read.");
      assert.equal(byName["tabs.xlsx"].error, null);
      assert.deepEqual(byName["tabs.xlsx"].credits.slice(-3), credits);
      assert.equal(byName["script.pdf"].error, null);
      assert.deepEqual(byName["script.pdf"].credits, credits);
      assert.equal(byName["lying.xlsx"].error, "This file is damaged and could not be read.");
      assert.match(byName["lying.xlsx"].detail, /unpacks to more than the 4096 bytes it declares/);
      assert.equal(byName["cut.pdf"].error, "This file is damaged and could not be read.");
      assert.equal(byName["cut.pdf"].detail, "Invalid PDF structure.");
      assert.deepEqual(r.sound, { prototypeKeys: 0, polluted: null, hacked: null, rootChildren: r.sound.rootChildren });
      assert.ok(r.sound.rootChildren > 0, "the page's interface is gone");
      const again = await probe(app, "read", [{ name: "crew again.pdf", pdf }]);
      assert.deepEqual(again.results[0].credits, credits);
      // Workers got ready ahead of a drop read as workers started by the read do, and refuse the same files.
      const spares = await probe(app, "spares", 60);
      assert.equal(spares.ready.error, null, spares.ready.error);
      assert.equal(spares.ready.credits.length, 59);
      assert.deepEqual(spares.ready, spares.started);
      assert.equal(spares.refused.error, "This workbook unpacks to more than 160 MB, so it is not read.");
      await app.screenshot("intake-after-crafted-files");
    },
  },
];
