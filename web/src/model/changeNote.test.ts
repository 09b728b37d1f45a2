import { describe, expect, it } from "vitest";
import { changeNote } from "./changeNote";
import type { Block, Roll } from "./roll";

const crew = (rows: number): Block => ({
  id: "b1",
  type: "pairs",
  heading: "CAMERA",
  rows: Array.from({ length: rows }, (_, i) => ({ id: `r${i}`, role: "Grip", name: `P${i}` })),
});
const thanks: Block = { id: "b2", type: "names", heading: "THANKS", rows: [{ id: "n1", name: "Ann" }] };
const rollOf = (blocks: Block[], extra: Partial<Roll> = {}) =>
  ({ blocks, config: { fps: 24 }, ...extra }) as unknown as Roll;

// A copy as a JSON store gives it back: members in the store's own order (shorter keys first, as the
// hosted copy keeps them), the undefined ones gone.
function readBack<T>(value: T): T {
  if (Array.isArray(value)) return value.map(readBack) as T;
  if (!value || typeof value !== "object") return value;
  const keys = Object.keys(value).sort((a, b) => a.length - b.length || (a < b ? -1 : 1));
  const out: Record<string, unknown> = {};
  for (const k of keys) if ((value as Record<string, unknown>)[k] !== undefined) out[k] = readBack((value as never)[k]);
  return out as T;
}

describe("what a version changed", () => {
  it.each([
    ["the first version", null, rollOf([crew(2)]), "Started · 2 credits"],
    ["a section edited", rollOf([crew(2), thanks]), rollOf([crew(3), thanks]), "CAMERA changed · 4 credits"],
    ["a section added", rollOf([crew(2)]), rollOf([crew(2), thanks]), "THANKS added · 3 credits"],
    ["a section removed", rollOf([crew(2), thanks]), rollOf([crew(2)]), "THANKS removed · 2 credits"],
    ["several sections", rollOf([crew(2)]), rollOf([crew(1), thanks]), "CAMERA and 1 more section changed · 2 credits"],
    ["only the order", rollOf([crew(1), thanks]), rollOf([thanks, crew(1)]), "Sections reordered · 2 credits"],
    ["only settings", rollOf([crew(1)]), rollOf([crew(1)], { fitTo: 30 }), "Styles or settings changed · 1 credit"],
    [
      "a copy read back with one section edited",
      rollOf([crew(2), thanks], { fitTo: undefined }),
      readBack(rollOf([crew(3), thanks])),
      "CAMERA changed · 4 credits",
    ],
    [
      "a copy read back unchanged",
      rollOf([crew(2), thanks]),
      readBack(rollOf([crew(2), thanks])),
      "No change · 3 credits",
    ],
  ])("%s", (_n, before, after, want) => {
    expect(changeNote(before, after)).toBe(want);
  });
});
