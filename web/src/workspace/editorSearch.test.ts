import { describe, expect, it } from "vitest";
import { hitMarks, noMarks } from "./outline/hitMarks";
import { searchCount, steppedIndex } from "./editorSearch";
import { firstMisspelling, replaceWord } from "./outline/spelling";

describe("editor search", () => {
  it("steps around the hits and counts them only for a query", () => {
    expect([steppedIndex(2, 3, 1), steppedIndex(0, 3, -1), steppedIndex(0, 1, 1), steppedIndex(0, 0, 1)]).toEqual([
      0, 2, 0, 0,
    ]);
    expect(searchCount("   ", 0, 0)).toBeNull();
    expect(searchCount("zoe", 0, 0)).toBe("No matches");
    expect(searchCount("zoe", 4, 1)).toBe("2 of 4");
  });

  it("marks the current hit, other hits and the fields that matched", () => {
    const marks = hitMarks(
      [
        { blockId: "b1", rowId: "r1", fields: ["name"] },
        { blockId: "b2", fields: ["label", "lines"] },
        { blockId: "b1", rowId: "r2", fields: ["role", "name"] },
      ],
      2,
    );
    expect([marks.row("r1"), marks.row("r2"), marks.row("r9")]).toEqual([" hit", " hit hit-current", ""]);
    expect([marks.block("b2"), marks.block("b1")]).toEqual([" hit", ""]);
    expect([
      marks.field("b1", "r2", "role"),
      marks.field("b1", "r1", "role"),
      marks.field("b2", undefined, "lines"),
    ]).toEqual([true, false, true]);
    expect([...marks.blocks]).toEqual(["b1", "b2"]);
    expect(marks.currentBlock).toBe("b1");
    expect(hitMarks([], 0)).toBe(noMarks);
  });
});

describe("outline spelling", () => {
  const words = new Set(["gaffer", "key", "grip", "best", "boy"]);
  it("finds the first rejected word with its correction and replaces only it", () => {
    expect(firstMisspelling(words, "Key Gafer")).toEqual({ word: "Gafer", suggestion: "Gaffer" });
    expect(firstMisspelling(words, "Best Boy Grip")).toBeNull();
    expect(firstMisspelling(null, "Qqqq")).toBeNull();
    expect(firstMisspelling(words, "Zzxq")?.suggestion).toBeNull();
    expect(replaceWord("Gafer and Gafer", "Gafer", "Gaffer")).toBe("Gaffer and Gafer");
  });
});
