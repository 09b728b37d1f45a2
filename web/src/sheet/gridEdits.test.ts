import { describe, expect, it } from "vitest";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../model";
import { cutOfSelection, moveAboveAction, respelled } from "./gridEdits";
import { sheetRows } from "./model";

const crew: Block = {
  id: "b",
  type: "pairs",
  heading: "CREW",
  rows: ["a", "c", "d", "e"].map((id) => ({ id, role: id.toUpperCase(), name: "" })),
};
const thanks: Block = { id: "t", type: "names", heading: "THANKS", rows: [{ id: "n", name: "Mo" }] };
const roll: Roll = { ...blankRoll(newDefaultRollConfig()), blocks: [crew, thanks] };
const rows = sheetRows(roll);
const refs = (...ids: string[]) => ids.map((rowId) => ({ blockId: "b", rowId }));

describe("the sheet's gestures as actions", () => {
  it.each([
    ["above a row: after the credit before it", refs("e"), "d", "c"],
    ["the moving rows themselves are passed over", refs("c", "e"), "d", "a"],
    ["above the first row: to the top", refs("e"), "a", undefined],
    ["on the section row: to the top", refs("e"), undefined, undefined],
  ])("cut rows pasted %s", (_name, moving, rowId, after) => {
    expect(moveAboveAction(rows, moving, "b", rowId)).toEqual({
      type: "moveRows",
      rowIds: moving.map((m) => m.rowId),
      toBlockId: "b",
      ...(after ? { afterRowId: after } : {}),
    });
  });

  it("holds a cut of whole credits of one kind as rows, anything else is cleared", () => {
    expect(cutOfSelection(rows, { top: 1, bottom: 2, left: 0, right: 1 }, "A\t\nC\t")).toEqual({
      rows: refs("a", "c"),
      type: "pairs",
      text: "A\t\nC\t",
    });
    expect(cutOfSelection(rows, { top: 1, bottom: 2, left: 1, right: 1 }, "")).toBeNull();
    expect(cutOfSelection(rows, { top: 0, bottom: 1, left: 0, right: 1 }, "")).toBeNull();
  });

  it("a spelling fix replaces the word once and leaves a text without it alone", () => {
    expect([respelled("Grip grip", "grip", "Grips"), respelled("Gaffer", "grip", "x")]).toEqual([
      "Grip Grips",
      "Gaffer",
    ]);
  });
});
