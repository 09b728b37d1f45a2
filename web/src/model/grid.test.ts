import { describe, expect, it } from "vitest";
import { logoCaptionLines, logoGridRowSizes, logoGridSlots, placeLogosAt, swapLogoSlot } from "./logos";
import {
  blankRoll,
  newBlock,
  newDefaultRollConfig,
  newPictureBlock,
  type Block,
  type LogoItem,
  type Roll,
  type SplitLane,
} from "./roll";
import { blockGroups, isMostlyCards, matchCardMode, normaliseSplits, prefersCards, splitGroupEnd } from "./splits";

const logo = (id: string, slot?: number): LogoItem => ({
  id,
  src: `asset:${id}.png`,
  imgWidth: 10,
  imgHeight: 10,
  slot,
});
const ids = (slots: (LogoItem | null)[]) => slots.map((l) => l?.id ?? null);

describe("logoGridSlots", () => {
  it.each<[string, LogoItem[], number, number, number | undefined, (string | null)[]]>([
    [
      "two claims on one slot: the first keeps it",
      [logo("a", 2), logo("b", 2), logo("c")],
      3,
      1,
      undefined,
      ["b", "c", "a"],
    ],
    ["pads to rows × columns", [logo("a")], 3, 2, undefined, ["a", null, null, null, null, null]],
    ["a far slot rounds up to whole rows", [logo("a", 4)], 3, 1, undefined, [null, null, null, null, "a", null]],
    ["pads to cells when they suffice", [logo("a"), logo("b")], 3, 2, 5, ["a", "b", null, null, null]],
    ["cells exceeded: whole rows again", [logo("a", 5)], 2, 1, 3, [null, null, null, null, null, "a"]],
    ["negative and fractional slots count as unplaced", [logo("a", -1), logo("b", 1.5)], 2, 1, undefined, ["a", "b"]],
  ])("%s", (_name, logos, columns, rows, cells, expected) => {
    expect(ids(logoGridSlots(logos, columns, rows, cells))).toEqual(expected);
  });
});

describe("logoGridRowSizes", () => {
  it.each([
    [3, 4, 5, [3, 2]],
    [3, 2, 7, [3, 2, 2]],
    [3, 8, 7, [3, 3, 3]],
    [3, 0, undefined, [3]],
    [4, 9, undefined, [4, 4, 4]],
  ])("%i columns, %i logos, cells %s", (columns, count, cells, expected) => {
    expect(logoGridRowSizes(columns, count, cells)).toEqual(expected);
  });
});

describe("placing and swapping logos", () => {
  it("new logos take the first free cells at or after the start", () => {
    const out = placeLogosAt([logo("a"), logo("b", 3)], 3, 2, undefined, 0, [logo("n1"), logo("n2")]);
    expect(out.map((l) => [l.id, l.slot])).toEqual([
      ["a", 0],
      ["b", 3],
      ["n1", 1],
      ["n2", 2],
    ]);
    const later = placeLogosAt([logo("a")], 3, 1, undefined, 2, [logo("n")]);
    expect(later[1].slot).toBe(2);
  });

  it("swaps two logos, moves into an empty cell, and ignores no-ops", () => {
    const logos = [logo("a"), logo("b")];
    expect(swapLogoSlot(logos, 3, 1, undefined, "a", 1).map((l) => [l.id, l.slot])).toEqual([
      ["a", 1],
      ["b", 0],
    ]);
    expect(swapLogoSlot(logos, 3, 1, undefined, "a", 2).map((l) => [l.id, l.slot])).toEqual([
      ["a", 2],
      ["b", 1],
    ]);
    expect(swapLogoSlot(logos, 3, 1, undefined, "zz", 1)).toBe(logos);
    expect(swapLogoSlot(logos, 3, 1, undefined, "a", 0)).toBe(logos);
    expect(swapLogoSlot(logos, 3, 1, undefined, "a", -1)).toBe(logos);
  });

  it("collects captions by slot, above before below", () => {
    const block = {
      ...newBlock("logo"),
      captions: { "10": "ten", "2": " two \n\n second " },
      captionsBelow: { "2": "under", "0": "zero" },
    };
    expect(logoCaptionLines(block)).toEqual(["zero", "two", "second", "under", "ten"]);
    expect(logoCaptionLines(newBlock("text"))).toEqual([]);
  });
});

