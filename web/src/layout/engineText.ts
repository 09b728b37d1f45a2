// Laying out the text items: a card's lines, name grids across and in columns,
// inline runs, and role–name pairs with their columns and dot leaders.

import type { TextStyle } from "../model";
import { balancedColumns, clamp } from "./geometry";
import type {
  GridItem,
  GutterPairItem,
  InlineItem,
  LayoutDoc,
  LayoutItem,
  LineAlign,
  LineRef,
  RunPiece,
  RunsItem,
  SingleCardItem,
  StyledText,
  TextMeasurer,
} from "./types";
import { addLine, box, emitCentred, isBlank, propose, type Engine, type PairColumns } from "./engineState";

const defaultInlineSep = "   •   ";
const extraNamesWidth = 0.7;
const extraNamesPerLine = 3;
const dotPitch = 0.22;
const leaderMargin = 0.1;
const acrossGapEm = 1.5;
const acrossGapNone = 40;

// ---------------------------------------------------------------- pair columns

function leaderStyle(m: TextMeasurer, s: TextStyle): TextStyle {
  const plain = { ...s, tracking: 0 };
  const advance = m.repeatAdvance(".", plain);
  return { ...s, tracking: (dotPitch - advance / s.fontSize) * 1000 };
}

export function pairColumns(doc: LayoutDoc, m: TextMeasurer, W: number): PairColumns {
  const cx = W / 2;
  const G = doc.layout.gutterGap;
  const mode = doc.layout.pairAlign ?? "gutter";
  if (mode === "justified") {
    const pm = doc.layout.pairMargin;
    const margin = (W * clamp(typeof pm === "number" && Number.isFinite(pm) ? pm : 20, 5, 40)) / 100;
    return { mode, roleX: 0, nameX: 0, margin };
  }
  if (mode !== "left") return { mode: "gutter", roleX: cx - G, nameX: cx + G, margin: 0 };
  let widestRole = 0;
  let roleStyle: TextStyle | undefined;
  let widestName = 0;
  for (const item of doc.blocks) {
    if (item.type !== "gutter-pair") continue;
    if (!isBlank(item.role)) {
      const w = m.measureText(item.role, item.roleTs);
      if (roleStyle === undefined || w > widestRole) {
        widestRole = w;
        roleStyle = item.roleTs;
      }
    }
    widestName = Math.max(widestName, m.measureText(item.name, item.nameTs));
  }
  if (doc.layout.pairLeader !== "dots" || roleStyle === undefined) {
    return { mode, roleX: cx - G - widestRole, nameX: cx + G, margin: 0 };
  }
  const em = roleStyle.fontSize;
  const dotAdvance = m.repeatAdvance(".", leaderStyle(m, roleStyle));
  const gap = Math.max(2 * G, 2 * 0.55 * em + 4 * dotAdvance);
  const left = cx - (widestRole + gap + widestName) / 2;
  return { mode, roleX: left, nameX: left + widestRole + gap, margin: 0 };
}

// ---------------------------------------------------------------- items

export function layoutSingleCard(st: Engine, item: SingleCardItem): void {
  const { w, c } = box(st, item.lane);
  propose(st);
  for (const line of item.lines) {
    const boxW = item.boxPct !== undefined ? (w * clamp(item.boxPct, 10, 100)) / 100 : st.m.cardBoxWidth(line.ts, w);
    const lh = st.m.lineHeightOf(line.ts);
    for (const piece of st.m.wrapWords(line.text, line.ts, boxW)) {
      addLine(st, item, piece, line.ts, "center", c, lh, line.ref);
      st.y += lh;
    }
  }
}

function rowGapOf(st: Engine, item: GridItem): number {
  return item.rowGap ?? item.gapAfter ?? st.doc.layout.blockGap;
}

export function cellHeight(st: Engine, lines: readonly StyledText[]): number {
  return lines.reduce((h, l) => h + st.m.lineHeightOf(l.ts), 0);
}

