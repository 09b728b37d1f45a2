import { describe, expect, it } from "vitest";
import { reduceRoll } from "./actions";
import type { RollAction } from "./actionTypes";
import { splitMenuItems } from "./menus";
import {
  maxPictureHeight,
  movePicture,
  pullNextIntoSplit,
  pushLastOutOfSplit,
  removeBlockAction,
  scalePictureAction,
  sizePictureAction,
} from "./pictures";
import { blankRoll, newDefaultRollConfig, type Block, type LogoBlock, type Roll } from "../model/roll";

const pin = { id: "pic", src: "asset:p.png", imgWidth: 400, imgHeight: 200, height: 500.4, x: 0.2, y: 0.1, corner: 8 };

function fixture(): Roll {
  const r = blankRoll({ ...newDefaultRollConfig(), width: 3840, height: 2160 });
  const blocks: Block[] = [
    { id: "a", type: "pairs", heading: "CAST", rows: [], pictures: [pin] },
    { id: "b", type: "pairs", heading: "CREW", rows: [] },
  ];
  return { ...r, blocks };
}

const lanes = (roll: Roll) => roll.blocks.map((b) => [b.id, b.split?.lane ?? "-"]);
const pictureId = (roll: Roll) => roll.blocks.find((b) => b.type === "logo")!.id;

describe("picture moves", () => {
  it("a pinned picture in the left half goes into a split with the credits on the right", () => {
    const split = movePicture(fixture(), { kind: "pinned", blockId: "a", pictureId: "pic" }, "split")!;
    const p = split.blocks.find((b) => b.type === "logo") as LogoBlock;
    expect(lanes(split)).toEqual([
      [p.id, "left"],
      ["a", "right"],
      ["b", "-"],
    ]);
    expect(p).toMatchObject({ picture: true, logoHeight: 500, corner: 8, logos: [{ id: "pic", src: "asset:p.png" }] });
    expect(split.blocks[1].pictures).toBeUndefined();

    const row = movePicture(split, { kind: "picture", blockId: p.id }, "row")!;
    expect(lanes(row)).toEqual([
      ["a", "-"],
      [p.id, "-"],
      ["b", "-"],
    ]);
    expect(row.splits).toBeUndefined();

    const pinned = movePicture(row, { kind: "picture", blockId: p.id }, "pinned")!;
    expect(pinned.blocks.map((b) => b.id)).toEqual(["a", "b"]);
    expect(pinned.blocks[0].pictures).toEqual([
      { id: "pic", src: "asset:p.png", imgWidth: 400, imgHeight: 200, height: 500, x: 0.5, y: 0, corner: 8 },
    ]);
  });

  it("a pinned picture goes to a row after the block's group", () => {
    const row = movePicture(fixture(), { kind: "pinned", blockId: "a", pictureId: "pic" }, "row")!;
    expect(row.blocks.map((b) => b.type)).toEqual(["pairs", "logo", "pairs"]);
  });

  it("a picture row joins its neighbour in a split, and a drop pins it onto another block", () => {
    const row = movePicture(fixture(), { kind: "pinned", blockId: "a", pictureId: "pic" }, "row")!;
    const id = pictureId(row);
    const split = movePicture(row, { kind: "picture", blockId: id }, "split")!;
    expect(lanes(split)).toEqual([
      ["a", "left"],
      [id, "right"],
      ["b", "-"],
    ]);
    const dropped = movePicture(split, { kind: "picture", blockId: id }, "pinned", {
      blockId: "b",
      x: 0.6,
      y: 0.4,
      height: 300.7,
    })!;
    expect(dropped.blocks.map((b) => [b.id, b.split?.id])).toEqual([
      ["a", undefined],
      ["b", undefined],
    ]);
    expect(dropped.blocks[1].pictures).toMatchObject([{ id: "pic", x: 0.6, y: 0.4, height: 301 }]);
  });

  it("a split picture pinned without a drop lands on its neighbour by lane", () => {
    const split = movePicture(fixture(), { kind: "pinned", blockId: "a", pictureId: "pic" }, "split")!;
    const pinned = movePicture(split, { kind: "picture", blockId: pictureId(split) }, "pinned")!;
    expect(pinned.blocks[0]).toMatchObject({ id: "a", pictures: [{ x: 0.3, y: 0 }] });
  });

  it("nothing for the same placement or an unknown picture", () => {
    const roll = fixture();
    expect(movePicture(roll, { kind: "pinned", blockId: "a", pictureId: "pic" }, "pinned")).toBeUndefined();
    expect(movePicture(roll, { kind: "pinned", blockId: "a", pictureId: "zz" }, "row")).toBeUndefined();
  });

  it("removing a picture block in a split undoes the split", () => {
    const split = movePicture(fixture(), { kind: "pinned", blockId: "a", pictureId: "pic" }, "split")!;
    const p = split.blocks.find((b) => b.type === "logo")!;
    const action = removeBlockAction(split, p);
    expect(action.type).toBe("removePicture");
    const next = reduceRoll(split, action);
    expect(lanes(next)).toEqual([
      ["a", "-"],
      ["b", "-"],
    ]);
  });
});

