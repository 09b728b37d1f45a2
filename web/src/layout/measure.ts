// Text measurement and line breaking on one shared measuring context, so that
// layout, drawing, hit testing and the legibility rules agree to the pixel.
// The context is handed in at start-up (an 8 x 8 off-screen canvas); without
// one every width follows the 0.5 em rule and every ascent the 0.8 em rule.
import { applyTextCase, cssFontFamily, rollFontList, trackingPixels, type TextStyle } from "../model";

/** The part of a 2D canvas context that measuring uses. */
export interface MeasureContext {
  font: string;
  letterSpacing?: string;
  fontVariantCaps?: string;
  measureText(text: string): MeasuredText;
}

export interface MeasuredText {
  width: number;
  actualBoundingBoxAscent?: number;
  actualBoundingBoxDescent?: number;
  fontBoundingBoxAscent?: number;
}

/** A style as measurement reads it; `textCase` may also be "smallcaps". */
export type MeasureStyle = Omit<TextStyle, "textCase"> & { textCase: TextStyle["textCase"] | "smallcaps" };

let shared: MeasureContext | null = null;

export function setMeasureContext(context: MeasureContext | null): void {
  shared = context;
  forgetStyleMeasures();
}

export function measureContext(): MeasureContext | null {
  return shared;
}

// Widths the canvas gave, per context, by the whole font description, the
// letter spacing and the text. The canvas answers from nothing else, so a
// cached width is the width a fresh measurement gives, until a font face
// arrives or the installed families change: then the cache is emptied.
let widthCache = new WeakMap<MeasureContext, Map<string, number>>();
let caching = true;
// A bound on memory for long sessions; past it the cache starts again.
const WIDTH_CACHE_LIMIT = 50_000;

// Widths and ascents on the shared context by the style object itself: layout
// hands back the same style objects while their blocks stay the same, so most
// lookups need neither the font description nor the long key. A style's texts
// are those of its block, bounded below for a style that lives long.
let byStyle = new WeakMap<object, Map<string, number>>();
let ascentByStyle = new WeakMap<object, number>();
const STYLE_TEXTS_LIMIT = 20_000;

function forgetStyleMeasures(): void {
  byStyle = new WeakMap();
  ascentByStyle = new WeakMap();
}

/** Empties the width cache; called whenever a font face finishes loading or the installed families change. */
export function forgetMeasuredWidths(): void {
  widthCache = new WeakMap();
  forgetStyleMeasures();
  fontGeneration++;
}

let fontGeneration = 0;

/** Counts the times the faces may have changed, for caches of drawn text. */
export function fontsGeneration(): number {
  return fontGeneration;
}

/** Whether measurements are kept; when off, nothing built from them is kept either. */
export function measuresKept(): boolean {
  return caching;
}

/** Benchmarks and tests: measure afresh every time when off. */
export function setWidthCaching(on: boolean): void {
  caching = on;
  forgetMeasuredWidths();
}

function cachedWidth(ctx: MeasureContext, font: string, spacing: string | null, text: string): number {
  const measure = () => {
    ctx.font = font;
    if (spacing !== null) ctx.letterSpacing = spacing;
    return ctx.measureText(text).width;
  };
  if (!caching) return measure();
  let widths = widthCache.get(ctx);
  if (!widths || widths.size >= WIDTH_CACHE_LIMIT) {
    widths = new Map();
    widthCache.set(ctx, widths);
  }
  const key = `${font}\n${spacing ?? ""}\n${text}`;
  let width = widths.get(key);
  if (width === undefined) {
    width = measure();
    widths.set(key, width);
  }
  return width;
}

export const cardSampleText = "abcdefghijklmnopqrstuvwxyz etaoinshrdlu";
const FALLBACK_ADVANCE = 0.5;
const FALLBACK_INK_ASCENT = 0.72;
const FALLBACK_ASCENT = 0.8;
const FALLBACK_DESCENT = 0.2;
const descenders = /[gjpqy,]/;

function chars(text: string): number {
  return Array.from(text).length;
}

function casedText(text: string, style: MeasureStyle): string {
  return style.textCase === "smallcaps" ? text : applyTextCase(text, style.textCase);
}

function supportsSpacing(ctx: MeasureContext): boolean {
  return "letterSpacing" in ctx;
}

function strokeExtra(style: Pick<TextStyle, "strokeWidth">): number {
  const s = style.strokeWidth ?? 0;
  return s > 0 ? 2 * s : 0;
}

