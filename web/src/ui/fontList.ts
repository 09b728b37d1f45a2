// The font picker's list as data: which families a search shows, which row is
// active on opening, which rows a scroll position draws, and the family the
// arrow keys pick while the picker is closed.

export const fontRowHeight = 34;
export const fontListHeight = 280;
const overscan = 6;
const shownAtMost = 500;

export function matchingFamilies(fonts: readonly string[], search: string): string[] {
  const q = search.trim().toLowerCase();
  const out: string[] = [];
  for (const f of fonts) {
    if (f.toLowerCase().includes(q)) out.push(f);
    if (out.length === shownAtMost) break;
  }
  return out;
}

// The first family of a CSS family list, without its quotes.
export function firstFamily(value: string): string {
  return (value.split(",")[0] ?? "").trim().replace(/^(["'])(.*)\1$/, "$2");
}

// The index of the current family: its whole value, else its first family name.
export function currentIndex(families: readonly string[], value: string): number {
  const whole = families.indexOf(value);
  return whole >= 0 ? whole : families.indexOf(firstFamily(value));
}

// The rows to draw for a scroll position: those in view plus six each side.
export function drawnRange(scrollTop: number, count: number): { start: number; end: number } {
  const first = Math.floor(scrollTop / fontRowHeight);
  const inView = Math.ceil(fontListHeight / fontRowHeight) + 1;
  return { start: Math.max(0, first - overscan), end: Math.min(count, first + inView + overscan) };
}

// The scroll position that puts a row in the middle of the list.
export function centredScroll(index: number, count: number): number {
  const top = index * fontRowHeight - (fontListHeight - fontRowHeight) / 2;
  return Math.max(0, Math.min(top, count * fontRowHeight - fontListHeight));
}

export function wrapIndex(index: number, count: number): number {
  return count === 0 ? -1 : ((index % count) + count) % count;
}

// The family after (or before) the current one, wrapping; from no match the
// first (or the last).
export function steppedFamily(fonts: readonly string[], value: string, dir: 1 | -1): string | null {
  if (fonts.length === 0) return null;
  const i = currentIndex(fonts, value);
  if (i < 0) return fonts[dir > 0 ? 0 : fonts.length - 1];
  return fonts[wrapIndex(i + dir, fonts.length)];
}
