// PDF pages (text layer or recognised text) back into rows of cells for the
// crew grid reader: screenplay pages dropped, items grouped into lines, pages
// printed as side-by-side panels split, columns found (right-aligned and
// crowded ones too), cells that wrapped onto further lines joined.
import type { PageText, TextItem } from "../../shell/nativeBridge";
import { lookupTitle } from "../../lexicon/titles";

export type { PageText, TextItem } from "../../shell/nativeBridge";

const collapse = (s: string) => s.replace(/\s+/g, " ").trim();

/** The middle positive height (the upper middle for an even count), 8 for none. */
export function medianHeight(items: readonly TextItem[]): number {
  const hs = items
    .map((i) => i.h)
    .filter((h) => h > 0)
    .sort((a, b) => a - b);
  return hs.length === 0 ? 8 : hs[Math.floor(hs.length / 2)];
}

const centre = (i: TextItem) => i.y + i.h / 2;

function sortedItems(items: readonly TextItem[]): TextItem[] {
  return items.filter((i) => i.str.trim() !== "").sort((a, b) => centre(a) - centre(b) || a.x - b.x);
}

/** Lines of a page: items whose centres lie within 0.45 medians of the line's first item. */
export function pageLines(
  items: readonly TextItem[],
  n = medianHeight(items.filter((i) => i.str.trim() !== "")),
): TextItem[][] {
  const lines: TextItem[][] = [];
  let cur: TextItem[] = [];
  for (const it of sortedItems(items)) {
    if (cur.length > 0 && Math.abs(centre(it) - centre(cur[0])) <= 0.45 * n) cur.push(it);
    else {
      if (cur.length) lines.push(cur);
      cur = [it];
    }
  }
  if (cur.length) lines.push(cur);
  for (const l of lines) l.sort((a, b) => a.x - b.x);
  return lines;
}

