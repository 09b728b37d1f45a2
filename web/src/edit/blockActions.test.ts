import { describe, expect, it } from "vitest";
import { reduceRoll, rollActionTypes } from "./actions";
import type { RollAction } from "./actionTypes";
import { dayPlayerList } from "./dayPlayers";
import { duplicateMenuItem, sortNamesMenuItem } from "./menus";
import {
  blankRoll,
  newDefaultRollConfig,
  type Block,
  type CardBlock,
  type NamesBlock,
  type PairRow,
  type PairsBlock,
  type Roll,
} from "../model/roll";

const pr = (id: string, role: string, name: string, extra: Partial<PairRow> = {}): PairRow => ({
  id,
  role,
  name,
  ...extra,
});

function fixture(): Roll {
  const roll = blankRoll(newDefaultRollConfig());
  const crew: PairsBlock = {
    id: "b1",
    type: "pairs",
    heading: "CAMERA",
    rows: [
      pr("r1", "Grip", "Zoe Adams"),
      pr("r2", "", "Al Brown"),
      pr("r3", "", "Cy Young"),
      pr("r4", "Gaffer", "Dee Fox"),
    ],
  };
  const names: NamesBlock = { id: "b2", type: "names", heading: "THANKS", rows: [{ id: "n1", name: "Ann Lee" }] };
  const card: CardBlock = { id: "b3", type: "card", heading: "", label: "Music by", lines: ["Ann Lee", "Annabel Lee"] };
  const text: Block = { id: "b4", type: "text", heading: "", lines: ["Legal"] };
  return { ...roll, blocks: [crew, names, card, text] };
}

const block = (roll: Roll, id: string) => roll.blocks.find((b) => b.id === id)!;
const rowsOf = (roll: Roll, id: string) => (block(roll, id) as PairsBlock).rows;

interface Case {
  name: string;
  action: RollAction | { type: string };
  same: boolean;
  check?: (next: Roll, prev: Roll) => void;
}

