import { commitText, liveValue } from "./numberText";

describe("committing a number field's text", () => {
  it.each([
    ["a number below min commits min", "9", 20, { min: 16 }, true, { kind: "change", value: 16 }],
    ["a number above max commits max", "500", 20, { max: 200 }, false, { kind: "change", value: 200 }],
    [
      "a number inside the bounds commits itself",
      "18.5",
      20,
      { min: 16, max: 200 },
      false,
      { kind: "change", value: 18.5 },
    ],
    ["the same value changes nothing", " 20 ", 20, {}, false, { kind: "revert" }],
    ["a clamped text equal to the value changes nothing", "3", 16, { min: 16 }, false, { kind: "revert" }],
    ["empty text clears when clearing is offered", "", 20, { min: 16 }, true, { kind: "clear" }],
    ["empty text reverts without a clear", "  ", 20, {}, false, { kind: "revert" }],
    ["text that is not a number reverts", "12px", 20, {}, true, { kind: "revert" }],
    ["a lone sign reverts", "-", 20, {}, true, { kind: "revert" }],
    ["a negative number is a number", "-4", 20, {}, false, { kind: "change", value: -4 }],
    ["a number with no value yet commits", "7", null, {}, false, { kind: "change", value: 7 }],
  ] as const)("%s", (_, text, value, bounds, canClear, expected) => {
    expect(commitText(text, value, bounds, canClear)).toEqual(expected);
  });
});

describe("live changes while typing", () => {
  it("typing 1 then 2 towards 12 with min 10 changes the value only at 12", () => {
    const bounds = { min: 10 };
    expect(["1", "12"].map((t) => liveValue(t, 15, bounds))).toEqual([null, 12]);
  });

  it.each([
    ["outside max", "300", 20, { max: 200 }, null],
    ["equal to the value", "20", 20, {}, null],
    ["empty", "", 20, {}, null],
    ["not a number", "2x", 20, {}, null],
    ["inside the bounds", "25", 20, { min: 0, max: 200 }, 25],
  ] as const)("%s", (_, text, value, bounds, expected) => {
    expect(liveValue(text, value, bounds)).toBe(expected);
  });
});
