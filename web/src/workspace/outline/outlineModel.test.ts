import { describe, expect, it } from "vitest";
import { reduceRoll } from "../../edit/actions";
import type { RollAction } from "../../edit/actionTypes";
import { blankRoll, newBlock, newDefaultRollConfig, newPictureBlock, type Block, type Roll } from "../../model/roll";
import {
  blockDropAction,
  canDropBeside,
  creditText,
  dropZoneAt,
  keptOutlineEntries,
  outlineEntries,
  pasteAboveAction,
  pictureDropAction,
  pictureInsertIndex,
  rowMoveAction,
  rowZoneAt,
  sharedCardSummary,
  splitRatio,
  splitRatioLabel,
  splitTitle,
  pictureOfSplit,
} from "./outlineModel";

const pairs = (id: string, heading: string, names: string[], extra: Partial<Block> = {}): Block =>
  ({
    ...newBlock("pairs"),
    id,
    heading,
    rows: names.map((n, i) => ({ id: `${id}r${i}`, role: i === 0 ? "Role" : "", name: n })),
    ...extra,
  }) as Block;
const names = (id: string, list: string[], extra: Partial<Block> = {}): Block =>
  ({
    ...newBlock("names"),
    id,
    heading: id.toUpperCase(),
    rows: list.map((n, i) => ({ id: `${id}r${i}`, name: n })),
    ...extra,
  }) as Block;
const song = (id: string): Block => ({ ...newBlock("song"), id, heading: "SONGS" }) as Block;
const picture = (id: string, extra: Partial<Block> = {}): Block => ({ ...newPictureBlock(), id, ...extra }) as Block;
const rollOf = (blocks: Block[], extra: Partial<Roll> = {}): Roll => ({
  ...blankRoll(newDefaultRollConfig()),
  blocks,
  ...extra,
});
const ids = (r: Roll) => r.blocks.map((b) => (b.split ? `${b.id}@${b.split.id}.${b.split.lane}` : b.id));
const apply = (r: Roll, a: ReturnType<typeof blockDropAction>) => (a ? reduceRoll(r, a) : r);