const cases: Case[] = [
  { name: "unknown type", action: { type: "frobnicate" }, same: true },
  {
    name: "replaceRoll",
    action: { type: "replaceRoll", roll: { ...fixture(), fitTo: 9 } },
    same: false,
    check: (n) => expect(n.fitTo).toBe(9),
  },
  {
    name: "batch applies its actions in order as one change",
    action: {
      type: "batch",
      actions: [
        { type: "setFitTo", seconds: 30 },
        { type: "removeBlock", id: "b4" },
        { type: "setFitTo", seconds: 40 },
      ],
    },
    same: false,
    check: (n) => {
      expect(n.fitTo).toBe(40);
      expect(n.blocks.map((b) => b.id)).toEqual(["b1", "b2", "b3"]);
    },
  },
  { name: "batch of nothing", action: { type: "batch", actions: [] }, same: true },
  { name: "clearHeadingOverrides with none set", action: { type: "clearHeadingOverrides" }, same: true },
  {
    name: "setNameRows replaces a names list's rows",
    action: {
      type: "setNameRows",
      id: "b2",
      rows: [
        { id: "n1", name: "Ann Lee" },
        { id: "n2", name: "Bo Kim" },
      ],
    },
    same: false,
    check: (n, p) => {
      expect((block(n, "b2") as NamesBlock).rows.map((r) => r.name)).toEqual(["Ann Lee", "Bo Kim"]);
      expect(block(n, "b1")).toBe(block(p, "b1"));
    },
  },
  {
    name: "setNameRows on a section that is no names list",
    action: { type: "setNameRows", id: "b1", rows: [] },
    same: false,
    check: (n, p) => expect(block(n, "b1")).toBe(block(p, "b1")),
  },
  { name: "setSources", action: { type: "setSources", sources: undefined }, same: false },
  { name: "addClips with nothing", action: { type: "addClips", clips: [] }, same: true },
  {
    name: "addClips",
    action: {
      type: "addClips",
      clips: [
        { kind: "crew", key: "ann lee", file: "h1" },
        { kind: "crew", key: "ann lee", file: "h1" },
      ],
    },
    same: false,
    check: (n) => expect((n.sources as { clips: unknown[] }).clips).toHaveLength(1),
  },
  {
    name: "addBlock by type at an index",
    action: { type: "addBlock", blockType: "names", index: 1 },
    same: false,
    // A new section starts empty: its heading and its first row are hints, not text.
    check: (n) => expect(n.blocks[1]).toMatchObject({ type: "names", heading: "", rows: [{ name: "" }] }),
  },
  { name: "duplicateBlock of an unknown block", action: { type: "duplicateBlock", id: "nope" }, same: true },
  {
    name: "duplicateBlock",
    action: { type: "duplicateBlock", id: "b1" },
    same: false,
    check: (n) => {
      expect(n.blocks[1]).toMatchObject({ type: "pairs", heading: "CAMERA" });
      expect(n.blocks[1].id).not.toBe("b1");
      expect(rowsOf(n, n.blocks[1].id).map((r) => r.name)).toEqual(rowsOf(n, "b1").map((r) => r.name));
      expect(rowsOf(n, n.blocks[1].id)[0].id).not.toBe("r1");
    },
  },
  {
    name: "removeBlock",
    action: { type: "removeBlock", id: "b2" },
    same: false,
    check: (n) => expect(n.blocks).toHaveLength(3),
  },
  {
    name: "removeBlock unknown",
    action: { type: "removeBlock", id: "x" },
    same: false,
    check: (n, p) => expect(n.blocks).toBe(p.blocks),
  },
  {
    name: "reorderBlocks",
    action: { type: "reorderBlocks", from: 0, to: 3 },
    same: false,
    check: (n) => expect(n.blocks.map((b) => b.id)).toEqual(["b2", "b3", "b4", "b1"]),
  },
  { name: "reorderBlocks from past the end", action: { type: "reorderBlocks", from: 7, to: 0 }, same: true },
  { name: "reorderBlocks to past the end", action: { type: "reorderBlocks", from: 0, to: 4 }, same: true },
  {
    name: "setListLayout",
    action: { type: "setListLayout", id: "b1", patch: { inline: "runin" } },
    same: false,
    check: (n) => expect(block(n, "b1")).toMatchObject({ inline: "runin" }),
  },
  {
    name: "setCardLabel on a card",
    action: { type: "setCardLabel", id: "b3", label: "Score by" },
    same: false,
    check: (n) => expect(block(n, "b3")).toMatchObject({ label: "Score by" }),
  },
  {
    name: "setCardLabel on a text block changes nothing",
    action: { type: "setCardLabel", id: "b4", label: "x" },
    same: false,
    check: (n, p) => expect(block(n, "b4")).toBe(block(p, "b4")),
  },
  {
    name: "setTextLines",
    action: { type: "setTextLines", id: "b4", lines: ["A", "B"] },
    same: false,
    check: (n) => expect(block(n, "b4")).toMatchObject({ lines: ["A", "B"] }),
  },
  {
    name: "setBoxWidth clamps and rounds",
    action: { type: "setBoxWidth", id: "b3", pct: 4.6 },
    same: false,
    check: (n) => expect(block(n, "b3")).toMatchObject({ boxWidth: 10 }),
  },
  {
    name: "setBoxWidth without pct removes it",
    action: { type: "setBoxWidth", id: "b4" },
    same: false,
    check: (n) => expect("boxWidth" in block(n, "b4")).toBe(false),
  },
  {
    name: "addRow",
    action: { type: "addRow", blockId: "b2" },
    same: false,
    check: (n) => expect(rowsOf(n, "b2").at(-1)).toMatchObject({ name: "" }),
  },
  {
    name: "insertRows clamps the index and takes only role and name",
    action: {
      type: "insertRows",
      blockId: "b1",
      index: 99,
      rows: [{ role: "Best Boy", name: "Eve", day: 1 } as never],
    },
    same: false,
    check: (n) => {
      const last = rowsOf(n, "b1").at(-1)!;
      expect(last).toMatchObject({ role: "Best Boy", name: "Eve" });
      expect("day" in last).toBe(false);
    },
  },
  {
    name: "insertRows into a names block takes only the names",
    action: { type: "insertRows", blockId: "b2", index: 0, rows: [{ role: "Grip", name: "x" }] },
    same: false,
    check: (n) => expect(rowsOf(n, "b2")[0]).toEqual({ id: expect.any(String), name: "x" }),
  },
  {
    name: "removeRow",
    action: { type: "removeRow", blockId: "b1", rowId: "r2" },
    same: false,
    check: (n) => expect(rowsOf(n, "b1")).toHaveLength(3),
  },
  {
    name: "pasteRows overwrites the last row and appends two",
    action: {
      type: "pasteRows",
      blockId: "b1",
      startRowId: "r4",
      values: [{ name: "P1" }, { role: "R2", name: "P2" }, { name: "P3" }],
    },
    same: false,
    check: (n) =>
      expect(
        rowsOf(n, "b1")
          .slice(3)
          .map((r) => [r.role, r.name]),
      ).toEqual([
        ["Gaffer", "P1"],
        ["R2", "P2"],
        ["", "P3"],
      ]),
  },
  {
    name: "updateRow",
    action: { type: "updateRow", blockId: "b1", rowId: "r2", patch: { name: "Al Browne" } },
    same: false,
    check: (n) => expect(rowsOf(n, "b1")[1].name).toBe("Al Browne"),
  },
  {
    name: "reorderRows",
    action: { type: "reorderRows", blockId: "b1", from: 3, to: 0 },
    same: false,
    check: (n) => expect(rowsOf(n, "b1").map((r) => r.id)).toEqual(["r4", "r1", "r2", "r3"]),
  },
  { name: "reorderRows out of range", action: { type: "reorderRows", blockId: "b1", from: -1, to: 0 }, same: true },
  {
    name: "sortBlockNames keeps the role on the run's first row",
    action: { type: "sortBlockNames", id: "b1" },
    same: false,
    check: (n) =>
      expect(rowsOf(n, "b1").map((r) => [r.role, r.name])).toEqual([
        ["Grip", "Zoe Adams"],
        ["", "Al Brown"],
        ["", "Cy Young"],
        ["Gaffer", "Dee Fox"],
      ]),
  },
  { name: "renameName without a match", action: { type: "renameName", from: "Nobody", to: "X" }, same: true },
  { name: "renameName of equal names", action: { type: "renameName", from: " Ann Lee", to: "Ann Lee " }, same: true },
  {
    name: "setCreditOrder",
    action: { type: "setCreditOrder", id: "dga" },
    same: false,
    check: (n) => expect(n.creditOrder).toBe("dga"),
  },
  {
    name: "setSagAftra true",
    action: { type: "setSagAftra", value: true },
    same: false,
    check: (n) => expect(n.sagAftra).toBe(true),
  },
  {
    name: "setSagAftra false",
    action: { type: "setSagAftra", value: false },
    same: false,
    check: (n) => expect("sagAftra" in n).toBe(false),
  },
  {
    name: "setGuild false stores false",
    action: { type: "setGuild", guild: "wga", value: false },
    same: false,
    check: (n) => expect(n.wga).toBe(false),
  },
  {
    name: "setGuild true gives an equal roll",
    action: { type: "setGuild", guild: "dga", value: true },
    same: false,
    check: (n, p) => expect(n).toEqual(p),
  },
  {
    name: "setOpeningCredits",
    action: { type: "setOpeningCredits", value: "end" },
    same: false,
    check: (n) => expect(n.openingCredits).toBe("end"),
  },
  {
    name: "setOpeningCredits empty",
    action: { type: "setOpeningCredits", value: "" },
    same: false,
    check: (n) => expect("openingCredits" in n).toBe(false),
  },
  {
    name: "keepTitle",
    action: { type: "keepTitle", rowId: "r1", role: "Grip" },
    same: false,
    check: (n) => expect(n.titlesKept).toEqual({ r1: "Grip" }),
  },
  {
    name: "keepNames stores the pair smaller first",
    action: { type: "keepNames", names: ["Zed", "Abe"] },
    same: false,
    check: (n) => expect(n.namesKept).toEqual(["Abe\u0001Zed"]),
  },
  {
    name: "setTitlePreference",
    action: { type: "setTitlePreference", standard: "Grip", form: "Grips" },
    same: false,
    check: (n) => expect(n.titlePreferences).toEqual({ Grip: "Grips" }),
  },
  {
    name: "answerQuestion without intake",
    action: { type: "answerQuestion", key: "line:x", answer: "no" },
    same: false,
  },
  { name: "setAdditionalCrew with nothing held or taken", action: { type: "setAdditionalCrew", on: [] }, same: true },
];

