// The credits workbook as it leaves and comes back: rows written, the real
// .xlsx bytes read back by SheetJS, and merging an edited sheet into the roll.
import ExcelJS from "exceljs";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../model";
import { bestCreditsSheet, workbookGrids } from "../reading/workbook/grids";
import { rollWorkbookBytes } from "./rollSheet";
import { applySheetImport, importSummaryText } from "./sheetImport";
import { rollToRows, workbookHeader } from "./workbookRows";

const logo = (id: string) => ({ id, src: `asset:${id}.png`, imgWidth: 10, imgHeight: 10 });

function sampleRoll(): Roll {
  const blocks: Block[] = [
    { id: "bd", type: "card", heading: "", label: "Directed by", lines: ["Jane Doe"] },
    {
      id: "bc",
      type: "pairs",
      heading: "CAMERA",
      rows: [
        { id: "r1", role: "DP", name: "Jane" },
        { id: "r2", role: "Operator", name: "Al" },
      ],
    },
    { id: "bl", type: "pairs", heading: "LIGHTING", card: {}, rows: [{ id: "r3", role: "Gaffer", name: "Kim" }] },
    { id: "bn", type: "names", heading: "THANKS", rows: [{ id: "r4", name: "Mo" }] },
    {
      id: "bs",
      type: "song",
      heading: "SONGS",
      columns: 2,
      rows: [{ id: "r5", title: "Tune", details: "", writtenBy: "Al", performedBy: "", licensedBy: "Label" }],
    },
    { id: "bg", type: "card", heading: "", label: "", lines: ["© 2026 Films", ""] },
    { id: "bt", type: "text", heading: "", lines: ["Filmed in Malta."] },
    {
      id: "bo",
      type: "logo",
      heading: "",
      logos: [logo("l1"), logo("l2"), logo("l3")] as never,
      columns: 3,
      gridRows: 1,
      logoHeight: 200,
      gapX: 1,
      gapY: 1,
      captions: { "1": "Made with" },
    },
  ];
  return { ...blankRoll(newDefaultRollConfig()), blocks };
}

const col = (name: string) => workbookHeader.findIndex((h) => h === name || h.startsWith(`${name} —`));

test("rows of each block type, with the bands marked", () => {
  const { rows, bands } = rollToRows(sampleRoll());
  expect(rows[0].slice(11)).toEqual(["type — do not edit", "block_id — do not edit", "row_id — do not edit"]);
  const pick = (r: string[]) =>
    ["block_name", "role", "name", "blurb", "type", "block_id", "row_id"].map((c) => r[col(c)]).join("|");
  expect(rows.map(pick).slice(1)).toEqual([
    "Directed by||||card|bd|",
    "||Jane Doe|||bd|",
    "CAMERA||||pairs|bc|",
    "|DP|Jane|||bc|r1",
    "|Operator|Al|||bc|r2",
    "LIGHTING||||pairs+card|bl|",
    "|Gaffer|Kim|||bl|r3",
    "THANKS||||names|bn|",
    "||Mo|||bn|r4",
    "SONGS||||song|bs|",
    "|||||bs|r5",
    "LEGAL||||card|bg|",
    "|||© 2026 Films||bg|",
    "|||||bg|",
    "TEXT||||text|bt|",
    "|||Filmed in Malta.|text|bt|",
    "Logos||🖼 3 images · Made with — edit in Orvane||logo|bo|",
  ]);
  expect([...bands]).toEqual([1, 3, 6, 8, 10, 12, 15, 17]);
  expect(rows[11][col("licensed_by")]).toBe("Label");
  expect(rollToRows({ blocks: [] }).rows).toEqual([workbookHeader]);
});

describe("the written workbook", async () => {
  const roll = sampleRoll();
  const bytes = await rollWorkbookBytes(roll);
  const sheets = workbookGrids(bytes);

  test("two sheets, the credits one picked, styles where a spreadsheet shows them", async () => {
    expect(sheets.map((s) => s.name)).toEqual(["Credits", "Read me"]);
    expect(bestCreditsSheet(sheets)?.name).toBe("Credits");
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes as unknown as ArrayBuffer);
    const credits = book.getWorksheet("Credits")!;
    expect(credits.views[0]).toMatchObject({ state: "frozen", ySplit: 1, showGridLines: false });
    expect(credits.getColumn(1).width).toBe(22);
    expect(credits.getRow(1).getCell(1).fill).toMatchObject({ fgColor: { argb: "FF1F2430" } });
    expect(credits.getRow(2).getCell(1).font).toMatchObject({ bold: true });
    expect(String(credits.getRow(1).getCell(13).note)).toContain("Orvane uses block_id and row_id");
    expect(credits.getRow(1).getCell(1).formula).toBeUndefined();
  });

  test("read back unchanged and merged: nothing updated, added or removed, the roll equal", () => {
    const result = applySheetImport(roll, sheets[0].grid, "merge");
    expect(result.summary).toEqual({ mode: "merge", updated: 0, added: 0, removed: 0, logosKept: 1 });
    expect(result.blocks).toEqual(roll.blocks);
    expect(importSummaryText(result.summary)).toBe(
      "Merge: 0 rows updated, 0 added, 0 removed · keeps 1 logo section and all styling.",
    );
  });
});

