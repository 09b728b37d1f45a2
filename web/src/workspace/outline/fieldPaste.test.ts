import { describe, expect, it } from "vitest";
import { reduceRoll } from "../../edit/actions";
import type { PairsBlock, Roll } from "../../model/roll";
import { fieldPasteAction, pastedCredits } from "./fieldPaste";

describe("a paste of several lines into a credit's field", () => {
  it.each([
    ["one line is an ordinary paste", "Gaffer", "role", true, null],
    ["a blank paste too", "\n  \n", "role", true, null],
    ["lines into a role", "Gaffer\nBest Boy\n", "role", true, [{ role: "Gaffer" }, { role: "Best Boy" }]],
    [
      "tabs split role from name",
      "Gaffer\tAnn Lee\r\nGrip\tBo Park",
      "role",
      true,
      [
        { role: "Gaffer", name: "Ann Lee" },
        { role: "Grip", name: "Bo Park" },
      ],
    ],
    ["one line with a tab is split too", "Gaffer\tAnn Lee", "role", true, [{ role: "Gaffer", name: "Ann Lee" }]],
    ["lines into a name", "Ann Lee\n\nBo Park", "name", true, [{ name: "Ann Lee" }, { name: "Bo Park" }]],
    ["a names list joins the cells", "Ann\tLee", "name", false, [{ name: "Ann Lee" }]],
  ] as const)("%s", (_n, text, field, withRoles, want) => {
    expect(pastedCredits(text, field, withRoles)).toEqual(want);
  });

  it("writes the first line into the row and the rest as new rows under it, as one batch", () => {
    const block: PairsBlock = {
      id: "b1",
      type: "pairs",
      heading: "",
      rows: [
        { id: "r1", role: "", name: "" },
        { id: "r2", role: "Grip", name: "Cy" },
      ],
    };
    const roll = { blocks: [block] } as unknown as Roll;
    const lines = Array.from({ length: 500 }, (_, i) => `Role ${i}\tName ${i}`).join("\n");
    const action = fieldPasteAction(roll, "b1", "r1", pastedCredits(lines, "role", true)!);
    expect(action?.type).toBe("batch");
    const rows = (reduceRoll(roll, action!).blocks[0] as PairsBlock).rows;
    expect(rows).toHaveLength(501);
    expect(rows[0]).toEqual({ id: "r1", role: "Role 0", name: "Name 0" });
    expect(rows[499]).toMatchObject({ role: "Role 499", name: "Name 499" });
    expect(rows[500]).toEqual({ id: "r2", role: "Grip", name: "Cy" });
    expect(rows.every((r) => !r.role.includes("\t") && r.role.length < 20)).toBe(true);
    expect(fieldPasteAction(roll, "b1", "gone", [{ name: "x" }])).toBeNull();
  });
});
