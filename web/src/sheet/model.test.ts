import { applyActions } from "../edit";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../model";
import {
  addRows,
  addSection,
  copySelection,
  deleteCells,
  editActions,
  fillDown,
  findCells,
  moveCell,
  nextEditable,
  parseTsv,
  pasteCells,
  personInk,
  replaceAll,
  sectionCountLabel,
  sheetCells,
  sheetRows,
  spellingRuns,
  type SheetSelection,
} from "./model";

const pairs: Block = {
  id: "bp",
  type: "pairs",
  heading: "CAMERA",
  rows: [
    { id: "r1", role: "DP", name: "Jane" },
    { id: "r2", role: "Operator", name: "Al" },
  ],
};
const more: Block = { id: "bq", type: "pairs", heading: "", rows: [{ id: "r3", role: "Loader", name: "Kim" }] };
const names: Block = { id: "bn", type: "names", heading: "THANKS", rows: [{ id: "r4", name: "Mo" }] };
const song: Block = {
  id: "bs",
  type: "song",
  heading: "SONGS",
  columns: 1,
  rows: [{ id: "r5", title: "Tune", details: "", writtenBy: "Al", performedBy: "Bo" }],
};
const card: Block = { id: "bc", type: "card", heading: "", label: "Directed by", lines: ["A", "B"] };
const text: Block = { id: "bt", type: "text", heading: "", lines: ["© 2026"] };
const logo: Block = {
  id: "bl",
  type: "logo",
  heading: "LOGOS",
  logos: [{ id: "l1", src: "asset:x.png", imgWidth: 1, imgHeight: 1 }] as never,
  columns: 1,
  gridRows: 1,
  logoHeight: 1,
  gapX: 0,
  gapY: 0,
  captions: { "0": "Made with\n Acme " },
};

const applyEdits = (r: Roll, edits: Parameters<typeof editActions>[1]) => applyActions(r, editActions(r, edits));

function roll(blocks: Block[]): Roll {
  return { ...blankRoll(newDefaultRollConfig()), blocks };
}
const sel = (r: number, c: number, r2 = r, c2 = c): SheetSelection => ({ anchor: { r, c }, focus: { r: r2, c: c2 } });

test("sheetRows of a roll with every block type", () => {
  const rows = sheetRows(roll([pairs, more, names, song, card, text, logo]));
  expect(rows.map((r) => [r.key, r.kind, r.role, r.name])).toEqual([
    ["s:bp", "section", "CAMERA", ""],
    ["bp:r1", "credit", "DP", "Jane"],
    ["bp:r2", "credit", "Operator", "Al"],
    ["bq:r3", "credit", "Loader", "Kim"], // no heading: directly under CAMERA, still its own block
    ["s:bn", "section", "THANKS", ""],
    ["bn:r4", "credit", "", "Mo"],
    ["s:bs", "section", "SONGS", ""],
    ["bs:r5", "credit", "Tune", ""],
    ["bs:r5:writtenBy", "credit", "Written by", "Al"],
    ["bs:r5:performedBy", "credit", "Performed by", "Bo"],
    ["bs:r5:publishedBy", "credit", "Published by", ""],
    ["bs:r5:courtesyOf", "credit", "Courtesy of", ""],
    ["bs:r5:licensedBy", "credit", "License line", ""],
    ["bs:r5:details", "credit", "Other", ""],
    ["c:bc", "credit", "Directed by", "A / B"],
    ["t:bt", "credit", "", "© 2026"],
    ["s:bl", "section", "LOGOS", ""],
    ["l:bl", "credit", "", "1 logo · Made with · Acme · edit in the editor"],
  ]);
  expect(rows[3].blockId).toBe("bq");
  expect(sectionCountLabel(rows, 0)).toBe("3 credits");
  expect(sectionCountLabel(rows, 6)).toBe("3 credits"); // the song row, card and text; song details not counted
  expect(sectionCountLabel(rows, 4)).toBe("1 credit");
});

test("rows are made again only for blocks that changed", () => {
  const r1 = roll([pairs, names]);
  const a = sheetRows(r1);
  const b = sheetRows({ blocks: [pairs, { ...names, heading: "THANK YOU" }] });
  expect(b[0]).toBe(a[0]);
  expect(b[3]).not.toBe(a[3]);
});