describe("block and row actions", () => {
  it.each(cases)("$name", ({ action, same, check }) => {
    const prev = fixture();
    const next = reduceRoll(prev, action as RollAction);
    expect(next === prev).toBe(same);
    check?.(next, prev);
  });

  it("knows all 74 action types", () => {
    expect(rollActionTypes).toHaveLength(74);
  });

  it("keepNames of a pair already kept returns the same roll", () => {
    const roll = { ...fixture(), namesKept: ["Abe\u0001Zed"] };
    expect(reduceRoll(roll, { type: "keepNames", names: ["Abe", "Zed"] })).toBe(roll);
  });

  it("setTitlePreference without a form removes an emptied map", () => {
    const roll = { ...fixture(), titlePreferences: { Grip: "Grips" } };
    expect("titlePreferences" in reduceRoll(roll, { type: "setTitlePreference", standard: "Grip" })).toBe(false);
  });

  it("typing in one block leaves every other block and row the same object", () => {
    const prev = fixture();
    const next = reduceRoll(prev, { type: "updateRow", blockId: "b1", rowId: "r2", patch: { name: "A" } });
    expect(next.blocks[1]).toBe(prev.blocks[1]);
    expect(next.blocks[2]).toBe(prev.blocks[2]);
    expect(rowsOf(next, "b1")[0]).toBe(rowsOf(prev, "b1")[0]);
    expect(next.styles).toBe(prev.styles);
  });
});

