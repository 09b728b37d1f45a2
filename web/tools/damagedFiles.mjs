// Crafted and damaged files through the intake readers, each read in a child
// process that the parent ends when a file takes too long: the readers are
// bundled once for Node, the child reads files one after another and reports
// each file's text, time and peak memory on a line of its own. Used by the
// damaged-files test and the damaged-files benchmark.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";
import { performance } from "node:perf_hooks";
import { clearTimeout, setTimeout } from "node:timers";
import { TextEncoder } from "node:util";

const here = dirname(fileURLToPath(import.meta.url));
export const thisWeb = resolve(here, "..");

/**
 * The readers of the web folder `web` (this one, or another checkout's) bundled
 * into `out`; with `crafting`, also this folder's ZIP crafting and the texts
 * the readers may say.
 */
export async function bundleReaders(web, out, { crafting = false } = {}) {
  const require = createRequire(join(thisWeb, "package.json"));
  const { build } = await import(pathToFileURL(require.resolve("rolldown")).href);
  const r = (p) => JSON.stringify(join(web, "src/reading", p));
  const lines = [
    `export { readIntakeFile } from ${r("readIntakeFile.ts")};`,
    `export { readWorkbookTabs } from ${r("workbook/tabs.ts")};`,
    `export { pdfDocumentPages } from ${r("pdf/pages.ts")};`,
    `export { findMissedPeople, mergeMissedPeople, layoutSample } from ${r("crew/missedPeople.ts")};`,
    `export { testPdf } from ${r("pdf/testPdf.ts")};`,
    `export { id3, textBody, concat } from ${r("music/testAudio.ts")};`,
    `export { utils as sheetUtils, write as writeBook } from "@e965/xlsx";`,
  ];
  if (crafting) {
    lines.push(
      `export { craftZip, deflated, deflatedSpaces } from ${r("workbook/testZip.ts")};`,
      `export { unpackZip } from ${r("workbook/zip.ts")};`,
      `export { intakeTexts, browserOnlyMessages } from ${r("readIntakeFile.ts")};`,
      `export { readFailureTexts } from ${r("readFailures.ts")};`,
      `export { workbookTexts, workbookLimits } from ${r("workbook/tabs.ts")};`,
      `export { delimitedTexts, delimitedLimits } from ${r("delimitedText.ts")};`,
    );
  }
  // The entry sits in this folder's module cache, so the libraries resolve from here.
  const cache = join(thisWeb, "node_modules/.cache");
  mkdirSync(cache, { recursive: true });
  const entry = join(cache, `damaged-${process.pid}-${Date.now()}.ts`);
  writeFileSync(entry, lines.join("\n"));
  try {
    await build({
      input: { readers: entry },
      output: { dir: out, format: "esm", entryFileNames: "[name].mjs" },
      logLevel: "silent",
    });
  } finally {
    rmSync(entry, { force: true });
  }
  return join(out, "readers.mjs");
}

/** Runs in the child: reads each file of `list` and prints one line per file. */
async function childMain(bundle, list) {
  const lib = await import(pathToFileURL(bundle).href);
  const require = createRequire(join(thisWeb, "package.json"));
  const pdfjs = await import(pathToFileURL(require.resolve("pdfjs-dist/legacy/build/pdf.mjs")).href);
  pdfjs.GlobalWorkerOptions.workerSrc = pathToFileURL(require.resolve("pdfjs-dist/legacy/build/pdf.worker.mjs")).href;
  const ctx = {
    async pdfPages(bytes) {
      const task = pdfjs.getDocument({
        data: bytes.slice(),
        isEvalSupported: false,
        disableFontFace: true,
        stopAtErrors: false,
        enableXfa: false,
        verbosity: 0,
      });
      try {
        return await lib.pdfDocumentPages(await task.promise);
      } finally {
        await task.destroy().catch(() => {});
      }
    },
    workbookTabs: (bytes) => lib.readWorkbookTabs(bytes),
    missed: {
      findMissedPeople: lib.findMissedPeople,
      mergeMissedPeople: lib.mergeMissedPeople,
      layoutSample: lib.layoutSample,
    },
  };
  const say = (o) => process.stdout.write(`${JSON.stringify(o)}\n`);
  say({ ready: true, rss: process.resourceUsage().maxRSS });
  for (const path of JSON.parse(readFileSync(list, "utf8"))) {
    const name = path.split("/").pop().replace(/^\d+-/, "");
    say({ begin: name });
    const t0 = performance.now();
    let out;
    try {
      const read = await lib.readIntakeFile({ name, bytes: new Uint8Array(readFileSync(path)) }, ctx);
      out = { error: read.error ?? null, credits: read.read.credits.length };
    } catch (e) {
      out = { threw: String(e instanceof Error ? (e.stack ?? e.message) : e) };
    }
    say({ name, ms: performance.now() - t0, rss: process.resourceUsage().maxRSS, ...out });
  }
}