function inSplit<T extends Block>(block: T, id: string, lane: SplitLane): T {
  return { ...block, split: { id, lane } };
}

function rollOf(blocks: Block[], splits?: Roll["splits"]): Roll {
  const roll = { ...blankRoll(newDefaultRollConfig()), blocks };
  return splits ? { ...roll, splits } : roll;
}

describe("normaliseSplits", () => {
  it("returns the same roll when nothing changes", () => {
    const plain = rollOf([newBlock("pairs")]);
    expect(normaliseSplits(plain)).toBe(plain);
    const split = rollOf([inSplit(newBlock("pairs"), "s1", "left"), inSplit(newBlock("names"), "s1", "right")], {
      s1: { ratio: 40 },
    });
    expect(normaliseSplits(split)).toBe(split);
  });

  it("puts the left lane first", () => {
    const r = inSplit(newBlock("pairs"), "s1", "right");
    const l = inSplit(newBlock("names"), "s1", "left");
    const out = normaliseSplits(rollOf([r, l]));
    expect(out.blocks.map((b) => b.id)).toEqual([l.id, r.id]);
    expect(out.splits).toEqual({ s1: {} });
  });

  it("gives a reused split id a new one that takes over the settings", () => {
    const a = inSplit(newBlock("pairs"), "s1", "left");
    const gap = newBlock("text");
    const b = inSplit(newBlock("names"), "s1", "left");
    const out = normaliseSplits(rollOf([a, gap, b], { s1: { ratio: 30 }, gone: { ratio: 70 } }));
    const later = out.blocks[2].split!.id;
    expect(out.blocks[0].split!.id).toBe("s1");
    expect(later).not.toBe("s1");
    expect(later).toMatch(/^s\d+_/);
    expect(out.splits).toEqual({ s1: { ratio: 30 }, [later]: { ratio: 30 } });
  });

  it("drops the map when no split is used", () => {
    const out = normaliseSplits(rollOf([newBlock("pairs")], { s1: { ratio: 30 } }));
    expect("splits" in out).toBe(false);
  });

  it("groups consecutive members of a split", () => {
    const blocks = [
      newBlock("text"),
      inSplit(newBlock("pairs"), "s", "left"),
      inSplit(newBlock("names"), "s", "right"),
    ];
    expect(blockGroups(blocks).map((g) => g.length)).toEqual([1, 2]);
    expect(splitGroupEnd(blocks, 1)).toBe(3);
    expect(splitGroupEnd(blocks, 0)).toBe(1);
  });
});

describe("card mode", () => {
  const card = <T extends Block>(b: T): T => ({ ...b, card: {} });
  it("counts only groups with credits and falls back without any", () => {
    expect(isMostlyCards([newBlock("text")], true)).toBe(true);
    expect(isMostlyCards([card(newBlock("pairs")), newBlock("names")], true)).toBe(false);
    expect(isMostlyCards([card(newBlock("pairs")), card(newBlock("names")), newBlock("song")], false)).toBe(true);
  });

  it("matchCardMode makes new credit blocks cards in a roll of cards, never pictures", () => {
    const blocks = [card(newBlock("pairs"))];
    expect(matchCardMode(newBlock("names"), blocks, false).card).toEqual({});
    expect(matchCardMode(newPictureBlock(), blocks, false).card).toBeUndefined();
    expect(matchCardMode(newBlock("names"), [newBlock("pairs")], true).card).toBeUndefined();
  });

  it("prefersCards when forced or when a fitted roll is all cards", () => {
    const blocks = [card(newBlock("pairs"))];
    expect(prefersCards({ blocks, fitTo: 60 }, false)).toBe(true);
    expect(prefersCards({ blocks }, false)).toBe(false);
    expect(prefersCards({ blocks: [], fitTo: 60 }, false)).toBe(false);
    expect(prefersCards({ blocks: [], fitTo: 60 }, true)).toBe(true);
  });
});
