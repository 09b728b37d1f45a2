import { afterEach, describe, expect, it } from "vitest";
import {
  balancedBreaks,
  canvasMeasurer,
  cardBoxWidth,
  forgetMeasuredWidths,
  defaultBoxPercent,
  fontString,
  inkExtents,
  lineHeightOf,
  measureText,
  measureTextWidth,
  repeatAdvance,
  scaleStyle,
  setMeasureContext,
  setWidthCaching,
  styleAscent,
  wrapWords,
  type MeasureContext,
  type MeasureStyle,
  type MeasuredText,
} from "./measure";
import { buildNewRoll, newRollConfig, type Roll } from "../model";
import { rollLayoutDoc } from "./blocks";
import { layoutDoc } from "./engine";

const style = (over: Partial<MeasureStyle> = {}): MeasureStyle =>
  ({
    fontFamily: "Rye",
    weight: 400,
    italic: false,
    underline: false,
    fontSize: 50,
    leading: 1.2,
    tracking: 0,
    textCase: "none",
    color: "#ffffff",
    ...over,
  }) as MeasureStyle;

// A canvas stand-in: each character advances 0.6 em plus the letter spacing,
// as a canvas adds spacing after every character, the last one included.
class StubContext implements MeasureContext {
  font = "10px sans-serif";
  letterSpacing = "0px";
  fontVariantCaps = "normal";
  seen: string[] = [];
  constructor(private metrics: Partial<MeasuredText> = {}) {}
  measureText(text: string): MeasuredText {
    this.seen.push(text);
    const px = Number(/(\d+(?:\.\d+)?)px/.exec(this.font)![1]);
    const spacing = parseFloat(this.letterSpacing);
    const n = Array.from(text).length;
    return { width: n * (0.6 * px + spacing), ...this.metrics };
  }
}

// Without letterSpacing, as older web views offer it.
class NoSpacingContext implements MeasureContext {
  font = "10px sans-serif";
  measureText(text: string): MeasuredText {
    return { width: Array.from(text).length * 7 };
  }
}

afterEach(() => setMeasureContext(null));

describe("fontString", () => {
  it.each([
    [
      { weight: 700, fontSize: 42, fontFamily: "Avenir Next Condensed" },
      '700 42px "Avenir Next Condensed", "Barlow Condensed"',
    ],
    [
      { italic: true, textCase: "smallcaps" as const, weight: 400, fontSize: 10, fontFamily: "serif" },
      "italic small-caps 400 10px serif",
    ],
    [{ fontFamily: ' Rye , "My Font", Sans-Serif, ' }, '400 50px "Rye", "My Font", "Barlow Condensed", Sans-Serif'],
    [{ fontFamily: 'Odd "Quote\\" Face' }, '400 50px "Odd \\"Quote\\\\\\" Face", "Barlow Condensed"'],
    [{ fontFamily: " , " }, '400 50px "Barlow Condensed"'],
  ])("%o gives %s", (over, text) => {
    expect(fontString(style(over))).toBe(text);
  });
});

describe("measuring without a canvas", () => {
  it("follows the half-em, 0.8 em and descender rules", () => {
    const s = style({ fontSize: 40, leading: 1.25, tracking: 300, strokeWidth: 4 });
    expect(measureText("Hello", s)).toBe(100);
    expect(styleAscent(s)).toBe(32);
    expect(lineHeightOf(s)).toBe(50);
    expect(inkExtents("Hello", s).ascent).toBeCloseTo(28.8, 9);
    expect(inkExtents("Hello", s).descent).toBe(0);
    expect(inkExtents("a, b", s).descent).toBe(8);
    expect(inkExtents("gap", s).descent).toBe(8);
    expect(measureTextWidth("abcd", 20, "Geist")).toBe(40);
    expect(measureText("ab", style({ textCase: "upper", fontSize: 10 }))).toBe(10);
  });
});

