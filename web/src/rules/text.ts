// Text forms the credit rules share: word tests that know accented letters, the
// texts of a block, names split from a line, initials, second-unit sections,
// music blocks and the director's credit.

import { blockPhase, departmentPhases } from "../model/phases";
import type { Block, PairRow } from "../model/roll";
import { isPlaceholderName } from "../model/roll";

const B = "(?<![\\p{L}\\p{N}_])";
const E = "(?![\\p{L}\\p{N}_])";

/** A case-insensitive test for whole words of `body` (an alternation). */
export function words(body: string): RegExp {
  return new RegExp(`${B}(?:${body})${E}`, "iu");
}

export function collapse(text: string): string {
  return (text ?? "").replace(/\s+/g, " ").trim();
}

export function isBlank(text: string | undefined): boolean {
  return (text ?? "").trim() === "";
}

export function nonBlank(lines: readonly string[]): string[] {
  return lines.filter((l) => !isBlank(l));
}

/** Heading, then the roles of a pairs block, a card's label and lines, a text block's lines. */
export const blockTexts = perBlock(textsOf);

function textsOf(block: Block): string[] {
  const out = [block.heading ?? ""];
  if (block.type === "pairs") out.push(...block.rows.map((r) => r.role ?? ""));
  else if (block.type === "card") out.push(block.label ?? "", ...block.lines);
  else if (block.type === "text") out.push(...block.lines);
  return out.filter((t) => !isBlank(t));
}

/** A line's names: split at commas, "&" and the word "and". */
export function splitNames(line: string): string[] {
  return (line ?? "")
    .split(/,|&|(?<![\p{L}\p{N}_])and(?![\p{L}\p{N}_])/iu)
    .map((s) => s.trim())
    .filter((s) => s !== "");
}

export function isRealName(name: string): boolean {
  return !isBlank(name) && !isPlaceholderName(name);
}

/** Where a name has only an initial: "last" (Jane D.) or "first" (J. Doe). */
export const nameInitial = perText(initialOf);

function initialOf(name: string): "first" | "last" | null {
  const t = (name ?? "").trim();
  if (/\s\p{Lu}\.?$/u.test(t)) return "last";
  if (/^\p{Lu}\.?\s+\S{2,}/u.test(t)) return "first";
  return null;
}

/** Tokens that are only initials or an acronym: J.R., J. R., ABC. */
export function isInitialsOrAcronym(token: string): boolean {
  const t = token.trim();
  return /^(?:\p{L}\.\s?){2,}$/u.test(t) || /^\p{Lu}{2,4}$/u.test(t);
}

const secondUnitWords = words(
  "additional photography|splinter|pick-ups?|pickups|reshoots?|aerial|marine|underwater|version|versión|versão|versione|versie|versjon|wersja|version québécoise|dubbing|doblaje|synchron",
);
const unitWord = words("unit");
const mainUnit = words("(?:first|1st|main) unit");

/** Second-unit and version sections, which the director and DGA card rules pass over. */
export const isSecondUnitSection = perText(secondUnit);

function secondUnit(heading: string): boolean {
  const h = heading ?? "";
  if (secondUnitWords.test(h)) return true;
  if (!unitWord.test(h)) return false;
  const rest = h.replace(new RegExp(mainUnit.source, "giu"), " ");
  return unitWord.test(rest);
}

const musicPhase = departmentPhases.findIndex((p) => p.name === "Music & Sound");

export const isMusicBlock = perBlock((block: Block) => blockPhase(block) === musicPhase);

const notTheDirector = words(
  "assistant|asst|1st|first|second|2nd|unit|art|casting|photography|technical|creative|managing|production|associate|co",
);

/** "Directed by" with no qualifier before it, or the whole text "director". */
export const isDirectorCredit = perText(directorCredit);

function directorCredit(text: string): boolean {
  const t = collapse(text).toLowerCase();
  if (t === "director") return true;
  const at = t.indexOf("directed by");
  if (at < 0) return false;
  return !notTheDirector.test(t.slice(0, at));
}

/** The title of a pairs row: its role, or that of the nearest titled row above. */
export function rowTitle(rows: readonly PairRow[], index: number): string {
  for (let i = index; i >= 0; i--) if (!isBlank(rows[i].role)) return rows[i].role.trim();
  return "";
}

/** Non-blank, non-placeholder names of a titled row and the untitled rows below it, at least 1. */
export function creditCount(rows: readonly PairRow[], index: number): number {
  let n = isRealName(rows[index].name) ? 1 : 0;
  for (let i = index + 1; i < rows.length && isBlank(rows[i].role); i++) if (isRealName(rows[i].name)) n++;
  return Math.max(1, n);
}

export function roundPx(x: number): number {
  return Math.floor(x + 0.5);
}

/** Remembers a block's result while the block object lives: unchanged blocks cost nothing on the next run. */
export function perBlock<T>(fn: (block: Block) => T): (block: Block) => T {
  const cache = new WeakMap<Block, T>();
  return (block) => {
    if (cache.has(block)) return cache.get(block) as T;
    const v = fn(block);
    cache.set(block, v);
    return v;
  };
}

/** Remembers results per text, forgetting them all past `limit` texts. */
export function perText<T>(fn: (text: string) => T, limit = 20000): (text: string) => T {
  const cache = new Map<string, T>();
  return (text) => {
    const had = cache.get(text);
    if (had !== undefined || cache.has(text)) return had as T;
    if (cache.size >= limit) cache.clear();
    const v = fn(text);
    cache.set(text, v);
    return v;
  };
}
