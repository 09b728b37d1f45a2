// The grid's own rules: the menu's labels for each kind of row, the Role
// width limits, PageDown, the drawn window of a long sheet and the Escape order.
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../model";
import { applyActions } from "../edit/actions";
import { sameBlocks } from "./gathered";
import { addRows, deleteBlocks, editActions, sheetCells, sheetRows } from "./model";
import {
  autoScrollStep,
  draggedRoleWidth,
  drawnTable,
  escapeStep,
  pageRows,
  readRoleWidth,
  sameShape,
  visibleLines,
} from "./gridModel";
import { kindWord, rowDrop, sheetMenu, type MenuContext } from "./sheetMenu";

function roll(): Roll {
  const blocks: Block[] = [
    {
      id: "bc",
      type: "pairs",
      heading: "CAMERA",
      rows: [
        { id: "r1", role: "Key Gafer", name: "Jane" },
        { id: "r2", role: "Operator", name: "Al" },
      ],
    },
    { id: "bl", type: "pairs", heading: "LIGHTING", rows: [{ id: "r3", role: "Gaffer", name: "Kim" }] },
    { id: "bn", type: "names", heading: "THANKS", rows: [{ id: "r4", name: "Mo" }] },
    {
      id: "bs",
      type: "song",
      heading: "SONGS",
      columns: 1,
      rows: [{ id: "r5", title: "Tune", details: "", writtenBy: "", performedBy: "" }],
    },
    { id: "bk", type: "card", heading: "", label: "Directed by", lines: ["Zoë"] },
  ];
  return { ...blankRoll(newDefaultRollConfig()), blocks };
}

const words = new Set(["key", "gaffer", "operator", "camera", "lighting", "thanks", "songs", "directed", "by", "tune"]);

function menuAt(r: number, c: number, extra: Partial<MenuContext> = {}) {
  const rows = sheetRows(roll());
  const ctx: MenuContext = {
    rows,
    cells: sheetCells(rows, true),
    r,
    c,
    canEdit: true,
    selectedRows: [],
    cut: null,
    words,
    suggest: (w) => (w.toLowerCase() === "gafer" ? ["Gaffer", "Safer"] : []),
    sections: roll()
      .blocks.filter((b) => "rows" in b)
      .map((b) => ({ id: b.id, type: b.type, heading: b.heading })),
    ...extra,
  };
  return sheetMenu(ctx).map((e) => e.label);
}

describe("context menu labels", () => {
  const rows = sheetRows(roll());
  const at = (key: string) => rows.findIndex((x) => x.key === key);

  it("offers section actions by kind", () => {
    expect(menuAt(at("s:bc"), 0)).toEqual(["Add a credit", "Add 5 credits", "Sort by name", "Remove this department"]);
    expect(menuAt(at("s:bs"), 0)).toEqual(["Add a song", "Remove this department"]);
    expect(
      menuAt(at("s:bn"), 0, {
        cut: {
          rows: [
            { blockId: "bc", rowId: "r1" },
            { blockId: "bc", rowId: "r2" },
          ],
          type: "pairs",
        },
      }),
    ).toContain("Paste 2 credits here");
  });

  it("starts a credit's menu with the rejected word and its corrections, and counts selected rows", () => {
    const labels = menuAt(at("bc:r1"), 0);
    expect(labels.slice(0, 3)).toEqual(["Not in the dictionary: Gafer", "Gaffer", "Safer"]);
    expect(labels).toEqual(
      expect.arrayContaining([
        "Add a credit above",
        "Add a credit below",
        "Add 5 credits below",
        "Cut credit",
        "Move the credit to…",
        "LIGHTING",
        "THANKS",
        "Delete row",
      ]),
    );
    expect(labels).not.toContain("SONGS");
    const two = menuAt(at("bc:r1"), 1, {
      selectedRows: [
        { blockId: "bc", rowId: "r1" },
        { blockId: "bc", rowId: "r2" },
      ],
    });
    expect(two).toEqual(expect.arrayContaining(["Cut 2 credits", "Move 2 credits to…", "Delete 2 rows"]));
    expect(menuAt(at("bl:r3"), 1, { cut: { rows: [{ blockId: "bc", rowId: "r1" }], type: "pairs" } })).toContain(
      "Paste the credit above",
    );
  });

  it("names songs, names and whole blocks", () => {
    const song = menuAt(at("bs:r5"), 0);
    expect(song).toEqual(
      expect.arrayContaining(["Add a song above", "Cut song", "No other section takes these", "Delete song"]),
    );
    expect(song).not.toContain("Add 5 songs below");
    expect(menuAt(at("bn:r4"), 1)).toContain("Add 5 names below");
    expect(menuAt(at("c:bk"), 1)).toEqual(["Delete card"]);
    expect(["pairs", "names", "song"].map((t) => kindWord(t as never))).toEqual(["credit", "name", "song"]);
  });
});