describe("measuring on a context", () => {
  it("subtracts the trailing letter spacing and adds twice the stroke", () => {
    const ctx = new StubContext();
    const tracked = style({ tracking: 100, fontSize: 50 });
    // canvas: 2 x (30 + 5) = 70; minus one spacing of 5.
    expect(measureText("AB", tracked, ctx)).toBe(65);
    expect(ctx.letterSpacing).toBe("5px");
    expect(ctx.font).toBe('400 50px "Rye", "Barlow Condensed"');
    expect(measureText("", style({ strokeWidth: 3 }), ctx)).toBe(6);
    expect(measureText("", style({ strokeWidth: 0, tracking: 100 }), ctx)).toBe(0);
    expect(measureText("A", style({ strokeWidth: 2 }), ctx)).toBe(34);
    expect(repeatAdvance(".", tracked, ctx)).toBe(35);
  });

  it("applies the text case before measuring", () => {
    const ctx = new StubContext();
    measureText("ab", style({ textCase: "upper" }), ctx);
    measureText("o'neil's mcdonald", style({ textCase: "title" }), ctx);
    measureText("Small Caps", style({ textCase: "smallcaps" }), ctx);
    expect(ctx.seen).toEqual(["AB", "O'neil's Mcdonald", "Small Caps"]);
    expect(ctx.font.startsWith("small-caps ")).toBe(true);
  });

  it("counts no spacing where the context has none", () => {
    const ctx = new NoSpacingContext();
    expect(measureText("AB", style({ tracking: 100 }), ctx)).toBe(14);
    expect("letterSpacing" in ctx).toBe(false);
  });

  it("resets spacing and caps for plain text and measures on a given context", () => {
    const ctx = new StubContext();
    measureText("x", style({ tracking: 200, textCase: "smallcaps" }), ctx);
    ctx.fontVariantCaps = "small-caps";
    expect(canvasMeasurer(ctx)("abc", 10, "Geist, monospace")).toBe(18);
    expect(ctx.letterSpacing).toBe("0px");
    expect(ctx.fontVariantCaps).toBe("normal");
    expect(ctx.font).toBe('10px "Geist", monospace');
    setMeasureContext(ctx);
    expect(measureTextWidth("ab", 10, "Geist")).toBe(12);
  });

  it("takes ascents from the font box, then the ink box, then 0.8 em", () => {
    expect(styleAscent(style(), new StubContext({ fontBoundingBoxAscent: 41, actualBoundingBoxAscent: 36 }))).toBe(41);
    expect(styleAscent(style(), new StubContext({ actualBoundingBoxAscent: 36 }))).toBe(36);
    expect(styleAscent(style(), new StubContext())).toBe(40);
    expect(
      inkExtents("x", style(), new StubContext({ actualBoundingBoxAscent: 30, actualBoundingBoxDescent: -2 })),
    ).toEqual({
      ascent: 30,
      descent: 0,
    });
    expect(inkExtents("x", style(), new StubContext({ actualBoundingBoxDescent: 9 }))).toEqual({
      ascent: 36,
      descent: 9,
    });
  });
});

describe("scaleStyle", () => {
  it("keeps the same object at 1 and scales sizes but not tracking otherwise", () => {
    const s = style({ strokeWidth: 2, shadowDistance: 4, tracking: 50 });
    expect(scaleStyle(s, 1)).toBe(s);
    const half = scaleStyle(s, 0.5);
    expect([half.fontSize, half.strokeWidth, half.shadowDistance, half.shadowBlur, half.tracking]).toEqual([
      25,
      1,
      2,
      undefined,
      50,
    ]);
    expect("shadowBlur" in half).toBe(false);
  });
});

describe("wrapWords", () => {
  const s = style({ fontSize: 10 }); // 5 px a character without a canvas
  it.each([
    ["Directed by", 0, ["Directed by"]],
    ["Directed by", undefined, ["Directed by"]],
    ["   ", 20, ["   "]],
    ["Supercalifragilistic", 20, ["Supercalifragilistic"]],
    ["a bb ccc dddd", 40, ["a bb ccc", "dddd"]],
    ["a bb ccc dddd", 35, ["a bb", "ccc", "dddd"]],
    ["  one   two\tthree ", 55, ["one two", "three"]],
  ])("%j in %s px", (text, width, lines) => {
    expect(wrapWords(text, s, width)).toEqual(lines);
  });
});

describe("balancedBreaks", () => {
  const tens = (n: number) => Array<number>(n).fill(10);
  const twos = (n: number) => Array<number>(n).fill(2);
  it.each([
    ["no items", [], [], 40, Infinity, [0]],
    ["one item wider than the line", [90], [0], 40, Infinity, [0]],
    ["everything on one line", tens(3), twos(3), 40, Infinity, [0]],
    ["five: greedy and even deal agree", tens(5), twos(5), 40, Infinity, [0, 3]],
    ["seven: the even deal evens the last line", tens(7), twos(7), 40, Infinity, [0, 3, 5]],
    ["ten over four lines", tens(10), twos(10), 40, Infinity, [0, 3, 6, 8]],
    ["the cap per line", tens(5), twos(5), 100, 2, [0, 2, 4]],
    ["uneven widths: an even deal too wide keeps greedy", [5, 5, 30, 30], [0, 0, 0, 0], 40, Infinity, [0, 3]],
    ["uneven widths: the even deal fits", [30, 5, 5, 30], [0, 1, 1, 1], 42, Infinity, [0, 2]],
    ["the first join is ignored", [10, 10], [500, 2], 22, Infinity, [0]],
  ])("%s", (_name, widths, joins, max, cap, starts) => {
    expect(balancedBreaks(widths, joins, max, cap)).toEqual(starts);
  });

  it("allows half a pixel over the width in the even deal", () => {
    // greedy [0, 1, 3]; the even deal's first line is 30.3, within 30 + 0.5.
    expect(balancedBreaks([20, 10.3, 0, 20], [0, 0, 0, 0], 30)).toEqual([0, 2, 3]);
    expect(balancedBreaks([20, 10.6, 0, 20], [0, 0, 0, 0], 30)).toEqual([0, 1, 3]);
  });
});