test("which cells are editable and where they write", () => {
  const rows = sheetRows(roll([pairs, names, song, card, text, logo]));
  const { grid, addresses } = sheetCells(rows, true);
  const flags = grid.map((row) => row.map((c) => c.editable));
  expect(flags[0]).toEqual([true, false]); // section heading
  expect(flags[1]).toEqual([true, true]); // pairs
  expect(flags[4]).toEqual([false, true]); // names: no role
  expect(addresses[4][0]).toEqual({ blockId: "bn", rowId: "r4", field: "role" }); // but an address, for paste
  expect(flags[6]).toEqual([true, false]); // song title row
  expect(flags[7]).toEqual([false, true]); // song sub-row
  expect(addresses[7][1]).toEqual({ blockId: "bs", rowId: "r5", field: "writtenBy" });
  expect(addresses[13]).toEqual([
    { blockId: "bc", field: "label" },
    { blockId: "bc", field: "lines" },
  ]);
  expect(flags[14]).toEqual([false, true]); // text
  expect(flags[16]).toEqual([false, false]); // logo
  expect(
    sheetCells(rows, false)
      .grid.flat()
      .some((c) => c.editable),
  ).toBe(false);
});

describe("paste", () => {
  const r = roll([pairs, names, song]);
  const rows = sheetRows(r);
  const cells = sheetCells(rows, true);

  test("three two-column lines on the last pairs credit: one patch, two new rows after it", () => {
    const out = pasteCells(cells, rows, sel(2, 0), parseTsv("A\tB\nC\tD\nE\tF\n"));
    expect(out.patches).toEqual([
      { blockId: "bp", rowId: "r2", field: "role", value: "A" },
      { blockId: "bp", rowId: "r2", field: "name", value: "B" },
    ]);
    expect(out.spill).toEqual({
      blockId: "bp",
      afterRowId: "r2",
      rows: [
        { role: "C", name: "D" },
        { role: "E", name: "F" },
      ],
    });
    const edited = applyEdits(r, out.patches);
    const { actions, rowIds } = addRows(edited, out.spill!.blockId, out.spill!.afterRowId, out.spill!.rows);
    const next = applyActions(edited, actions);
    expect(next.blocks[0].type === "pairs" && next.blocks[0].rows.map((x) => `${x.role}:${x.name}`)).toEqual([
      "DP:Jane",
      "A:B",
      "C:D",
      "E:F",
    ]);
    expect(rowIds).toHaveLength(2);
  });

  test("a column of five names on a names block's Role column goes to the Name column", () => {
    const out = pasteCells(cells, rows, sel(4, 0), parseTsv("N1\nN2\nN3\nN4\nN5"));
    expect(out.patches).toEqual([{ blockId: "bn", rowId: "r4", field: "name", value: "N1" }]);
    expect(out.spill?.rows).toEqual(["N2", "N3", "N4", "N5"].map((name) => ({ role: "", name })));
  });

  test("three lines into a song block never add songs", () => {
    const out = pasteCells(cells, rows, sel(12, 1), parseTsv("x\ny\nz"));
    expect(out.spill).toBeNull();
    expect(out.patches).toEqual([{ blockId: "bs", rowId: "r5", field: "details", value: "x" }]);
  });

  test("one value over a 3 × 2 selection is repeated over the rectangle; non-editable cells are skipped", () => {
    const out = pasteCells(cells, rows, sel(0, 0, 2, 1), [["Q"]]);
    expect(out.patches.map((p) => `${p.rowId ?? "-"}.${p.field}`)).toEqual([
      "-.heading",
      "r1.role",
      "r1.name",
      "r2.role",
      "r2.name",
    ]);
    expect(out.spill).toBeNull();
  });
});

test("fill down, column by column, skips non-editable cells and unchanged values", () => {
  const rows = sheetRows(roll([pairs, names]));
  const cells = sheetCells(rows, true);
  expect(fillDown(cells, sel(1, 0, 4, 1))).toEqual([
    { blockId: "bp", rowId: "r2", field: "role", value: "DP" },
    { blockId: "bn", field: "heading", value: "DP" }, // the names row's role cell is not editable
    { blockId: "bp", rowId: "r2", field: "name", value: "Jane" },
    { blockId: "bn", rowId: "r4", field: "name", value: "Jane" },
  ]);
});

test("delete: a fully selected section goes whole; a partial one is cleared", () => {
  const empty: Block = { id: "be", type: "pairs", heading: "EMPTY", rows: [] };
  const rows = sheetRows(roll([pairs, names, empty]));
  const cells = sheetCells(rows, true);
  expect(deleteCells(cells, rows, sel(0, 0, 2, 1)).blocks).toEqual(["bp"]);
  const partial = deleteCells(cells, rows, sel(0, 0, 1, 1));
  expect(partial.blocks).toEqual([]);
  expect(partial.patches.map((p) => p.field)).toEqual(["heading", "role", "name"]);
  expect(deleteCells(cells, rows, sel(5, 0)).blocks).toEqual(["be"]); // the lone header cell of a section without lines
  expect(deleteCells(cells, rows, sel(3, 0)).blocks).toEqual([]); // a header with lines: cleared only
});