export function layoutAcross(st: Engine, item: GridItem): void {
  const { w, c } = box(st, item.lane);
  const cells = item.cells;
  if (cells.length === 0) return;
  const A = item.lane ? w : 0.8 * st.W;
  const S = Math.min(A, (w * (item.spacingPct ?? st.doc.layout.colSpacing ?? 100)) / 100);
  let Z = 1;
  for (const cell of cells) for (const l of cell.lines) Z = Math.max(Z, st.m.measureText(l.text, l.ts));
  const firstTs = cells.find((cl) => cl.lines.length > 0)?.lines[0].ts;
  const P = firstTs ? acrossGapEm * firstTs.fontSize : acrossGapNone;
  let n = clamp(Math.floor(item.columns), 1, cells.length);
  while (n > 1 && n * (Z + P) - P > A) n--;
  let a = n;
  for (let cnt = n; cnt >= Math.min(3, n); cnt--) {
    const rem = cells.length % cnt;
    if (rem === 0 || (cnt - rem) % 2 === 0 || (cnt === 3 && rem === 2)) {
      a = cnt;
      break;
    }
  }
  const pitch = Math.max(Z + P, a > 1 ? S / a : 0);
  const gap = rowGapOf(st, item);
  for (let start = 0; start < cells.length; start += a) {
    const row = cells.slice(start, start + a);
    const r = row.length;
    const positions = r === a ? row.map((_, i) => i) : r === 2 && a === 3 ? [0, 2] : row.map((_, i) => (a - r) / 2 + i);
    propose(st);
    const top = st.y;
    let tallest = 0;
    row.forEach((cell, i) => {
      const x = c + (positions[i] - (a - 1) / 2) * pitch;
      st.y = top;
      for (const l of cell.lines) {
        const lh = st.m.lineHeightOf(l.ts);
        addLine(st, item, l.text, l.ts, "center", x, lh, l.ref);
        st.y += lh;
      }
      tallest = Math.max(tallest, st.y - top);
    });
    st.y = top + tallest + (start + a < cells.length ? gap : 0);
  }
}

export function layoutColumnGrid(st: Engine, item: GridItem): void {
  const { x0, w, c } = box(st, item.lane);
  const K = Math.max(1, Math.floor(item.columns) || 1);
  const f = (item.spacingPct ?? st.doc.layout.colSpacing ?? 100) / 100;
  const leftAlign = st.doc.layout.gridAlign === "left";
  const L = leftAlign && !item.lane ? 0.1 * st.W : 0;
  const left = x0 + Math.max((w - w * f) / 2, L);
  const colW = Math.min(w * f, w - 2 * L) / K;
  const gap = rowGapOf(st, item);
  const heights = item.cells.map((cell) => cellHeight(st, cell.lines));
  const columns = balancedColumns(heights, K, gap).filter((col) => col.length > 0);
  propose(st);
  const top = st.y;
  const u = columns.length;
  const starts: number[][] = [];
  let tallest = 0;
  columns.forEach((col, j) => {
    let x: number;
    let align: LineAlign = leftAlign ? "gutter-left" : "center";
    if (u === 1) x = leftAlign ? left : c;
    else {
      const gc = Math.round((j * (K - 1)) / (u - 1));
      x = leftAlign ? left + gc * colW : left + (gc + 0.5) * colW;
    }
    if (u === 1 && !leftAlign) align = "center";
    const offsets: number[] = [];
    st.y = top;
    col.forEach((ci, k) => {
      if (k > 0) st.y += gap;
      offsets.push(st.y - top);
      for (const l of item.cells[ci].lines) {
        const lh = st.m.lineHeightOf(l.ts);
        addLine(st, item, l.text, l.ts, align, x, lh, l.ref);
        st.y += lh;
      }
    });
    starts.push(offsets);
    tallest = Math.max(tallest, st.y - top);
  });
  if (starts.length > 0) {
    for (const off of starts[0]) {
      if (starts.slice(1).every((o) => o.some((v) => Math.abs(v - off) <= 0.5))) {
        st.y = top + off;
        propose(st);
      }
    }
  }
  st.y = top + tallest;
}

