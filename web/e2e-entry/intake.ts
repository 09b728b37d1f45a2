// Test-only entry: the intake reader as the application builds it, run inside
// the real web view against the app's own PDF.js worker, its read cache and
// the native text recognition; fixtures come in as base64 from the test.
import { createIntakeReader, loadDocumentLibraries, numbersToXlsx, pdfWorkerUrl } from "../src/reading/intakeReader";
import { recognizeText } from "../src/reading/recognize";
import { testPdf, type TestPage } from "../src/reading/pdf/testPdf";
import { deflatedSpaces, zipOfOne } from "../src/reading/workbook/testZip";
import type { FileRead } from "../src/reading/intakeTypes";
import { utils, write } from "@e965/xlsx";

/** A file from the test: base64 bytes, or pages made here (optionally with a script, or cut short). */
interface Offered {
  name: string;
  b64?: string;
  pdf?: TestPage[];
  openAction?: string;
  cut?: number;
  /** A ZIP that unpacks to this many MB of spaces while its headers claim `claimMb` (else 4 KB). */
  bombMb?: number;
  claimMb?: number;
}

async function bytesOf(f: Offered): Promise<Uint8Array> {
  if (f.bombMb)
    return zipOfOne(
      "xl/worksheets/sheet1.xml",
      await deflatedSpaces(f.bombMb << 20),
      f.claimMb ? f.claimMb << 20 : 4096,
    );
  if (f.b64 !== undefined) return Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0));
  const whole = testPdf(f.pdf ?? [], { openAction: f.openAction });
  return f.cut ? whole.slice(0, Math.round(whole.length * f.cut)) : whole;
}

const reader = createIntakeReader({
  workerUrl: pdfWorkerUrl,
  load: loadDocumentLibraries,
  numbersToXlsx,
  recognizeText,
});

function summary(r: FileRead) {
  return {
    name: r.name,
    kind: r.kind,
    cached: r.cached,
    error: r.error ?? null,
    detail: r.detail ?? null,
    fromPicture: r.fromPicture ?? false,
    day: r.day ?? null,
    credits: r.read.credits.map((c) => [c.role, c.name]),
  };
}

/** Whether the page still works: its prototypes untouched and a fresh script able to run. */
function sound() {
  return {
    prototypeKeys: Object.keys(Object.prototype).length,
    polluted: ({} as Record<string, unknown>).polluted ?? null,
    hacked: (globalThis as Record<string, unknown>).hacked ?? null,
    rootChildren: document.getElementById("root")?.childElementCount ?? 0,
  };
}

/** A reader that keeps nothing, so one file can be read twice. */
const uncached = createIntakeReader({
  workerUrl: pdfWorkerUrl,
  load: loadDocumentLibraries,
  cache: { get: async () => undefined, set: async () => {} },
});

/** One workbook read on the workers a drag over the window gets ready and on workers the read starts; a ZIP bomb on ready ones. */
async function spares(rows: number) {
  const bytes = crewWorkbook(rows);
  await uncached.prepare();
  const [ready] = await uncached.read([{ name: "crew.xlsx", bytes }]);
  const [started] = await uncached.read([{ name: "crew.xlsx", bytes }]);
  await uncached.prepare();
  const bomb = await bytesOf({ name: "bomb.xlsx", bombMb: 200, claimMb: 200 });
  const [refused] = await uncached.read([{ name: "bomb.xlsx", bytes: bomb }]);
  return { ready: summary(ready), started: summary(started), refused: summary(refused) };
}

async function read(files: Offered[]) {
  const offered = await Promise.all(files.map(async (f) => ({ name: f.name, bytes: await bytesOf(f) })));
  const t0 = performance.now();
  const results = await reader.read(offered);
  return { ms: performance.now() - t0, results: results.map(summary), sound: sound() };
}

/** `count` crew-list PDFs of one to three pages, each different, read in one batch. */
async function textPdfs(count: number, salt: string) {
  const files = Array.from({ length: count }, (_, i) => {
    const pages = Array.from({ length: 1 + (i % 3) }, (_, p) => ({
      lines: [
        ["Position", "Name"],
        ["Director of Photography", `Jane Doe ${salt} ${i} ${p}`],
        ["Key Grip", "Tom Reed"],
        ["Gaffer", "Mary Jones"],
      ],
    }));
    return { name: `crew ${i}.pdf`, bytes: testPdf(pages) };
  });
  const t0 = performance.now();
  const results = await reader.read(files);
  return {
    ms: performance.now() - t0,
    cached: results.filter((r) => r.cached).length,
    errors: results.filter((r) => r.error).length,
  };
}