describe("setBlockMeta and addBlock with cards", () => {
  const splitRoll = (): Roll => {
    const r = fixture();
    const blocks = r.blocks.map((b) =>
      b.id === "b1" || b.id === "b2" ? { ...b, split: { id: "s1", lane: b.id === "b1" ? "left" : "right" } } : b,
    ) as Block[];
    return { ...r, blocks, splits: { s1: {} } };
  };

  it("a card switch on one block of a split reaches the whole split", () => {
    const next = reduceRoll(splitRoll(), { type: "setBlockMeta", id: "b1", patch: { card: {} } });
    expect(block(next, "b1").card).toEqual({});
    expect(block(next, "b2").card).toEqual({});
    expect(block(next, "b3").card).toBeUndefined();
  });

  it("other keys touch only that block", () => {
    const prev = splitRoll();
    const next = reduceRoll(prev, { type: "setBlockMeta", id: "b1", patch: { heading: "GRIP" } });
    expect(block(next, "b2")).toBe(block(prev, "b2"));
  });

  it("a new block joins a roll of cards as a card, a picture block never", () => {
    const r = fixture();
    const cards = { ...r, blocks: r.blocks.map((b) => ({ ...b, card: {} })) as Block[] };
    const withCard = reduceRoll(cards, { type: "addBlock", blockType: "pairs" });
    expect(withCard.blocks.at(-1)!.card).toEqual({});
    const pic = reduceRoll(cards, {
      type: "addBlock",
      block: {
        id: "p",
        type: "logo",
        picture: true,
        heading: "",
        logos: [],
        columns: 1,
        gridRows: 1,
        logoHeight: 900,
        gapX: 0,
        gapY: 0,
      },
    });
    expect(pic.blocks.at(-1)!.card).toBeUndefined();
  });
});

