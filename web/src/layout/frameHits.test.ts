import { describe, expect, it } from "vitest";
import { defaultTextStyle, newBlock, newPictureBlock, type Block } from "../model";
import {
  blockBands,
  dropTarget,
  framePictures,
  markBox,
  nearCorner,
  pictureAt,
  pinBlockAt,
  removeBadge,
  snapCentre,
  textHitAt,
  type DropScene,
} from "./frameHits";
import type { LayoutImage, LayoutLine, LayoutResult, LineRef } from "./types";

// Fallback measuring in tests: half an em per character.
const ts = { ...defaultTextStyle, fontSize: 20, leading: 1.2 };
const line = (
  text: string,
  y: number,
  ref: LineRef,
  align: LayoutLine["align"] = "center",
  anchorX = 500,
): LayoutLine => ({
  text,
  ts,
  y,
  align,
  anchorX,
  lineHeight: 24,
  blockId: ref.block,
  ref,
});

describe("text hits", () => {
  const lines = [
    line("ROLE TITLE HERE", 100, { k: "role", block: "p", row: "r1", field: "role" }, "gutter-right", 480),
    line("Ann", 100, { k: "name", block: "p", row: "r1", field: "name" }, "gutter-left", 520),
    line("First legal line", 300, { k: "legal", block: "t", index: 0 }),
    line("", 324, { k: "legal", block: "t", index: 1 }),
    line("Third one", 348, { k: "legal", block: "t", index: 2 }),
    line("BIG HEADING", 100, { k: "heading", block: "h" }),
  ];

  it("the smallest box under the point wins, placed by its alignment", () => {
    // The heading spans the frame's middle; the name beside it is smaller.
    expect(textHitAt({ lines }, 0, 525, 110)?.ref.k).toBe("name");
    expect(textHitAt({ lines }, 0, 400, 110)?.ref.k).toBe("role");
    expect(textHitAt({ lines }, 0, 460, 110)?.ref.k).toBe("heading");
    expect(textHitAt({ lines }, 0, 530, 110 + 50)).toBeNull();
    // The scroll offset moves lines up.
    expect(textHitAt({ lines }, 50, 525, 60)?.ref.k).toBe("name");
  });

  it("the middle of a three-line legal text answers one centred, multi-line box over all three", () => {
    const hit = textHitAt({ lines }, 0, 500, 310)!;
    expect(hit.ref).toEqual({ k: "legal", block: "t" });
    expect(hit.multiline).toBe(true);
    expect(hit.rect.y).toBe(300);
    expect(hit.rect.h).toBe(72);
    expect(hit.rect.w).toBe(160);
  });

  it("a role mark with no role line outlines the name lines", () => {
    const named = [line("Ann", 100, { k: "name", block: "n", row: "r9", field: "name" })];
    const box = markBox({ lines: named }, 0, { k: "role", block: "n", row: "r9" })!;
    expect(box.w).toBe(30);
    expect(box.y).toBeGreaterThan(100);
    expect(markBox({ lines: named }, 0, { k: "role", block: "n", row: "other" })).toBeNull();
  });
});

describe("pictures on the frame", () => {
  const img = (p: Partial<LayoutImage>): LayoutImage => ({
    src: "asset:x.png",
    x: 0,
    y: 0,
    width: 100,
    height: 100,
    ...p,
  });
  const images = [
    img({
      blockId: "pb",
      logoId: "l1",
      picture: true,
      x: 100,
      y: 100,
      width: 300,
      height: 200,
      slide: { index: 0, count: 2 },
      show: { from: 0, to: 3, in: 0, out: 0 },
    }),
    img({
      blockId: "pb",
      logoId: "l2",
      picture: true,
      x: 100,
      y: 100,
      width: 300,
      height: 200,
      slide: { index: 1, count: 2 },
      show: { from: 3, to: 6, in: 0, out: 0 },
    }),
    img({ blockId: "p", pictureId: "pin", x: 150, y: 150, width: 60, height: 60 }),
  ];

  it("counts only visible slides, and prefers a pinned picture", () => {
    const at1 = framePictures({ images }, 0, 1, 1080);
    expect(at1.map((p) => p.logoId ?? p.pictureId)).toEqual(["l1", "pin"]);
    expect(framePictures({ images }, 0, 4, 1080).map((p) => p.logoId ?? p.pictureId)).toEqual(["l2", "pin"]);
    expect(pictureAt(at1, 160, 160)?.kind).toBe("pinned");
    expect(pictureAt(at1, 390, 290)?.logoId).toBe("l1");
    expect(pictureAt(at1, 50, 50)).toBeNull();
  });

  it("grabs corners within the distance, and sizes the remove badge", () => {
    const r = { x: 0, y: 0, w: 100, h: 60 };
    expect([nearCorner(r, 3, 4, 7), nearCorner(r, 50, 2, 7), nearCorner(r, 95, 58, 7)]).toEqual([true, false, true]);
    expect(removeBadge({ x: 0, y: 0, w: 40, h: 40 }).r).toBe(16);
    expect(removeBadge({ x: 0, y: 0, w: 1000, h: 1000 })).toEqual({ cx: 1000 - 25.2, cy: 25.2, r: 36 });
  });
});

