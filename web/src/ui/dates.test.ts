import {
  choosable,
  focusDayIn,
  monthCells,
  moveFocus,
  openingMonth,
  parseYmd,
  stepMonth,
  ymd,
  type Day,
} from "./dates";

const day = (t: string) => parseYmd(t) as Day;

describe("the month a date pop-over opens on", () => {
  it.each([
    ["the value's month", "2026-03-14", "2026-11-02", {}, { y: 2026, m: 2 }],
    ["today's month without a value", "", "2026-11-02", {}, { y: 2026, m: 10 }],
    ["min's month when today is before min", "", "2026-11-30", { min: "2026-12-01" }, { y: 2026, m: 11 }],
    ["max's month when today is after max", "", "2026-11-02", { max: "2026-06-10" }, { y: 2026, m: 5 }],
  ])("%s", (_, value, now, bounds, expected) => {
    expect(openingMonth(value, day(now), bounds)).toEqual(expected);
  });

  it("with min tomorrow and today in the same month, today is shown but cannot be chosen", () => {
    const now = day("2026-11-02");
    const bounds = { min: "2026-11-03" };
    expect(openingMonth("", now, bounds)).toEqual({ y: 2026, m: 10 });
    expect(choosable(now, bounds)).toBe(false);
    expect(focusDayIn(2026, 10, "", now, bounds)).toEqual(day("2026-11-03"));
  });
});

describe("stepping months", () => {
  it.each([
    ["forward without bounds", 2026, 11, 1, {}, { y: 2027, m: 0 }],
    ["back without bounds", 2026, 0, -1, {}, { y: 2025, m: 11 }],
    ["no month after max's", 2026, 5, 1, { max: "2026-06-30" }, null],
    ["no month before min's", 2026, 5, -1, { min: "2026-06-01" }, null],
    ["into max's month on its first day", 2026, 4, 1, { max: "2026-06-01" }, { y: 2026, m: 5 }],
  ] as const)("%s", (_, y, m, dir, bounds, expected) => {
    expect(stepMonth(y, m, dir, bounds)).toEqual(expected);
  });
});

describe("moving the focused day", () => {
  it.each([
    ["a day right", "2026-01-31", "ArrowRight", {}, "2026-02-01"],
    ["a week up", "2026-03-05", "ArrowUp", {}, "2026-02-26"],
    ["not onto a day before min", "2026-03-05", "ArrowLeft", { min: "2026-03-05" }, "2026-03-05"],
    ["not a week past max", "2026-03-25", "ArrowDown", { max: "2026-03-30" }, "2026-03-25"],
    ["page down to next month's first day", "2026-03-25", "PageDown", {}, "2026-04-01"],
    ["page up to the first choosable day", "2026-03-25", "PageUp", { min: "2026-02-10" }, "2026-02-10"],
  ] as const)("%s", (_, from, key, bounds, expected) => {
    expect(ymd(moveFocus(day(from), key, bounds))).toBe(expected);
  });
});

describe("the month grid", () => {
  it("starts on Sunday with blanks before the first day", () => {
    // April 2026 begins on a Wednesday.
    const april = monthCells(2026, 3);
    expect(april.slice(0, 3)).toEqual([null, null, null]);
    expect(april[3]).toEqual({ y: 2026, m: 3, d: 1 });
    expect(april.filter(Boolean)).toHaveLength(30);
  });

  it("refuses texts that are not dates", () => {
    expect(["2026-02-30", "2026-13-01", "26-01-01", ""].map(parseYmd)).toEqual([null, null, null, null]);
  });
});