const cue = /^[A-Z][A-Z.'’ -]{1,31}$/;
const cueExtension = /\s\((?:CONT['’]D|V\.O\.|O\.S\.|O\.C\.)\)$/;

function isCue(text: string): boolean {
  const base = text.replace(cueExtension, "");
  return base.length >= 2 && base.length <= 32 && cue.test(base);
}

function isProse(text: string): boolean {
  const w = text.split(" ");
  return w.length >= 5 && w.filter((x) => /^\p{Ll}+[,.;:!?]?$/u.test(x)).length >= 3;
}

/** A page of a screenplay: character cues over dialogue and action prose. */
export function isScriptPage(page: PageText): boolean {
  const items = page.items.filter((i) => i.str.trim() !== "");
  const n = medianHeight(items);
  const lines = pageLines(items, n);
  const texts = lines.map((l) => collapse(l.map((i) => i.str).join(" ")));
  if (texts.length < 15) return false;
  const tight = lines.filter((l) => l.every((it, k) => k === 0 || it.x - (l[k - 1].x + l[k - 1].w) < 2 * n)).length;
  if (tight < 0.9 * lines.length) return false;
  const cues = texts.filter(isCue).length;
  const prose = texts.filter(isProse).length;
  return cues >= 2 && prose >= 0.3 * texts.length;
}

/** Plain text lines of the pages that are not screenplay pages, with their page numbers. */
export function pdfTextLines(pages: readonly PageText[]): { rows: string[][]; page: number[] } {
  const rows: string[][] = [];
  const page: number[] = [];
  pages.forEach((p, i) => {
    if (isScriptPage(p)) return;
    for (const line of pageLines(p.items)) {
      rows.push(line.map((it) => collapse(it.str)));
      page.push(i + 1);
    }
  });
  return { rows, page };
}

/** Every page that is no screenplay page as rows, one row of one empty cell between pages. */
export function pdfPagesToGrid(pages: readonly PageText[]): string[][] {
  const out: string[][] = [];
  for (const p of pages) {
    if (isScriptPage(p)) continue;
    const rows = pageGrid(p);
    if (rows.length === 0) continue;
    if (out.length > 0) out.push([""]);
    out.push(...rows);
  }
  return out;
}

/** One page as rows: above the panels, each panel left to right, below them. */
export function pageGrid(page: PageText): string[][] {
  const items = page.items.filter((i) => i.str.trim() !== "");
  const n = medianHeight(items);
  const panels = findPanels(items, n);
  if (!panels) return pageToGrid(page);
  const part = (list: TextItem[]) =>
    list.length ? pageToGrid({ width: page.width, height: page.height, items: list }) : [];
  return [...part(panels.above), ...panels.panels.flatMap(part), ...part(panels.below)];
}

/** Panels printed side by side, found by a header line that repeats; null when there is none. */
export function findPanels(
  items: readonly TextItem[],
  n: number,
): { above: TextItem[]; panels: TextItem[][]; below: TextItem[] } | null {
  const lines = pageLines(items, n);
  for (let li = 0; li < lines.length; li++) {
    const line = lines[li];
    const texts = line.map((i) => collapse(i.str).toUpperCase());
    const count = line.length;
    for (let h = 3; 2 * h <= count; h++) {
      if (count % h !== 0) continue;
      let repeats = true;
      for (let k = h; k < count && repeats; k++) if (texts[k] !== texts[k - h]) repeats = false;
      if (!repeats) continue;
      const head = texts.slice(0, h);
      if (new Set(head).size !== h || !head.some((t) => /\p{L}{2}/u.test(t))) continue;
      const starts: number[] = [];
      for (let k = 0; k < count; k += h) starts.push(line[k].x);
      const gaps = starts.slice(1).map((s, k) => s - starts[k]);
      if (gaps.some((g) => g <= 0) || Math.max(...gaps) > 1.25 * Math.min(...gaps)) continue;
      const bounds = starts.slice(1).map((s) => s - Math.max(n, 4));
      const top = Math.min(...line.map((i) => i.y)) - 0.3 * n;
      let end = Infinity;
      for (const later of lines.slice(li + 1)) {
        if (later.some((it) => bounds.some((b) => it.x < b - 0.5 && it.x + it.w > b + 0.5))) {
          end = Math.min(...later.map((i) => i.y));
          break;
        }
      }
      const above: TextItem[] = [];
      const below: TextItem[] = [];
      const panels: TextItem[][] = starts.map(() => []);
      for (const it of items) {
        if (it.str.trim() === "") continue;
        if (it.y < top) above.push(it);
        else if (it.y >= end) below.push(it);
        else panels[bounds.filter((b) => b <= it.x).length].push(it);
      }
      return { above, panels, below };
    }
  }
  return null;
}

interface Part {
  text: string;
  x: number;
  right: number;
}

interface Cell {
  parts: Part[];
  x: number;
  right: number;
  placed: number;
  line: number;
  centre: number;
}

interface Row {
  cells: string[];
  centre: number;
  /** The centres of its highest and lowest items, when they differ from the line's. */
  top?: number;
  bottom?: number;
  /** The centre of each filled slot's cell: a scanned page's lines slope. */
  at?: number[];
}

interface Column {
  start: number;
  lines: Set<number>;
  xs: { x: number; cell: Cell }[];
}

/** Lines of a page with their running mean centre. */
function gridLines(items: TextItem[], n: number): { items: TextItem[]; centre: number }[] {
  const out: { items: TextItem[]; centre: number }[] = [];
  for (const it of items) {
    const cur = out[out.length - 1];
    if (cur && Math.abs(centre(it) - cur.centre) <= 0.45 * n) {
      cur.items.push(it);
      cur.centre += (centre(it) - cur.centre) / cur.items.length;
    } else out.push({ items: [it], centre: centre(it) });
  }
  for (const l of out) l.items.sort((a, b) => a.x - b.x);
  return out;
}

function cellsOf(line: TextItem[], n: number, lineIndex: number): Cell[] {
  const cells: Cell[] = [];
  const join = Math.max(0.9 * n, 3);
  for (const it of line) {
    const part: Part = { text: it.str, x: it.x, right: it.x + it.w };
    const cur = cells[cells.length - 1];
    if (cur && it.x - cur.right < join) {
      cur.parts.push(part);
      cur.right = Math.max(cur.right, part.right);
    } else cells.push({ parts: [part], x: it.x, right: part.right, placed: it.x, line: lineIndex, centre: centre(it) });
  }
  return cells;
}

/** Right-aligned groups: cells whose right edges line up and whose left edges do not. */
function placeRightAligned(cells: Cell[], n: number, o: number): void {
  const byRight = [...cells].sort((a, b) => a.right - b.right);
  const tol = Math.max(0.35 * n, 1.5);
  let group: Cell[] = [];
  const flush = () => {
    if (group.length === 0) return;
    const lines = new Set(group.map((c) => c.line));
    if (lines.size >= 3) {
      const lefts = group.map((c) => c.x).sort((a, b) => a - b);
      let cluster = 0;
      for (let i = 0, j = 0; i < lefts.length; i++) {
        while (lefts[i] - lefts[j] > o) j++;
        cluster = Math.max(cluster, i - j + 1);
      }
      if (cluster * 2 < group.length) {
        const lo = lefts[0] + o;
        const hi = lefts[lefts.length - 1];
        const inside = new Set(cells.filter((c) => !group.includes(c) && c.x > lo && c.x < hi).map((c) => c.line));
        if (!(inside.size >= 3 && inside.size * 2 >= lines.size)) for (const c of group) c.placed = lefts[0];
      }
    }
    group = [];
  };
  for (const c of byRight) {
    if (group.length && c.right - group[group.length - 1].right > tol) flush();
    group.push(c);
  }
  flush();
}

function findColumns(cells: Cell[], o: number): Column[] {
  const xs = cells.map((cell) => ({ x: cell.placed, cell })).sort((a, b) => a.x - b.x);
  const cols: Column[] = [];
  for (const e of xs) {
    const cur = cols[cols.length - 1];
    if (cur && e.x - cur.xs[cur.xs.length - 1].x <= o) {
      cur.xs.push(e);
      cur.lines.add(e.cell.line);
    } else cols.push({ start: e.x, lines: new Set([e.cell.line]), xs: [e] });
  }
  // Crowded columns: clusters that each hold a good share split off.
  const out: Column[] = [];
  for (const col of cols) {
    const span = col.xs[col.xs.length - 1].x - col.xs[0].x;
    if (col.xs.length < 10 || span <= o) {
      out.push(col);
      continue;
    }
    const runs: { x: number; cell: Cell }[][] = [];
    for (const e of col.xs) {
      const r = runs[runs.length - 1];
      if (r && e.x - r[r.length - 1].x <= 1) r.push(e);
      else runs.push([e]);
    }
    const need = Math.max(5, col.xs.length / 4);
    const big = runs.filter((r) => r.length >= need);
    const apart = big.every((r, i) => i === 0 || r[0].x - big[i - 1][big[i - 1].length - 1].x > o);
    const outside = col.xs.length - big.reduce((s, r) => s + r.length, 0);
    if (big.length < 2 || !apart || outside > col.xs.length / 5) {
      out.push(col);
      continue;
    }
    let cur: Column = { start: col.start, lines: new Set(), xs: [] };
    for (const e of col.xs) {
      if (big.slice(1).some((r) => r[0] === e)) {
        out.push(cur);
        cur = { start: e.x, lines: new Set(), xs: [] };
      }
      cur.xs.push(e);
      cur.lines.add(e.cell.line);
    }
    out.push(cur);
  }
  return out;
}

function partText(parts: Part[], n: number): string {
  let s = "";
  parts.forEach((p, i) => {
    const t = collapse(p.text);
    if (i > 0 && p.x - parts[i - 1].right > 0.12 * n && !s.endsWith(" ") && !t.startsWith(" ")) s += " ";
    s += t;
  });
  return collapse(s);
}

const filled = (cells: string[]) => cells.map((c, i) => (c ? i : -1)).filter((i) => i >= 0);
const isCapsHeading = (t: string) => /\p{Lu}.*\p{Lu}/u.test(t) && !/\p{Ll}/u.test(t);

/** Two rows close together and apart from their neighbours: the shorter one is the wrapped part. */
function mergeTwoLineCells(rows: Row[], n: number): Row[] {
  const out = [...rows];
  for (let i = 0; i + 1 < out.length; i++) {
    const a = out[i];
    const b = out[i + 1];
    const d = b.centre - a.centre;
    if (d > 1.5 * n) continue;
    const before = i > 0 ? a.centre - out[i - 1].centre : Infinity;
    const after = i + 2 < out.length ? out[i + 2].centre - b.centre : Infinity;
    if (!(before > 1.2 * d && after > 1.2 * d)) continue;
    const fold = (full: Row, part: Row): boolean => {
      const pf = filled(part.cells);
      const ff = filled(full.cells);
      if (pf.length < 1 || pf.length > 2 || ff.length <= pf.length) return false;
      if (!pf.every((c) => full.cells[c])) return false;
      return !pf.some(
        (c) => isCapsHeading(part.cells[c]) !== isCapsHeading(full.cells[c]) && isCapsHeading(part.cells[c]),
      );
    };
    const span = { top: a.top ?? a.centre, bottom: b.bottom ?? b.centre };
    if (fold(a, b)) {
      const cells = a.cells.map((c, k) => (b.cells[k] ? `${c} ${b.cells[k]}` : c));
      out.splice(i, 2, { cells, centre: a.centre, ...span });
    } else if (fold(b, a)) {
      const cells = b.cells.map((c, k) => (a.cells[k] ? `${a.cells[k]} ${c}` : c));
      out.splice(i, 2, { cells, centre: b.centre, ...span });
    }
  }
  return out;
}

/** Words of a title the lexicon knows, else 0: how well it knows the text. */
function knownWords(text: string): number {
  return lookupTitle(text) ? text.split(" ").length : 0;
}

/** How far below the upper row the lower one stands, in the column both fill when they were read so. */
function gapBetween(upper: Row, lower: Row, c: number): number {
  const a = upper.at?.[c];
  const b = lower.at?.[c];
  if (a !== undefined && b !== undefined && !Number.isNaN(a) && !Number.isNaN(b)) return b - a;
  return (lower.top ?? lower.centre) - (upper.bottom ?? upper.centre);
}

/**
 * The line spacing inside a wrapped cell, at most: a little over the usual pitch of lines in one column, at
 * least 1.25 line heights (scanned pages give uneven heights) and at most 1.8.
 */
function wrapSpacing(rows: readonly Row[], n: number): number {
  const pitches: number[] = [];
  for (let i = 0; i + 1 < rows.length; i++) {
    for (const c of filled(rows[i].cells)) {
      if (!rows[i + 1].cells[c]) continue;
      const d = gapBetween(rows[i], rows[i + 1], c);
      if (d >= 0.9 * n && d <= 2 * n) pitches.push(d);
    }
  }
  if (pitches.length === 0) return 1.25 * n;
  pitches.sort((a, b) => a - b);
  return Math.min(Math.max(1.1 * pitches[Math.floor(pitches.length / 2)], 1.25 * n), 1.8 * n);
}

/** The best way to take lone lines above and below a row into its cells, or null when none reads better. */
function bestWrap(out: readonly Row[], i: number, above: number, below: number): { from: number; to: number } | null {
  const row = out[i];
  let best: { from: number; to: number; words: number } | null = null;
  for (let a = 0; a <= above; a++) {
    for (let b = 0; b <= below; b++) {
      if (a + b === 0) continue;
      const block = out.slice(i - a, i + b + 1);
      const lone = block.filter((r) => r !== row);
      for (const c of filled(row.cells)) {
        if (!lone.every((r) => r.cells[c])) continue;
        const parts = block.map((r) => r.cells[c]);
        if (lone.some((r) => isCapsHeading(r.cells[c]) && !isCapsHeading(row.cells[c]))) continue;
        const words = knownWords(parts.join(" "));
        if (words === 0 || !parts.every((p) => knownWords(p) < words)) continue;
        if (!best || words > best.words) best = { from: i - a, to: i + b, words };
      }
    }
  }
  return best;
}

/**
 * Lines of a wrapped cell standing alone above or below the line with the rest of its row (a spreadsheet
 * prints a wrapped cell bottom-, middle- or top-aligned): joined when they lie within the line spacing and
 * together read as a title the lexicon knows better than any of the lines alone.
 */
function joinWrappedLines(rows: Row[], n: number): Row[] {
  const out = [...rows];
  const spacing = wrapSpacing(rows, n);
  const lone = (r: Row, full: Row) => {
    const f = filled(r.cells);
    return f.length >= 1 && f.length < filled(full.cells).length && f.every((c) => full.cells[c]);
  };
  for (let i = 0; i < out.length; i++) {
    const row = out[i];
    if (filled(row.cells).length < 2) continue;
    let above = 0;
    // A lone line is measured from its neighbour in the column of its first cell.
    const gap = (upper: Row, lower: Row) =>
      gapBetween(upper, lower, filled(upper === row ? lower.cells : upper.cells)[0]);
    while (
      above < 3 &&
      i - above - 1 >= 0 &&
      lone(out[i - above - 1], row) &&
      gap(out[i - above - 1], out[i - above]) <= spacing
    ) {
      above++;
    }
    let below = 0;
    while (
      below < 3 &&
      i + below + 1 < out.length &&
      lone(out[i + below + 1], row) &&
      gap(out[i + below], out[i + below + 1]) <= spacing
    ) {
      below++;
    }
    if (above + below === 0) continue;
    const best = bestWrap(out, i, above, below);
    if (!best) continue;
    const block = out.slice(best.from, best.to + 1);
    const cells = row.cells.map((_, k) =>
      block
        .map((r) => r.cells[k] ?? "")
        .filter(Boolean)
        .join(" "),
    );
    const top = block[0].top ?? block[0].centre;
    const last = block[block.length - 1];
    out.splice(best.from, block.length, { cells, centre: row.centre, top, bottom: last.bottom ?? last.centre });
    i = best.from;
  }
  return out;
}

/** A name wrapped around a one-line middle row: upper and lower halves joined across the three rows. */
function mergeWrappedAcrossThree(rows: Row[], n: number): Row[] {
  const out = [...rows];
  for (let i = 0; i + 2 < out.length; i++) {
    const [up, mid, low] = [out[i], out[i + 1], out[i + 2]];
    const mf = filled(mid.cells);
    if (mf.length === 0 || !mf.every((c) => !up.cells[c] && !low.cells[c])) continue;
    const shared = filled(up.cells).filter((c) => low.cells[c] && !mid.cells[c]);
    if (shared.length < 1 || shared.length > 2) continue;
    const span = low.centre - up.centre;
    if (span > 1.8 * n || Math.abs(mid.centre - (up.centre + low.centre) / 2) > 0.25 * n) continue;
    const before = i > 0 ? up.centre - out[i - 1].centre : Infinity;
    const after = i + 3 < out.length ? out[i + 3].centre - low.centre : Infinity;
    if (!(before > 0.75 * span && after > 0.75 * span)) continue;
    const width = Math.max(up.cells.length, mid.cells.length, low.cells.length);
    const cells: string[] = [];
    for (let k = 0; k < width; k++) {
      if (shared.includes(k)) cells.push(`${up.cells[k]} ${low.cells[k]}`);
      else cells.push(up.cells[k] || mid.cells[k] || "");
    }
    const rest = low.cells.map((c, k) => (shared.includes(k) ? "" : c));
    const merged: Row[] = [
      { cells: trimRow(cells), centre: mid.centre, top: up.top ?? up.centre, bottom: low.bottom ?? low.centre },
    ];
    if (rest.some(Boolean)) merged.push({ cells: trimRow(rest), centre: low.centre });
    out.splice(i, 3, ...merged);
  }
  return out;
}

function trimRow(cells: string[]): string[] {
  let end = cells.length;
  while (end > 0 && !cells[end - 1]) end--;
  return cells.slice(0, end);
}

/** One page (or part of one) as rows of cells. */
export function pageToGrid(page: PageText): string[][] {
  const items = page.items.map((i) => ({ ...i, str: collapse(i.str) })).filter((i) => i.str !== "");
  if (items.length === 0) return [];
  const n = medianHeight(items);
  items.sort((a, b) => centre(a) - centre(b) || a.x - b.x);
  const lines = gridLines(items, n);
  const lineCells = lines.map((l, i) => cellsOf(l.items, n, i));
  const all = lineCells.flat();
  const o = Math.max(0.9 * n, 4);
  placeRightAligned(all, n, o);
  const cols = findColumns(all, o);
  const strong = cols.filter((c) => c.lines.size >= 3).map((c) => c.start);
  // Cells running across a strong column are cut there.
  for (const cells of lineCells) {
    for (let k = 0; k < cells.length; k++) {
      const cell = cells[k];
      if (cell.parts.length < 2) continue;
      const own = cols.filter((c) => c.start <= cell.placed + 0.01).pop()?.start ?? cell.placed;
      const cut = cell.parts.findIndex((p, pi) => pi > 0 && strong.some((s) => s > own + o && Math.abs(p.x - s) <= o));
      if (cut <= 0) continue;
      const tail = cell.parts.splice(cut);
      cell.right = Math.max(...cell.parts.map((p) => p.right));
      const right = Math.max(...tail.map((p) => p.right));
      cells.splice(k + 1, 0, {
        parts: tail,
        x: tail[0].x,
        right,
        placed: tail[0].x,
        line: cell.line,
        centre: cell.centre,
      });
    }
  }
  const starts = cols.map((c) => c.start);
  let rows: Row[] = lineCells.map((cells, i) => {
    const slots: string[] = new Array(starts.length).fill("");
    const at: number[] = new Array(starts.length).fill(Number.NaN);
    for (const cell of cells) {
      let k = 0;
      for (let j = 0; j < starts.length; j++) if (starts[j] <= cell.placed + 0.01) k = j;
      const text = partText(cell.parts, n);
      slots[k] = slots[k] ? `${slots[k]} ${text}` : text;
      if (Number.isNaN(at[k])) at[k] = cell.centre;
    }
    const centres = lines[i].items.map(centre);
    const top = Math.min(...centres);
    return { cells: trimRow(slots), centre: lines[i].centre, top, bottom: Math.max(...centres), at };
  });
  rows = joinWrappedLines(rows, n);
  rows = mergeTwoLineCells(rows, n);
  rows = mergeWrappedAcrossThree(rows, n);
  // A title wrapped over more lines than the joins above take leaves its outer lines alone.
  rows = joinWrappedLines(rows, n);
  return rows.map((r) => r.cells);
}