describe("snapping a pinned picture", () => {
  it.each([
    ["near the centre line", 963, 300, false, { cx: 960, cy: 300, v: 960 }],
    ["too far", 970, 300, false, { cx: 970, cy: 300 }],
    ["to the left title-safe edge", 196, 300, false, { cx: 192, cy: 300, v: 192 }],
    ["vertically only on cards", 600, 538, true, { cx: 600, cy: 540, h: 540 }],
    ["not vertically in a scroll", 600, 538, false, { cx: 600, cy: 538 }],
  ])("%s", (_, cx, cy, card, out) => expect(snapCentre(cx, cy, 1920, 1080, card, 6)).toEqual(out));
});

describe("drop targets", () => {
  // A names block at 100..148, a logo block at 300..500, a split at 700..900 (its left lane empty), a picture at 1000.
  const names = { ...newBlock("names"), id: "n" } as Block;
  const logos = { ...newBlock("logo"), id: "g" } as Block;
  const right = { ...newBlock("names"), id: "s", split: { id: "sp", lane: "right" } } as Block;
  const picture = { ...newPictureBlock(), id: "pic" } as Block;
  const blocks = [names, logos, right, picture];
  const layout: DropScene["layout"] = {
    lines: [
      line("Ann", 100, { k: "name", block: "n", row: "a" }),
      line("Bob", 124, { k: "name", block: "n", row: "b" }),
      line("Cy", 700, { k: "name", block: "s", row: "c" }),
    ],
    images: [
      { src: "asset:l.png", x: 800, y: 300, width: 300, height: 200, blockId: "g", logoId: "L" },
      { src: "asset:p.png", x: 700, y: 1000, width: 500, height: 60, blockId: "pic", logoId: "P", picture: true },
    ],
    splits: [
      {
        id: "sp",
        top: 700,
        bottom: 900,
        lanes: {
          left: { band: { x0: 192, w: 739 }, blockIds: [], lines: [0, 0], images: [0, 0] },
          right: { band: { x0: 989, w: 739 }, blockIds: ["s"], lines: [2, 3], images: [0, 0] },
        },
      },
    ],
    tops: { n: 100, g: 300, s: 700 },
  } as Pick<LayoutResult, "lines" | "images" | "splits" | "tops">;
  const scene: DropScene = { layout, offset: 0, W: 1920, H: 2160, blocks, pictures: framePictures(layout, 0, 0, 2160) };

  it.each([
    ["onto a picture of another block", 900, 1030, {}, { kind: "replace", blockId: "pic", logoId: "P" }],
    ["the upper half of a logo block: before it", 900, 350, {}, { kind: "between", index: 1, y: 292 }],
    ["the lower half of a logo block: after it", 900, 450, {}, { kind: "between", index: 2, y: 508 }],
    [
      "beside a credit block, on the side the point is on",
      300,
      110,
      {},
      { kind: "beside", blockId: "n", side: "left" },
    ],
    ["into an empty left lane of a split", 400, 800, {}, { kind: "lane", splitId: "sp", lane: "left", index: 2 }],
    [
      "into the right lane, after its last block",
      1400,
      800,
      {},
      { kind: "lane", splitId: "sp", lane: "right", index: 3 },
    ],
    ["between two bands: midway line", 900, 200, {}, { kind: "between", index: 1, y: 224 }],
    ["above everything", 900, 20, {}, { kind: "between", index: 0, y: 92 }],
    ["pinned on a band", 960, 124, { pin: true }, { kind: "pinned", blockId: "n", x: 0.5, y: 24 }],
    [
      "a picture block is excluded from its own drop",
      900,
      1030,
      { exclude: "pic" },
      { kind: "between", index: 3, y: 732 },
    ],
  ])("%s", (_, fx, fy, opts, want) => expect(dropTarget(scene, fx, fy, opts)).toMatchObject(want));

  it("bands leave out picture blocks and pinned pictures; a pin lands in the band above when between", () => {
    const bands = blockBands(layout, 0, blocks);
    expect(bands.map((b) => b.blockId)).toEqual(["n", "g", "s"]);
    expect(pinBlockAt(bands, 200)?.blockId).toBe("n");
    expect(pinBlockAt(bands, 10)?.blockId).toBe("n");
    expect(pinBlockAt(bands, 320)?.blockId).toBe("g");
  });
});
