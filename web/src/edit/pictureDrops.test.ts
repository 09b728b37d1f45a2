import { describe, expect, it } from "vitest";
import {
  currentRollVersion,
  newBlock,
  newDefaultLayout,
  newDefaultRollConfig,
  newDefaultStyleSheet,
  newPictureBlock,
  type Block,
  type Roll,
} from "../model";
import { alignForDrop, dropPictureFile, movePictureBlock, movePinned } from "./pictureDrops";

const logo = { id: "L", src: "asset:ab.png", imgWidth: 400, imgHeight: 200 };
const named = (id: string) => ({ ...newBlock("names"), id }) as Block;
function roll(blocks: Block[]): Roll {
  return {
    version: currentRollVersion,
    config: { ...newDefaultRollConfig(), width: 1920, height: 1080 },
    styles: newDefaultStyleSheet(),
    layout: newDefaultLayout(),
    blocks,
  };
}
const ids = (r: Roll | undefined) => r!.blocks.map((b) => (b.split ? `${b.id}:${b.split.lane}` : b.id));

describe("moving a picture block on the frame", () => {
  const pic = { ...newPictureBlock(logo), id: "pic" } as Block;
  const r = roll([named("a"), pic, named("b"), named("c")]);

  it("between: lands at the index counted with itself in place, aligned by the drop's third", () => {
    const moved = movePictureBlock(r, "pic", { kind: "between", index: 4, y: 0 }, 1800);
    expect(ids(moved)).toEqual(["a", "b", "c", "pic"]);
    expect((moved!.blocks[3] as { align?: string }).align).toBe("right");
    expect(ids(movePictureBlock(r, "pic", { kind: "between", index: 0, y: 0 }, 900))).toEqual(["pic", "a", "b", "c"]);
    expect([alignForDrop(100, 1920), alignForDrop(960, 1920), alignForDrop(1500, 1920)]).toEqual([
      "left",
      "center",
      "right",
    ]);
  });

  it("beside: a split with the target, the picture on the side it was dropped", () => {
    const moved = movePictureBlock(
      r,
      "pic",
      { kind: "beside", blockId: "c", side: "left", rect: { x: 0, y: 0, w: 1, h: 1 } },
      300,
    );
    expect(ids(moved)).toEqual(["a", "b", "pic:left", "c:right"]);
  });

  it("replace: placed after the picture it was dropped on", () => {
    const two = roll([
      { ...newPictureBlock(logo), id: "p1" } as Block,
      named("a"),
      { ...newPictureBlock(logo), id: "p2" } as Block,
    ]);
    expect(
      ids(
        movePictureBlock(
          two,
          "p2",
          { kind: "replace", blockId: "p1", logoId: "L", rect: { x: 0, y: 0, w: 1, h: 1 } },
          0,
        ),
      ),
    ).toEqual(["p1", "p2", "a"]);
  });
});

describe("dropping a picture file", () => {
  const r = roll([named("a"), { ...newBlock("logo"), id: "g" } as Block]);

  it("after a logo block: a new picture block at that index", () => {
    const next = dropPictureFile(r, logo, { kind: "between", index: 2, y: 0 })!;
    expect(next.blocks).toHaveLength(3);
    expect(next.blocks[2]).toMatchObject({ type: "logo", picture: true, logos: [logo] });
  });

  it("pinned: a 540-high picture at the point", () => {
    const next = dropPictureFile(r, logo, { kind: "pinned", blockId: "a", x: 0.25, y: 80 })!;
    expect(next.blocks[0].pictures).toEqual([{ ...logo, height: 540, x: 0.25, y: 80 }]);
  });
});

describe("moving a pinned picture between blocks", () => {
  it("takes it out of its old block and into the new one in one roll", () => {
    const pin = { id: "P", src: "asset:ab.png", imgWidth: 10, imgHeight: 10, height: 540, x: 0.5, y: 0 };
    const r = roll([{ ...named("a"), pictures: [pin] } as Block, named("b")]);
    const next = movePinned(r, "a", "P", "b", 0.1, 40)!;
    expect(next.blocks[0].pictures).toBeUndefined();
    expect(next.blocks[1].pictures).toEqual([{ ...pin, x: 0.1, y: 40 }]);
    expect(movePinned(r, "a", "P", "a", 0.2, 10)!.blocks[0].pictures).toEqual([{ ...pin, x: 0.2, y: 10 }]);
  });
});