describe("moveRows", () => {
  const move = (roll: Roll, a: Omit<Extract<RollAction, { type: "moveRows" }>, "type">) =>
    reduceRoll(roll, { type: "moveRows", ...a });

  it("the titled first row of a run leaves its role to the next row", () => {
    const next = move(fixture(), { rowIds: ["r1"], toBlockId: "b2", toEnd: true });
    expect(rowsOf(next, "b1").map((r) => [r.role, r.name])).toEqual([
      ["Grip", "Al Brown"],
      ["", "Cy Young"],
      ["Gaffer", "Dee Fox"],
    ]);
    expect(rowsOf(next, "b2").at(-1)).toEqual({ id: "r1", name: "Zoe Adams" });
  });

  it("a row moved into a names block drops its role and comes back with an empty one", () => {
    const there = move(fixture(), { rowIds: ["r4"], toBlockId: "b2" });
    expect(rowsOf(there, "b2")[0]).toEqual({ id: "r4", name: "Dee Fox" });
    const back = move(there, { rowIds: ["r4"], toBlockId: "b1", afterRowId: "r3" });
    expect(rowsOf(back, "b1").at(-1)).toEqual({ id: "r4", role: "", name: "Dee Fox" });
  });

  it("an untitled row carries its run's role to another pairs block; the top by default", () => {
    const r = fixture();
    const other: PairsBlock = { id: "b9", type: "pairs", heading: "GRIP", rows: [pr("q1", "Key Grip", "Kim")] };
    const roll = { ...r, blocks: [...r.blocks, other] };
    const next = move(roll, { rowIds: ["r3"], toBlockId: "b9" });
    expect(rowsOf(next, "b9").map((x) => [x.role, x.name])).toEqual([
      ["Grip", "Cy Young"],
      ["Key Grip", "Kim"],
    ]);
    expect(next.blocks[1]).toBe(roll.blocks[1]);
  });

  it.each([
    ["no rows", { rowIds: [], toBlockId: "b2" }],
    ["after a moved row", { rowIds: ["r1"], toBlockId: "b1", afterRowId: "r1" }],
    ["into a card", { rowIds: ["r1"], toBlockId: "b3" }],
    ["after a missing row", { rowIds: ["r1"], toBlockId: "b2", afterRowId: "zz" }],
    ["an unknown row", { rowIds: ["zz"], toBlockId: "b2" }],
  ])("changes nothing for %s", (_n, a) => {
    const roll = fixture();
    expect(move(roll, a)).toBe(roll);
  });

  it("song rows stay among song blocks", () => {
    const r = fixture();
    const song: Block = {
      id: "s",
      type: "song",
      heading: "SONGS",
      columns: 2,
      rows: [{ id: "sr", title: "T", details: "", writtenBy: "", performedBy: "" }],
    };
    const roll = { ...r, blocks: [...r.blocks, song] };
    expect(move(roll, { rowIds: ["sr"], toBlockId: "b1" })).toBe(roll);
  });
});

describe("renameName", () => {
  it("renames whole names in rows and whole words in titled cards only", () => {
    const r = fixture();
    const untitled: CardBlock = { id: "b5", type: "card", heading: "", label: "", lines: ["Ann Lee"] };
    const roll = { ...r, blocks: [...r.blocks, untitled] };
    const next = reduceRoll(roll, { type: "renameName", from: "Ann Lee", to: "Anne Leigh" });
    expect((block(next, "b2") as NamesBlock).rows[0].name).toBe("Anne Leigh");
    expect((block(next, "b3") as CardBlock).lines).toEqual(["Anne Leigh", "Annabel Lee"]);
    expect(block(next, "b5")).toBe(untitled);
    expect(next.blocks[0]).toBe(roll.blocks[0]);
  });

  it("a name that is only part of a word stays", () => {
    const r = fixture();
    const card: CardBlock = {
      id: "c",
      type: "card",
      heading: "",
      label: "By",
      lines: ["Jo", "Jonas", "Jo-Ann", "Éjo"],
    };
    const next = reduceRoll({ ...r, blocks: [card] }, { type: "renameName", from: "Jo", to: "Joe" });
    expect((next.blocks[0] as CardBlock).lines).toEqual(["Joe", "Jonas", "Joe-Ann", "Éjo"]);
  });
});

