import { describe, expect, it, vi } from "vitest";
import { fileKind, sha256Hex } from "./fileKind";
import type { CacheEntry, IntakeCache, IntakeFile, MissedPeopleFinder, ReadContext, Tab } from "./intakeTypes";
import { browserOnlyMessages, cacheKey, readIntakeFile } from "./readIntakeFile";
import { readFilesPooled } from "./readPool";
import type { PageText } from "../shell/nativeBridge";

const enc = (text: string) => new TextEncoder().encode(text);
const pdfBytes = (body = "") => enc(`%PDF-1.4\n${body}`);
const zipBytes = (body = "") => new Uint8Array([0x50, 0x4b, 0x03, 0x04, ...enc(body)]);

function memoryCache(): IntakeCache & { store: Map<string, CacheEntry> } {
  const store = new Map<string, CacheEntry>();
  return {
    store,
    get: async (k) => (store.has(k) ? structuredClone(store.get(k)) : undefined),
    set: async (k, v) => void store.set(k, structuredClone(v)),
  };
}

// Text items laid out as a page: one line per row, cells 200 points apart.
function page(rows: string[][]): PageText {
  return {
    width: 612,
    height: 792,
    items: rows.flatMap((row, r) => row.map((str, c) => ({ str, x: 40 + c * 200, y: 40 + r * 14, w: 120, h: 10 }))),
  };
}

const crewRows = [
  ["Position", "Name"],
  ["Director of Photography", "Jane Doe"],
  ["Key Grip", "Tom Reed"],
];

function context(over: Partial<ReadContext> = {}): ReadContext {
  return {
    pdfPages: vi.fn(async () => [page(crewRows)]),
    workbookTabs: vi.fn(async (): Promise<Tab[]> => [{ name: "Crew", rows: crewRows }]),
    numbersTabs: vi.fn(async (): Promise<Tab[]> => [{ name: "Crew", rows: crewRows }]),
    recognizeText: vi.fn(async () => [page(crewRows)]),
    ...over,
  };
}

const names = (r: { read: { credits: { name: string }[] } }) => r.read.credits.map((c) => c.name);

