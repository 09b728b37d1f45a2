import { describe, expect, it } from "vitest";
import { utils, write } from "@e965/xlsx";
import { droppedFiles, locateSourceFile } from "./fileSources";
import { sha256Hex } from "./fileKind";
import { pickCreditsSheet } from "./pickCreditsSheet";
import { readWorkbookTabs } from "./workbook/tabs";
import { storedZip } from "./workbook/storedZip";
import { createWorkbookReader, workbookClientTexts } from "./workbook/client";

const enc = (t: string) => new TextEncoder().encode(t);

function fileEntry(name: string, text = name) {
  return { name, isFile: true, isDirectory: false, file: (ok: (f: File) => void) => ok(new File([text], name)) };
}
function dirEntry(name: string, children: unknown[]) {
  return {
    name,
    isFile: false,
    isDirectory: true,
    createReader() {
      let given = false;
      // Entries come in two batches, as large folders do.
      return { readEntries: (ok: (e: unknown[]) => void) => ok(given ? [] : ((given = true), children)) };
    },
  };
}
const drop = (entries: unknown[], files: File[] = []) =>
  ({ items: entries.map((e) => ({ kind: "file", webkitGetAsEntry: () => e })), files }) as unknown as DataTransfer;

describe("droppedFiles", () => {
  it("walks folders, skips system files, packs a Numbers package into one file, and sorts as people count", async () => {
    const files = await droppedFiles(
      drop([
        dirEntry("Week 1", [
          fileEntry("call 10.pdf"),
          fileEntry(".DS_Store"),
          fileEntry("Thumbs.db"),
          dirEntry("__MACOSX", [fileEntry("x")]),
          fileEntry("call 2.pdf"),
        ]),
        dirEntry("Crew.NUMBERS", [fileEntry("Index.zip", "index"), dirEntry("Data", [fileEntry("a.png", "png")])]),
      ]),
    );
    expect(files.map((f) => f.name)).toEqual(["call 2.pdf", "call 10.pdf", "Crew.NUMBERS"]);
    const zip = new Uint8Array(await files[2].arrayBuffer());
    const text = new TextDecoder("latin1").decode(zip);
    expect(text.startsWith("PK\u0003\u0004")).toBe(true);
    expect(text).toContain("Index.zip");
    expect(text).toContain("Data/a.png");
  });

  it("takes the plain file list when some item offers no entry", async () => {
    const dt = {
      items: [{ kind: "file", webkitGetAsEntry: () => null }],
      files: [new File(["b"], "b 10.csv"), new File(["x"], ".hidden"), new File(["a"], "b 9.csv")],
    };
    expect((await droppedFiles(dt as unknown as DataTransfer)).map((f) => f.name)).toEqual(["b 9.csv", "b 10.csv"]);
  });
});

describe("locateSourceFile", () => {
  it("answers the first file of the name whose fingerprint matches, passing over failures", async () => {
    const wanted = enc("the right one");
    const disk: Record<string, Uint8Array | Error> = {
      "/a/crew.pdf": enc("older"),
      "/b/crew.pdf": new Error("denied"),
      "/c/crew.pdf": wanted,
    };
    const finder = {
      findNamedFiles: async () => Object.keys(disk),
      readFile: async (p: string) => (disk[p] instanceof Error ? Promise.reject(disk[p]) : (disk[p] as Uint8Array)),
    };
    expect(await locateSourceFile({ name: "crew.pdf", hash: await sha256Hex(wanted) }, finder)).toEqual(wanted);
    expect(await locateSourceFile({ name: "crew.pdf", hash: "0".repeat(64) }, finder)).toBeNull();
    const failing = { findNamedFiles: () => Promise.reject(new Error("no search")), readFile: finder.readFile };
    expect(await locateSourceFile({ name: "crew.pdf", hash: "0".repeat(64) }, failing)).toBeNull();
  });
});

describe("pickCreditsSheet", () => {
  const twoSheets = () => {
    const wb = utils.book_new();
    utils.book_append_sheet(wb, utils.aoa_to_sheet([["Read me"], ["Fill in the credits sheet"]]), "Read me");
    utils.book_append_sheet(
      wb,
      utils.aoa_to_sheet([
        ["Department", "Position", "Person"],
        ["CAMERA", "Gaffer", "Mary Jones"],
        ["CAMERA", "Key Grip", "Tom Reed"],
      ]),
      "Credits",
    );
    return new Uint8Array(write(wb, { type: "array", bookType: "xlsx" }));
  };
  const picking = (bytes: Uint8Array, path = "/home/u/credits.xlsx") => ({
    choose: async () => path,
    readFile: async () => bytes,
    workbookTabs: readWorkbookTabs,
    numbersToXlsx: async () => twoSheets(),
  });

  it("takes the workbook sheet that gives the most credits", async () => {
    expect(await pickCreditsSheet(picking(twoSheets()))).toEqual([
      ["Department", "Position", "Person"],
      ["CAMERA", "Gaffer", "Mary Jones"],
      ["CAMERA", "Key Grip", "Tom Reed"],
    ]);
  });

  it("converts a Numbers document the spreadsheet library cannot read, and parses text files", async () => {
    expect(
      (
        await pickCreditsSheet(
          picking(storedZip([{ path: "Index/Document.iwa", bytes: enc("iwa") }]), "/x/Credits.numbers"),
        )
      )?.[1],
    ).toEqual(["CAMERA", "Gaffer", "Mary Jones"]);
    expect(await pickCreditsSheet(picking(enc("Position\tName\r\nGaffer\tMary Jones\r\n"), "/x/c.tsv"))).toEqual([
      ["Position", "Name"],
      ["Gaffer", "Mary Jones"],
    ]);
    expect(await pickCreditsSheet({ ...picking(enc("")), choose: async () => null })).toBeNull();
  });
});

describe("workbook workers", () => {
  it("ends a worker that runs past the limit and starts a fresh one for the next file", async () => {
    const made: { terminated: boolean; onmessage: ((e: { data: unknown }) => void) | null }[] = [];
    const reader = createWorkbookReader(() => {
      const w = {
        terminated: false,
        onmessage: null as ((e: { data: unknown }) => void) | null,
        onerror: null,
        // The first worker hangs; later ones answer at once.
        postMessage() {
          if (made.length > 1) queueMicrotask(() => w.onmessage?.({ data: { ok: [] } }));
        },
        terminate() {
          w.terminated = true;
        },
      };
      made.push(w);
      return w as unknown as Worker;
    }, 20);
    await expect(reader.tabs(enc("x"))).rejects.toThrow(workbookClientTexts.tooLong);
    expect(made[0].terminated).toBe(true);
    await expect(reader.tabs(enc("x"))).resolves.toEqual([]);
    expect(made).toHaveLength(2);
    reader.close();
  });
});
