// Card pagination: a card's layout cut into pages at the engine's break
// candidates, as few pages as possible with the content spread evenly, the
// heading repeated on continuation pages.

import { contdSuffix, type CardSettings } from "../model";
import type { LayoutImage, LayoutLine, LayoutResult, LayoutSlot } from "./types";

export type PageSettings = Pick<CardSettings, "fill" | "contd" | "maxPerCard">;

export interface CardUnit {
  top: number;
  bottom: number;
  lines: number[];
  images: number[];
  slots: number[];
}

export interface CardPage {
  layout: LayoutResult;
  contentHeight: number;
  index: number;
  count: number;
  units: number;
  overflows: boolean;
}

/** How many candidates lie at or above y: a member starting on a candidate opens the next unit. */
function unitIndex(candidates: readonly number[], y: number): number {
  let lo = 0;
  let hi = candidates.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (candidates[mid] <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export function cardUnits(layout: LayoutResult, skipLine = -1): CardUnit[] {
  const candidates = [...new Set(layout.breaks.filter((b) => b !== 0))].sort((a, b) => a - b);
  const units: CardUnit[] = Array.from({ length: candidates.length + 1 }, () => ({
    top: Infinity,
    bottom: -Infinity,
    lines: [],
    images: [],
    slots: [],
  }));
  const add = (u: CardUnit, top: number, bottom: number) => {
    u.top = Math.min(u.top, top);
    u.bottom = Math.max(u.bottom, bottom);
  };
  layout.lines.forEach((l, i) => {
    if (i === skipLine) return;
    const u = units[unitIndex(candidates, l.y)];
    u.lines.push(i);
    add(u, l.y, l.y + l.lineHeight);
  });
  layout.images.forEach((img, i) => {
    const u = units[unitIndex(candidates, img.y)];
    u.images.push(i);
    add(u, img.y, img.y + img.height);
  });
  layout.slots.forEach((s, i) => {
    const u = units[unitIndex(candidates, s.y)];
    u.slots.push(i);
    add(u, s.y, s.y + s.h);
  });
  return units.filter((u) => u.lines.length + u.images.length + u.slots.length > 0);
}

/** Pages as [first, end) ranges of units. */
function pack(units: readonly CardUnit[], height: number, allowance: number, maxPerCard: number): [number, number][] {
  const pages: [number, number][] = [];
  let i = 0;
  while (i < units.length) {
    const cap = pages.length === 0 ? height : Math.max(1, height - allowance);
    const first = i;
    i++;
    while (
      i < units.length &&
      units[i].bottom - units[first].top <= cap &&
      (maxPerCard <= 0 || i - first < maxPerCard)
    ) {
      i++;
    }
    pages.push([first, i]);
  }
  return pages;
}

function emptyPage(layout: LayoutResult): CardPage {
  return {
    layout: { ...layout, lines: [], images: [], slots: [], totalHeight: 0, breaks: [], splits: [], tops: {} },
    contentHeight: 0,
    index: 0,
    count: 1,
    units: 0,
    overflows: false,
  };
}

export function paginateCard(layout: LayoutResult, frameHeight: number, settings: PageSettings): CardPage[] {
  const first = layout.lines[0];
  const heading = first?.ref?.k === "heading" ? first : undefined;
  const repeats = heading !== undefined && settings.contd !== "none";
  const units = cardUnits(layout);
  if (units.length === 0) return [emptyPage(layout)];

  let allowance = 0;
  if (repeats) {
    let topmost = Infinity;
    layout.lines.forEach((l, i) => i > 0 && (topmost = Math.min(topmost, l.y)));
    for (const img of layout.images) topmost = Math.min(topmost, img.y);
    for (const s of layout.slots) topmost = Math.min(topmost, s.y);
    allowance = Number.isFinite(topmost) ? topmost - heading.y : heading.lineHeight;
  }
  const P = frameHeight * settings.fill;
  const maxPer = settings.maxPerCard ?? 0;
  let pages = pack(units, P, allowance, maxPer);
  if (pages.length > 1) {
    const target = pages.length;
    let lo = 1;
    let hi = Math.ceil(P);
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (pack(units, mid, allowance, maxPer).length <= target) hi = mid;
      else lo = mid + 1;
    }
    const even = pack(units, lo, allowance, maxPer);
    if (even.length <= target) pages = even;
  }

  return pages.map(([from, to], index) => {
    const own = units.slice(from, to);
    const T = own[0].top;
    const B = Math.max(...own.map((u) => u.bottom));
    const withHeading = index > 0 && repeats;
    const start = withHeading ? allowance : 0;
    const dy = start - T;
    const lines: LayoutLine[] = [];
    if (withHeading) {
      const text = settings.contd === "suffix" ? heading.text + contdSuffix : heading.text;
      lines.push({ ...heading, text, y: 0 });
    }
    const lineIdx = own.flatMap((u) => u.lines).sort((a, b) => a - b);
    const imageIdx = own.flatMap((u) => u.images).sort((a, b) => a - b);
    const slotIdx = own.flatMap((u) => u.slots).sort((a, b) => a - b);
    for (const i of lineIdx) lines.push({ ...layout.lines[i], y: layout.lines[i].y + dy });
    const images: LayoutImage[] = imageIdx.map((i) => ({ ...layout.images[i], y: layout.images[i].y + dy }));
    const slots: LayoutSlot[] = slotIdx.map((i) => ({ ...layout.slots[i], y: layout.slots[i].y + dy }));
    const contentHeight = B - T + start;
    const tops: Record<string, number> = {};
    for (const [id, y] of Object.entries(layout.tops)) tops[id] = y + dy;
    const splits = layout.splits
      .filter((s) => s.top >= T - 0.5 && s.top < B)
      .map((s) => ({
        ...s,
        top: s.top + dy,
        bottom: s.bottom + dy,
        lanes: {
          left: { ...s.lanes.left, lines: [0, 0] as [number, number], images: [0, 0] as [number, number] },
          right: { ...s.lanes.right, lines: [0, 0] as [number, number], images: [0, 0] as [number, number] },
        },
      }));
    return {
      layout: { ...layout, lines, images, slots, totalHeight: contentHeight, breaks: [], tops, splits },
      contentHeight,
      index,
      count: pages.length,
      units: own.length,
      overflows: contentHeight > P + 0.5,
    };
  });
}