describe("fileKind", () => {
  it.each([
    ["sheet.xlsx", pdfBytes(), "pdf"],
    ["old.xls", new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 1]), "xls"],
    ["Budget.numbers", zipBytes(), "numbers"],
    ["Budget.NUMBERS", enc("anything"), "numbers"],
    ["letter.docx", zipBytes(), "docx"],
    ["crew.bin", zipBytes(), "xlsx"],
    ["cue.wav", new Uint8Array([...enc("RIFF"), 0, 0, 0, 0, ...enc("WAVE")]), "audio"],
    ["scan", new Uint8Array([0xff, 0xd8, 0xff, 0xe0]), "image"],
    ["scan.dat", new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), "image"],
    ["photo.HEIC", enc("ftypheic"), "image"],
    ["list.tsv", enc("a\tb"), "csv"],
    ["list.txt", enc("a,b"), "csv"],
    ["notes.rtf", enc("{\\rtf1}"), "unknown"],
  ])("%s is %s", (name, bytes, kind) => {
    expect(fileKind(name, bytes)).toBe(kind);
  });

  it("hashes with SHA-256 in lower-case hex", async () => {
    expect(await sha256Hex(enc("abc"))).toBe("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  });
});

describe("readIntakeFile failures", () => {
  const scanned = { pdfPages: async () => [page([])] };
  it.each<[string, IntakeFile, Partial<ReadContext>, string]>([
    [
      "unopenable",
      { name: "a.pdf", bytes: async () => Promise.reject(new Error("gone")) },
      {},
      "This file could not be opened (gone).",
    ],
    [
      "empty",
      { name: "a.csv", bytes: new Uint8Array() },
      {},
      "This file is empty. If it is in Dropbox, iCloud Drive or Google Drive, make it available offline and drop it again.",
    ],
    ["Word", { name: "a.docx", bytes: zipBytes() }, {}, browserOnlyMessages.docx],
    ["unknown", { name: "a.rtf", bytes: enc("{\\rtf1}") }, {}, "This is not a spreadsheet or a PDF."],
    [
      "Numbers without a converter",
      { name: "a.numbers", bytes: zipBytes() },
      { numbersTabs: undefined },
      "Numbers files are read on Linux. Here, export it from Numbers as Excel first.",
    ],
    [
      "picture without recognition",
      { name: "a.png", bytes: enc("x") },
      { recognizeText: undefined },
      "A picture is read in Orvane on Linux. Here, paste the names into the sheet instead.",
    ],
    [
      "picture without text",
      { name: "a.png", bytes: enc("x") },
      { recognizeText: async () => [page([[" "]])] },
      "No text could be found in this picture.",
    ],
    [
      "scanned PDF, recognition finds nothing",
      { name: "a.pdf", bytes: pdfBytes() },
      { ...scanned, recognizeText: async () => [] },
      "No text could be found in this PDF.",
    ],
    [
      "scanned PDF without recognition",
      { name: "a.pdf", bytes: pdfBytes() },
      { ...scanned, recognizeText: undefined },
      "This PDF is a scanned image. Scanned PDFs are read in Orvane on Linux. Here, ask for the original file, or paste the names into the sheet.",
    ],
    [
      "encrypted workbook",
      { name: "a.xlsx", bytes: zipBytes() },
      { workbookTabs: async () => Promise.reject(new Error("File is Encrypted")) },
      "This file is password protected, so it cannot be read.",
    ],
    [
      "broken workbook",
      { name: "a.xlsx", bytes: zipBytes() },
      { workbookTabs: async () => Promise.reject(new Error("bad zip")) },
      "This file is damaged and could not be read.",
    ],
    [
      "workbook library out of stack",
      { name: "a.xlsx", bytes: zipBytes() },
      { workbookTabs: async () => Promise.reject(new RangeError("Maximum call stack size exceeded")) },
      "This file is too large or too complex to read.",
    ],
  ])("%s", async (_, file, over, text) => {
    const r = await readIntakeFile(file, context(over));
    expect(r.error).toBe(text);
    expect(r.read.credits).toEqual([]);
    expect(r.cached).toBe(false);
  });

  it("names the pre-hash failures by the file, so two empty files of one name share an id", async () => {
    const a = await readIntakeFile({ name: "x.csv", bytes: new Uint8Array() }, context());
    const b = await readIntakeFile({ name: "x.csv", bytes: async () => new Uint8Array() }, context());
    const c = await readIntakeFile({ name: "y.csv", bytes: async () => Promise.reject(new Error("no")) }, context());
    expect([a.id, b.id, c.id]).toEqual(["empty:x.csv", "empty:x.csv", "unread:y.csv"]);
    expect([a.kind, c.kind]).toEqual(["unknown", "unknown"]);
  });
});

describe("readIntakeFile readers", () => {
  it("never sends a PDF with a text layer to recognition, and sends one without", async () => {
    const ctx = context();
    const withText = await readIntakeFile({ name: "crew.pdf", bytes: pdfBytes("text") }, ctx);
    expect(ctx.recognizeText).not.toHaveBeenCalled();
    expect(names(withText)).toEqual(["Jane Doe", "Tom Reed"]);
    expect(withText.fromPicture).toBeUndefined();

    const scan = context({ pdfPages: async (b) => (b.fill(0), [page([])]) });
    const read = await readIntakeFile({ name: "scan.pdf", bytes: pdfBytes("scan") }, scan);
    // Recognition gets the bytes whole even when the PDF reader spoiled its own.
    expect(scan.recognizeText).toHaveBeenCalledWith(pdfBytes("scan"), "pdf");
    expect(read.fromPicture).toBe(true);
    expect(names(read)).toEqual(["Jane Doe", "Tom Reed"]);
  });

  it("reads a PDF whose extension says workbook as a PDF", async () => {
    const ctx = context();
    const r = await readIntakeFile({ name: "crew.xlsx", bytes: pdfBytes() }, ctx);
    expect(r.kind).toBe("pdf");
    expect(ctx.workbookTabs).not.toHaveBeenCalled();
  });

  it.each([
    ["UTF-8 with a mark", new Uint8Array([0xef, 0xbb, 0xbf, ...enc("Position,Name\nGaffer,Mary Jones\n")])],
    ["UTF-16 little-endian", utf16("Position,Name\r\nGaffer,Mary Jones\r\n", true)],
    ["UTF-16 big-endian", utf16("Position,Name\r\nGaffer,Mary Jones\r\n", false)],
  ])("decodes a text export in %s", async (_, bytes) => {
    const r = await readIntakeFile({ name: "crew.csv", bytes }, context());
    expect(r.read.credits.map((c) => [c.role, c.name])).toEqual([["Gaffer", "Mary Jones"]]);
  });

  it("heads a department tab when there are several, and reads no notes tab as crew", async () => {
    const tabs: Tab[] = [
      {
        name: "Camera",
        rows: [
          ["Director of Photography", "Jane Doe"],
          ["1st AC", "Bob Lee"],
        ],
      },
      { name: "Notes", rows: [["Notes"], ["Shoot day March 3rd, 2025"], ["Call the Gaffer Mary Jones"]] },
    ];
    const seen: string[][][] = [];
    const missed: MissedPeopleFinder = {
      findMissedPeople: (rows, _read, options) => (options.bands ? (seen.push(rows.map((r) => [...r])), []) : []),
      mergeMissedPeople: (a, b) => [...a, ...b],
      layoutSample: () => "",
    };
    const r = await readIntakeFile(
      { name: "crew.xlsx", bytes: zipBytes("two tabs") },
      context({ workbookTabs: async () => tabs, missed }),
    );
    expect(r.read.credits.map((c) => [c.name, c.department, c.row])).toEqual([
      ["Jane Doe", "CAMERA", 1],
      ["Bob Lee", "CAMERA", 2],
    ]);
    expect(seen[0].slice(0, 5)).toEqual([["CAMERA"], ...tabs[0].rows, [], ["Notes"]]);
    expect(r.day).toBe("2025-03-03");

    const one = await readIntakeFile(
      { name: "one.xlsx", bytes: zipBytes("one tab") },
      context({ workbookTabs: async () => [tabs[0]] }),
    );
    expect(one.read.credits.map((c) => c.row)).toEqual([0, 1]);
  });

  it("adds sure missed people as line credits, lists the others, and samples the layout of those found in lines", async () => {
    const missed: MissedPeopleFinder = {
      findMissedPeople: (_rows, _read, options) =>
        options.bands
          ? [{ name: "Ann Bell", line: "Ann Bell", at: 2 }]
          : [
              {
                name: "Sam Cole",
                title: "Set Medic",
                line: "Set Medic Sam Cole",
                at: 1,
                sure: true,
                page: options.pageOf?.(1),
              },
            ],
      mergeMissedPeople: (a, b) => [...a, ...b],
      layoutSample: (rows, marked) => `${rows.length} rows, marked ${marked.join(",")}`,
    };
    const r = await readIntakeFile({ name: "call.pdf", bytes: pdfBytes("missed") }, context({ missed }));
    expect(r.read.credits.at(-1)).toEqual({
      row: 0,
      kind: "crew",
      role: "Set Medic",
      name: "Sam Cole",
      department: "",
      departmentFrom: "title",
      fromLine: true,
      line: "Set Medic Sam Cole",
    });
    expect(r.read.missed).toEqual([
      { name: "Sam Cole", title: "Set Medic", line: "Set Medic Sam Cole", sure: true, page: 1 },
      { name: "Ann Bell", line: "Ann Bell" },
    ]);
    expect(r.read.unplaced).toEqual(["Ann Bell"]);
    expect(r.read.layout).toBe("3 rows, marked 1");
  });

  it("takes a place for the crew from the file name, and episodes from it only when the sheet names none", async () => {
    const ctx = context({ pdfPages: async () => [page([["Episodes 3, 4 & 5"], ...crewRows])] });
    const inSheet = await readIntakeFile({ name: "Malta Ep 7 crew.pdf", bytes: pdfBytes("eps") }, ctx);
    expect(inSheet.episodes).toEqual([3, 4, 5]);
    expect(inSheet.read.credits.every((c) => c.place === "Malta")).toBe(true);
    const plain = await readIntakeFile({ name: "Crew_S1E07.pdf", bytes: pdfBytes("plain") }, context());
    expect(plain.episodes).toEqual([7]);
  });
});

function utf16(text: string, little: boolean): Uint8Array {
  const out = [little ? 0xff : 0xfe, little ? 0xfe : 0xff];
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    out.push(...(little ? [c & 0xff, c >> 8] : [c >> 8, c & 0xff]));
  }
  return new Uint8Array(out);
}