export function fontString(
  style: Pick<MeasureStyle, "italic" | "textCase" | "weight" | "fontSize" | "fontFamily">,
): string {
  return (
    (style.italic ? "italic " : "") +
    (style.textCase === "smallcaps" ? "small-caps " : "") +
    `${style.weight} ${style.fontSize}px ${rollFontList(style.fontFamily)}`
  );
}

// Sets font, spacing and caps for the style; answers the spacing in px when the
// context supports it, else 0.
function prepare(ctx: MeasureContext, style: MeasureStyle): number {
  ctx.font = fontString(style);
  if (!supportsSpacing(ctx)) return 0;
  const spacing = trackingPixels(style);
  ctx.letterSpacing = `${spacing}px`;
  return spacing;
}

export function measureText(text: string, style: MeasureStyle, ctx: MeasureContext | null = shared): number {
  if (ctx === null || ctx !== shared || !caching) return measureFresh(text, style, ctx);
  let mine = byStyle.get(style);
  if (!mine || mine.size >= STYLE_TEXTS_LIMIT) byStyle.set(style, (mine = new Map()));
  let width = mine.get(text);
  if (width === undefined) {
    width = measureFresh(text, style, ctx);
    mine.set(text, width);
  }
  return width;
}

function measureFresh(text: string, style: MeasureStyle, ctx: MeasureContext | null): number {
  const cased = casedText(text, style);
  if (!ctx) return chars(cased) * style.fontSize * FALLBACK_ADVANCE;
  const spaced = supportsSpacing(ctx);
  const spacing = spaced ? trackingPixels(style) : 0;
  let width = cachedWidth(ctx, fontString(style), spaced ? `${spacing}px` : null, cased);
  if (cased !== "" && spaced) width -= spacing;
  return width + strokeExtra(style);
}

/** Plain interface text that has no style. */
export function measureTextWidth(
  text: string,
  px: number,
  family: string,
  ctx: MeasureContext | null = shared,
): number {
  if (!ctx) return chars(text) * px * FALLBACK_ADVANCE;
  if ("fontVariantCaps" in ctx) ctx.fontVariantCaps = "normal";
  return cachedWidth(ctx, `${px}px ${cssFontFamily(family)}`, supportsSpacing(ctx) ? "0px" : null, text);
}

export function canvasMeasurer(ctx: MeasureContext): (text: string, px: number, family: string) => number {
  return (text, px, family) => measureTextWidth(text, px, family, ctx);
}

export function inkExtents(
  text: string,
  style: MeasureStyle,
  ctx: MeasureContext | null = shared,
): { ascent: number; descent: number } {
  const cased = casedText(text, style);
  if (!ctx) {
    return {
      ascent: style.fontSize * FALLBACK_INK_ASCENT,
      descent: descenders.test(cased) ? style.fontSize * FALLBACK_DESCENT : 0,
    };
  }
  prepare(ctx, style);
  const m = ctx.measureText(cased);
  const ascent = m.actualBoundingBoxAscent;
  return {
    ascent: typeof ascent === "number" && Number.isFinite(ascent) ? ascent : style.fontSize * FALLBACK_INK_ASCENT,
    descent: Math.max(0, m.actualBoundingBoxDescent ?? 0),
  };
}

/** From the top of the em box to the baseline. */
export function styleAscent(style: MeasureStyle, ctx: MeasureContext | null = shared): number {
  if (!ctx) return style.fontSize * FALLBACK_ASCENT;
  if (ctx !== shared || !caching) return freshAscent(style, ctx);
  let a = ascentByStyle.get(style);
  if (a === undefined) ascentByStyle.set(style, (a = freshAscent(style, ctx)));
  return a;
}

function freshAscent(style: MeasureStyle, ctx: MeasureContext): number {
  prepare(ctx, style);
  const m = ctx.measureText("Hxg");
  if (typeof m.fontBoundingBoxAscent === "number" && Number.isFinite(m.fontBoundingBoxAscent))
    return m.fontBoundingBoxAscent;
  if (typeof m.actualBoundingBoxAscent === "number" && Number.isFinite(m.actualBoundingBoxAscent)) {
    return m.actualBoundingBoxAscent;
  }
  return style.fontSize * FALLBACK_ASCENT;
}

export function repeatAdvance(char: string, style: MeasureStyle, ctx: MeasureContext | null = shared): number {
  return measureText(char + char, style, ctx) - measureText(char, style, ctx);
}

export function lineHeightOf(style: Pick<TextStyle, "fontSize" | "leading">): number {
  return style.fontSize * style.leading;
}

