// Calendar arithmetic of the date picker over "yyyy-mm-dd" local dates: the
// month a pop-over opens on, its grid, stepping between months that have a
// choosable day, and moving the focused day with the keys.

export interface Day {
  y: number;
  m: number; // 0 = January
  d: number;
}

export interface Bounds {
  min?: string;
  max?: string;
}

const pad = (n: number, w = 2) => String(n).padStart(w, "0");

export function ymd({ y, m, d }: Day): string {
  return `${pad(y, 4)}-${pad(m + 1)}-${pad(d)}`;
}

export function parseYmd(text: string | undefined | null): Day | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? "");
  if (!match) return null;
  const [y, m, d] = [Number(match[1]), Number(match[2]) - 1, Number(match[3])];
  if (m < 0 || m > 11 || d < 1 || d > daysInMonth(y, m)) return null;
  return { y, m, d };
}

export function daysInMonth(y: number, m: number): number {
  return new Date(y, m + 1, 0).getDate();
}

export function today(now: Date = new Date()): Day {
  return { y: now.getFullYear(), m: now.getMonth(), d: now.getDate() };
}

export function choosable(day: Day, { min, max }: Bounds): boolean {
  const t = ymd(day);
  return (!min || t >= min) && (!max || t <= max);
}

function addDays(day: Day, n: number): Day {
  const dt = new Date(day.y, day.m, day.d + n);
  return { y: dt.getFullYear(), m: dt.getMonth(), d: dt.getDate() };
}

function addMonths(y: number, m: number, n: number): { y: number; m: number } {
  const k = y * 12 + m + n;
  return { y: Math.floor(k / 12), m: ((k % 12) + 12) % 12 };
}

export function firstChoosable(y: number, m: number, bounds: Bounds): Day | null {
  for (let d = 1; d <= daysInMonth(y, m); d++) if (choosable({ y, m, d }, bounds)) return { y, m, d };
  return null;
}

function lastChoosable(y: number, m: number, bounds: Bounds): Day | null {
  for (let d = daysInMonth(y, m); d >= 1; d--) if (choosable({ y, m, d }, bounds)) return { y, m, d };
  return null;
}

// The month shown on opening: the value's, else today's clamped to the bounds.
export function openingMonth(value: string, now: Day, bounds: Bounds): { y: number; m: number } {
  const v = parseYmd(value);
  if (v) return { y: v.y, m: v.m };
  const t = ymd(now);
  const min = parseYmd(bounds.min);
  const max = parseYmd(bounds.max);
  if (min && t < bounds.min!) return { y: min.y, m: min.m };
  if (max && t > bounds.max!) return { y: max.y, m: max.m };
  return { y: now.y, m: now.m };
}

// The nearest month in that direction with a choosable day, or null.
export function stepMonth(y: number, m: number, dir: 1 | -1, bounds: Bounds): { y: number; m: number } | null {
  let at = addMonths(y, m, dir);
  const min = parseYmd(bounds.min);
  const max = parseYmd(bounds.max);
  // A month wholly outside the bounds jumps to the bound's own month.
  if (dir > 0 && min && ymd({ ...at, d: daysInMonth(at.y, at.m) }) < bounds.min!) at = { y: min.y, m: min.m };
  if (dir < 0 && max && ymd({ ...at, d: 1 }) > bounds.max!) at = { y: max.y, m: max.m };
  return firstChoosable(at.y, at.m, bounds) ? at : null;
}

// The grid of a month from Sunday: blanks (null) before the first day.
export function monthCells(y: number, m: number): (Day | null)[] {
  const lead = new Date(y, m, 1).getDay();
  const cells: (Day | null)[] = Array.from({ length: lead }, () => null);
  for (let d = 1; d <= daysInMonth(y, m); d++) cells.push({ y, m, d });
  return cells;
}

export type DayKey = "ArrowLeft" | "ArrowRight" | "ArrowUp" | "ArrowDown" | "PageUp" | "PageDown";

// Where a key moves the focused day; a move onto a day that cannot be chosen
// does not happen.
export function moveFocus(day: Day, key: DayKey, bounds: Bounds): Day {
  const by: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };
  if (key in by) {
    const next = addDays(day, by[key]);
    return choosable(next, bounds) ? next : day;
  }
  const month = stepMonth(day.y, day.m, key === "PageUp" ? -1 : 1, bounds);
  return (month && firstChoosable(month.y, month.m, bounds)) ?? day;
}

// The day that takes the focus in a shown month: the value, today, else the
// month's first choosable day.
export function focusDayIn(y: number, m: number, value: string, now: Day, bounds: Bounds): Day | null {
  for (const d of [parseYmd(value), now]) if (d && d.y === y && d.m === m && choosable(d, bounds)) return d;
  return firstChoosable(y, m, bounds) ?? lastChoosable(y, m, bounds);
}

const asDate = ({ y, m, d }: Day) => new Date(y, m, d);

export function dayInWords(day: Day, locale?: string): string {
  return asDate(day).toLocaleDateString(locale, { weekday: "long", month: "long", day: "numeric" });
}

export function monthInWords(y: number, m: number, locale?: string): string {
  return new Date(y, m, 1).toLocaleDateString(locale, { month: "long", year: "numeric" });
}

export function narrowWeekdays(locale?: string): string[] {
  // 2023-01-01 was a Sunday.
  return Array.from({ length: 7 }, (_, i) =>
    new Date(2023, 0, 1 + i).toLocaleDateString(locale, { weekday: "narrow" }),
  );
}