/**
 * Reads `files` ({name, bytes}) in children, at most `perFileMs` each; a child
 * past it is ended, the file counted as a hang, and a new child reads the rest.
 * `fresh` starts a child for every file, so that each peak memory is the file's own.
 * Results: {name, ms, mb (peak of the child), error, credits} or {name, hang} or {name, threw}.
 */
export async function readInChildren(bundle, files, { perFileMs = 20000, fresh = false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), "damaged-"));
  try {
    const paths = files.map((f, i) => {
      const p = join(dir, `${i}-${f.name}`);
      writeFileSync(p, f.bytes);
      return p;
    });
    const results = [];
    let at = 0;
    while (at < paths.length) {
      const batch = fresh ? paths.slice(at, at + 1) : paths.slice(at);
      const list = join(dir, `list-${at}.json`);
      writeFileSync(list, JSON.stringify(batch));
      const got = await oneChild(bundle, list, perFileMs);
      results.push(...got.done);
      at += got.done.length;
      if (got.stuck !== undefined) {
        results.push({ name: files[at].name, hang: true });
        at++;
      } else if (got.done.length < batch.length) {
        results.push({ name: files[at].name, threw: `the reader's process ended: ${got.why}` });
        at++;
      }
    }
    return results.map((r, i) => ({ ...r, name: files[i].name }));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function oneChild(bundle, list, perFileMs) {
  return new Promise((done) => {
    const child = spawn(
      process.execPath,
      ["--max-old-space-size=4096", fileURLToPath(import.meta.url), "--child", bundle, list],
      { stdio: ["ignore", "pipe", "pipe"] },
    );
    const results = [];
    let pending = "";
    let stuck;
    let err = "";
    let timer;
    const arm = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        stuck = true;
        child.kill("SIGKILL");
      }, perFileMs);
    };
    child.stdout.on("data", (chunk) => {
      pending += chunk;
      for (let nl = pending.indexOf("\n"); nl >= 0; nl = pending.indexOf("\n")) {
        const line = JSON.parse(pending.slice(0, nl));
        pending = pending.slice(nl + 1);
        if (line.begin !== undefined) arm();
        else if (line.ms !== undefined) {
          clearTimeout(timer);
          results.push({ ...line, mb: line.rss / 1024 });
        }
      }
    });
    child.stderr.on("data", (chunk) => (err = (err + chunk).slice(-2000)));
    // Loading the bundle has its own, longer allowance.
    timer = setTimeout(() => child.kill("SIGKILL"), 120000);
    child.on("close", (code, signal) => {
      clearTimeout(timer);
      done({ done: results, stuck, why: `${signal ?? code} ${err.trim().split("\n").pop() ?? ""}` });
    });
  });
}

// ---------------------------------------------------------------- seeded damage

/** A small, seeded random source (the same seed, the same files). */
export function seeded(seed) {
  let s = seed >>> 0 || 1;
  return (n) => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    s >>>= 0;
    return s % n;
  };
}

