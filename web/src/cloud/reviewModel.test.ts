import { blankRoll, newRollConfig, type Roll } from "../model/roll";
import {
  effectiveHolds,
  holdCells,
  isTaken,
  reviewCounts,
  reviewLayout,
  reviewSummary,
  takeCells,
} from "./reviewModel";
import type { StagedEdit } from "./stagedEdits";
import { stagedEditOf } from "./testEdits";

const roll: Roll = {
  ...blankRoll(newRollConfig()),
  blocks: [{ id: "A", type: "pairs", heading: "CAST", rows: [{ id: "a1", role: "Lead", name: "Ann Lee" }] }],
};

const edit = (id: string, f: Partial<StagedEdit>) => stagedEditOf(id, f, `2026-01-01T00:00:0${id.length}Z`);

// A new row made by its name, given a role in another edit, a rename, and an edit with nothing to land on.
const edits = [
  edit("mk", { row_id: "n1", new_value: "New Person", after_row_id: "a1" }),
  edit("role", { row_id: "n1", field: "role", new_value: "Helper" }),
  edit("ren", { row_id: "a1", old_value: "Ann Li", new_value: "Ann Leigh" }),
  edit("lost", { row_id: "gone", old_value: "Old", new_value: "New" }),
];

describe("the review of browser edits", () => {
  const layout = reviewLayout(roll, edits);
  const cell = (row: string) => layout.cells.find((c) => c.rowId === row)!;

  it("groups a row's edits into one cell and lists what cannot land as waiting", () => {
    expect(layout.sections.map((s) => [s.name, s.cells.map((c) => [c.rowId, c.kind, c.ids])])).toEqual([
      [
        "CAST",
        [
          ["n1", "added", ["mk", "role"]],
          ["a1", "updated", ["ren"]],
        ],
      ],
    ]);
    expect(layout.waiting.map((c) => c.ids)).toEqual([["lost"]]);
    expect(cell("a1").conflict).toBe(true);
  });

  it("holding the edit that makes a row holds its other edits; taking one of them releases the maker", () => {
    const held = effectiveHolds(roll, edits, layout.cells, ["mk"]);
    expect([...held].sort()).toEqual(["mk", "role"]);
    const taken = takeCells(roll, edits, held, [cell("n1")]);
    expect(effectiveHolds(roll, edits, layout.cells, taken).size).toBe(0);
  });

  it("counts and sums up taken, held and dismissed cells", () => {
    const held = effectiveHolds(roll, edits, layout.cells, holdCells(new Set(), [cell("a1"), layout.waiting[0]]));
    expect(isTaken(cell("n1"), held)).toBe(true);
    expect(reviewCounts(layout, held)).toEqual({ taken: 1, held: 1, dismissed: 1, sections: 1, conflicts: 1 });
    expect(reviewSummary(layout, held, false, { from: "0:40", to: "0:42" })).toEqual([
      "2 changes in 1 section",
      "1 held",
      "Runtime 0:40 to 0:42",
      "1 also changed here",
    ]);
    expect(reviewSummary(layout, new Set(), true)).toEqual(["2 changes in 1 section"]);
  });
});