describe("card box", () => {
  it("is at most 0.8 of the width and 60 average characters; the percent stays within 10..100", () => {
    const s = style({ fontSize: 10 });
    expect(cardBoxWidth(s, 10000)).toBe(300);
    expect(cardBoxWidth(s, 100)).toBe(80);
    expect(defaultBoxPercent(s, 100)).toBe(80);
    expect(defaultBoxPercent(s, 1000)).toBe(30);
    expect(defaultBoxPercent(s, 100000)).toBe(10);
  });
});

describe("width cache", () => {
  // Widths that depend on the whole font description, the spacing and every
  // character, and change when the "face" of a family arrives.
  class FontfulContext implements MeasureContext {
    font = "10px sans-serif";
    letterSpacing = "0px";
    fontVariantCaps = "normal";
    calls = 0;
    arrived = false;
    measureText(text: string): MeasuredText {
      this.calls++;
      const px = Number(/(\d+(?:\.\d+)?)px/.exec(this.font)![1]);
      let seed = 0;
      for (const ch of this.font) seed = (seed * 31 + ch.charCodeAt(0)) % 997;
      let width = 0;
      for (const ch of text)
        width += px * (0.3 + ((ch.charCodeAt(0) * 7 + seed) % 11) / 20) + parseFloat(this.letterSpacing);
      // Every font string gets a width of its own, so no two can meet by chance.
      width += seed / 1000;
      // The arrived face is a much wider one, so lines break anew.
      return { width: this.arrived ? width * 3 : width, fontBoundingBoxAscent: px * 0.8 };
    }
  }

  const layoutOf = (roll: Roll) => layoutDoc(rollLayoutDoc(roll));

  afterEach(() => {
    setWidthCaching(true);
    setMeasureContext(null);
  });

  it("gives the layouts of fresh measurement with fewer measurements, and follows a face that arrives", () => {
    const rolls = (["full", "simple", "episode", "episodeSimple"] as const).map((kind) =>
      buildNewRoll({ config: newRollConfig("film"), kind }),
    );
    const ctx = new FontfulContext();
    setMeasureContext(ctx);
    setWidthCaching(false);
    const fresh = rolls.map(layoutOf);
    const freshCalls = ctx.calls;
    ctx.arrived = true;
    const freshAfter = rolls.map(layoutOf);
    ctx.arrived = false;

    ctx.calls = 0;
    setWidthCaching(true);
    const first = rolls.map(layoutOf);
    const again = rolls.map(layoutOf);
    expect(first).toEqual(fresh);
    expect(again).toEqual(fresh);
    expect(ctx.calls).toBeLessThan(freshCalls); // two cached runs measure less than one fresh one

    // Until emptied the cache keeps the old widths; emptied, it has the new.
    ctx.arrived = true;
    expect(rolls.map(layoutOf)).toEqual(fresh);
    forgetMeasuredWidths();
    expect(rolls.map(layoutOf)).toEqual(freshAfter);
    expect(freshAfter).not.toEqual(fresh);
  });

  it("keeps widths apart by context, spacing and caps", () => {
    const a = new FontfulContext();
    const b = new FontfulContext();
    b.arrived = true;
    const plain = style({ fontSize: 42 });
    expect(measureText("Kim", plain, b)).toBeCloseTo(3 * measureText("Kim", plain, a), 6);
    expect(measureText("Kim", style({ fontSize: 42, tracking: 50 }), a)).not.toBe(measureText("Kim", plain, a));
    expect(measureText("Kim", style({ fontSize: 42, textCase: "smallcaps" }), a)).not.toBe(
      measureText("Kim", plain, a),
    );
    // Interface text and styled text of the same font string share nothing wrongly.
    expect(measureTextWidth("Kim", 42, "Rye", a)).not.toBe(measureText("Kim", plain, a));
  });
});
