import { describe, expect, it } from "vitest";
import { defaultStyleSheet, defaultTextStyle, newBlock, styleSlotKeys, type Block, type TextCase } from "./roll";
import {
  applyTextCase,
  completeStyleSheet,
  cssFontFamily,
  rollFontList,
  findStyleSlot,
  hasShadow,
  ownStyleProperties,
  resolveSlotStyle,
  resolveTextStyle,
  shadowMode,
  shadowOffset,
  styleKeyForHit,
  stylePins,
  styleSlotsFor,
  uniqueStyleName,
} from "./styles";

describe("applyTextCase", () => {
  it.each<[string, TextCase, string]>([
    ["hello world", "upper", "HELLO WORLD"],
    ["Hello World", "lower", "hello world"],
    ["As Typed", "none", "As Typed"],
    ["the 2nd unit", "title", "The 2nd Unit"],
    ["JEAN-LUC o'brien", "title", "Jean-Luc O'brien"],
    ["élodie ÅSTRÖM", "title", "Élodie Åström"],
    ["d’arcy", "title", "D’arcy"],
    ["snake_case word", "title", "Snake_case Word"],
    ["x2y", "title", "X2y"],
    // a decomposed accent stays inside its word
    ["e\u0301lise", "title", "E\u0301lise"],
  ])("%s as %s", (text, textCase, expected) => {
    expect(applyTextCase(text, textCase)).toBe(expected);
  });
});

describe("uniqueStyleName", () => {
  it.each([
    [["Body", "Body 2"], "Body", "Body 3"],
    [["Body"], "  Credits ", "Credits"],
    [[], "", "New style"],
    [["New style"], "   ", "New style 2"],
  ])("%j wanting %j gives %j", (existing, wanted, expected) => {
    expect(uniqueStyleName(existing, wanted)).toBe(expected);
  });
});

describe("completeStyleSheet", () => {
  it("fills all eight slots and base from a sheet with only name", () => {
    const sheet = completeStyleSheet({ name: { fontFamily: "Rye", fontSize: 50, color: "#ff0000" } });
    for (const key of [...styleSlotKeys, "base"]) {
      expect(sheet[key]).toMatchObject({ fontFamily: "Rye", fontSize: 50, color: "#ff0000", weight: 700 });
    }
  });

  it("takes card slots from the legacy card style and text from cardName", () => {
    const sheet = completeStyleSheet({ name: {}, card: { fontSize: 90 } });
    expect(sheet.cardLabel.fontSize).toBe(90);
    expect(sheet.cardName.fontSize).toBe(90);
    expect(sheet.text.fontSize).toBe(90);
    const withCardName = completeStyleSheet({ cardName: { fontSize: 77 } });
    expect(withCardName.text.fontSize).toBe(77);
  });

  it("leaves a complete sheet as it is", () => {
    expect(completeStyleSheet(structuredClone(defaultStyleSheet) as never)).toEqual(defaultStyleSheet);
  });
});

describe("resolution", () => {
  it("falls back to name, then the default style, and skips undefined layers", () => {
    const styles = { name: { ...defaultTextStyle, fontSize: 10 } };
    expect(resolveTextStyle(styles, { style: "missing" }).fontSize).toBe(10);
    expect(resolveTextStyle({}, { style: "x" }).fontSize).toBe(84);
    const s = resolveTextStyle(
      styles,
      { style: "name", override: { fontSize: undefined, weight: 300 } },
      {},
      { italic: true },
    );
    expect(s).toMatchObject({ fontSize: 10, weight: 300, italic: true });
  });

  it("resolves a slot through the block's reference and override", () => {
    const styles = structuredClone(defaultStyleSheet) as Record<string, typeof defaultTextStyle>;
    styles.cs1_abcde = { ...defaultTextStyle, fontSize: 33 };
    const block = { ...newBlock("pairs"), roleStyleRef: "cs1_abcde", roleStyle: { weight: 900 } };
    const slot = findStyleSlot(block, "role")!;
    expect(resolveSlotStyle(styles, block, slot)).toMatchObject({ fontSize: 33, weight: 900 });
    expect(styleSlotsFor("card").map((s) => [s.id, s.key])).toEqual([["primary", "cardName"]]);
    expect(styleSlotsFor("song").map((s) => s.id)).toEqual(["heading", "primary", "details"]);
  });
});