describe("the cache", () => {
  it("reads the same bytes under two names once, in one batch and the next", async () => {
    const cache = memoryCache();
    const ctx = context({ cache, prepareEntry: vi.fn() });
    const bytes = zipBytes("same");
    const files = [
      { name: "Crew list.xlsx", bytes },
      { name: "Copy of crew list.xlsx", bytes: async () => bytes.slice() },
    ];
    const first = await readFilesPooled(files, ctx);
    expect(ctx.workbookTabs).toHaveBeenCalledTimes(1);
    // Only a read that is not in the cache gets its reader ready.
    expect(ctx.prepareEntry).toHaveBeenCalledTimes(1);
    // Which of the two is read depends on whose hash comes back first; the other waits for it.
    expect(first.map((r) => r.name)).toEqual(["Crew list.xlsx", "Copy of crew list.xlsx"]);
    expect(first.map((r) => r.cached).sort()).toEqual([false, true]);
    expect(first[0].id).toBe(first[1].id);
    expect(names(first[1])).toEqual(["Jane Doe", "Tom Reed"]);
    expect([...cache.store.keys()]).toEqual([cacheKey(first[0].id)]);
    expect(cacheKey(first[0].id)).toMatch(/^44:[0-9a-f]{64}$/);

    const again = await readFilesPooled([{ name: "Paris unit.xlsx", bytes }], ctx);
    expect(ctx.workbookTabs).toHaveBeenCalledTimes(1);
    expect(ctx.prepareEntry).toHaveBeenCalledTimes(1);
    expect(again[0].cached).toBe(true);
    // What depends on the name is done again.
    expect(again[0].read.credits.every((c) => c.place === "France")).toBe(true);
  });

  it("reads on when the cache fails", async () => {
    const broken: IntakeCache = {
      get: () => Promise.reject(new Error("no database")),
      set: () => {
        throw new Error("full");
      },
    };
    const r = await readIntakeFile({ name: "crew.pdf", bytes: pdfBytes() }, context({ cache: broken }));
    expect(r.error).toBeUndefined();
    expect(names(r)).toEqual(["Jane Doe", "Tom Reed"]);
  });
});