describe("grouping", () => {
  const L = { id: "s1", lane: "left" as const };
  const R = { id: "s1", lane: "right" as const };
  it("splits group their run; shared cards gather groups whose first block is withBefore after a card", () => {
    const blocks = [
      pairs("a", "CAST", ["x"], { card: { hold: 3 } }),
      pairs("b", "CREW", ["y"], { card: { withBefore: true }, split: L }),
      picture("p", { split: R }),
      names("c", ["z"], { card: { withBefore: true } }),
      names("d", ["w"]),
    ];
    const e = outlineEntries(blocks);
    expect(e.map((x) => x.kind)).toEqual(["card", "group"]);
    const card = e[0] as Extract<(typeof e)[0], { kind: "card" }>;
    expect(card.groups.map((g) => g.kind)).toEqual(["block", "split", "block"]);
    expect(card.last).toBe(false);
    const defaults = { gapBefore: 0.5, fadeIn: 1, fadeOut: 1, gap: 0.5, hold: 9 };
    expect(sharedCardSummary(rollOf(blocks, { cardDefaults: defaults }), card)).toBe("4 sections · 6.0 s");
  });

  describe("kept from the entries before", () => {
    const L = { id: "s1", lane: "left" as const };
    const R = { id: "s1", lane: "right" as const };
    const start = rollOf([
      pairs("a", "CAST", ["x"], { card: { hold: 3 } }),
      pairs("b", "CREW", ["y"], { card: { withBefore: true }, split: L }),
      picture("p", { split: R }),
      names("c", ["z"], { card: { withBefore: true } }),
      names("d", ["w"]),
      names("e", ["v"], { card: {} }),
      names("f", ["u"], { card: { withBefore: true } }),
    ]);
    const rename = (blockId: string): RollAction => ({
      type: "updateRow",
      blockId,
      rowId: `${blockId}r0`,
      patch: { name: "Someone Else" },
    });
    it.each<[string, RollAction, number]>([
      ["a name in a shared card", rename("c"), 2],
      ["a name in a split", rename("b"), 2],
      ["a name in a loose section", rename("d"), 2],
      ["a name in the end card", rename("f"), 2],
      [
        "a section joined to the card before",
        { type: "setBlockMeta", id: "d", patch: { card: { withBefore: true } } },
        0,
      ],
      ["sections reordered", { type: "reorderBlocks", from: 4, to: 0 }, 0],
      ["a section removed", { type: "removeBlock", id: "d" }, 0],
    ])("%s: as worked out afresh, the untouched entries the same objects", (_, action, untouched) => {
      const before = outlineEntries(start.blocks);
      const after = reduceRoll(start, action);
      const kept = keptOutlineEntries(after.blocks, { blocks: start.blocks, entries: before });
      expect(kept).toEqual(outlineEntries(after.blocks));
      expect(kept.filter((e) => before.includes(e)).length).toBe(untouched);
    });
  });

  it("withBefore after a block without card settings is no shared card; a run at the end is the end card", () => {
    const loose = outlineEntries([names("a", ["x"]), names("b", ["y"], { card: { withBefore: true } })]);
    expect(loose.map((x) => x.kind)).toEqual(["group", "group"]);
    const end = outlineEntries([names("a", ["x"], { card: {} }), names("b", ["y"], { card: { withBefore: true } })]);
    expect(end).toMatchObject([{ kind: "card", last: true }]);
  });

  it("split heads: ratio clamped to 20..80, titles from credit blocks, pictures name picture splits", () => {
    expect(splitRatioLabel(splitRatio({ splits: { s: { ratio: 95 } } }, "s"))).toBe("80 | 20");
    expect(splitRatio({}, "s")).toBe(50);
    expect(splitRatio({ splits: { s: { ratio: 5 } } }, "s")).toBe(20);
    const [g] = outlineEntries([
      pairs("a", "CAST", ["x"], { split: { id: "s", lane: "left" } }),
      picture("p", { split: { id: "s", lane: "right" } }),
    ]);
    const split = (g as { group: Extract<Parameters<typeof splitTitle>[0], object> }).group;
    expect(splitTitle(split)).toBe("CAST");
    expect(pictureOfSplit(split)?.id).toBe("p");
    const [h] = outlineEntries([pairs("a", "", ["x"], { split: { id: "t", lane: "left" } })]);
    const lone = (h as { group: Parameters<typeof splitTitle>[0] }).group;
    expect(splitTitle(lone)).toBe("Role + Name");
    expect(pictureOfSplit(lone)).toBeUndefined();
  });
});

describe("dropZoneAt", () => {
  const box = { left: 0, top: 100, width: 200, height: 80 };
  it.each([
    ["above the box", 50, 90, true, null],
    ["right of the box", 210, 120, true, null],
    ["top band (20 px: a quarter of 80)", 50, 119, true, "before"],
    ["bottom band", 50, 161, true, "after"],
    ["middle, left half", 50, 140, true, "left"],
    ["middle, right half", 150, 140, true, "right"],
    ["no beside-drop: upper half", 150, 139, false, "before"],
    ["no beside-drop: lower half", 50, 141, false, "after"],
  ] as const)("%s", (_n, x, y, beside, want) => {
    expect(dropZoneAt(box, x, y, beside)).toBe(want);
  });
  it("the band is at most 24 px on tall blocks", () => {
    const tall = { left: 0, top: 0, width: 100, height: 400 };
    expect(dropZoneAt(tall, 10, 23, true)).toBe("before");
    expect(dropZoneAt(tall, 10, 25, true)).toBe("left");
  });
});

