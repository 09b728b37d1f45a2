import { centredScroll, currentIndex, drawnRange, matchingFamilies, steppedFamily } from "./fontList";

const fonts = ["Barlow Condensed", "DejaVu Sans", "DejaVu Serif", "Geist", "Noto Sans"];

describe("font search", () => {
  it.each([
    ["any case, trimmed", "  dejavu ", ["DejaVu Sans", "DejaVu Serif"]],
    ["inside the name", "sans", ["DejaVu Sans", "Noto Sans"]],
    ["nothing for no match", "Helvetica", []],
    ["everything for an empty search", "", fonts],
  ])("%s", (_, search, expected) => {
    expect(matchingFamilies(fonts, search)).toEqual(expected);
  });

  it("lists at most 500 families", () => {
    const many = Array.from({ length: 800 }, (_, i) => `Face ${i}`);
    expect(matchingFamilies(many, "face")).toHaveLength(500);
  });
});

describe("the current and stepped family", () => {
  it.each([
    ["the whole value", "Geist", 3],
    ["the first family of a list, unquoted", '"Noto Sans", sans-serif', 4],
    ["no match", "Avenir Next Condensed", -1],
  ])("%s", (_, value, expected) => {
    expect(currentIndex(fonts, value)).toBe(expected);
  });

  it.each([
    ["next", "Geist", 1, "Noto Sans"],
    ["next wraps", "Noto Sans", 1, "Barlow Condensed"],
    ["previous wraps", "Barlow Condensed", -1, "Noto Sans"],
    ["from no match, the first", "Avenir", 1, "Barlow Condensed"],
    ["from no match, the last", "Avenir", -1, "Noto Sans"],
  ] as const)("%s", (_, value, dir, expected) => {
    expect(steppedFamily(fonts, value, dir)).toBe(expected);
  });
});

describe("the drawn window of rows", () => {
  it.each([
    ["at the top", 0, 1000, { start: 0, end: 16 }],
    ["scrolled to row 100", 3400, 1000, { start: 94, end: 116 }],
    ["at the end", 33720, 1000, { start: 985, end: 1000 }],
  ])("%s", (_, scrollTop, count, expected) => {
    expect(drawnRange(scrollTop, count)).toEqual(expected);
  });

  it("centres the current row, within the list's bounds", () => {
    expect(centredScroll(100, 1000)).toBe(100 * 34 - 123);
    expect(centredScroll(1, 1000)).toBe(0);
    expect(centredScroll(999, 1000)).toBe(1000 * 34 - 280);
  });
});