export function layoutInline(st: Engine, item: InlineItem): void {
  const { w, c } = box(st, item.lane);
  const sep = item.sep ?? defaultInlineSep;
  const maxW = item.lane ? w : 0.8 * st.W;
  let current = "";
  for (const text of item.items) {
    if (isBlank(text)) continue;
    const longer = current === "" ? text : current + sep + text;
    if (current !== "" && st.m.measureText(longer, item.ts) > maxW) {
      emitCentred(st, item, current, item.ts, c, item.ref);
      current = text;
    } else current = longer;
  }
  if (current !== "") emitCentred(st, item, current, item.ts, c, item.ref);
}

interface Piece {
  text: string;
  ts: TextStyle;
  width: number;
  ref?: LineRef;
  keep: boolean;
}

function joinPiece(st: Engine, p: RunPiece): Piece | undefined {
  if (p.join === undefined) return undefined;
  const ts = p.joinTs ?? p.ts;
  return { text: p.join, ts, width: st.m.measureText(p.join, ts), keep: !isBlank(p.join) };
}

export function layoutRuns(st: Engine, item: RunsItem): void {
  const { w, c } = box(st, item.lane);
  const laneOrSafe = item.lane ? w : 0.8 * st.W;
  const maxW = item.measure !== undefined ? Math.min(laneOrSafe, st.W * item.measure) : laneOrSafe;
  if (item.head) {
    emitCentred(st, item, item.head.text, item.head.ts, c, item.head.ref);
    st.afterHeading = true;
  }
  const groups: RunPiece[][] = [];
  for (const p of item.items) {
    if (isBlank(p.text)) continue;
    if (p.glue && groups.length > 0) groups[groups.length - 1].push(p);
    else groups.push([p]);
  }
  if (groups.length === 0) return;
  const pieceWidth = (p: RunPiece) => st.m.measureText(p.text, p.ts);
  const joinWidth = (p: RunPiece) => joinPiece(st, p)?.width ?? 0;
  const widths = groups.map((g) => g.reduce((s, p, i) => s + pieceWidth(p) + (i > 0 ? joinWidth(p) : 0), 0));
  const joins = groups.map((g) => joinWidth(g[0]));
  const starts = st.m.balancedBreaks(widths, joins, maxW, item.perLine);
  for (let li = 0; li < starts.length; li++) {
    const from = starts[li];
    const to = li + 1 < starts.length ? starts[li + 1] : groups.length;
    const pieces: Piece[] = [];
    for (let gi = from; gi < to; gi++) {
      groups[gi].forEach((p, pi) => {
        if (gi > from || pi > 0) {
          const j = joinPiece(st, p);
          if (j) pieces.push(j);
        }
        pieces.push({ text: p.text, ts: p.ts, width: pieceWidth(p), ref: p.ref, keep: true });
      });
    }
    const rowLh = Math.max(...pieces.map((p) => st.m.lineHeightOf(p.ts)));
    const B = Math.max(...pieces.map((p) => (rowLh - p.ts.fontSize) / 2 + st.m.styleAscent(p.ts)));
    propose(st);
    let x = c - pieces.reduce((s, p) => s + p.width, 0) / 2;
    for (const p of pieces) {
      if (p.keep) {
        const lh = 2 * Math.max(0, B - st.m.styleAscent(p.ts)) + p.ts.fontSize;
        addLine(st, item, p.text, p.ts, "gutter-left", x, lh, p.ref);
      }
      x += p.width;
    }
    st.y += rowLh;
  }
}

