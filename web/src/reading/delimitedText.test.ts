import { describe, expect, it } from "vitest";
import { delimitedLimits, delimitedTexts, parseDelimited, readDelimited } from "./delimitedText";

const enc = (s: string) => new TextEncoder().encode(s);

describe("readDelimited", () => {
  it.each([
    ["a quote opened mid-cell and closed later", 'a"b,c"d,e', [["ab,cd", "e"]]],
    ["a quote never closed keeps the rest of the line in its cell", 'x,"a,b,c', [["x", "a,b,c"]]],
    ["doubled quotes inside and an empty quoted cell", '"""",""', [['"', ""]]],
    [
      "a byte-order mark and CRLF",
      "\ufeffRole,Name\r\nGaffer,Mary Jones\r\n",
      [
        ["Role", "Name"],
        ["Gaffer", "Mary Jones"],
      ],
    ],
  ])("reads %s", (_, text, grid) => {
    expect(readDelimited(enc(text))).toEqual(grid);
  });

  it.each([
    ["more bytes than the limit", () => new Uint8Array(delimitedLimits.bytes + 1).fill(0x61), delimitedTexts.tooLarge],
    [
      "more rows than the limit, counting lone CRs",
      () => enc("a\r".repeat(delimitedLimits.rows) + "b"),
      delimitedTexts.tooManyRows,
    ],
    ["more cells than the limit", () => enc(",".repeat(delimitedLimits.cells)), delimitedTexts.tooManyCells],
    [
      "more tab-separated cells than the limit",
      () => enc("\t".repeat(delimitedLimits.cells)),
      delimitedTexts.tooManyCells,
    ],
    [
      "a cell longer than the limit, even inside an open quote",
      () => enc(`a,"${"b".repeat(delimitedLimits.cell + 1)}`),
      delimitedTexts.longCell,
    ],
  ])(
    "refuses %s in a plain sentence",
    (_, bytes, text) => {
      expect(() => readDelimited(bytes())).toThrow(text);
    },
    30000,
  );

  it("takes exactly the row limit, with one trailing line end", () => {
    expect(readDelimited(enc("a\n".repeat(delimitedLimits.rows)))).toHaveLength(delimitedLimits.rows);
  }, 30000);

  it("parses without limits when none are given, as the sheet's paste does", () => {
    expect(parseDelimited("x\n".repeat(delimitedLimits.rows + 1))).toHaveLength(delimitedLimits.rows + 1);
  });
});
