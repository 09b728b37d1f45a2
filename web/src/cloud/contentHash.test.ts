import type { Roll } from "../model/roll";
import { canonicalJson, rollContentHash } from "./contentHash";

describe("canonicalJson", () => {
  it.each([
    ["null", null, "null"],
    ["undefined", undefined, "null"],
    ["a text with quotes", 'say "hi"', '"say \\"hi\\""'],
    [
      "keys in code-unit order, undefined members left out",
      { b: 1, a: 2, B: 3, é: 4, z: undefined },
      '{"B":3,"a":2,"b":1,"é":4}',
    ],
    [
      "undefined items as null, nested objects sorted",
      [1, undefined, { d: [true], c: "x" }],
      '[1,null,{"c":"x","d":[true]}]',
    ],
  ])("%s", (_, value, text) => expect(canonicalJson(value)).toBe(text));
});

// The hashed text of this roll, written out by hand: no base style, no `day`,
// no `slotNames`, none of the fields the review page never shows.
const pinned = "00126ca8883209051ab01a4c310aadaaeabad80591c140ff4fe3f08f33e2fd22";
const renamed = "0f09c919658895cd4b854d5cf16994a37d27a00239c38929ef86d65f4d18ea22";

function fixture(): Roll {
  return {
    version: 7,
    config: { width: 1920, height: 1080, fps: 24 },
    styles: { base: { size: 12 }, name: { size: 40 } },
    layout: {},
    blocks: [
      { id: "b1", type: "pairs", heading: "CAST", rows: [{ id: "r1", role: "Lead", name: "Ann Lee", day: true }] },
      { id: "b2", type: "logo", heading: "", logos: [], columns: 3, gridRows: 1, slotNames: ["x"] },
    ],
  } as unknown as Roll;
}

describe("rollContentHash", () => {
  it("hashes the canonical text of what a reviewer sees", async () => {
    expect(await rollContentHash(fixture())).toBe(pinned);
  });

  it.each<[string, (r: Roll) => Roll]>([
    ["the style template's name", (r) => ({ ...r, styleTemplateName: "House", styleTemplateId: "t1" })],
    ["the opening-credits flag", (r) => ({ ...r, openingCredits: "start" })],
    [
      "intake, sources, the ending and guild switches",
      (r) => ({ ...r, intake: { a: 1 }, sources: {}, ending: {}, dga: false }),
    ],
    ["an absent member written as undefined", (r) => ({ ...r, fitTo: undefined })],
  ])("leaves the hash alone when only %s changes", async (_, change) => {
    expect(await rollContentHash(change(fixture()))).toBe(pinned);
  });

  it("changes with a credit's name", async () => {
    const r = fixture();
    const b = r.blocks[0] as { rows: { name: string }[] };
    b.rows[0].name = "Ann Leigh";
    expect(await rollContentHash(r)).toBe(renamed);
  });
});