describe("split lanes and picture sizes", () => {
  function splitRoll(): Roll {
    const r = fixture();
    return {
      ...r,
      blocks: [
        { ...r.blocks[0], split: { id: "s", lane: "left" } },
        {
          id: "p",
          type: "logo",
          picture: true,
          heading: "",
          logos: [{ id: "l", src: "x", imgWidth: 1000, imgHeight: 1000 }],
          columns: 1,
          gridRows: 1,
          logoHeight: 900,
          gapX: 0,
          gapY: 0,
          split: { id: "s", lane: "right" },
        },
        { ...r.blocks[1], card: {} },
        { id: "c", type: "pairs", heading: "MORE", rows: [] },
      ],
      splits: { s: { ratio: 50 } },
    };
  }

  it("pullNextIntoSplit refuses a following card when the split scrolls", () => {
    const roll = splitRoll();
    expect(pullNextIntoSplit(roll, "a")).toBeUndefined();
    const scrolled = reduceRoll(roll, { type: "setBlockMeta", id: "b", patch: { card: undefined } });
    const pulled = pullNextIntoSplit(scrolled, "a")!;
    expect(lanes(pulled)).toEqual([
      ["a", "left"],
      ["p", "right"],
      ["b", "right"],
      ["c", "-"],
    ]);
    const pushed = pushLastOutOfSplit(pulled, "a")!;
    expect(lanes(pushed)).toEqual([
      ["a", "left"],
      ["p", "right"],
      ["b", "-"],
      ["c", "-"],
    ]);
    expect(pushLastOutOfSplit(pushed, "a")).toBeUndefined();
  });

  it("a picture's height is held to its lane at the widest ratio, and the ratio follows it", () => {
    const roll = splitRoll();
    // Right lane at ratio 20 of 3840: 3840 − 384 − 768 − 57.6 = 2630.4 px for a square picture.
    expect(maxPictureHeight(roll, { kind: "picture", blockId: "p" })).toBeCloseTo(2160, 5);
    const action = sizePictureAction(roll, "p", 1000) as Extract<RollAction, { type: "sizePicture" }>;
    // 1000 px wide: left width 1000 gives (1000 + 57.6 + 384) / 3840 = 37.54 → 38, right lane 62.
    expect(action).toEqual({ type: "sizePicture", id: "p", height: 1000, ratio: 62 });
    const alone = { ...roll, blocks: [{ ...roll.blocks[1], split: undefined }] as Block[] };
    expect(maxPictureHeight(alone, { kind: "picture", blockId: "p" })).toBeCloseTo(2160, 5);
    expect(sizePictureAction({ ...alone, config: { ...alone.config, width: 1920 } }, "p", 5000)).toEqual({
      type: "sizePicture",
      id: "p",
      height: 1536,
    });
  });

  it("a corner drag scales a picture, down to a floor of its kind and up to its lane", () => {
    const roll = splitRoll();
    const pinned = { kind: "pinned", blockId: "a", pictureId: "pic" } as const;
    const heightOf = (a: RollAction | undefined) =>
      a?.type === "sizePicture"
        ? a.height
        : a?.type === "setBlockMeta"
          ? (a.patch.pictures as { height: number }[])[0].height
          : undefined;
    expect([0.5, 0.001].map((k) => heightOf(scalePictureAction(roll, pinned, k)))).toEqual([250, 20]);
    expect(
      [0.5, 0.001, 3].map((k) => heightOf(scalePictureAction(roll, { kind: "picture", blockId: "p" }, k))),
    ).toEqual([450, 40, 2160]);
    expect(scalePictureAction(roll, { kind: "picture", blockId: "gone" }, 2)).toBeUndefined();
  });

  it("offers the split entries of the block menu", () => {
    const roll = splitRoll();
    const sent: RollAction[] = [];
    const inSplit = splitMenuItems(roll, roll.blocks[0], (a) => sent.push(a));
    expect(inSplit.map((e) => e.label)).toEqual(["Take out of the split"]);
    inSplit[0].onClick();
    expect(lanes(reduceRoll(roll, sent[0]))).toEqual([
      ["p", "right"],
      ["a", "-"],
      ["b", "-"],
      ["c", "-"],
    ]);
    expect(splitMenuItems(roll, { ...roll.blocks[1], split: undefined }, () => {})).toEqual([]);
    const plain = splitMenuItems(roll, roll.blocks[2], () => {});
    expect(plain.map((e) => e.label)).toEqual(["Put a picture beside", "Credits to one side"]);
    const scrolled = { ...roll, blocks: roll.blocks.slice(2).map((b) => ({ ...b, card: undefined })) as Block[] };
    const items = splitMenuItems(scrolled, scrolled.blocks[0], (a) => sent.push(a));
    expect(items[1]).toMatchObject({
      label: "Put beside the next section",
      hint: "This section and MORE side by side.",
    });
    items[1].onClick();
    expect(lanes(reduceRoll(scrolled, sent.at(-1)!))).toEqual([
      ["b", "left"],
      ["c", "right"],
    ]);
  });
});
