import { describe, expect, it } from "vitest";
import { logosNeedingInk } from "../../model/logoInk";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../../model/roll";
import { measureLogoInk } from "./useLogoInk";

const grid = (id: string, extra: Partial<Extract<Block, { type: "logo" }>>): Block => ({
  id,
  type: "logo",
  heading: "",
  columns: 2,
  gridRows: 1,
  logoHeight: 100,
  gapX: 0,
  gapY: 0,
  logos: [
    { id: `${id}a`, src: `asset:${id}a.png`, imgWidth: 1, imgHeight: 1 },
    { id: `${id}b`, src: `asset:${id}b.png`, imgWidth: 1, imgHeight: 1, ink: [0, 0, 1, 1] },
  ],
  ...extra,
});

describe("logo ink", () => {
  it("asks only for treated, non-picture logos without ink, once", () => {
    const roll: Roll = {
      ...blankRoll(newDefaultRollConfig()),
      blocks: [
        grid("k", { keyBackground: true }),
        grid("t", { tone: "white" }),
        grid("p", { picture: true, evenSizes: true }),
        grid("o", {}),
      ],
    };
    expect(logosNeedingInk(roll)).toEqual(["asset:ka.png", "asset:ta.png"]);
    expect(logosNeedingInk(roll, new Set(["asset:ka.png"]))).toEqual(["asset:ta.png"]);
  });

  it("a failed measurement counts as none", async () => {
    const ink = await measureLogoInk(["a", "b", "c"], async (src) => {
      if (src === "a") throw new Error("decode");
      return src === "b" ? [0, 0, 0.5, 1] : null;
    });
    expect(ink).toEqual({ b: [0, 0, 0.5, 1] });
  });
});