describe("block drops", () => {
  const S = (lane: "left" | "right") => ({ split: { id: "s", lane } });
  const base = () =>
    rollOf([
      names("a", ["1"]),
      names("b", ["2"], S("left")),
      names("c", ["3"], S("right")),
      names("d", ["4"]),
      names("e", ["5"]),
    ]);

  it.each([
    ["outside splits: reorder", "e", "a", ["e", "a", "b@s.left", "c@s.right", "d"]],
    ["down onto a block outside splits", "a", "d", ["b@s.left", "c@s.right", "d", "a", "e"]],
    ["onto a split block takes its place and its lane", "e", "c", ["a", "b@s.left", "e@s.right", "c@s.right", "d"]],
    ["the split's top edge", "e", "edge:s:before", ["a", "e", "b@s.left", "c@s.right", "d"]],
    ["the split's bottom edge takes a block out of it", "b", "edge:s:after", ["a", "c@s.right", "b", "d", "e"]],
    ["dropped on itself", "a", "a", ["a", "b@s.left", "c@s.right", "d", "e"]],
  ])("%s", (_n, active, over, want) => {
    const r = base();
    expect(ids(apply(r, blockDropAction(r, active, over)))).toEqual(want);
  });

  it("empty lanes: left lane at the split's first place, right lane after its last, adjusted past the old place", () => {
    const r = rollOf([names("a", ["1"]), names("b", ["2"], { split: { id: "s", lane: "left" } }), names("d", ["4"])], {
      splits: { s: {} },
    });
    expect(ids(apply(r, blockDropAction(r, "a", "lane:s:right")))).toEqual(["b@s.left", "a@s.right", "d"]);
    expect(ids(apply(r, blockDropAction(r, "d", "lane:s:right")))).toEqual(["a", "b@s.left", "d@s.right"]);
    expect(blockDropAction(r, "a", null)).toBeNull();
  });
});

describe("picture drops", () => {
  const pictureDropRoll = (r: Roll, id: string, target: Parameters<typeof pictureDropAction>[2]) => {
    const action = pictureDropAction(r, id, target);
    return action && reduceRoll(r, action);
  };

  it("on the left half of a section: a split with the picture left and the section right", () => {
    const r = rollOf([names("a", ["1"]), picture("p")]);
    const next = pictureDropRoll(r, "p", { id: "a", zone: "left" })!;
    expect(next.blocks.map((b) => [b.id, b.split?.lane])).toEqual([
      ["p", "left"],
      ["a", "right"],
    ]);
    expect(next.blocks[0].split!.id).toBe(next.blocks[1].split!.id);
  });

  it("joining a split that already holds a picture in the other lane; never beside into its own split", () => {
    const r = rollOf([
      names("a", ["1"], { split: { id: "s", lane: "left" } }),
      picture("q", { split: { id: "s", lane: "right" } }),
      picture("p"),
    ]);
    expect(canDropBeside(r, "p", "a")).toBe(true);
    expect(ids(pictureDropRoll(r, "p", { id: "a", zone: "right" })!)).toEqual(["a@s.left", "q@s.right", "p@s.right"]);
    expect(canDropBeside(r, "q", "a")).toBe(false);
  });

  it("a section in a split whose other lane holds credits allows only before and after", () => {
    const r = rollOf([
      names("a", ["1"], { split: { id: "s", lane: "left" } }),
      names("b", ["2"], { split: { id: "s", lane: "right" } }),
      picture("p"),
    ]);
    expect(canDropBeside(r, "p", "a")).toBe(false);
    expect(pictureDropRoll(r, "p", { id: "a", zone: "left" })).toBeNull();
    expect(ids(pictureDropRoll(r, "p", { id: "b", zone: "after" })!)).toEqual(["a@s.left", "b@s.right", "p@s.right"]);
  });

  it("dragging the last picture out of a lane undoes that split in the same roll", () => {
    const r = rollOf(
      [
        names("a", ["1"], { split: { id: "s", lane: "left" } }),
        picture("p", { split: { id: "s", lane: "right" } }),
        names("b", ["2"]),
      ],
      {
        splits: { s: { ratio: 60 } },
      },
    );
    const next = pictureDropRoll(r, "p", { id: "edge:s:after", zone: "after" })!;
    expect(ids(next)).toEqual(["a", "p", "b"]);
    expect(next.splits?.s).toBeUndefined();
    const before = pictureDropRoll(r, "p", { id: "b", zone: "after" })!;
    expect(ids(before)).toEqual(["a", "b", "p"]);
  });

  it("beside-drops need a credits target", () => {
    const r = rollOf([picture("q"), picture("p"), { ...newBlock("logo"), id: "l" } as Block]);
    expect(canDropBeside(r, "p", "q")).toBe(false);
    expect(canDropBeside(r, "p", "l")).toBe(false);
    expect(canDropBeside(r, "l", "q")).toBe(false);
  });
});

