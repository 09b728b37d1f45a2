import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../model";
import type { LayoutLine, Timeline } from "../layout";
import { searchKey, searchOutline, searchOutlineStable, timeOfHit } from "./search";

function roll(blocks: Block[]): Roll {
  return { ...blankRoll(newDefaultRollConfig()), blocks };
}

const cast: Block = {
  id: "b1",
  type: "pairs",
  heading: "CAST",
  rows: [
    { id: "r1", role: "Zoë", name: "Zoë Hart" },
    { id: "r2", role: "Mary", name: "Mary  Ann Lee" },
  ],
};
const crew: Block = { id: "b2", type: "names", heading: "Crew", rows: [{ id: "r3", name: "Ann Marie" }] };
const card: Block = { id: "b3", type: "card", heading: "", label: "Directed by Ann", lines: ["Ann Brook"] };
const text: Block = { id: "b4", type: "text", heading: "Ann", lines: ["© Ann Films"] };
const logos: Block = {
  id: "b5",
  type: "logo",
  heading: "Ann logos",
  logos: [],
  columns: 1,
  gridRows: 1,
  logoHeight: 100,
  gapX: 0,
  gapY: 0,
};
const songs: Block = {
  id: "b6",
  type: "song",
  heading: "",
  columns: 1,
  rows: [{ id: "r4", title: "Song", details: "", writtenBy: "Ann Writer", performedBy: "" }],
};

test("searchKey folds accents, case and blanks", () => {
  expect(searchKey("  Zoë   HART ")).toBe("zoe hart");
});

test("hits in roll order with the fields that matched", () => {
  const r = roll([cast, crew, card, text, logos, songs]);
  expect(searchOutline(r, "zoe")).toEqual([{ blockId: "b1", rowId: "r1", fields: ["role", "name"] }]);
  expect(searchOutline(r, "  mary   ann ")).toEqual([{ blockId: "b1", rowId: "r2", fields: ["name"] }]);
  expect(searchOutline(r, "ann")).toEqual([
    { blockId: "b1", rowId: "r2", fields: ["name"] },
    { blockId: "b2", rowId: "r3", fields: ["name"] },
    { blockId: "b3", fields: ["label", "lines"] }, // one hit for a card's label and line
    { blockId: "b4", fields: ["lines"] }, // a text block's heading is not searched
    { blockId: "b5", fields: ["heading"] },
    { blockId: "b6", rowId: "r4", fields: ["song"] },
  ]);
  expect(searchOutline(r, "   ")).toEqual([]);
});

test("the stable order keeps an edited hit in place while the query stays", () => {
  const before = roll([cast, crew]);
  const first = searchOutlineStable(before, "ann", undefined);
  expect(first.map((h) => h.rowId)).toEqual(["r2", "r3"]);
  // r2 renamed so it no longer matches, and a new match appears above it.
  const edited = roll([
    {
      ...cast,
      rows: [{ id: "r0", role: "", name: "Ann New" }, cast.rows[0], { id: "r2", role: "Mary", name: "Mary Lee" }],
    } as Block,
    crew,
  ]);
  expect(searchOutlineStable(edited, "ann", first).map((h) => h.rowId)).toEqual(["r2", "r3", "r0"]);
  // A hit whose row was deleted leaves the list.
  const deleted = roll([{ ...cast, rows: [cast.rows[0]] } as Block, crew]);
  expect(searchOutlineStable(deleted, "ann", first).map((h) => h.rowId)).toEqual(["r3"]);
});

function line(block: string, row: string | undefined, y: number): LayoutLine {
  return {
    text: "x",
    ts: {} as LayoutLine["ts"],
    y,
    align: "center",
    anchorX: 0,
    lineHeight: 100,
    ref: { k: "name", block, row },
  };
}

test("timeOfHit: a card's middle of hold, a scroll line centred and clamped, the block's line when the row is gone", () => {
  const timeline = {
    height: 1000,
    segments: [
      { kind: "card", start: 2, fadeIn: 1, hold: 4, layout: { lines: [line("b3", undefined, 0)] } },
      {
        kind: "scroll",
        start: 10,
        pps: 100,
        duration: 30,
        layout: { lines: [line("b1", "r1", 100), line("b1", "r2", 1450), line("b9", "r9", 99999)] },
      },
    ],
  } as unknown as Pick<Timeline, "segments" | "height">;
  expect(timeOfHit(timeline, { blockId: "b3" })).toBe(5);
  expect(timeOfHit(timeline, { blockId: "b1", rowId: "r2" })).toBe(10 + (1450 + 50 - 500) / 100);
  expect(timeOfHit(timeline, { blockId: "b1", rowId: "r1" })).toBe(10); // above centre: clamped to the start
  expect(timeOfHit(timeline, { blockId: "b1", rowId: "gone" })).toBe(10);
  expect(timeOfHit(timeline, { blockId: "b9", rowId: "r9" })).toBe(40); // past the end: clamped
  expect(timeOfHit(timeline, { blockId: "nowhere" })).toBeUndefined();
});
