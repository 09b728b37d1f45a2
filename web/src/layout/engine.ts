// The layout engine: a layout document in, every line, picture and empty logo cell
// with its box out, plus the page break candidates, block tops and split geometry.
// A pure function of the document and the measurer it is given.

import { trackingPixels, type TextStyle } from "../model";
import { balancedColumns, capWidth, clamp } from "./geometry";
import { fontString, sharedMeasurer } from "./measure";
import type {
  GridItem,
  GutterPairItem,
  InlineItem,
  LaneBox,
  LayoutDoc,
  LayoutImage,
  LayoutItem,
  LayoutLine,
  LayoutResult,
  LayoutSlot,
  LayoutSplit,
  LineAlign,
  LineRef,
  LogoGridItem,
  RunPiece,
  RunsItem,
  SingleCardItem,
  StyledText,
  TextMeasurer,
} from "./types";

const defaultInlineSep = "   •   ";
const extraNamesWidth = 0.7;
const extraNamesPerLine = 3;
const dotPitch = 0.22;
const leaderMargin = 0.1;
const acrossGapEm = 1.5;
const acrossGapNone = 40;
const captionGapFactor = 0.3;

interface PairColumns {
  mode: "gutter" | "left" | "justified";
  roleX: number;
  nameX: number;
  margin: number;
}

interface Side {
  band?: LaneBox;
  blockIds: string[];
  lines: [number, number];
  images: [number, number];
  slots: [number, number];
  bottom: number;
  fit?: number;
}

interface SplitState {
  id: string;
  gap?: number;
  top: number;
  left: Side;
  right?: Side;
  current: Side;
}

function newSide(st: Engine): Side {
  return {
    blockIds: [],
    lines: [st.lines.length, st.lines.length],
    images: [st.images.length, st.images.length],
    slots: [st.slots.length, st.slots.length],
    bottom: st.y,
  };
}

interface Engine {
  doc: LayoutDoc;
  m: TextMeasurer;
  W: number;
  y: number;
  D: number;
  afterHeading: boolean;
  split?: SplitState;
  lines: LayoutLine[];
  images: LayoutImage[];
  slots: LayoutSlot[];
  breaks: number[];
  tops: Record<string, number>;
  splits: LayoutSplit[];
  pairs: PairColumns;
}

function isBlank(text: string | undefined): boolean {
  return (text ?? "").trim() === "";
}

function propose(st: Engine): void {
  if (st.split) return;
  if (st.afterHeading) {
    st.afterHeading = false;
    return;
  }
  if (st.breaks.length > 0 && st.breaks[st.breaks.length - 1] === st.y) return;
  st.breaks.push(st.y);
}

function box(st: Engine, lane: LaneBox | undefined): { x0: number; w: number; c: number } {
  if (lane) return { x0: lane.x0, w: lane.w, c: lane.x0 + lane.w / 2 };
  return { x0: 0, w: st.W, c: st.W / 2 };
}

function addLine(
  st: Engine,
  item: LayoutItem,
  text: string,
  ts: TextStyle,
  align: LineAlign,
  anchorX: number,
  lineHeight: number,
  ref?: LineRef,
): void {
  const line: LayoutLine = { text, ts, y: st.y, align, anchorX, lineHeight };
  if (item.blockId !== undefined) line.blockId = item.blockId;
  if (ref) line.ref = ref;
  if (item.lane) line.lane = item.lane;
  st.lines.push(line);
}

// ---------------------------------------------------------------- pair columns

function leaderStyle(m: TextMeasurer, s: TextStyle): TextStyle {
  const plain = { ...s, tracking: 0 };
  const advance = m.repeatAdvance(".", plain);
  return { ...s, tracking: (dotPitch - advance / s.fontSize) * 1000 };
}