test("find and replace all: case-insensitive, every occurrence, replacement literal, specials escaped", () => {
  const block: Block = {
    id: "b",
    type: "pairs",
    heading: "",
    rows: [
      { id: "a", role: "Director, dir.", name: "a.b (c)" },
      { id: "b", role: "Dir", name: "x" },
    ],
  };
  const rows = sheetRows(roll([block]));
  const cells = sheetCells(rows, true);
  expect(findCells(cells, " DIR ")).toEqual([
    { r: 0, c: 0 },
    { r: 1, c: 0 },
  ]);
  expect(replaceAll(cells, "dir", "Dir")).toEqual([
    { blockId: "b", rowId: "a", field: "role", value: "Director, Dir." },
  ]);
  expect(replaceAll(cells, "(c)", "$&")[0].value).toBe("a.b $&");
  expect(replaceAll(cells, ".", "!", sel(0, 1))[0]).toEqual({
    blockId: "b",
    rowId: "a",
    field: "name",
    value: "a!b (c)",
  });
  expect(replaceAll(cells, "  ", "x")).toEqual([]);
});

test("card lines show joined and split again when typed", () => {
  const r = roll([card, text]);
  const next = applyEdits(r, [
    { blockId: "bc", field: "lines", value: "A / B / C" },
    { blockId: "bt", field: "lines", value: "one / two" },
    { blockId: "bc", field: "label", value: "Written by" },
    { blockId: "bc", field: "unknown", value: "ignored" },
  ]);
  expect(next.blocks[0]).toMatchObject({ label: "Written by", lines: ["A", "B", "C"] });
  expect(next.blocks[1]).toMatchObject({ lines: ["one", "two"] });
});

test("moves clamp and the next editable cell wraps", () => {
  const rows = sheetRows(roll([names]));
  const cells = sheetCells(rows, true);
  expect(moveCell({ r: 0, c: 0 }, "up", rows.length)).toEqual({ r: 0, c: 0 });
  expect(moveCell({ r: 0, c: 0 }, "bottom", rows.length)).toEqual({ r: 1, c: 0 });
  expect(nextEditable(cells, { r: 0, c: 0 })).toEqual({ r: 1, c: 1 });
  expect(nextEditable(cells, { r: 1, c: 1 })).toEqual({ r: 0, c: 0 }); // wraps to the heading
  expect(nextEditable(cells, { r: 0, c: 0 }, true)).toEqual({ r: 1, c: 1 });
  expect(copySelection(cells, sel(0, 0, 1, 1))).toBe("THANKS\t\n\tMo");
});

test("add rows and add section", () => {
  const r = roll([pairs]);
  expect(
    applyActions(r, addRows(r, "bp", undefined, [{ role: "X", name: "Y" }], "top").actions).blocks[0],
  ).toMatchObject({ rows: [{ role: "X" }, {}, {}] });
  expect(addRows(roll([card]), "bc", undefined, [{ role: "X", name: "Y" }])).toEqual({ actions: [], rowIds: [] });
  const s = applyActions(r, addSection("  grip dept "));
  expect(s.blocks[1]).toMatchObject({ type: "pairs", heading: "GRIP DEPT", rows: [] });
  expect(addSection("  ")).toEqual([]);
});

test("spelling runs mark rejected words in checked fields only", () => {
  const words = new Set(["director", "of"]);
  expect(spellingRuns(words, "role", true, "Director of Fotography")).toEqual([
    { text: "Director", misspelt: false },
    { text: " ", misspelt: false },
    { text: "of", misspelt: false },
    { text: " ", misspelt: false },
    { text: "Fotography", misspelt: true },
  ]);
  expect(spellingRuns(words, "name", true, "Fotography")).toEqual([{ text: "Fotography", misspelt: false }]);
});

test.each([
  ["", undefined, "#9c3d86"],
  ["anyone", 3, "#7e6a1b"],
  ["a", undefined, ["#9c3d86", "#2a7a45", "#7a41c0", "#7e6a1b", "#45577f", "#bb3a6c", "#7a4a2f", "#6d3560"][97 % 8]],
  ["a", 9, ["#9c3d86", "#2a7a45", "#7a41c0", "#7e6a1b", "#45577f", "#bb3a6c", "#7a4a2f", "#6d3560"][97 % 8]],
])("personInk(%j, %j)", (id, index, fill) => {
  expect(personInk(id, index)).toEqual({ fill, ink: "#f7f7f8" });
});
