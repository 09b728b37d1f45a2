// Cell helpers every grid reader shares: a cell's lines and text, the tests for
// blank, time, phone and e-mail cells, the addresses in a cell, the comparison
// key of a cell, a one-typo comparison and a bounded memory for pure lookups.

/** A grid cell as the readers get it from spreadsheets, PDFs and text files. */
export type Cell = string | number | boolean | null | undefined | Date;

// No-break space, the directional marks and the zero-width space read as spaces.
const oddSpaces = /[\u00a0\u202a-\u202e\u200b]/g;

/** The cell's lines: trimmed, inner spaces collapsed, empty lines dropped; beside
 * a line of something else, time, phone and e-mail lines are dropped. */
// A cell that is one tidy line already (most cells of a large sheet) is its own line.
const untidy = /[\r\n\u2028\u2029\u00a0\u202a-\u202e\u200b\t\f\v]| {2}|^\s|\s$/;

/** The cell's text when it is one tidy line, else null (its lines then come from `cellLines`). */
export function tidyLine(cell: unknown): string | null {
  const text = cell === null || cell === undefined ? "" : String(cell);
  return text !== "" && !untidy.test(text) ? text : null;
}

export function cellLines(cell: unknown): string[] {
  const text = cell === null || cell === undefined ? "" : String(cell);
  if (text === "") return [];
  if (!untidy.test(text)) return [text];
  const lines: string[] = [];
  for (const raw of text.replace(oddSpaces, " ").split(/\r\n|\r|\n|\u2028|\u2029/)) {
    const line = raw.replace(/[ \t\f\v]+/g, " ").trim();
    if (line) lines.push(line);
  }
  if (lines.length < 2) return lines;
  const contact = (line: string) => isTimeCell(line) || isPhoneCell(line) || isEmailCell(line);
  if (lines.every(contact)) return lines;
  return lines.filter((line) => !contact(line));
}

/** The cell's lines joined with single spaces. */
export function cellText(cell: unknown): string {
  return tidyLine(cell) ?? cellLines(cell).join(" ");
}

/** Empty, or nothing but dashes, underscores, dots, bullets and spaces. */
export function isBlankCell(text: string): boolean {
  return /^[\s\-\u2013\u2014_.\u00b7\u2022]*$/.test(text);
}

const clockSuffix = String.raw`(?:\s*(?:a\.m\.|p\.m\.|am|pm|a|p))`;
// Whatever follows a time must not run on into letters or digits ("7:00pmx").
const trailing = String.raw`(?:[^a-z0-9][\s\S]*)?`;
const clockTime = new RegExp(String.raw`^\d{1,2}:\d{2}(?::\d{2})?${clockSuffix}?${trailing}$`, "i");
const shortTime = new RegExp(String.raw`^\d{1,4}${clockSuffix}$`, "i");
const callCodes = new Set(["o/c", "n/c", "oc", "nc", "rts", "on call", "w/n"]);

/** A call time: 7:00, 7:00 am, 730p, 6a, or a call code such as o/c or rts. */
// Asked of most cells of a sheet, several times over: each text is answered once.
export const isTimeCell: (text: string) => boolean = memoize((text: string): boolean => {
  const t = text.trim();
  return clockTime.test(t) || shortTime.test(t) || callCodes.has(t.toLowerCase());
});

