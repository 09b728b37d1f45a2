import { createHash } from "node:crypto";
import { migrateRoll } from "../model/migrate";
import { newRollConfig, type Roll } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import { canonicalJson, hashedView, rollContentHash } from "./contentHash";

describe("canonicalJson", () => {
  it.each([
    [null, "null"],
    [undefined, "null"],
    ['a"b', '"a\\"b"'],
    [[1, undefined, { b: 1, a: [true] }], '[1,null,{"a":[true],"b":1}]'],
    [{ b: undefined, Z: 1, a: "x", é: 2 }, '{"Z":1,"a":"x","é":2}'],
  ])("writes %j as %s", (value, text) => {
    expect(canonicalJson(value)).toBe(text);
  });
});

describe("rollContentHash", () => {
  const roll = (): Roll => {
    const r = migrateRoll(buildNewRoll({ config: newRollConfig("film"), kind: "simple" }));
    r.blocks.push({ id: "lg", type: "logo", heading: "", spaceBefore: 0, logos: [], slotNames: ["A"] } as never);
    return r;
  };
  const cast = (r: Roll) =>
    r.blocks.find((b) => b.type === "pairs") as Extract<Roll["blocks"][number], { type: "pairs" }>;

  it("is SHA-256 of the canonical text of what it keeps, in lower-case hex", async () => {
    const r = roll();
    r.blocks = Array.from({ length: 400 }, () => structuredClone(r.blocks)).flat();
    const expected = createHash("sha256")
      .update(canonicalJson(hashedView(r)))
      .digest("hex");
    expect(await rollContentHash(r)).toBe(expected);
    expect(expected).toMatch(/^[0-9a-f]{64}$/);
  });

  it("leaves out what the review page never shows, and follows every credit", async () => {
    const base = roll();
    const hash = await rollContentHash(base);
    const leftOut: ((r: Roll) => void)[] = [
      (r) => Object.assign(r, { styleTemplateName: "House", styleTemplateId: "t1", openingCredits: true }),
      (r) => Object.assign(r, { intake: { files: [] }, sources: { files: [] }, musicNotes: {} }),
      (r) => (r.styles = { ...r.styles, base: { ...r.styles.base, fontSize: 99 } }),
      (r) => (cast(r).rows[0].day = 3),
      (r) => Object.assign(r.blocks.at(-1)!, { slotNames: ["B", "C"] }),
    ];
    for (const change of leftOut) {
      const r = structuredClone(base);
      change(r);
      expect(await rollContentHash(r)).toBe(hash);
    }
    const renamed = structuredClone(base);
    cast(renamed).rows[0].name = "Someone Else";
    expect(await rollContentHash(renamed)).not.toBe(hash);
  });
});
