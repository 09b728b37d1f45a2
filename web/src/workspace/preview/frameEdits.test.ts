import { describe, expect, it } from "vitest";
import {
  currentRollVersion,
  newBlock,
  newDefaultLayout,
  newDefaultRollConfig,
  newDefaultStyleSheet,
  type Block,
  type NameRow,
  type Roll,
} from "../../model";
import { reduceRoll } from "../../edit/actions";
import { commitAction, rebuildNameRows, refValue } from "./frameEdits";

const rows = (...names: string[]): NameRow[] => names.map((name, i) => ({ id: `r${i}`, name }));
let made = 0;
const fresh = () => `new${++made}`;

describe("rebuilding a names list from its text", () => {
  it.each([
    ["a rename keeps every id", ["Ann", "Bob", "Cy"], "Ann\nRob\nCy", ["r0", "r1", "r2"]],
    ["an insert gives exactly one new id", ["Ann", "Bob", "Cy"], "Ann\nBea\nBob\nCy", ["r0", "new", "r1", "r2"]],
    ["a removal drops only that row", ["Ann", "Bob", "Cy"], "Ann\nCy", ["r0", "r2"]],
    ["a reorder keeps ids with their names", ["Ann", "Bob", "Cy"], "Cy\nAnn\nBob", ["r2", "r0", "r1"]],
    [
      "two renames between matches take the rows between in order",
      ["Ann", "Bob", "Cy", "Di"],
      "Ann\nB2\nC2\nDi",
      ["r0", "r1", "r2", "r3"],
    ],
    ["repeated names each take their own row", ["Ann", "Ann"], "Ann\nAnn\nAnn", ["r0", "r1", "new"]],
    ["blank lines and spaces do not count", ["Ann", "", "Bob"], "  Ann \n\n Bobby", ["r0", "r2"]],
  ])("%s", (_, before, text, ids) => {
    const out = rebuildNameRows(rows(...before), text, fresh)!;
    expect(out.map((r) => (r.id.startsWith("new") ? "new" : r.id))).toEqual(ids);
    expect(out.map((r) => r.name)).toEqual(
      text
        .split("\n")
        .map((s) => s.trim())
        .filter(Boolean),
    );
  });

  it("the same names give no change", () => {
    expect(rebuildNameRows(rows("Ann", "", "Bob"), "Ann\nBob\n", fresh)).toBeNull();
  });

  it("new rows get row ids", () => {
    const [row] = rebuildNameRows([], "Zed")!;
    expect(row.id).toMatch(/^r\d+_[0-9a-z]{5}$/);
  });
});

function roll(blocks: Block[]): Roll {
  return {
    version: currentRollVersion,
    config: newDefaultRollConfig(),
    styles: newDefaultStyleSheet(),
    layout: newDefaultLayout(),
    blocks,
  };
}

describe("committing an edit by reference kind", () => {
  const card = { ...newBlock("card"), id: "c", label: "CAST", lines: ["One", "Two"] } as Block;
  const legal = { ...newBlock("text"), id: "t", lines: ["First", "", "Third"] } as Block;
  const pairs = {
    ...newBlock("pairs"),
    id: "p",
    heading: "CREW",
    rows: [{ id: "pr", role: "Grip", name: "Ann" }],
  } as Block;
  const list = { ...newBlock("names"), id: "n", rows: rows("Ann", "Bob"), inline: "stacked" } as Block;
  const r = roll([card, legal, pairs, list]);

  it.each([
    [{ k: "heading", block: "p" }, "CREW", "MAKERS", (x: Roll) => x.blocks[2].heading],
    [
      { k: "name", block: "p", row: "pr", field: "name" },
      "Ann",
      "Anna",
      (x: Roll) => (x.blocks[2] as { rows: { name: string }[] }).rows[0].name,
    ],
    [
      { k: "role", block: "p", row: "pr", field: "role" },
      "Grip",
      "Key Grip",
      (x: Roll) => (x.blocks[2] as { rows: { role: string }[] }).rows[0].role,
    ],
    [{ k: "cardLabel", block: "c" }, "CAST", "STARRING", (x: Roll) => (x.blocks[0] as { label: string }).label],
    [
      { k: "cardLine", block: "c", index: 1 },
      "Two",
      "Deux",
      (x: Roll) => (x.blocks[0] as { lines: string[] }).lines.join("|"),
    ],
    [
      { k: "legal", block: "t", index: 1 },
      "First\n\nThird",
      "First\n\nThird\nFourth",
      (x: Roll) => (x.blocks[1] as { lines: string[] }).lines.join("|"),
    ],
  ] as const)("%o", (ref, current, typed, read) => {
    expect(refValue(r, ref)).toBe(current);
    const action = commitAction(r, ref, typed);
    expect(action).not.toBeNull();
    const next = reduceRoll(r, action!);
    const expected = ref.k === "cardLine" ? "One|Deux" : ref.k === "legal" ? "First||Third|Fourth" : typed;
    expect(read(next)).toBe(expected);
  });

  it("an unchanged value commits nothing, and a legal text keeps an empty middle line", () => {
    expect(commitAction(r, { k: "legal", block: "t" }, "First\n\nThird")).toBeNull();
    expect(commitAction(r, { k: "name", block: "p", row: "gone", field: "name" }, "X")).toBeNull();
    expect(commitAction(r, { k: "legal", block: "t" }, "A\n\nC")).toEqual({
      type: "setTextLines",
      id: "t",
      lines: ["A", "", "C"],
    });
  });

  it("an inline names list commits as one edit of its rows that keeps the row ids", () => {
    const ref = { k: "inlineList", block: "n" } as const;
    expect(refValue(r, ref)).toBe("Ann\nBob");
    expect(commitAction(r, ref, "Ann\nBob")).toBeNull();
    const action = commitAction(r, ref, "Ann\nRobert")!;
    expect(action.type).toBe("setNameRows");
    const next = reduceRoll(r, action);
    expect((next.blocks[3] as { rows: NameRow[] }).rows).toEqual([
      { id: "r0", name: "Ann" },
      { id: "r1", name: "Robert" },
    ]);
  });
});