/** One damaged copy: bytes flipped, cut, repeated, zeroed or set to the largest 32-bit value. */
export function damage(bytes, random) {
  let b = new Uint8Array(bytes);
  const steps = 1 + random(3);
  for (let k = 0; k < steps && b.length > 0; k++) {
    // Most damage spares the signature, so the file still goes to its own reader.
    const at = b.length > 16 && random(4) ? 8 + random(b.length - 8) : random(b.length);
    switch (random(6)) {
      case 0:
        for (let i = 0; i < 1 + random(8); i++) b[Math.min(b.length - 1, at + random(256))] ^= 1 << random(8);
        break;
      case 1:
        b = b.slice(0, at);
        break;
      case 2: {
        const len = Math.min(b.length - at, 1 + random(64));
        const out = new Uint8Array(b.length + len * 4);
        out.set(b.subarray(0, at + len));
        for (let r = 1; r <= 4; r++) out.set(b.subarray(at, at + len), at + len * r);
        out.set(b.subarray(at + len), at + len * 5);
        b = out;
        break;
      }
      case 3:
        b.fill(0, at, Math.min(b.length, at + 1 + random(32)));
        break;
      case 4:
        b.fill(0xff, at, Math.min(b.length, at + 4));
        break;
      default:
        b = b.slice(random(Math.min(64, b.length)));
    }
  }
  return b;
}

/** The files the readers take, made the way the project's tests make them. */
export async function fixtures(bundle) {
  const lib = await import(pathToFileURL(bundle).href);
  const rows = [["Position", "Name", "Phone", "Email"]];
  const titles = ["Gaffer", "Key Grip", "Best Boy Electric", "Director of Photography", "Boom Operator", "Set Medic"];
  const names = ["Mary Jones", "John Smith", "Ana Lopez", "Chris O'Neil", "Sam Park", "Lee Hart"];
  for (let i = 0; i < 60; i++)
    rows.push([
      titles[i % 6],
      `${names[i % 6]}${i > 5 ? ` ${i}` : ""}`,
      `555-010-${1000 + i}`,
      `p${i}@crew.example.com`,
    ]);
  const book = (type) => {
    const wb = lib.sheetUtils.book_new();
    lib.sheetUtils.book_append_sheet(wb, lib.sheetUtils.aoa_to_sheet(rows), "Crew");
    lib.sheetUtils.book_append_sheet(
      wb,
      lib.sheetUtils.aoa_to_sheet([
        ["Call time", "7:00a"],
        ["Date", "Mar 3rd, 2025"],
      ]),
      "Notes",
    );
    return new Uint8Array(lib.writeBook(wb, { type: "array", bookType: type }));
  };
  const csv = rows.map((r) => r.map((c) => (c.includes(",") ? `"${c}"` : c)).join(",")).join("\r\n");
  const text = (s) => new TextEncoder().encode(s);
  const lines = rows.slice(0, 30).map((r) => [r[0], r[1]]);
  const ods = readFileSync(resolve(thisWeb, "../tests/fixtures/crew.ods"));
  return {
    csv: { name: "crew.csv", bytes: text(csv) },
    tsv: { name: "crew.tsv", bytes: text(rows.map((r) => r.join("\t")).join("\n")) },
    xlsx: { name: "crew.xlsx", bytes: book("xlsx") },
    xls: { name: "crew.xls", bytes: book("biff8") },
    ods: { name: "crew.ods", bytes: new Uint8Array(ods) },
    pdf: { name: "call sheet.pdf", bytes: lib.testPdf([{ lines }, { lines: lines.slice(10) }]) },
    mp3: {
      name: "cue.mp3",
      bytes: lib.concat(
        lib.id3(3, [
          { id: "TIT2", body: lib.textBody("Night Drive") },
          { id: "TPE1", body: lib.textBody("The Hums") },
          { id: "TCOM", body: lib.textBody("Ana Lopez") },
        ]),
        new Uint8Array(2048),
      ),
    },
  };
}

/** `count` damaged files per fixture, named after the fixture and the damage's number. */
export function damagedSet(base, count, seed) {
  const random = seeded(seed);
  const out = [];
  for (const [reader, f] of Object.entries(base)) {
    for (let i = 0; i < count; i++)
      out.push({ reader, name: f.name.replace(/(\.\w+)$/, ` ${i}$1`), bytes: damage(f.bytes, random) });
  }
  return out;
}

if (process.argv[2] === "--child") await childMain(process.argv[3], process.argv[4]);
