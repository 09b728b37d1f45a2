// Laying out pictures: slideshows and logo grids with their captions and empty
// cells.

import { capWidth, clamp } from "./geometry";
import type { LayoutImage, LogoGridItem, StyledText } from "./types";
import { addLine, box, propose, type Engine } from "./engineState";
import { cellHeight } from "./engineText";

const captionGapFactor = 0.3;

function cropToBox(a: number, b: number): [number, number, number, number] {
  return a > b ? [(1 - b / a) / 2, 0, b / a, 1] : [0, (1 - a / b) / 2, 1, a / b];
}

export function layoutSlideshow(st: Engine, item: LogoGridItem): void {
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

export function layoutLogoGrid(st: Engine, item: LogoGridItem): void {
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
