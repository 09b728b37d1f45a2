import { describe, expect, it } from "vitest";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import { pdfDocumentPages, type PdfDocumentLike } from "./pages";
import { pdfPagesToGrid } from "./grid";
import { testPdf, type TestPage } from "./testPdf";

async function pagesOf(bytes: Uint8Array) {
  const task = getDocument({ data: bytes, isEvalSupported: false, disableFontFace: true, verbosity: 0 });
  try {
    return await pdfDocumentPages((await task.promise) as unknown as PdfDocumentLike);
  } finally {
    await task.destroy();
  }
}

const lines = [
  ["Director of Photography", "Jane Doe"],
  ["Key Grip", "Tom Reed"],
  ["Gaffer", "Mary Jones"],
];

describe("pdfDocumentPages", () => {
  it.each<[string, TestPage, number, number]>([
    ["upright", { lines }, 612, 792],
    ["turned a quarter", { lines, rotate: 90 }, 792, 612],
    ["upside down", { lines, rotate: 180 }, 612, 792],
    ["turned three quarters", { lines, rotate: 270 }, 792, 612],
    ["with its media box away from 0,0", { lines, mediaBox: [100, -300, 712, 492] }, 612, 792],
  ])("places the items of a page %s from its top left, in reading order", async (_, p, width, height) => {
    const [page] = await pagesOf(testPdf([p]));
    expect([page.width, page.height]).toEqual([width, height]);
    for (const item of page.items) {
      expect(item.x).toBeGreaterThanOrEqual(0);
      expect(item.y).toBeGreaterThanOrEqual(0);
      expect(item.x + item.w).toBeLessThanOrEqual(width);
      expect(item.y + item.h).toBeLessThanOrEqual(height);
    }
    const key = page.items.find((i) => i.str === "Key Grip")!;
    // Second line: baseline 78 points down, 11-point type, first column at 50.
    expect(key.x).toBeCloseTo(50, 0);
    expect(key.y + key.h).toBeCloseTo(78, 0);
    expect(pdfPagesToGrid([page])).toEqual(lines);
  });

  it("leaves the bytes it was given to the caller when handed a copy", async () => {
    const bytes = testPdf([{ lines }]);
    const copy = bytes.slice();
    await pagesOf(copy);
    expect(copy.byteLength).toBe(0);
    expect(bytes.byteLength).toBeGreaterThan(0);
  });
});
