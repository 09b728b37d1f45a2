import { describe, expect, test } from "vitest";
import type { RollAction } from "../edit/actionTypes";
import { reduceRoll } from "../edit/actions";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../model/roll";
import { onlyRowsChanged } from "./rollChanges";

const cast: Block = {
  id: "bcast",
  type: "pairs",
  heading: "CAST",
  showHeading: true,
  rows: [
    { id: "r1", role: "Mara", name: "Ines Okafor" },
    { id: "r2", role: "Tom", name: "Theo Brandt" },
  ],
};
const crew: Block = { id: "bcrew", type: "names", heading: "CREW", rows: [{ id: "n1", name: "Ada Quint" }] };
const roll: Roll = { ...blankRoll(newDefaultRollConfig()), blocks: [cast, crew] };

describe("an edit that changes only sections' rows", () => {
  const cases: [string, RollAction, boolean][] = [
    ["a name typed", { type: "updateRow", blockId: "bcast", rowId: "r1", patch: { name: "Ines Okafor-Lee" } }, true],
    ["a role typed", { type: "updateRow", blockId: "bcast", rowId: "r2", patch: { role: "Thomas" } }, true],
    ["a row added", { type: "addRow", blockId: "bcrew" }, true],
    ["rows reordered", { type: "reorderRows", blockId: "bcast", from: 0, to: 1 }, true],
    ["a heading typed", { type: "setBlockMeta", id: "bcast", patch: { heading: "CAST AND CREW" } }, false],
    ["a section's own switch cleared", { type: "setBlockMeta", id: "bcast", patch: { showHeading: undefined } }, false],
    ["sections reordered", { type: "reorderBlocks", from: 0, to: 1 }, false],
    ["a section added", { type: "addBlock", blockType: "text", index: 2 }, false],
    ["a style changed", { type: "setStyle", key: "name", patch: { fontSize: 90 } }, false],
  ];
  test.each(cases)("%s", (_, action, rowsOnly) => {
    const next = reduceRoll(roll, action);
    expect(next).not.toBe(roll);
    expect(onlyRowsChanged(roll, next)).toBe(rowsOnly);
  });

  test("a row moved to another section is a change of rows in both", () => {
    const next = reduceRoll(roll, { type: "moveRows", rowIds: ["r2"], toBlockId: "bcrew", toEnd: true });
    expect(onlyRowsChanged(roll, next)).toBe(true);
  });

  test("the same roll, and changes summed over several steps", () => {
    expect(onlyRowsChanged(roll, roll)).toBe(true);
    const typed = reduceRoll(roll, { type: "updateRow", blockId: "bcast", rowId: "r1", patch: { name: "I" } });
    const headed = reduceRoll(typed, { type: "setBlockMeta", id: "bcrew", patch: { heading: "CREWS" } });
    expect(onlyRowsChanged(roll, headed)).toBe(false);
  });
});