describe("credit rows", () => {
  const r = () => rollOf([pairs("a", "CREW", ["Ann", "Bo"]), names("n", ["Cy", "Di"]), song("s")]);
  const rowsOf = (roll: Roll, id: string) =>
    (roll.blocks.find((b) => b.id === id) as Extract<Block, { rows: unknown[] }>).rows.map((x) => x.id);

  it("row zones by the row's middle, else the block's end", () => {
    const rows = [
      { id: "x", top: 0, bottom: 20 },
      { id: "y", top: 20, bottom: 40 },
    ];
    expect(rowZoneAt(rows, 5)).toEqual({ zone: "before", rowId: "x" });
    expect(rowZoneAt(rows, 30)).toEqual({ zone: "after", rowId: "y" });
    expect(rowZoneAt(rows, 55)).toEqual({ zone: "end" });
  });

  it("a names row dropped on a pairs section moves there, before, after or at the end", () => {
    const before = reduceRoll(r(), rowMoveAction(r(), "nr0", { blockId: "a", zone: "before", rowId: "ar1" })!);
    expect(rowsOf(before, "a")).toEqual(["ar0", "nr0", "ar1"]);
    expect(rowsOf(before, "n")).toEqual(["nr1"]);
    const first = reduceRoll(r(), rowMoveAction(r(), "nr0", { blockId: "a", zone: "before", rowId: "ar0" })!);
    expect(rowsOf(first, "a")[0]).toBe("nr0");
    const end = reduceRoll(r(), rowMoveAction(r(), "ar1", { blockId: "n", zone: "end" })!);
    expect(rowsOf(end, "n")).toEqual(["nr0", "nr1", "ar1"]);
  });

  it("a names row dropped on a song section does nothing", () => {
    const roll = r();
    const a = rowMoveAction(roll, "nr0", { blockId: "s", zone: "end" })!;
    expect(reduceRoll(roll, a)).toBe(roll);
  });

  it("paste above: after the last row before it that is not held; a held row takes no paste", () => {
    const roll = rollOf([names("n", ["a", "b", "c", "d"]), names("m", ["x"])]);
    expect(pasteAboveAction(roll, "n", "nr2", ["nr1"])).toEqual({
      type: "moveRows",
      rowIds: ["nr1"],
      toBlockId: "n",
      afterRowId: "nr0",
    });
    expect(pasteAboveAction(roll, "n", "nr1", ["nr0"])).toEqual({ type: "moveRows", rowIds: ["nr0"], toBlockId: "n" });
    expect(pasteAboveAction(roll, "n", "nr1", ["nr1"])).toBeNull();
    const moved = reduceRoll(roll, pasteAboveAction(roll, "m", "mr0", ["nr3"])!);
    expect(rowsOf(moved, "m")).toEqual(["nr3", "mr0"]);
  });

  it("clipboard text of a credit", () => {
    const roll = r();
    expect(creditText(roll.blocks[0], "ar0")).toBe("Role Ann");
    expect(creditText(roll.blocks[1], "nr1")).toBe(" Di");
  });

  it("+ Picture goes after the group holding the selection", () => {
    const roll = rollOf([
      names("a", ["1"], { split: { id: "s", lane: "left" } }),
      names("b", ["2"], { split: { id: "s", lane: "right" } }),
      names("c", ["3"]),
    ]);
    expect([pictureInsertIndex(roll, "a"), pictureInsertIndex(roll, "c"), pictureInsertIndex(roll, null)]).toEqual([
      2, 3, 3,
    ]);
  });
});
