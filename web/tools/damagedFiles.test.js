// Crafted files, each built here byte by byte with the text it must get, read
// in a child process within a time and a memory bound; and a seeded loop of a
// few hundred damaged copies of the readers' fixtures that fails on any throw,
// hang or message that is not the system's own.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { TextEncoder } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { bundleReaders, damagedSet, fixtures, readInChildren, thisWeb } from "./damagedFiles.mjs";

// Bounds that hold on a loaded machine, far below what the faults cost (seconds to minutes, 1.7 to 3.9 GB).
const perFileMs = 30000;
const peakMb = 900;

let out;
let bundle;
let lib;

beforeAll(async () => {
  out = mkdtempSync(join(tmpdir(), "damaged-bundle-"));
  bundle = await bundleReaders(thisWeb, out, { crafting: true });
  lib = await import(pathToFileURL(bundle).href);
}, 120000);

afterAll(() => rmSync(out, { recursive: true, force: true }));

/** Every sentence the readers may say about a file they do not read. */
function allowed(text) {
  const texts = [
    lib.intakeTexts,
    lib.browserOnlyMessages,
    lib.readFailureTexts,
    lib.workbookTexts,
    lib.delimitedTexts,
  ].flatMap((o) => Object.values(o).filter((v) => typeof v === "string"));
  texts.push(lib.intakeTexts.noText("picture"), lib.intakeTexts.noText("PDF"));
  return texts.includes(text) || /^The sheet “.*” has more than [\d,]+ rows/.test(text);
}

const enc = (s) => new TextEncoder().encode(s);

/** Deflated parts of a real workbook, each header ready to be crafted. */
async function workbookParts() {
  const wb = lib.sheetUtils.book_new();
  lib.sheetUtils.book_append_sheet(
    wb,
    lib.sheetUtils.aoa_to_sheet([
      ["Position", "Name"],
      ["Gaffer", "Mary Jones"],
    ]),
    "Crew",
  );
  const limits = { unpacked: lib.workbookLimits.unpacked, parts: lib.workbookLimits.parts };
  const texts = { damaged: "d", unpacksTooLarge: "u", password: "p" };
  const parts = await lib.unpackZip(
    new Uint8Array(lib.writeBook(wb, { type: "array", bookType: "xlsx" })),
    limits,
    texts,
  );
  return Promise.all(
    parts.map(async (p) => ({ name: p.name, stored: await lib.deflated(p.data), method: 8, size: p.data.length })),
  );
}

async function withSheet(change) {
  const parts = await workbookParts();
  return lib.craftZip(await Promise.all(parts.map(async (p) => (p.name.includes("worksheets/") ? change(p) : p))));
}

async function crafted() {
  const lim = lib.delimitedLimits;
  const bomb = await lib.deflatedSpaces(256 * 1024 * 1024);
  const sst = "<sst>" + "<si><t>Mary Jones</t></si>".repeat(6000000) + "</sst>";
  const parts = await workbookParts();
  const bigStrings = [
    ...parts,
    { name: "xl/sharedStrings.xml", stored: await lib.deflated(enc(sst)), method: 8, size: sst.length },
  ];
  const deep = "[".repeat(10000) + "]".repeat(10000);
  const xls = (await fixtures(bundle)).xls.bytes;
  return [
    [
      "stored in the directory, deflated in its local header",
      "crew.xlsx",
      await withSheet((p) => ({
        ...p,
        stored: bomb,
        size: 256 * 1024 * 1024,
        central: { method: 0, compressed: bomb.length },
      })),
      lib.workbookTexts.damaged,
    ],
    ["0 entries in all, 17 on this disk", "crew.xlsx", lib.craftZip(parts, { inAll: 0 }), lib.workbookTexts.damaged],
    [
      "a part declared 0xFFFFFFFF bytes in both headers",
      "crew.xlsx",
      await withSheet((p) => ({ ...p, size: 0xffffffff })),
      lib.workbookTexts.unpacksTooLarge,
    ],
    [
      "a bomb that declares a small part",
      "crew.xlsx",
      await withSheet((p) => ({ ...p, stored: bomb })),
      lib.workbookTexts.damaged,
    ],
    [
      "150 MB of shared texts, under the unpack limit",
      "crew.xlsx",
      lib.craftZip(bigStrings),
      lib.readFailureTexts.tooComplex,
    ],
    [
      "a 50 MB CSV of one line",
      "one line.csv",
      new Uint8Array(50 * 1024 * 1024).fill(0x61),
      lib.delimitedTexts.tooLarge,
    ],
    ["a CSV of one open quote", "quote.csv", enc(`"${"x,".repeat(lim.bytes / 2 - 8)}`), lib.delimitedTexts.longCell],
    ["a CSV of a million rows", "rows.csv", enc("a\n".repeat(1000000)), lib.delimitedTexts.tooManyRows],
    [
      "a CSV of 6.5 million cells on few lines",
      "cells.csv",
      enc(`${",".repeat(650000)}\n`.repeat(10)),
      lib.delimitedTexts.tooManyCells,
    ],
    [
      "a crew cell of 30,000 characters without spaces",
      "long.csv",
      enc(`Position,Name\nGaffer,${"x".repeat(30000)}@\n`),
      null,
    ],
    [
      "a PDF whose catalogue nests 10,000 deep",
      "deep.pdf",
      lib.testPdf([{ lines: [["Gaffer", "Mary Jones"]] }], { openAction: deep }),
      "any",
    ],
    ["an .xls cut off after its first sectors", "crew.xls", xls.slice(0, 2048), lib.readFailureTexts.damaged],
  ];
}

describe("crafted files", () => {
  it("each gets its text within the time and memory bounds, in a child process of its own", async () => {
    const table = await crafted();
    const results = await readInChildren(
      bundle,
      table.map(([, name, bytes]) => ({ name, bytes })),
      { perFileMs, fresh: true },
    );
    results.forEach((r, i) => {
      const [label, , , text] = table[i];
      expect(r.hang, label).toBeUndefined();
      expect(r.threw, label).toBeUndefined();
      if (text === "any") expect(r.error === null || allowed(r.error), `${label}: ${r.error}`).toBe(true);
      else expect(r.error, label).toBe(text);
      expect(r.mb, label).toBeLessThan(peakMb);
    });
  }, 600000);
});

describe("damaged files", () => {
  it("a few hundred seeded damaged copies of the fixtures: no throw, no hang, only the system's sentences", async () => {
    const base = await fixtures(bundle);
    const files = damagedSet(base, 45, 52);
    const results = await readInChildren(bundle, files, { perFileMs });
    expect(results).toHaveLength(files.length);
    const bad = results.filter((r) => r.hang || r.threw || (r.error !== null && !allowed(r.error)) || r.mb >= peakMb);
    expect(
      bad.map((r) => `${r.name}: ${r.hang ? "hang" : (r.threw ?? r.error)} (${Math.round(r.mb ?? 0)} MB)`),
    ).toEqual([]);
  }, 600000);
});