describe("dragging rows", () => {
  const rows = sheetRows(roll());
  const at = (key: string) => rows.findIndex((x) => x.key === key);
  const names = [{ blockId: "bn", rowId: "r4" }];
  it("lands credits after a row or at a section's top, and refuses songs for names and rows onto themselves", () => {
    expect(rowDrop(rows, at("bc:r2"), names, "names")).toEqual({ blockId: "bc", afterRowId: "r2" });
    expect(rowDrop(rows, at("s:bl"), names, "names")).toEqual({ blockId: "bl" });
    expect(rowDrop(rows, at("s:bs"), names, "names")).toBeNull();
    expect(rowDrop(rows, at("bs:r5"), names, "names")).toBeNull();
    expect(rowDrop(rows, at("bn:r4"), names, "names")).toBeNull();
    expect(rowDrop(rows, at("bs:r5"), [{ blockId: "bs", rowId: "r9" }], "song")).toBeNull();
    expect(rowDrop(rows, at("bs:r5:details"), [{ blockId: "bs", rowId: "r9" }], "song")).toEqual({
      blockId: "bs",
      afterRowId: "r5",
    });
  });
});

describe("grid arithmetic", () => {
  it("keeps the Role width within its limits and ignores stored values outside them", () => {
    expect(draggedRoleWidth(5000, 0, 1046)).toBe(70);
    expect(draggedRoleWidth(0, 0, 1046)).toBe(15);
    expect(draggedRoleWidth(46 + 500, 0, 1046)).toBe(50);
    const store = (v: string | null) => ({ getItem: () => v, setItem: () => undefined });
    expect([
      readRoleWidth(store("90")),
      readRoleWidth(store("40")),
      readRoleWidth(store(null)),
      readRoleWidth(store("40.5")),
    ]).toEqual([34, 40, 34, 34]);
  });

  it("pages by the scroller's height and scrolls faster deeper into the edge bands", () => {
    expect([pageRows(800), pageRows(20), pageRows(undefined)]).toEqual([21, 1, 400]);
    expect([
      autoScrollStep(300, 0, 600),
      autoScrollStep(0, 0, 600),
      autoScrollStep(600, 0, 600),
      autoScrollStep(40, 0, 600),
    ]).toEqual([0, -15, 15, -2]);
  });

  it("draws only the lines in view of a long sheet", () => {
    const blocks: Block[] = Array.from({ length: 600 }, (_, b) => ({
      id: `b${b}`,
      type: "pairs" as const,
      heading: `DEPT ${b}`,
      rows: Array.from({ length: 9 }, (_, i) => ({ id: `r${b}_${i}`, role: "Grip", name: `N ${i}` })),
    }));
    const table = drawnTable(sheetRows({ blocks }), true);
    expect(table.lines.length).toBe(600 * 11);
    const [first, last] = visibleLines(table, 100000, 800);
    expect(last - first).toBeLessThan(40);
    expect(table.tops[first]).toBeLessThanOrEqual(100000);
    expect(table.tops[last - 1]).toBeGreaterThanOrEqual(100800);
  });

  it("keeps the drawn lines of an edit that changes only text, and the shown blocks of a copy that reads the same", () => {
    const before = roll();
    const rows = sheetRows(before);
    const after = (actions: ReturnType<typeof editActions>) => applyActions(before, actions);
    const renamed = after(editActions(before, [{ blockId: "bc", rowId: "r1", field: "name", value: "Jo" }]));
    const headed = after(editActions(before, [{ blockId: "bl", field: "heading", value: "LAMPS" }]));
    const added = after(addRows(before, "bc", "r1", [{ role: "Loader", name: "Ed" }]).actions);
    const removed = after(deleteBlocks(["bn"]));
    expect(
      [renamed, headed, added, removed].map((r) => [
        sameShape(rows, sheetRows(r)),
        sameBlocks(before.blocks, r.blocks),
      ]),
    ).toEqual([
      [true, false],
      [true, false],
      [false, false],
      [false, false],
    ]);
    // The editor's own copy of the sheet's change: new objects that say the same.
    const copy = after(editActions(before, [{ blockId: "bc", rowId: "r1", field: "name", value: "Jo" }]));
    expect(copy.blocks[0]).not.toBe(renamed.blocks[0]);
    expect(sameBlocks(renamed.blocks, copy.blocks)).toBe(true);
  });

  it("closes layers in order with Escape", () => {
    const none = { multiCell: false, suggestionsOpen: false, menuOpen: false, sourcesOpen: false, findOpen: false };
    expect(escapeStep({ ...none, multiCell: true, findOpen: true })).toBe("collapse");
    expect(escapeStep({ ...none, findOpen: true })).toBe("find");
    expect(escapeStep({ ...none, menuOpen: true, findOpen: true })).toBe("none");
    expect(escapeStep(none)).toBe("close");
  });
});
