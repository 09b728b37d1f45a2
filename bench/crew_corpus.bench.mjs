// Crew reading over the corpus in tests/fixtures/crew-corpus: every document
// (workbooks, CSV, PDFs printed by LibreOffice, a scanned picture) read the way
// the application reads it, people the grid reading missed added, and the
// people read set against the document's ground truth. Prints recall and
// precision of people (name and role) per document and overall, and the
// people read under a head title other than the one the document gives them.
// The scanned picture needs the native text recognition (build/orvane-call
// after scripts/build); without it that document is left out and said so.
// Run: node bench/crew_corpus.bench.mjs [--detail]
import { spawnSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { loadModules } from "./pure.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const folder = join(root, "tests/fixtures/crew-corpus");
const caller = join(root, "build/orvane-call");
const detail = process.argv.includes("--detail");

const m = await loadModules({
  intake: "src/reading/readIntakeFile.ts",
  tabs: "src/reading/workbook/tabs.ts",
  pages: "src/reading/pdf/pages.ts",
  missed: "src/reading/crew/missedPeople.ts",
  names: "src/model/nameKeys.ts",
  titles: "src/lexicon/titles.ts",
  cells: "src/reading/crew/cells.ts",
});
const require = createRequire(join(root, "web/package.json"));
const pdfjs = await import(pathToFileURL(require.resolve("pdfjs-dist/legacy/build/pdf.mjs")).href);

async function pdfPages(bytes) {
  const task = pdfjs.getDocument({ data: bytes.slice(), isEvalSupported: false, disableFontFace: true, verbosity: 0 });
  try {
    return await m.pages.pdfDocumentPages(await task.promise);
  } finally {
    await task.destroy();
  }
}

/** Text recognition through the native command, as the application's host runs it. */
async function recognizeText(bytes, kind) {
  const line = `recognize_text ${JSON.stringify({ b64: Buffer.from(bytes).toString("base64"), pdf: kind === "pdf" })}\n`;
  const run = spawnSync(caller, ["-"], { input: line, maxBuffer: 64 << 20 });
  const answer = JSON.parse(run.stdout.toString().trim().split("\n").pop());
  if (answer.error) throw new Error(answer.error);
  return answer.ok ?? answer.result ?? answer;
}

const ocr = existsSync(caller);
const ctx = {
  pdfPages,
  workbookTabs: (bytes) => m.tabs.readWorkbookTabs(bytes),
  recognizeText: ocr ? recognizeText : undefined,
  missed: m.missed,
};

const key = (name) => m.names.nameKey(name);
/** Two roles are the same when their title keys match or the lexicon takes both for one title. */
function sameRole(a, b) {
  if (m.titles.titleKey(a) === m.titles.titleKey(b)) return true;
  const x = m.titles.lookupTitle(a);
  const y = m.titles.lookupTitle(b);
  return Boolean(x && y && x.entry === y.entry);
}
const isHead = (role) => m.cells.isHeadCreditLabel(role);
const pct = (a, b) => (b === 0 ? "   -  " : `${((100 * a) / b).toFixed(1).padStart(5)}%`);

const documents = readdirSync(folder)
  .filter((f) => /\.(xlsx|csv|pdf|jpg)$/.test(f))
  .sort();
const total = { truth: 0, read: 0, right: 0, found: 0, heads: 0 };
console.log("document                                     kind  people  read  recall  precision  wrong head title");
for (const file of documents) {
  const truth = JSON.parse(readFileSync(join(folder, file.replace(/\.[^.]+$/, ".truth.json")), "utf8"));
  const kind = file.split(".").pop();
  if (kind === "jpg" && !ocr) {
    console.log(`${file.padEnd(44)} ${kind.padEnd(5)} left out: build/orvane-call is not built`);
    continue;
  }
  const res = await m.intake.readIntakeFile(
    { name: file, bytes: new Uint8Array(readFileSync(join(folder, file))) },
    ctx,
  );
  if (res.error) {
    console.log(`${file.padEnd(44)} ${kind.padEnd(5)} error: ${res.error}`);
    continue;
  }
  const read = [];
  for (const c of res.read.credits) {
    if (!read.some((r) => key(r.name) === key(c.name) && sameRole(r.role, c.role))) read.push(c);
  }
  const rightOf = (c) => truth.some((t) => key(t.name) === key(c.name) && sameRole(t.role, c.role));
  const right = read.filter(rightOf);
  const found = truth.filter((t) => read.some((c) => key(t.name) === key(c.name) && sameRole(t.role, c.role)));
  const heads = read.filter((c) => {
    const t = truth.find((x) => key(x.name) === key(c.name));
    return t && !sameRole(t.role, c.role) && (isHead(t.role) || isHead(c.role));
  });
  total.truth += truth.length;
  total.read += read.length;
  total.right += right.length;
  total.found += found.length;
  total.heads += heads.length;
  console.log(
    `${file.padEnd(44)} ${kind.padEnd(5)} ${String(truth.length).padStart(6)} ${String(read.length).padStart(5)}  ` +
      `${pct(found.length, truth.length)}  ${pct(right.length, read.length)}     ${heads.length}`,
  );
  if (detail) {
    for (const t of truth) if (!found.includes(t)) console.log(`    missed  ${t.role} | ${t.name}`);
    for (const c of read)
      if (!right.includes(c)) console.log(`    wrong   ${c.role} | ${c.name}${c.fromLine ? " (from a line)" : ""}`);
  }
}
console.log(
  `${"overall".padEnd(50)} ${String(total.truth).padStart(6)} ${String(total.read).padStart(5)}  ` +
    `${pct(total.found, total.truth)}  ${pct(total.right, total.read)}     ${total.heads}`,
);
console.log("goals: recall 98% or better, precision 99% or better, no person under a different head title");
