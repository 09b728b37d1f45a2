// Placing people into the roll: so far the surname sort shared by new sections
// and the "sort names" action of pairs and names blocks.

import { roleRuns } from "./lists";
import type { Block, NameRow, PairRow } from "./roll";

export interface SortReport {
  /** Runs of rows that changed order. */
  groups: number;
  /** Rows that changed place. */
  names: number;
}

export interface Collator {
  compare(a: string, b: string): number;
}

const suffixes = new Set(["jr", "sr", "ii", "iii", "iv", "v", "vi", "md", "phd", "dds", "esq"]);
const particles = new Set([
  "van",
  "von",
  "der",
  "den",
  "de",
  "del",
  "della",
  "di",
  "da",
  "das",
  "dos",
  "du",
  "la",
  "le",
  "los",
  "las",
  "ter",
  "ten",
  "af",
  "av",
  "zu",
  "bin",
  "ibn",
  "al",
  "el",
  "mac",
  "mc",
  "st",
  "st.",
  "san",
  "santa",
]);

let defaultCollator: Intl.Collator | undefined;

function platformCollator(): Collator {
  defaultCollator ??= new Intl.Collator(undefined, { sensitivity: "base", ignorePunctuation: true });
  return defaultCollator;
}

/** Surname first, then the given names; suffixes such as Jr. are set aside. */
export function surnameKey(name: string): string {
  const words = name
    .trim()
    .split(/\s+/)
    .filter((w) => w !== "");
  while (words.length > 1 && suffixes.has(words[words.length - 1].replace(/[.,]/g, "").toLowerCase())) words.pop();
  if (words.length > 0) words[words.length - 1] = words[words.length - 1].replace(/,$/, "");
  if (words.length <= 1) return words.join(" ");
  let start = words.length - 1;
  while (start > 0 && particles.has(words[start - 1].toLowerCase())) start--;
  return [...words.slice(start), ...words.slice(0, start)].join(" ");
}

/** Stable order by surname, empty names last. */
function sortedBySurname<T extends { name: string }>(rows: readonly T[], collator: Collator): T[] {
  const keyed = rows.map((row, index) => ({
    row,
    index,
    key: surnameKey(row.name ?? ""),
    empty: (row.name ?? "").trim() === "",
  }));
  keyed.sort((a, b) => {
    if (a.empty !== b.empty) return a.empty ? 1 : -1;
    return collator.compare(a.key, b.key) || a.index - b.index;
  });
  return keyed.map((k) => k.row);
}

function movedCount<T>(before: readonly T[], after: readonly T[]): number {
  let n = 0;
  for (let i = 0; i < before.length; i++) if (before[i] !== after[i]) n++;
  return n;
}

export function sortNamesBySurname(
  block: Block,
  collator: Collator = platformCollator(),
): { block: Block; report: SortReport } {
  if (block.type === "names") {
    const sorted = sortedBySurname<NameRow>(block.rows, collator);
    const names = movedCount(block.rows, sorted);
    if (names === 0) return { block, report: { groups: 0, names: 0 } };
    return { block: { ...block, rows: sorted }, report: { groups: 1, names } };
  }
  if (block.type !== "pairs") return { block, report: { groups: 0, names: 0 } };
  let groups = 0;
  let names = 0;
  const rows: PairRow[] = [];
  for (const run of roleRuns(block.rows)) {
    const sorted = run.names.length > 1 ? sortedBySurname(run.names, collator) : run.names;
    const moved = movedCount(run.names, sorted);
    if (moved === 0) {
      rows.push(...run.names);
      continue;
    }
    groups++;
    names += moved;
    const role = run.title?.role ?? "";
    sorted.forEach((row, i) => {
      const want = i === 0 ? role : "";
      rows.push(row.role === want ? row : { ...row, role: want });
    });
  }
  if (groups === 0) return { block, report: { groups: 0, names: 0 } };
  return { block: { ...block, rows }, report: { groups, names } };
}