export function scaleStyle<S extends Pick<TextStyle, "fontSize" | "strokeWidth" | "shadowDistance" | "shadowBlur">>(
  style: S,
  k: number,
): S {
  if (k === 1) return style;
  const out: S = { ...style, fontSize: style.fontSize * k };
  if (style.strokeWidth !== undefined) out.strokeWidth = style.strokeWidth * k;
  if (style.shadowDistance !== undefined) out.shadowDistance = style.shadowDistance * k;
  if (style.shadowBlur !== undefined) out.shadowBlur = style.shadowBlur * k;
  return out;
}

export function wrapWords(
  text: string,
  style: MeasureStyle,
  maxWidth?: number,
  ctx: MeasureContext | null = shared,
): string[] {
  if (maxWidth === undefined || !(maxWidth > 0) || text.trim() === "") return [text];
  const words = text.split(/\s+/).filter((w) => w !== "");
  if (words.length === 0) return [text];
  const lines: string[] = [];
  let current = "";
  for (const word of words) {
    const longer = current === "" ? word : `${current} ${word}`;
    if (current !== "" && measureText(longer, style, ctx) > maxWidth) {
      lines.push(current);
      current = word;
    } else {
      current = longer;
    }
  }
  lines.push(current);
  return lines;
}

/**
 * Indices of the items that start a line. A run that needs L lines is dealt
 * evenly over L lines whenever the even deal fits, so the last line is not a
 * short remainder.
 */
export function balancedBreaks(
  widths: readonly number[],
  joins: readonly number[],
  maxWidth: number,
  maxPerLine: number = Infinity,
): number[] {
  const n = widths.length;
  if (n < 2) return [0];
  const join = (i: number) => joins[i] ?? 0;
  const greedy = [0];
  let width = widths[0];
  let count = 1;
  for (let i = 1; i < n; i++) {
    if (count >= maxPerLine || width + join(i) + widths[i] > maxWidth) {
      greedy.push(i);
      width = widths[i];
      count = 1;
    } else {
      width += join(i) + widths[i];
      count++;
    }
  }
  const lines = greedy.length;
  if (lines === 1) return greedy;
  const even: number[] = [];
  let start = 0;
  for (let l = 0; l < lines; l++) {
    const size = Math.floor(n / lines) + (l < n % lines ? 1 : 0);
    let w = 0;
    for (let i = start; i < start + size; i++) w += widths[i] + (i > start ? join(i) : 0);
    if (size > maxPerLine || w > maxWidth + 0.5) return greedy;
    even.push(start);
    start += size;
  }
  return even;
}

export function cardBoxWidth(style: MeasureStyle, width: number, ctx: MeasureContext | null = shared): number {
  const average = measureText(cardSampleText, style, ctx) / chars(cardSampleText);
  return Math.min(width * 0.8, 60 * average);
}

export function defaultBoxPercent(style: MeasureStyle, width: number, ctx: MeasureContext | null = shared): number {
  if (!(width > 0)) return 100;
  const percent = Math.round((cardBoxWidth(style, width, ctx) / width) * 100);
  return Math.min(100, Math.max(10, percent));
}

/**
 * The box width a card or text block has when it sets none: the style scaled to
 * the frame, within its split lane's width when it sits in one.
 * `frameScale` is the layout scale (output height / 2160 times the content
 * scale); `laneWidth` the width of the block's lane box, if any.
 */
export function defaultBoxWidth(
  style: MeasureStyle,
  frameWidth: number,
  frameScale: number,
  laneWidth?: number,
  ctx: MeasureContext | null = shared,
): number {
  const within = laneWidth !== undefined && laneWidth > 0 ? laneWidth : frameWidth;
  return defaultBoxPercent(scaleStyle(style, frameScale), within, ctx);
}

/** The measurer the layout engine is handed, on the shared context. */
export const sharedMeasurer = {
  measureText: (text: string, style: MeasureStyle) => measureText(text, style),
  styleAscent: (style: MeasureStyle) => styleAscent(style),
  repeatAdvance: (char: string, style: MeasureStyle) => repeatAdvance(char, style),
  lineHeightOf,
  scaleStyle: <S extends MeasureStyle>(style: S, k: number) => scaleStyle(style, k),
  wrapWords: (text: string, style: MeasureStyle, maxWidth?: number) => wrapWords(text, style, maxWidth),
  balancedBreaks,
  cardBoxWidth: (style: MeasureStyle, width: number) => cardBoxWidth(style, width),
};
