// What a call sheet's first rows say about when it is: the shooting date, the
// episodes it covers and, for block shoots, which day of how many each
// episode is on.
import type { EpisodeDay } from "./intakeTypes";

type Grid = readonly (readonly string[])[];

const headRows = 15;

function cellText(cell: unknown): string {
  return cell === null || cell === undefined ? "" : String(cell);
}

/** The first rows as text: a row's filled cells joined by two spaces, one row a line. */
function headText(grid: Grid): string {
  return grid
    .slice(0, headRows)
    .map((row) =>
      Array.from(row, cellText)
        .filter((c) => c.trim() !== "")
        .join("  "),
    )
    .join("\n");
}

const monthWord = String.raw`\b(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)\p{L}*`;
const months = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];
const monthOf = (word: string) => months.indexOf(word.toLowerCase()) + 1;

const namedFull = new RegExp(String.raw`${monthWord}\.?\s+(\d{1,2})(?:st|nd|rd|th)?,?\s+(\d{4})(?!\d)`, "iu");
const numeric = /(?<!\d)(\d{1,2})\/(\d{1,2})\/(\d{4}|\d{2})(?!\d)/;
const namedDay = new RegExp(String.raw`${monthWord}\.?\s+(\d{1,2})(?:st|nd|rd|th)?(?!\d)`, "iu");
const namedOrdinal = new RegExp(
  String.raw`${monthWord}[\s\S]{0,120}?(?<![\d:/])(\d{1,2})(?:st|nd|rd|th)(?![\p{L}\d])`,
  "iu",
);
const loneYear = /(?:^|(?<= ))(20\d\d)(?=[ ,]|$)/m;

function written(year: number, month: number, day: number): string | undefined {
  if (month < 1 || month > 12 || day < 1 || day > 31) return undefined;
  return `${year}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

/** The call-sheet date as yyyy-mm-dd, month first for numeric dates. */
export function callSheetDate(grid: Grid): string | undefined {
  const text = headText(grid);
  const named = namedFull.exec(text);
  const num = numeric.exec(text);
  if (named && (!num || named.index <= num.index)) return written(+named[3], monthOf(named[1]), +named[2]);
  if (num) {
    const y = num[3].length === 2 ? 2000 + +num[3] : +num[3];
    return written(y, +num[1], +num[2]);
  }
  const day = namedDay.exec(text) ?? namedOrdinal.exec(text);
  const year = loneYear.exec(text);
  if (!day || !year) return undefined;
  return written(+year[1], monthOf(day[1]), +day[2]);
}

const episodeList = new RegExp(
  String.raw`\b(?:episodes?|eps?)(?![a-z])\.?\s*(?:#|no\b\.?)?\s*:?\s*` +
    String.raw`(#?\s*\d{1,3}(?:\s*(?:\/|&|,|\+|\band\b)\s*#?\s*\d{1,3})*)(?!\d|[:.-]\d)`,
  "gi",
);
const seasonEpisode = /\bS\d{1,2} *E(\d{1,3})(?!\d)/gi;

function episodeValue(n: number): number | undefined {
  const e = n % 100;
  return e === 0 ? undefined : e;
}

function sortedUnique(numbers: Iterable<number | undefined>): number[] {
  return [...new Set([...numbers].filter((n): n is number => n !== undefined))].sort((a, b) => a - b);
}

function episodesIn(text: string): number[] {
  const found: (number | undefined)[] = [];
  for (const m of text.matchAll(episodeList)) {
    for (const d of m[1].match(/\d{1,3}/g) ?? []) found.push(episodeValue(+d));
  }
  for (const m of text.matchAll(seasonEpisode)) found.push(episodeValue(+m[1]));
  return sortedUnique(found);
}

const episodeDayLine = /^(\d{3,4})\s*[-\u2013]\s*(\d{1,3})\s+of\s+(\d{1,3})$/i;

/** Lines such as "103 - 2 of 8": episode 3 on day 2 of 8; the first line per episode counts. */
export function readEpisodeDays(grid: Grid): EpisodeDay[] {
  const out: EpisodeDay[] = [];
  for (const row of grid.slice(0, headRows)) {
    for (const cell of row) {
      for (const line of cellText(cell).split(/\r\n|\r|\n/)) {
        const m = episodeDayLine.exec(line.trim());
        if (!m) continue;
        const episode = episodeValue(+m[1]);
        if (episode === undefined || out.some((d) => d.episode === episode)) continue;
        out.push({ episode, day: +m[2], of: +m[3] });
      }
    }
  }
  return out;
}

/** Episode numbers from the first rows, else their episode-day lines, else the file name. */
export function findEpisodes(grid: Grid, fileName = ""): number[] | undefined {
  const inSheet = episodesIn(headText(grid));
  if (inSheet.length) return inSheet;
  const days = sortedUnique(readEpisodeDays(grid).map((d) => d.episode));
  if (days.length) return days;
  const bare = fileName.replace(/\.[^.]*$/, "").replace(/[_.-]+/g, " ");
  const inName = bare ? episodesIn(bare) : [];
  return inName.length ? inName : undefined;
}