describe("day players", () => {
  function dayRoll(): Roll {
    const r = fixture();
    const crew: PairsBlock = {
      id: "d1",
      type: "pairs",
      heading: "GRIP",
      rows: [
        pr("g1", "Grip", "Gus", { day: { days: 2, of: 40 } }),
        pr("g2", "", "Hal"),
        pr("g3", "", "Ida", { day: true }),
        pr("g4", "Gaffer", "Jo"),
      ],
    };
    const extra: PairsBlock = {
      id: "d2",
      type: "pairs",
      heading: "ADDITIONAL CREW",
      rows: [pr("x1", "Driver", "Kai", { day: 1 })],
    };
    return { ...r, blocks: [r.blocks[0], crew, extra, ...r.blocks.slice(1)] };
  }

  it("takes every day row out with an empty list and puts them back with their roles", () => {
    const roll = dayRoll();
    const out = reduceRoll(roll, { type: "setAdditionalCrew", on: [] });
    expect(rowsOf(out, "d1").map((r) => [r.role, r.name])).toEqual([
      ["Grip", "Hal"],
      ["Gaffer", "Jo"],
    ]);
    expect(out.blocks.some((b) => b.id === "d2")).toBe(false);
    expect(out.dayPlayersOut).toMatchObject({ blocks: [{ afterBlockId: "d1" }] });
    expect(dayPlayerList(out).map((e) => [e.id, e.title, e.on, e.days, e.of])).toEqual([
      ["g1", "Grip", false, 2, 40],
      ["g3", "Grip", false, undefined, undefined],
      ["x1", "Driver", false, undefined, undefined],
    ]);
    const back = reduceRoll(out, { type: "setAdditionalCrew", on: ["g1", "g3", "x1"] });
    expect(back.blocks).toEqual(roll.blocks);
    expect("dayPlayersOut" in back).toBe(false);
  });

  it("keeps the players listed in on", () => {
    const out = reduceRoll(dayRoll(), { type: "setAdditionalCrew", on: ["g1", "x1"] });
    expect(rowsOf(out, "d1").map((r) => r.id)).toEqual(["g1", "g2", "g4"]);
    expect(out.dayPlayersOut?.rows).toMatchObject([{ blockId: "d1", index: 2 }]);
  });
});

describe("block menu entries", () => {
  it("tells how many names would move", () => {
    const r = fixture();
    const names: NamesBlock = {
      id: "n",
      type: "names",
      heading: "",
      rows: [
        { id: "a", name: "Zed Zulu" },
        { id: "b", name: "Amy Abel" },
      ],
    };
    const sent: RollAction[] = [];
    const item = sortNamesMenuItem(names, (a) => sent.push(a));
    expect(item).toMatchObject({ label: "Sort names A–Z", hint: "Alphabetises by surname. 2 names will move." });
    item.onClick();
    expect(sent).toEqual([{ type: "sortBlockNames", id: "n" }]);
    expect(sortNamesMenuItem(r.blocks[0], () => {})).toMatchObject({
      label: "Sort names within each role by A–Z",
      hint: "Alphabetises by surname. Names move only within a role, and the roles themselves never move. These names are already in order.",
    });
    expect(duplicateMenuItem(r.blocks[0], () => {}).label).toBe("Duplicate section");
  });
});

it("clearHeadingOverrides drops every section's own heading switch and keeps the others", () => {
  const roll = fixture();
  const own = {
    ...roll,
    blocks: roll.blocks.map((b) => (b.id === "b2" || b.id === "b3" ? { ...b, showHeading: false } : b)),
  };
  const next = reduceRoll(own, { type: "clearHeadingOverrides" });
  expect(next.blocks.every((b) => !("showHeading" in b))).toBe(true);
  expect(next.blocks[0]).toBe(own.blocks[0]);
});
