// Logo grids: cells are numbered row by row from 0.

import type { Block, LogoItem } from "./roll";

function isCellNumber(slot: unknown): slot is number {
  return typeof slot === "number" && Number.isInteger(slot) && slot >= 0;
}

export function logoGridSlots(
  logos: readonly LogoItem[],
  columns: number,
  gridRows: number,
  cells?: number,
): (LogoItem | null)[] {
  const cols = Math.max(1, Math.floor(columns) || 1);
  const slots: (LogoItem | null)[] = [];
  const placed = new Set<LogoItem>();
  for (const logo of logos) {
    if (isCellNumber(logo.slot) && !slots[logo.slot]) {
      while (slots.length < logo.slot) slots.push(null);
      slots[logo.slot] = logo;
      placed.add(logo);
    }
  }
  let free = 0;
  for (const logo of logos) {
    if (placed.has(logo)) continue;
    while (slots[free]) free++;
    while (slots.length < free) slots.push(null);
    slots[free] = logo;
  }
  for (let i = 0; i < slots.length; i++) if (slots[i] === undefined) slots[i] = null;
  let size: number;
  if (cells !== undefined && cells > 0 && slots.length <= cells) size = cells;
  else size = Math.max(Math.max(1, gridRows) * cols, Math.ceil(slots.length / cols) * cols);
  while (slots.length < size) slots.push(null);
  return slots;
}

export function logoGridRowSizes(columns: number, count: number, cells?: number): number[] {
  const cols = Math.max(1, Math.floor(columns) || 1);
  if (cells !== undefined && cells > 0 && count <= cells) {
    const rows = Math.ceil(cells / cols);
    const small = Math.floor(cells / rows);
    const larger = cells - small * rows;
    return Array.from({ length: rows }, (_, i) => (i < larger ? small + 1 : small));
  }
  const rows = Math.max(1, Math.ceil(count / cols));
  return Array.from({ length: rows }, () => cols);
}

/** Existing logos take their grid cells; each new one the first free cell at or after `startSlot`. */
export function placeLogosAt(
  logos: readonly LogoItem[],
  columns: number,
  gridRows: number,
  cells: number | undefined,
  startSlot: number,
  newLogos: readonly LogoItem[],
): LogoItem[] {
  const slots = logoGridSlots(logos, columns, gridRows, cells);
  const cellOf = new Map<LogoItem, number>();
  slots.forEach((logo, i) => logo && cellOf.set(logo, i));
  const taken = new Set(cellOf.values());
  const out = logos.map((logo) => {
    const cell = cellOf.get(logo)!;
    return logo.slot === cell ? logo : { ...logo, slot: cell };
  });
  let next = Math.max(0, Math.floor(startSlot) || 0);
  for (const logo of newLogos) {
    while (taken.has(next)) next++;
    taken.add(next);
    out.push({ ...logo, slot: next });
  }
  return out;
}

export function swapLogoSlot(
  logos: readonly LogoItem[],
  columns: number,
  gridRows: number,
  cells: number | undefined,
  logoId: string,
  to: number,
): LogoItem[] {
  const slots = logoGridSlots(logos, columns, gridRows, cells);
  const from = slots.findIndex((l) => l?.id === logoId);
  if (from < 0 || to === from || !isCellNumber(to)) return logos as LogoItem[];
  const other = slots[to] ?? null;
  const cellOf = new Map<LogoItem, number>();
  slots.forEach((l, i) => l && cellOf.set(l, i));
  return logos.map((logo) => {
    let cell = cellOf.get(logo)!;
    if (logo === slots[from]) cell = to;
    else if (logo === other) cell = from;
    return logo.slot === cell ? logo : { ...logo, slot: cell };
  });
}

function captionLines(text: string | undefined): string[] {
  if (!text) return [];
  return text
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== "");
}

export function logoCaptionLines(block: Block): string[] {
  if (block.type !== "logo") return [];
  const above = block.captions ?? {};
  const below = block.captionsBelow ?? {};
  const slots = new Set([...Object.keys(above), ...Object.keys(below)]);
  const ordered = [...slots].sort((a, b) => Number(a) - Number(b));
  return ordered.flatMap((slot) => [...captionLines(above[slot]), ...captionLines(below[slot])]);
}