describe("merging an edited sheet", () => {
  const roll = sampleRoll();
  const base = rollToRows(roll).rows;
  const idAt = (rowId: string) => base.findIndex((r) => r[col("row_id")] === rowId);
  const bandOf = (blockId: string) => base.findIndex((r) => r[col("block_id")] === blockId && r[col("row_id")] === "");
  const edit = (f: (rows: string[][]) => void) => {
    const rows = base.map((r) => [...r]);
    f(rows);
    return applySheetImport(roll, rows, "merge");
  };
  const rowsOf = (blocks: Block[], id: string) => {
    const b = blocks.find((x) => x.id === id);
    return b && "rows" in b ? b.rows.map((r) => ("name" in r ? r.name : r.title)) : undefined;
  };

  test("a deleted row is removed and counted", () => {
    const r = edit((rows) => rows.splice(idAt("r2"), 1));
    expect(r.summary).toMatchObject({ updated: 0, added: 0, removed: 1 });
    expect(rowsOf(r.blocks, "bc")).toEqual(["Jane"]);
  });

  test("a row added without ids is a fresh row in place", () => {
    const r = edit((rows) => rows.splice(idAt("r1") + 1, 0, ["", "Focus Puller", "Ed", ...Array(11).fill("")]));
    expect(r.summary).toMatchObject({ updated: 0, added: 1, removed: 0 });
    expect(rowsOf(r.blocks, "bc")).toEqual(["Jane", "Ed", "Al"]);
  });

  test("a row moved with its ids from CAMERA to LIGHTING moves and counts as updated", () => {
    const r = edit((rows) => {
      const [moved] = rows.splice(idAt("r2"), 1);
      rows.splice(
        rows.findIndex((x) => x[col("row_id")] === "r3"),
        0,
        moved,
      );
    });
    expect(r.summary).toMatchObject({ updated: 1, added: 0, removed: 0 });
    expect(rowsOf(r.blocks, "bc")).toEqual(["Jane"]);
    expect(rowsOf(r.blocks, "bl")).toEqual(["Al", "Kim"]);
  });

  test("a logo marker deleted removes the logos; kept with other text keeps them untouched", () => {
    const gone = edit((rows) => rows.splice(bandOf("bo"), 1));
    expect(gone.blocks.some((b) => b.id === "bo")).toBe(false);
    expect(gone.summary.removed).toBe(3);
    const kept = edit((rows) => (rows[bandOf("bo")][col("name")] = "whatever"));
    expect(kept.blocks.find((b) => b.id === "bo")).toBe(roll.blocks[7]);
  });

  test("a cleared song credit goes; one that was empty text stays empty text", () => {
    const r = edit((rows) => {
      rows[idAt("r5")][col("written_by")] = "";
      rows[idAt("r5")][col("licensed_by")] = "";
    });
    const song = r.blocks.find((b) => b.id === "bs");
    expect(song?.type === "song" && song.rows[0]).toEqual({ id: "r5", title: "Tune", details: "", performedBy: "" });
    expect(r.summary.updated).toBe(1);
  });

  test("card lines compared as lists: two lines run into one is a change", () => {
    const r = edit((rows) => {
      const first = bandOf("bg") + 1;
      rows[first][col("blurb")] = "© 2026 Films";
      rows.splice(first + 1, 1);
    });
    expect(r.blocks.find((b) => b.id === "bg")).toMatchObject({ lines: ["© 2026 Films"] });
    expect(r.summary.updated).toBe(1);
  });

  test("a block pasted again with the same ids joins the first: its rows are new rows there", () => {
    const r = edit((rows) => rows.push([...rows[bandOf("bn")]], [...rows[idAt("r4")]]));
    // The repeated band is an id-only row of the known section; the repeated row id was matched before.
    expect(rowsOf(r.blocks, "bn")).toEqual(["Mo", "", "Mo"]);
    expect(r.summary).toMatchObject({ updated: 0, added: 2, removed: 0 });
  });

  test("replace and add build blocks from the sheet; a sheet without ids cannot merge", () => {
    const plain = [
      ["Department", "Position", "Name"],
      ["GRIP", "Key Grip", "Lu"],
    ];
    const add = applySheetImport(roll, plain, "add");
    expect(add.blocks.length).toBe(roll.blocks.length + 1);
    expect(importSummaryText(add.summary)).toBe("Adds 1 row to the end of the roll.");
    const replace = applySheetImport(roll, plain, "replace");
    expect(replace.blocks.map((b) => b.heading)).toEqual(["GRIP"]);
    expect(importSummaryText(replace.summary)).toBe(
      "Replaces everything with 1 row from the sheet (removes 12 existing rows).",
    );
  });
});
