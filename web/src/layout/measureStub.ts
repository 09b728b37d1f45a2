// Stand-in for the shared text measurer until it lands: the fixed no-canvas rules
// (0.5 em per character, ascent 0.8 em), so positions in tests are exact.

import { applyTextCase, type TextStyle } from "../model";
import type { TextMeasurer } from "./types";

function measureText(text: string, style: TextStyle): number {
  const cased = applyTextCase(text, style.textCase);
  const stroke = (style.strokeWidth ?? 0) > 0 ? 2 * (style.strokeWidth ?? 0) : 0;
  return Array.from(cased).length * style.fontSize * 0.5 + stroke;
}

export function scaleStyle(style: TextStyle, k: number): TextStyle {
  if (k === 1) return style;
  const out: TextStyle = { ...style, fontSize: style.fontSize * k };
  if (style.strokeWidth !== undefined) out.strokeWidth = style.strokeWidth * k;
  if (style.shadowDistance !== undefined) out.shadowDistance = style.shadowDistance * k;
  if (style.shadowBlur !== undefined) out.shadowBlur = style.shadowBlur * k;
  return out;
}

function wrapWords(text: string, style: TextStyle, maxWidth?: number): string[] {
  if (maxWidth === undefined || !(maxWidth > 0) || text.trim() === "") return [text];
  const words = text.split(/\s+/).filter((w) => w !== "");
  if (words.length === 0) return [text];
  const lines: string[] = [];
  let current = "";
  for (const word of words) {
    const longer = current === "" ? word : `${current} ${word}`;
    if (current !== "" && measureText(longer, style) > maxWidth) {
      lines.push(current);
      current = word;
    } else current = longer;
  }
  lines.push(current);
  return lines;
}

function balancedBreaks(widths: number[], joins: number[], maxWidth: number, maxPerLine = Infinity): number[] {
  const n = widths.length;
  if (n < 2) return [0];
  const greedy = [0];
  let width = widths[0];
  let count = 1;
  for (let i = 1; i < n; i++) {
    if (count >= maxPerLine || width + joins[i] + widths[i] > maxWidth) {
      greedy.push(i);
      width = widths[i];
      count = 1;
    } else {
      width += joins[i] + widths[i];
      count++;
    }
  }
  if (greedy.length === 1) return greedy;
  const L = greedy.length;
  const even: number[] = [];
  let start = 0;
  for (let l = 0; l < L; l++) {
    const size = Math.floor(n / L) + (l < n % L ? 1 : 0);
    even.push(start);
    let w = 0;
    for (let i = start; i < start + size; i++) w += widths[i] + (i > start ? joins[i] : 0);
    if (size > maxPerLine || w > maxWidth + 0.5) return greedy;
    start += size;
  }
  return even;
}

export function lineHeightOf(style: TextStyle): number {
  return style.fontSize * style.leading;
}

const sample = "abcdefghijklmnopqrstuvwxyz etaoinshrdlu";

export const fallbackMeasurer: TextMeasurer = {
  measureText,
  styleAscent: (style) => style.fontSize * 0.8,
  repeatAdvance: (char, style) => measureText(char + char, style) - measureText(char, style),
  lineHeightOf,
  scaleStyle,
  wrapWords,
  balancedBreaks,
  cardBoxWidth: (style, width) => Math.min(width * 0.8, (60 * measureText(sample, style)) / sample.length),
};