describe("ownStyleProperties", () => {
  const base = { ...defaultTextStyle };
  it("prefers the recorded entry, even an empty one, and compares underline as booleans", () => {
    const styles = { base, name: { ...base, fontSize: 1, underline: undefined as unknown as boolean } };
    expect(ownStyleProperties(styles, undefined, "name")).toEqual(["fontSize"]);
    expect(ownStyleProperties(styles, { name: [] }, "name")).toEqual([]);
    expect(ownStyleProperties({ name: base }, undefined, "name")).toEqual([]);
  });
});

describe("css font lists", () => {
  it.each([
    ["Avenir Next Condensed", '"Avenir Next Condensed", "Barlow Condensed"'],
    ["Rye, Cinzel, serif", '"Rye", "Cinzel", "Barlow Condensed", serif'],
    ["serif", "serif"],
    ["barlow condensed, Rye", '"barlow condensed", "Rye"'],
    ["", '"Barlow Condensed"'],
  ])("a roll's %j falls back to the shipped face: %s", (list, css) => {
    expect(rollFontList(list)).toBe(css);
  });

  it.each([
    ["Avenir Next Condensed", '"Avenir Next Condensed"'],
    [" Rye , serif,, ", '"Rye", serif'],
    ["'Quoted One', SANS-SERIF", "'Quoted One', SANS-SERIF"],
    ['Odd "Name"\\', '"Odd \\"Name\\"\\\\"'],
    ["  ", "sans-serif"],
  ])("%j → %s", (list, css) => {
    expect(cssFontFamily(list)).toBe(css);
  });
});

describe("shadows", () => {
  it("needs a colour, opacity and a distance or blur", () => {
    expect(hasShadow({})).toBe(false);
    expect(hasShadow({ shadowColor: "#000000" })).toBe(true);
    expect(hasShadow({ shadowColor: "#000000", shadowOpacity: 0 })).toBe(false);
    expect(hasShadow({ shadowColor: "#000000", shadowDistance: 0, shadowBlur: 0 })).toBe(false);
    expect(shadowMode({ shadowColor: "#000000", strokeWidth: 2 })).toBe("stroke");
    expect(shadowMode({ shadowColor: "#000000" })).toBe("fill");
    expect(shadowMode({ strokeWidth: 2 })).toBeUndefined();
    const o = shadowOffset({});
    expect(o.x).toBeCloseTo(7 * Math.SQRT1_2);
    expect(o.y).toBeCloseTo(7 * Math.SQRT1_2);
  });
});

describe("stylePins", () => {
  it("lists the overrides laid over a style, marking values equal to the style's own", () => {
    const styles = structuredClone(defaultStyleSheet) as Record<string, typeof defaultTextStyle>;
    const a: Block = {
      ...newBlock("pairs"),
      heading: "CAMERA",
      style: { fontSize: 64, weight: 300, italic: undefined },
    };
    const b: Block = { ...newBlock("pairs"), styleRef: "cs9_x", style: { fontSize: 1 } };
    const c: Block = { ...newBlock("pairs"), headingStyle: { color: "#ffffff" } };
    const pins = stylePins([a, b, c], styles, "name");
    expect(pins).toHaveLength(1);
    expect(pins[0]).toMatchObject({ blockId: a.id, label: "CAMERA", slot: { id: "primary" } });
    expect(pins[0].pins).toEqual([
      { key: "weight", value: 300, sameAsGlobal: false },
      { key: "fontSize", value: 64, sameAsGlobal: true },
    ]);
    expect(stylePins([a, b, c], styles, "base")).toHaveLength(3);
  });
});

describe("styleKeyForHit", () => {
  const pairs = { ...newBlock("pairs"), styleRef: "csP", headingStyleRef: "csH" };
  const text: Block = { id: "t", type: "text", heading: "", lines: [] };
  const song = { ...newBlock("song"), detailsStyleRef: "csD" };
  it.each<[{ k: string; field?: string }, Block, string]>([
    [{ k: "heading" }, pairs, "csH"],
    [{ k: "heading" }, text, "heading"],
    [{ k: "role" }, pairs, "role"],
    [{ k: "cardLabel" }, pairs, "card"],
    [{ k: "cardLine" }, text, "card"],
    [{ k: "legal" }, text, "text"],
    [{ k: "legal" }, newBlock("card"), "card"],
    [{ k: "song", field: "title" }, song, "song"],
    [{ k: "song", field: "writtenBy" }, song, "csD"],
    [{ k: "name" }, pairs, "csP"],
    [{ k: "inlineList" }, newBlock("names"), "name"],
  ])("%j", (hit, block, key) => {
    expect(styleKeyForHit(hit, block)).toBe(key);
  });
});
