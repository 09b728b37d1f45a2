import { describe, expect, it } from "vitest";
import { reduceRoll } from "./actions";
import type { RollAction } from "./actionTypes";
import { historyStep, newHistory, type EditHistory } from "./history";
import { blankRoll, newDefaultRollConfig, newPictureBlock, type Block, type LogoBlock, type Roll } from "../model/roll";

const pin = { id: "pin", src: "asset:p.png", imgWidth: 400, imgHeight: 200, height: 500, x: 0.2, y: 0.1 };
const logo = { id: "L", src: "asset:l.png", imgWidth: 400, imgHeight: 200 };

function fixture(): Roll {
  const r = blankRoll({ ...newDefaultRollConfig(), width: 3840, height: 2160 });
  const blocks: Block[] = [
    { id: "a", type: "pairs", heading: "CAST", rows: [{ id: "r1", role: "Ann", name: "Name" }], pictures: [pin] },
    { id: "b", type: "pairs", heading: "CREW", rows: [{ id: "r2", role: "Grip", name: "Bo" }] },
    { ...newPictureBlock(logo), id: "p" },
  ];
  return { ...r, blocks };
}

const order = (roll: Roll) => roll.blocks.map((b) => (b.split ? `${b.id}:${b.split.lane}` : b.id));
const pinsOf = (roll: Roll, id: string) => roll.blocks.find((b) => b.id === id)?.pictures?.map((p) => p.id) ?? [];

describe("compound roll actions", () => {
  // Each gesture lands as one history step; one undo gives back the roll as it was.
  const gestures: { name: string; action: RollAction; check: (after: Roll) => void }[] = [
    {
      name: "pinning a picture on another block",
      action: { type: "pinPicture", blockId: "a", pictureId: "pin", toBlockId: "b", x: 0.5, y: 40 },
      check: (r) => {
        expect([pinsOf(r, "a"), pinsOf(r, "b")]).toEqual([[], ["pin"]]);
        expect(r.blocks[1].pictures![0]).toMatchObject({ x: 0.5, y: 40 });
      },
    },
    {
      name: "placing a picture block beside a section",
      action: {
        type: "placePicture",
        id: "p",
        target: { kind: "beside", blockId: "a", side: "right", rect: { x: 0, y: 0, w: 1, h: 1 } },
        fx: 3000,
      },
      check: (r) => {
        expect(order(r)).toEqual(["a:left", "p:right", "b"]);
      },
    },
    {
      name: "dropping a picture file between blocks",
      action: { type: "dropPictureFile", logo, target: { kind: "between", index: 1, y: 0 } },
      check: (r) => {
        expect(r.blocks).toHaveLength(4);
        expect((r.blocks[1] as LogoBlock).logos[0].id).toBe("L");
      },
    },
    {
      name: "moving a pinned picture into its own row, its block named by the action",
      action: {
        type: "movePicture",
        ref: { kind: "pinned", blockId: "a", pictureId: "pin" },
        target: "row",
        blockId: "made",
      },
      check: (r) => {
        expect(order(r)).toEqual(["a", "made", "b", "p"]);
      },
    },
    {
      name: "removing a picture block",
      action: { type: "removePicture", ref: { kind: "picture", blockId: "p" } },
      check: (r) => expect(order(r)).toEqual(["a", "b"]),
    },
    {
      name: "adding photos to a picture block",
      action: { type: "addPictures", id: "p", logos: [{ ...logo, id: "L2" }] },
      check: (r) => {
        expect((r.blocks[2] as LogoBlock).logos.map((l) => l.id)).toEqual(["L", "L2"]);
      },
    },
    {
      name: "removing the placeholders",
      action: { type: "removePlaceholders" },
      check: (r) => expect(order(r)).toEqual(["b", "p"]),
    },
    {
      name: "a batch of row edits",
      action: {
        type: "batch",
        actions: [
          { type: "updateRow", blockId: "b", rowId: "r2", patch: { name: "Cy" } },
          { type: "insertRows", blockId: "b", index: 1, rows: [{ role: "Best Boy", name: "Di" }] },
        ],
      },
      check: (r) => {
        expect((r.blocks[1] as { rows: { name: string }[] }).rows.map((x) => x.name)).toEqual(["Cy", "Di"]);
      },
    },
  ];

  it.each(gestures)("$name is one undo step", ({ action, check }) => {
    const start = fixture();
    const typed: EditHistory = historyStep(newHistory(start), {
      type: "updateRow",
      blockId: "b",
      rowId: "r2",
      patch: { role: "Key Grip" },
    });
    const after = historyStep(typed, action);
    expect(after.past).toHaveLength(2);
    check(after.present);
    expect(historyStep(after, { type: "undo" }).present).toBe(typed.present);
  });

  it("a move that cannot happen leaves the history alone", () => {
    const h = newHistory(fixture());
    const impossible: RollAction[] = [
      { type: "pinPicture", blockId: "a", pictureId: "gone", toBlockId: "b", x: 0, y: 0 },
      { type: "movePicture", ref: { kind: "pinned", blockId: "a", pictureId: "pin" }, target: "pinned" },
      { type: "removePicture", ref: { kind: "picture", blockId: "nope" } },
      { type: "placePicture", id: "p", target: { kind: "pinned", blockId: "a", x: 0, y: 0 }, fx: 0 },
    ];
    for (const a of impossible) expect(historyStep(h, a)).toBe(h);
  });

  it("an emptied split lane is undone within the same picture-block move", () => {
    const split = reduceRoll(fixture(), { type: "makeSplit", id: "b", side: "left", withId: "p" });
    expect(order(split)).toEqual(["a", "b:left", "p:right"]);
    const out = reduceRoll(split, {
      type: "movePictureBlock",
      id: "p",
      move: { type: "placeBlock", id: "p", index: 0, split: null },
    });
    expect(order(out)).toEqual(["p", "a", "b"]);
    expect(Object.keys(out.splits ?? {})).toEqual([]);
  });
});