describe("readFilesPooled", () => {
  it("keeps the files' order whatever order they finish in", async () => {
    // Each file's pages wait for a gate; the test opens them in the order 1, 2, 0, each once the last has reported.
    const gates = new Map<number, () => void>();
    const ctx = context({
      pdfPages: async (b) => {
        await new Promise<void>((open) => gates.set(b[b.length - 1] - 48, open));
        return [page(crewRows)];
      },
    });
    const files = [0, 1, 2].map((i) => ({ name: `f${i}.pdf`, bytes: pdfBytes(String(i)) }));
    const reports: string[] = [];
    const reading = readFilesPooled(files, ctx, (r) => reports.push(`${r.done}/${r.total} ${r.name}`), 3);
    const bound = { timeout: 20_000, interval: 5 };
    await vi.waitFor(() => expect(gates.size).toBe(3), bound);
    for (const [i, at] of [1, 2, 0].entries()) {
      gates.get(at)!();
      await vi.waitFor(() => expect(reports).toHaveLength(i + 1), bound);
    }
    const out = await reading;
    expect(out.map((r) => r.name)).toEqual(["f0.pdf", "f1.pdf", "f2.pdf"]);
    expect(reports).toEqual(["1/3 f1.pdf", "2/3 f2.pdf", "3/3 f0.pdf"]);
  });

  it("after an abort keeps the files already read and starts no others", async () => {
    const controller = new AbortController();
    const ctx = context();
    const files = Array.from({ length: 5 }, (_, i) => ({ name: `f${i}.pdf`, bytes: pdfBytes(String(i)) }));
    const out = await readFilesPooled(files, ctx, (r) => r.done === 2 && controller.abort(), 1, controller.signal);
    expect(out.map((r) => r.name)).toEqual(["f0.pdf", "f1.pdf"]);
    expect(ctx.pdfPages).toHaveBeenCalledTimes(2);
  });
});