function addLeader(st: Engine, item: LayoutItem, s: TextStyle, x1: number, x2: number, lineHeight: number): void {
  const ls = leaderStyle(st.m, s);
  const p = leaderMargin * s.fontSize;
  const room = x2 - p - (x1 + p);
  const dot = st.m.measureText(".", ls);
  const advance = st.m.repeatAdvance(".", ls);
  if (room <= 0 || room < dot || advance <= 0) return;
  const n = Math.floor((room - dot) / advance) + 1;
  if (n < 2) return;
  const span = dot + (n - 1) * advance;
  addLine(st, item, ".".repeat(n), ls, "gutter-left", x1 + p + (room - span) / 2, lineHeight);
}

export function layoutPair(st: Engine, item: GutterPairItem): void {
  const { x0, w, c } = box(st, item.lane);
  const m = st.m;
  const cols = st.pairs;
  const G = st.doc.layout.gutterGap;
  const shift = c - st.W / 2;
  const H = Math.max(m.lineHeightOf(item.roleTs), m.lineHeightOf(item.nameTs));
  const hasRole = !isBlank(item.role);
  if (hasRole) propose(st);
  const B = (H - item.nameTs.fontSize) / 2 + m.styleAscent(item.nameTs);
  const lhFor = (ts: TextStyle) => 2 * Math.max(0, B - m.styleAscent(ts)) + ts.fontSize;
  // Gutter pairs sit on fixed columns: their widths are only needed for the
  // other alignments and for dot leaders, and measuring is what layout costs.
  const dots = st.doc.layout.pairLeader === "dots" && hasRole && !isBlank(item.name);
  const roleW = () => (hasRole ? m.measureText(item.role, item.roleTs) : 0);
  let roleX: number;
  let roleAlign: LineAlign = "gutter-left";
  let roleEnd: number;
  let nameX: number;
  if (cols.mode === "justified") {
    const margin = item.lane ? (cols.margin * w) / st.W : cols.margin;
    roleX = x0 + margin;
    roleEnd = dots ? roleX + roleW() : roleX;
    nameX = x0 + w - margin - m.measureText(item.name, item.nameTs);
  } else if (cols.mode === "left") {
    roleX = cols.roleX + shift;
    roleEnd = dots ? roleX + roleW() : roleX;
    nameX = cols.nameX + shift;
  } else {
    roleX = c - G;
    roleAlign = "gutter-right";
    roleEnd = c - G;
    nameX = c + G;
  }
  if (hasRole) addLine(st, item, item.role, item.roleTs, roleAlign, roleX, lhFor(item.roleTs), item.roleRef);
  if (dots) {
    addLeader(st, item, item.roleTs, roleEnd, nameX, lhFor(item.roleTs));
  }
  const nameLh = lhFor(item.nameTs);
  addLine(st, item, item.name, item.nameTs, "gutter-left", nameX, nameLh, item.nameRef);
  const more = item.more;
  if (more && more.names.length > 0) {
    const R = item.lane ? x0 + w : 0.9 * st.W;
    const names = [item.name, ...more.names];
    const sepW = m.measureText(more.sep, item.nameTs);
    const widths = names.map((n) => m.measureText(n, item.nameTs));
    const maxW = Math.max(1, c + (R - c) * extraNamesWidth - nameX);
    const starts = new Set(
      m.balancedBreaks(
        widths,
        names.map(() => sepW),
        maxW,
        extraNamesPerLine,
      ),
    );
    const top = st.y;
    let moved = false;
    let x = nameX + widths[0];
    for (let i = 1; i < names.length; i++) {
      if (starts.has(i) && x > nameX) {
        st.y += moved ? m.lineHeightOf(item.nameTs) : H;
        moved = true;
        x = nameX;
      } else {
        if (!isBlank(more.sep))
          addLine(
            st,
            item,
            more.sep,
            item.nameTs,
            "gutter-left",
            x,
            st.y === top ? nameLh : m.lineHeightOf(item.nameTs),
          );
        x += sepW;
      }
      const lh = st.y === top ? nameLh : m.lineHeightOf(item.nameTs);
      addLine(st, item, names[i], item.nameTs, "gutter-left", x, lh, more.refs[i - 1]);
      x += widths[i];
    }
  }
  st.y += H;
}