/** A crew workbook of `rows` rows, its names new on every call so that no read of it is cached. */
function crewWorkbook(rows: number): Uint8Array {
  const titles = [
    "Gaffer",
    "Key Grip",
    "Best Boy Electric",
    "Dolly Grip",
    "1st AC",
    "2nd AC",
    "Boom Operator",
    "Set Dresser",
  ];
  const grid = [["Department", "Position", "Name", "Phone", "Email"]];
  for (let i = 0; i < rows - 1; i++) {
    grid.push([
      "CREW",
      titles[i % titles.length],
      `Person${i} Surname${Math.random().toString(36).slice(2, 6)}`,
      `555-01${String(i % 100).padStart(2, "0")}`,
      `p${i}@example.com`,
    ]);
  }
  const wb = utils.book_new();
  utils.book_append_sheet(wb, utils.aoa_to_sheet(grid), "Crew");
  return new Uint8Array(write(wb, { type: "array", bookType: "xlsx" }));
}

// Fixed work for a bare worker: 20,000 cell texts keyed, as the readers key cells.
const bareWork = `onmessage = () => {
  let n = 0;
  for (let i = 0; i < 20000; i++) n += ("Cell " + i + " Key Grip").trim().toLowerCase().split(/\\s+/).join(" ").length;
  postMessage(n);
};`;

/** A bare worker started, doing fixed work and answering: what a fresh worker costs this machine now. */
async function bareWorkerMs(): Promise<number> {
  const url = URL.createObjectURL(new Blob([bareWork], { type: "text/javascript" }));
  const t0 = performance.now();
  const worker = new Worker(url);
  await new Promise((resolve) => {
    worker.onmessage = resolve;
    worker.postMessage(1);
  });
  const ms = performance.now() - t0;
  worker.terminate();
  URL.revokeObjectURL(url);
  return ms;
}

/** Every cell of the grid keyed ten times over on the page: the page's pace now. */
function keyedMs(rows: readonly (readonly string[])[]): number {
  const t0 = performance.now();
  for (let i = 0; i < 10; i++) rows.map((row) => row.map((c) => c.trim().toLowerCase().split(/\s+/).join(" ")));
  return performance.now() - t0;
}

/**
 * A crew workbook of `rows` rows read whole as a drop reads it (nothing cached): once on the workers
 * a drag over the window gets ready, once on workers started by the read itself; then its stages
 * each on a fresh worker of its own, and the machine's pace in the same page.
 */
async function workbook(rows: number) {
  const bytes = crewWorkbook(rows);
  const libs = await loadDocumentLibraries();
  let t0 = performance.now();
  await reader.prepare();
  const prepareMs = performance.now() - t0;
  t0 = performance.now();
  const [r] = await reader.read([{ name: "crew.xlsx", bytes }]);
  const readMs = performance.now() - t0;
  t0 = performance.now();
  await reader.read([{ name: "crew.xlsx", bytes: crewWorkbook(rows) }]);
  const unpreparedMs = performance.now() - t0;
  const books = libs.workbooks();
  t0 = performance.now();
  const tabs = await books.tabs(bytes);
  const parseMs = performance.now() - t0;
  books.close();
  const grids = libs.grids!();
  t0 = performance.now();
  await grids.ask({ source: { grid: [], tabs }, kind: "xlsx" });
  const cellsMs = performance.now() - t0;
  grids.close();
  return {
    readMs,
    unpreparedMs,
    prepareMs,
    parseMs,
    cellsMs,
    bareWorkerMs: await bareWorkerMs(),
    keyedMs: keyedMs(tabs[0].rows),
    rows: tabs[0].rows.length,
    credits: r.read.credits.length,
    error: r.error ?? null,
  };
}

(globalThis as Record<string, unknown>).orvaneIntake = { read, textPdfs, workbook, spares, sound };