/** Only phone characters, with at least seven digits. */
export function isPhoneCell(text: string): boolean {
  const t = text.trim();
  if (!/^[\d\s+().\-x#]+$/i.test(t)) return false;
  let digits = 0;
  for (const c of t) if (c >= "0" && c <= "9") digits++;
  return digits >= 7;
}

/** Holds an address: an "@" with a dot after it, no spaces around either. */
export function isEmailCell(text: string): boolean {
  return /[^\s@]@[^\s@]*[^\s@.]\.[^\s@]/.test(text);
}

const addressBreak = /[\s<>(),;]+/;

/** The e-mail addresses in a text: a run without spaces, "@" or brackets, "@", and a
 * run holding a dot with something on both sides. Found by splitting, in time
 * linear in the text, where one pattern over the whole text would try every start. */
export function emailAddresses(text: string): string[] {
  const found: string[] = [];
  if (!text.includes("@")) return found;
  for (const token of text.split(addressBreak)) {
    const parts = token.split("@");
    for (let k = 0; k + 1 < parts.length; k++) {
      const [user, host] = [parts[k], parts[k + 1]];
      const dot = host.indexOf(".", 1);
      if (user && dot > 0 && dot < host.length - 1) {
        found.push(`${user}@${host}`);
        k++;
      }
    }
  }
  return found;
}

const addressStop = /[\s@]/;

/** Something, "@", a run with a dot inside and a character after it: looked at from each "@"
 * alone, so a long cell costs one pass rather than a pass from every character. */
export function holdsAddress(text: string): boolean {
  for (let at = text.indexOf("@"); at >= 0; at = text.indexOf("@", at + 1)) {
    if (at === 0 || addressStop.test(text[at - 1])) continue;
    for (let i = at + 1; i < text.length - 1 && !addressStop.test(text[i]); i++) {
      if (i > at + 1 && text[i] === "." && /\S/.test(text[i + 1])) return true;
    }
  }
  return false;
}

/** The comparison key of a cell: lower case, "&" as "and", punctuation as spaces. */
export function matchKey(text: string): string {
  const lower = text.toLowerCase();
  if (isAscii(lower)) return asciiMatchKey(lower);
  return lower
    .replace(/&/g, " and ")
    .replace(/[^\p{L}\p{M}\p{N}#]+/gu, " ")
    .trim();
}

const beyondAscii = /[\u0080-\uffff]/;

/** Only ASCII characters: such texts take the readers' one-pass keys. */
export function isAscii(text: string): boolean {
  return !beyondAscii.test(text);
}

const keptInKey = (c: number) => (c >= 0x61 && c <= 0x7a) || (c >= 0x30 && c <= 0x39) || c === 0x23;

/** The key of lower-cased ASCII text in one pass: its runs of letters, digits and "#", each "&" as "and". */
function asciiMatchKey(lower: string): string {
  return asciiRuns(lower.includes("&") ? lower.replaceAll("&", " and ") : lower, keptInKey).join(" ");
}

/**
 * The runs of kept characters in ASCII text, in one pass where a chain of
 * patterns would copy the text at every step; a character for which `joins`
 * holds (given the text and its place) joins the runs either side of it.
 */
export function asciiRuns(
  s: string,
  kept: (c: number) => boolean,
  joins?: (s: string, at: number) => boolean,
): string[] {
  const out: string[] = [];
  let run = "";
  let from = -1;
  for (let i = 0; i <= s.length; i++) {
    const c = i < s.length ? s.charCodeAt(i) : 0x20;
    if (kept(c)) {
      if (from < 0) from = i;
      continue;
    }
    if (from >= 0 && joins?.(s, i)) {
      run += s.slice(from, i);
      from = i + 1;
      continue;
    }
    if (from >= 0) {
      out.push(run + s.slice(from, i));
      run = "";
      from = -1;
    }
  }
  return out;
}

/** At most one typo apart: a missing or extra character, a swap of two
 * neighbours or one wrong character. Words under six characters must be equal. */
export function oneEditApart(a: string, b: string): boolean {
  if (a === b) return true;
  const aShorter = a.length <= b.length;
  const short = aShorter ? a : b;
  const long = aShorter ? b : a;
  if (short.length < 6 || long.length - short.length > 1) return false;
  let i = 0;
  while (i < short.length && short[i] === long[i]) i++;
  if (short.length !== long.length) return sameFrom(short, i, long, i + 1);
  if (sameFrom(short, i + 1, long, i + 1)) return true;
  return short[i] === long[i + 1] && short[i + 1] === long[i] && sameFrom(short, i + 2, long, i + 2);
}

/** `x.slice(xi) === y.slice(yi)`, compared in place: the typo search tries many labels per text. */
function sameFrom(x: string, xi: number, y: string, yi: number): boolean {
  if (Math.max(0, x.length - xi) !== Math.max(0, y.length - yi)) return false;
  for (; xi < x.length; xi++, yi++) if (x.charCodeAt(xi) !== y.charCodeAt(yi)) return false;
  return true;
}

/** Remembers a pure function's results per argument, undefined results too; the
 * memory starts afresh when it is full and a new argument comes. */
export function memoize<A, R>(f: (arg: A) => R, limit = 100_000): (arg: A) => R {
  const memory = new Map<A, R>();
  return (arg: A) => {
    const known = memory.get(arg);
    if (known !== undefined || memory.has(arg)) return known as R;
    if (memory.size > limit) memory.clear();
    const result = f(arg);
    memory.set(arg, result);
    return result;
  };
}