function pairColumns(doc: LayoutDoc, m: TextMeasurer, W: number): PairColumns {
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

function layoutSingleCard(st: Engine, item: SingleCardItem): void {
  const { w, c } = box(st, item.lane);
  propose(st);
  for (const line of item.lines) {
    const boxW =
      item.boxPct !== undefined ? (w * clamp(item.boxPct, 10, 100)) / 100 : st.m.cardBoxWidth(line.ts, w);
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

function cellHeight(st: Engine, lines: readonly StyledText[]): number {
  return lines.reduce((h, l) => h + st.m.lineHeightOf(l.ts), 0);
}

function layoutAcross(st: Engine, item: GridItem): void {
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
    const positions =
      r === a ? row.map((_, i) => i) : r === 2 && a === 3 ? [0, 2] : row.map((_, i) => (a - r) / 2 + i);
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

function layoutColumnGrid(st: Engine, item: GridItem): void {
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

function emitCentred(st: Engine, item: LayoutItem, text: string, ts: TextStyle, c: number, ref?: LineRef): void {
  propose(st);
  const lh = st.m.lineHeightOf(ts);
  addLine(st, item, text, ts, "center", c, lh, ref);
  st.y += lh;
}

function layoutInline(st: Engine, item: InlineItem): void {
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

function layoutRuns(st: Engine, item: RunsItem): void {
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

function layoutPair(st: Engine, item: GutterPairItem): void {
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
        if (!isBlank(more.sep)) addLine(st, item, more.sep, item.nameTs, "gutter-left", x, st.y === top ? nameLh : m.lineHeightOf(item.nameTs));
        x += sepW;
      }
      const lh = st.y === top ? nameLh : m.lineHeightOf(item.nameTs);
      addLine(st, item, names[i], item.nameTs, "gutter-left", x, lh, more.refs[i - 1]);
      x += widths[i];
    }
  }
  st.y += H;
}

function cropToBox(a: number, b: number): [number, number, number, number] {
  return a > b ? [(1 - b / a) / 2, 0, b / a, 1] : [0, (1 - a / b) / 2, 1, a / b];
}

function layoutSlideshow(st: Engine, item: LogoGridItem): void {
  const { x0, w, c } = box(st, item.lane);
  const first = item.items[0];
  const maxW = item.lane ? w : 0.8 * st.W;
  const s = first.w > maxW ? maxW / first.w : 1;
  const bw = first.w * s;
  const bh = first.h * s;
  let bx: number;
  const align = item.lane ? "center" : (item.align ?? "center");
  if (align === "left") bx = item.lane ? x0 : 0.1 * st.W;
  else if (align === "right") bx = (item.lane ? x0 + w : 0.9 * st.W) - bw;
  else bx = c - bw / 2;
  propose(st);
  const count = item.items.length;
  item.items.forEach((it, index) => {
    const img: LayoutImage = {
      src: it.src,
      x: bx,
      y: st.y,
      width: bw,
      height: bh,
      blockId: item.blockId,
      logoId: it.id,
      logoIndex: index,
      radius: item.radius,
      picture: true,
      slide: { index, count },
    };
    const a = it.w / Math.max(1e-9, it.h);
    const b = bw / Math.max(1e-9, bh);
    if ((item.fit ?? "fit") === "fill") img.crop = cropToBox(a, b);
    else {
      const k = Math.min(bw / it.w, bh / it.h);
      img.width = it.w * k;
      img.height = it.h * k;
      img.x = bx + (bw - img.width) / 2;
      img.y = st.y + (bh - img.height) / 2;
      if (it.crop) img.crop = it.crop;
    }
    st.images.push(img);
  });
  st.y += bh;
}

interface GridCellBox {
  logo?: { id: string; src: string; w: number; h: number; crop?: [number, number, number, number] };
  slot?: { w: number; h: number };
  above: StyledText[];
  below: StyledText[];
  captionCell: boolean;
}

function captionHeight(st: Engine, lines: readonly StyledText[]): number {
  return cellHeight(st, lines);
}

function captionGap(st: Engine, lines: readonly StyledText[]): number {
  return lines.length > 0 ? captionGapFactor * st.m.lineHeightOf(lines[0].ts) : 0;
}

function captionWidth(st: Engine, lines: readonly StyledText[]): number {
  return lines.reduce((wd, l) => Math.max(wd, st.m.measureText(l.text, l.ts)), 0);
}

function gridCells(item: LogoGridItem): (LogoGridItem["items"][number] | null)[] {
  const cells: (LogoGridItem["items"][number] | null)[] = [];
  const taken = new Set<number>();
  let cursor = 0;
  for (const it of item.items) {
    let cell: number;
    if (it.cell !== undefined && Number.isInteger(it.cell) && it.cell >= 0 && !taken.has(it.cell)) cell = it.cell;
    else {
      cell = cursor;
      while (taken.has(cell)) cell++;
    }
    taken.add(cell);
    while (cells.length <= cell) cells.push(null);
    cells[cell] = it;
    cursor = cell + 1;
  }
  return cells;
}

function layoutLogoGrid(st: Engine, item: LogoGridItem): void {
  const { x0, w, c } = box(st, item.lane);
  const W = st.W;
  const cols = Math.max(1, Math.floor(item.columns) || 1);
  const cells = gridCells(item);
  let rowSizes: number[];
  const given = item.rowSizes?.filter((n) => n > 0);
  if (given && given.length > 0 && given.reduce((a, b) => a + b, 0) >= cells.length) rowSizes = given;
  else {
    const rows = Math.max(item.gridRows, Math.ceil(cells.length / cols));
    rowSizes = Array.from({ length: Math.max(1, rows) }, () => cols);
  }
  const total = rowSizes.reduce((a, b) => a + b, 0);
  while (cells.length < total) cells.push(null);
  const rows: number[][] = [];
  let next = 0;
  for (const size of rowSizes) {
    rows.push(Array.from({ length: size }, (_, i) => next + i));
    next += size;
  }
  const inLane = item.lane !== undefined;
  const maxW = inLane ? w : item.picture ? 0.8 * W : undefined;
  const free = !inLane && !item.picture;
  let scale = 1;
  if (maxW !== undefined) {
    let widest = 0;
    for (const row of rows) {
      const logos = row.map((i) => cells[i]).filter((x) => x !== null);
      const rw = logos.reduce((s, l) => s + l!.w, 0) + Math.max(0, row.length - 1) * item.gapX;
      widest = Math.max(widest, rw);
    }
    if (widest > maxW) scale = maxW / widest;
  }
  const captionsOf = (map: Record<number, StyledText[]> | undefined, i: number) => map?.[i] ?? [];
  const safe = 0.8 * W;
  rows.forEach((row, ri) => {
    const gaps = Math.max(0, row.length - 1) * item.gapX;
    let rowScale = scale;
    let cap = Infinity;
    const boxes: GridCellBox[] = row.map((i) => {
      const above = captionsOf(item.captions, i);
      const below = captionsOf(item.captionsBelow, i);
      const logo = cells[i];
      return {
        logo: logo ? { id: logo.id, src: logo.src, w: logo.w, h: logo.h, crop: logo.crop } : undefined,
        above,
        below,
        captionCell: !logo && (above.length > 0 || below.length > 0),
      };
    });
    const empties = boxes.filter((b) => !b.logo && !b.captionCell).length;
    if (free) {
      const logoWidths = boxes.filter((b) => b.logo).map((b) => b.logo!.w);
      const sum = logoWidths.reduce((a, b) => a + b, 0) + empties * item.emptyCellW + gaps;
      if (sum > safe) {
        const room = safe - gaps;
        if (room > safe / 4) {
          cap = capWidth([...logoWidths, ...Array.from({ length: empties }, () => item.emptyCellW)], room);
        } else rowScale = safe / sum;
      }
    }
    for (const b of boxes) {
      if (b.logo) {
        let lw = b.logo.w;
        let lh = b.logo.h;
        if (lw > cap) {
          lh *= cap / lw;
          lw = cap;
        }
        b.logo = { ...b.logo, w: lw * rowScale, h: lh * rowScale };
      }
    }
    if (inLane) {
      const used = boxes.reduce((s, b) => s + (b.logo?.w ?? 0), 0) + gaps * rowScale;
      const each = empties > 0 ? clamp((w - used) / empties, 1, item.emptyCellW) : 0;
      for (const b of boxes) if (!b.logo && !b.captionCell) b.slot = { w: each, h: item.emptyCellH };
    } else {
      for (const b of boxes) {
        if (b.logo || b.captionCell) continue;
        b.slot = {
          w: Math.min(item.emptyCellW, cap) * rowScale,
          h: free ? item.emptyCellH * rowScale : item.emptyCellH,
        };
      }
    }
    const anything = boxes.some((b) => b.logo || b.slot);
    let logoH = 0;
    for (const b of boxes) {
      if (b.logo) logoH = Math.max(logoH, b.logo.h);
      if (b.slot) logoH = Math.max(logoH, b.slot.h);
    }
    if (anything) logoH = Math.max(1, logoH);
    let bandAbove = 0;
    let bandBelow = 0;
    for (const b of boxes) {
      if (b.captionCell) {
        const all = [...b.above, ...b.below];
        bandAbove = Math.max(bandAbove, captionHeight(st, all) + captionGap(st, all));
      } else {
        if (b.above.length > 0) bandAbove = Math.max(bandAbove, captionHeight(st, b.above) + captionGap(st, b.above));
        if (b.below.length > 0) bandBelow = Math.max(bandBelow, captionGap(st, b.below) + captionHeight(st, b.below));
      }
    }
    const cellW = boxes.map((b) => {
      const own = b.logo ? b.logo.w : b.slot ? b.slot.w : 0;
      return Math.max(own, captionWidth(st, [...b.above, ...b.below]));
    });
    const rowW = cellW.reduce((a, b) => a + b, 0) + gaps * rowScale;
    const align = inLane ? "center" : (item.align ?? "center");
    const leftEdge = inLane ? x0 : 0.1 * W;
    const rightEdge = inLane ? x0 + w : 0.9 * W;
    let x = align === "left" ? leftEdge : align === "right" ? rightEdge - rowW : c - rowW / 2;
    propose(st);
    const top = st.y;
    const logoTop = top + bandAbove;
    boxes.forEach((b, k) => {
      const cell = row[k];
      const mid = x + cellW[k] / 2;
      const placeCaptions = (lines: StyledText[], startY: number) => {
        let cy = startY;
        for (const l of lines) {
          const lh = st.m.lineHeightOf(l.ts);
          st.y = cy;
          addLine(st, item, l.text, l.ts, "center", mid, lh);
          cy += lh;
        }
      };
      if (b.captionCell) {
        const all = [...b.above, ...b.below];
        placeCaptions(all, logoTop - captionGap(st, all) - captionHeight(st, all));
      } else {
        if (b.above.length > 0) {
          placeCaptions(b.above, logoTop - captionGap(st, b.above) - captionHeight(st, b.above));
        }
        if (b.below.length > 0) placeCaptions(b.below, logoTop + logoH + captionGap(st, b.below));
      }
      if (b.logo) {
        const img: LayoutImage = {
          src: b.logo.src,
          x: mid - b.logo.w / 2,
          y: logoTop + (logoH - b.logo.h) / 2,
          width: b.logo.w,
          height: b.logo.h,
          blockId: item.blockId,
          logoId: b.logo.id,
          logoIndex: cell,
          radius: item.radius,
        };
        if (b.logo.crop) img.crop = b.logo.crop;
        if (item.picture) img.picture = true;
        st.images.push(img);
      } else if (b.slot) {
        st.slots.push({
          x: mid - b.slot.w / 2,
          y: logoTop + (logoH - b.slot.h) / 2,
          w: b.slot.w,
          h: b.slot.h,
          blockId: item.blockId,
          cell,
        });
      }
      x += cellW[k] + item.gapX * rowScale;
    });
    st.y = top + bandAbove + logoH + bandBelow + (ri < rows.length - 1 ? item.gapY : 0);
  });
}

// ---------------------------------------------------------------- splits

interface Extent {
  left: number;
  right: number;
}

function lineExtent(m: TextMeasurer, l: LayoutLine): Extent {
  const w = m.measureText(l.text, l.ts);
  if (l.align === "center") return { left: l.anchorX - w / 2, right: l.anchorX + w / 2 };
  if (l.align === "gutter-left") return { left: l.anchorX, right: l.anchorX + w };
  return { left: l.anchorX - w, right: l.anchorX };
}

function sideExtent(st: Engine, side: Side): Extent | undefined {
  let left = Infinity;
  let right = -Infinity;
  for (let i = side.lines[0]; i < side.lines[1]; i++) {
    const e = lineExtent(st.m, st.lines[i]);
    left = Math.min(left, e.left);
    right = Math.max(right, e.right);
  }
  for (let i = side.images[0]; i < side.images[1]; i++) {
    const img = st.images[i];
    if (img.pictureId !== undefined) continue;
    left = Math.min(left, img.x);
    right = Math.max(right, img.x + img.width);
  }
  for (let i = side.slots[0]; i < side.slots[1]; i++) {
    left = Math.min(left, st.slots[i].x);
    right = Math.max(right, st.slots[i].x + st.slots[i].w);
  }
  return left <= right ? { left, right } : undefined;
}

function closeSide(st: Engine, side: Side): void {
  side.lines[1] = st.lines.length;
  side.images[1] = st.images.length;
  side.slots[1] = st.slots.length;
  side.bottom = st.y;
}

function moveSideX(st: Engine, side: Side, dx: number): void {
  if (dx === 0) return;
  for (let i = side.lines[0]; i < side.lines[1]; i++) st.lines[i].anchorX += dx;
  for (let i = side.images[0]; i < side.images[1]; i++) if (st.images[i].pictureId === undefined) st.images[i].x += dx;
  for (let i = side.slots[0]; i < side.slots[1]; i++) st.slots[i].x += dx;
}

function moveSideY(st: Engine, side: Side, dy: number): void {
  if (dy === 0) return;
  for (let i = side.lines[0]; i < side.lines[1]; i++) st.lines[i].y += dy;
  for (let i = side.images[0]; i < side.images[1]; i++) st.images[i].y += dy;
  for (let i = side.slots[0]; i < side.slots[1]; i++) st.slots[i].y += dy;
  for (const id of side.blockIds) if (st.tops[id] !== undefined) st.tops[id] += dy;
}

/** Brings a side's content into its band, scaling it down when it is wider. */
function fitSide(st: Engine, side: Side, top: number): void {
  const band = side.band;
  const ext = sideExtent(st, side);
  if (!band || !ext) return;
  const bandRight = band.x0 + band.w;
  const extW = ext.right - ext.left;
  if (ext.left >= band.x0 - 0.5 && ext.right <= bandRight + 0.5) return;
  if (extW <= band.w + 0.5) {
    moveSideX(st, side, ext.left < band.x0 ? band.x0 - ext.left : bandRight - ext.right);
    return;
  }
  const s = band.w / extW;
  const mx = (x: number) => band.x0 + (x - ext.left) * s;
  const my = (y: number) => top + (y - top) * s;
  for (let i = side.lines[0]; i < side.lines[1]; i++) {
    const l = st.lines[i];
    l.ts = st.m.scaleStyle(l.ts, s);
    l.anchorX = mx(l.anchorX);
    l.y = my(l.y);
    l.lineHeight *= s;
  }
  const oldTops: Record<string, number> = {};
  for (const id of side.blockIds) {
    if (st.tops[id] === undefined) continue;
    oldTops[id] = st.tops[id];
    st.tops[id] = my(st.tops[id]);
  }
  for (let i = side.images[0]; i < side.images[1]; i++) {
    const img = st.images[i];
    if (img.pictureId !== undefined) {
      const id = img.blockId;
      if (id !== undefined && oldTops[id] !== undefined) img.y += st.tops[id] - oldTops[id];
      continue;
    }
    img.x = mx(img.x);
    img.y = my(img.y);
    img.width *= s;
    img.height *= s;
    if (img.radius !== undefined) img.radius *= s;
  }
  for (let i = side.slots[0]; i < side.slots[1]; i++) {
    const sl = st.slots[i];
    sl.x = mx(sl.x);
    sl.y = my(sl.y);
    sl.w *= s;
    sl.h *= s;
  }
  side.bottom = my(side.bottom - st.D) + st.D;
  side.fit = s;
}

function sideResult(side: Side): LayoutSplit["lanes"]["left"] {
  const out: LayoutSplit["lanes"]["left"] = {
    band: side.band ?? { x0: 0, w: 0 },
    blockIds: side.blockIds,
    lines: [side.lines[0], side.lines[1]],
    images: [side.images[0], side.images[1]],
  };
  if (side.fit !== undefined) out.fit = side.fit;
  return out;
}

function finishSplit(st: Engine, sp: SplitState): void {
  const left = sp.left;
  const right = sp.right ?? newSide(st);
  const pictureOnly = (s: Side) => s.lines[1] === s.lines[0] && (s.images[1] > s.images[0] || s.slots[1] > s.slots[0]);
  const out: LayoutSplit = {
    id: sp.id,
    top: sp.top,
    bottom: 0,
    lanes: { left: sideResult(left), right: sideResult(right) },
  };
  const anyPictureOnly = pictureOnly(left) || pictureOnly(right);
  if (anyPictureOnly || sp.gap !== undefined) {
    const el = sideExtent(st, left);
    const er = sideExtent(st, right);
    if (el && er) {
      const wl = el.right - el.left;
      const wr = er.right - er.left;
      const freeRoom = st.W - 0.2 * st.W - wl - wr;
      out.gapMax = Math.max(0, freeRoom);
      if (sp.gap !== undefined) {
        const g = Math.max(0, Math.min(sp.gap, freeRoom));
        const start = (st.W - (wl + g + wr)) / 2;
        moveSideX(st, left, start - el.left);
        moveSideX(st, right, start + wl + g - er.left);
        out.gap = g;
      } else out.gap = er.left - el.right;
    }
  }
  if (anyPictureOnly) {
    const diff = left.bottom - right.bottom;
    if (diff > 0) moveSideY(st, right, diff / 2);
    else if (diff < 0) moveSideY(st, left, -diff / 2);
  }
  out.bottom = Math.max(left.bottom, right.bottom);
  st.y = out.bottom;
  st.splits.push(out);
}

// ---------------------------------------------------------------- walk

function walkItem(st: Engine, item: LayoutItem): void {
  if (item.type !== "spacer" && item.type !== "pictures" && item.type !== "split" && item.blockId !== undefined) {
    if (st.tops[item.blockId] === undefined) st.tops[item.blockId] = st.y;
    const side = st.split?.current;
    if (side) {
      if (!side.blockIds.includes(item.blockId)) side.blockIds.push(item.blockId);
      if (item.lane) side.band = item.lane;
    }
  }
  switch (item.type) {
    case "spacer":
      st.y += item.height;
      st.D = 0;
      return;
    case "pictures": {
      const top = st.tops[item.blockId] ?? st.y;
      for (const p of item.items) {
        st.images.push({
          src: p.src,
          x: p.cx - p.w / 2,
          y: top + p.dy - p.h / 2,
          width: p.w,
          height: p.h,
          blockId: item.blockId,
          pictureId: p.id,
          radius: p.radius,
        });
      }
      return;
    }
    case "split":
      walkSplit(st, item);
      return;
    case "section-header": {
      const { c } = box(st, item.lane);
      const lh = st.m.lineHeightOf(item.ts);
      addLine(st, item, item.text, item.ts, "center", c, lh, item.ref);
      st.y += lh + st.doc.layout.headingGap;
      st.D = 0;
      st.afterHeading = true;
      return;
    }
    case "single-card":
      layoutSingleCard(st, item);
      break;
    case "full-width": {
      const { c } = box(st, item.lane);
      item.lines.forEach((text, i) => emitCentred(st, item, text, item.ts, c, item.refs[i]));
      break;
    }
    case "grid":
      if (item.across) layoutAcross(st, item);
      else layoutColumnGrid(st, item);
      break;
    case "inline":
      layoutInline(st, item);
      break;
    case "runs":
      layoutRuns(st, item);
      break;
    case "gutter-pair":
      layoutPair(st, item);
      break;
    case "logo-grid":
      if (item.picture && item.items.length > 1) layoutSlideshow(st, item);
      else layoutLogoGrid(st, item);
      break;
  }
  let D = item.gapAfter ?? st.doc.layout.blockGap;
  if (item.type === "runs" && item.apart && item.gapAfter === undefined) {
    const ts = item.head?.ts ?? item.items[0]?.ts;
    if (ts) D += st.m.lineHeightOf(ts) / 2;
  }
  st.D = D;
  st.y += D;
}

function walkSplit(st: Engine, item: LayoutItem & { type: "split" }): void {
  if (item.phase === "start") {
    if (st.split) finishSplit(st, st.split);
    propose(st);
    st.D = 0;
    const side = newSide(st);
    st.split = { id: item.id, gap: item.gap, top: st.y, left: side, current: side };
    return;
  }
  const sp = st.split;
  if (!sp) return;
  if (item.phase === "lane") {
    if (sp.right) return;
    closeSide(st, sp.current);
    fitSide(st, sp.current, sp.top);
    st.y = sp.top;
    st.D = 0;
    sp.right = newSide(st);
    sp.current = sp.right;
    return;
  }
  closeSide(st, sp.current);
  fitSide(st, sp.current, sp.top);
  if (!sp.right) {
    st.y = sp.top;
    sp.right = newSide(st);
  }
  st.split = undefined;
  finishSplit(st, sp);
  st.D = 0;
}

// A baseline is placed for every line, and the ascent depends on the font alone:
// measure it once per font within one layout. Nothing outlives the call, so a
// face that arrives later is picked up by the next layout.
function ascentPerFont(m: TextMeasurer): TextMeasurer {
  const ascents = new Map<string, number>();
  const out: TextMeasurer = Object.create(m);
  out.styleAscent = (style) => {
    const key = `${fontString(style)}|${trackingPixels(style)}`;
    let a = ascents.get(key);
    if (a === undefined) {
      a = m.styleAscent(style);
      ascents.set(key, a);
    }
    return a;
  };
  return out;
}

export function layoutDoc(doc: LayoutDoc, measurer: TextMeasurer = sharedMeasurer): LayoutResult {
  const m = ascentPerFont(measurer);
  const W = doc.config.width;
  const st: Engine = {
    doc,
    m,
    W,
    y: 0,
    D: 0,
    afterHeading: false,
    lines: [],
    images: [],
    slots: [],
    breaks: [],
    tops: {},
    splits: [],
    pairs: pairColumns(doc, m, W),
  };
  for (const item of doc.blocks) walkItem(st, item);
  if (st.split) {
    const sp = st.split;
    st.split = undefined;
    closeSide(st, sp.current);
    fitSide(st, sp.current, sp.top);
    finishSplit(st, sp);
  }
  return {
    lines: st.lines,
    images: st.images,
    slots: st.slots,
    totalHeight: st.y,
    width: W,
    breaks: st.breaks,
    tops: st.tops,
    splits: st.splits,
  };
}
