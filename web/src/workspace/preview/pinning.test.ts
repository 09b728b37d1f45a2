import { describe, expect, it } from "vitest";
import { reduceRoll } from "../../edit/actions";
import { pinAt } from "../../edit/pictureDrops";
import { pinSpot } from "../../layout/frameHits";
import { setMeasureContext } from "../../layout/measure";
import { buildTimeline } from "../../layout/timeline";
import { blankRoll, newDefaultRollConfig, newPictureBlock, type Block, type Roll } from "../../model/roll";
import { frameView } from "./playback";

setMeasureContext(null);

const pin = { id: "pin", src: "asset:p.png", imgWidth: 300, imgHeight: 200, height: 400, x: 0.5, y: 100 };
const rows = (id: string, n: number) =>
  Array.from({ length: n }, (_, i) => ({ id: `${id}${i}`, role: `Role ${i}`, name: `Name ${i}` }));

function fixture(): Roll {
  const blocks: Block[] = [
    { id: "a", type: "pairs", heading: "CAST", rows: rows("a", 8), pictures: [pin] },
    { id: "b", type: "pairs", heading: "CREW", rows: rows("b", 12), split: { id: "s", lane: "left" } },
    {
      ...newPictureBlock({ id: "L", src: "asset:l.png", imgWidth: 400, imgHeight: 300 }),
      id: "p",
      split: { id: "s", lane: "right" },
    },
    { id: "c", type: "pairs", heading: "THANKS", rows: rows("c", 20) },
  ];
  return {
    ...blankRoll({ ...newDefaultRollConfig(), width: 1920, height: 1080 }),
    blocks,
    splits: { s: { ratio: 60 } },
  };
}

function drawnCentre(roll: Roll, offset: number) {
  const segment = buildTimeline(roll).segments[0];
  const img = segment.layout.images.find((i) => i.pictureId === "pin")!;
  return { x: img.x + img.width / 2, y: img.y - offset + img.height / 2 };
}

describe("pinning a picture where it is let go", () => {
  it.each([
    ["on its own block", "a", 1000, 960, 300],
    ["on a block in a split lane", "b", 1500, 500, 300],
    ["on the block below a split", "c", 2000, 1400, 600],
  ])("%s: drawn with its centre on the spot, with one layout", (_name, blockId, offset, fx, fy) => {
    const roll = fixture();
    const segment = buildTimeline(roll).segments[0];
    expect(segment.kind).toBe("scroll");
    const scene = { layout: segment.layout, offset, W: 1920, H: 1080, blocks: roll.blocks };
    const spot = pinSpot(scene, fx, fy)!;
    expect(spot.blockId).toBe(blockId);
    const pinned = reduceRoll(roll, {
      type: "pinPicture",
      blockId: "a",
      pictureId: "pin",
      toBlockId: spot.blockId,
      x: spot.x,
      y: spot.y,
    });
    const drawn = drawnCentre(pinned, offset);
    expect(drawn.x).toBeCloseTo(fx, 6);
    expect(drawn.y).toBeCloseTo(fy, 6);
  });

  it("leaves out the block asked for, and finds nothing on an empty frame", () => {
    const roll = fixture();
    const segment = buildTimeline(roll).segments[0];
    const scene = { layout: segment.layout, offset: 1000, W: 1920, H: 1080, blocks: roll.blocks };
    expect(pinSpot(scene, 960, 300)!.blockId).toBe("a");
    expect(pinSpot(scene, 960, 300, "a")!.blockId).toBe("b");
    expect(
      pinSpot({ ...scene, blocks: [], layout: { ...segment.layout, lines: [], images: [] } }, 960, 100),
    ).toBeNull();
  });

  it("on a card the pin stretches, corrected by the miss and its slope within two layouts", () => {
    const card: Block = {
      id: "k",
      type: "card",
      heading: "",
      label: "Directed by",
      lines: ["Ann Lee"],
      card: {},
      pictures: [{ ...pin, y: 0 }],
    };
    const roll: Roll = { ...blankRoll({ ...newDefaultRollConfig(), width: 1920, height: 1080 }), blocks: [card] };
    const t = 1;
    const shown = frameView(buildTimeline(roll), t)!;
    expect(shown.segment.kind).toBe("card");
    // Well below the card's text: the picture alone decides how tall the card is, so the card moves as it goes.
    const at = { x: 700, y: 1000 };
    const spot = pinSpot(
      { layout: shown.segment.layout, offset: shown.offset, W: 1920, H: 1080, blocks: roll.blocks },
      at.x,
      at.y,
    )!;
    let layouts = 0;
    const drawnAt = (next: Roll) => {
      layouts++;
      const v = frameView(buildTimeline(next), t)!;
      const img = v.segment.layout.images.find((i) => i.pictureId === "pin")!;
      return { x: img.x + img.width / 2, y: img.y - v.offset + img.height / 2 };
    };
    const action = pinAt(roll, { blockId: "k", pictureId: "pin" }, spot, at, { W: 1920, H: 1080 }, drawnAt)!;
    expect(layouts).toBe(2);
    layouts = 0;
    const drawn = drawnAt(reduceRoll(roll, action));
    expect(drawn.x).toBeCloseTo(at.x, 3);
    expect(drawn.y).toBeCloseTo(at.y, 3);
    expect(pinAt(roll, { blockId: "k", pictureId: "gone" }, spot, at, { W: 1920, H: 1080 }, drawnAt)).toBeUndefined();
  });
});
