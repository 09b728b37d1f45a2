// Where a title ranks: roles that match, a title's rank among the lexicon's and
// in its department, the row a new title goes after, and the section of the
// roll a person or a block belongs to.

import { animatedDepartmentOrder, documentaryDepartmentOrder, standardDepartments } from "../model/departments";
import type { Block, Roll } from "../model/roll";
import { departmentOf } from "../lexicon/crewVocabulary";
import { headCreditLabels } from "../lexicon/titlesHead";
import {
  findTitle,
  headCreditTable,
  lookupTitle,
  titleKey,
  titleLexicon,
  titleRank as lexiconPosition,
} from "../lexicon/titles";
import { canonicalTitle, notSortedHeading, type MergedPerson } from "./mergeReads";

export const castWord = /\bcast\b/i;

export interface DayInfo {
  days: number;
  of?: number;
}

// ---------------------------------------------------------------- titles

const bareTitle = (t: string) =>
  t
    .replace(/:.*$/, "")
    .replace(/\s*\([^)]*\)\s*$/, "")
    .trim();
const labelNorm = (t: string) => t.trim().toLowerCase().replace(/s$/, "");
const headLabels = new Set(headCreditTable.flatMap((r) => [r.label, r.plural ?? r.label]).map(labelNorm));

function headForms(title: string): string[] {
  return headCreditLabels(title)
    .flatMap((l) => [l.label, l.plural ?? l.label])
    .map(labelNorm);
}

/** Whether two titles name the same credit. */
export function rolesMatch(a: string, b: string): boolean {
  if ((a ?? "").trim() === "" || (b ?? "").trim() === "") return true;
  if (canonicalTitle(a) === canonicalTitle(b)) return true;
  const ba = bareTitle(a);
  const bb = bareTitle(b);
  if (ba !== "" && bb !== "" && canonicalTitle(ba) === canonicalTitle(bb)) return true;
  for (const [x, y] of [
    [a, b],
    [b, a],
  ]) {
    if (!headLabels.has(labelNorm(x))) continue;
    if (labelNorm(x) === labelNorm(y) || headForms(y).includes(labelNorm(x))) return true;
  }
  return false;
}

export function titleDepartment(role: string): string | null {
  const m = lookupTitle(role);
  return m && !m.regional ? m.entry.department : null;
}

// ---------------------------------------------------------------- ranks

const rankStopWords = new Set([
  "and",
  "of",
  "the",
  "to",
  "a",
  "key",
  "head",
  "additional",
  "assistant",
  "assistants",
  "technician",
  "technicians",
  "operator",
  "operators",
  "coordinator",
  "manager",
  "supervisor",
  "department",
  "chief",
  "senior",
  "junior",
  "lead",
  "set",
  "production",
]);
const lexiconWords = titleLexicon.map((entry) => ({
  entry,
  words: new Set(
    titleKey(entry.title)
      .split(" ")
      .filter((w) => w !== "" && !rankStopWords.has(w)),
  ),
}));
const rankMemo = new Map<string, number | null>();

/** Where a title sits in the lexicon's order, so rows of one section follow it; null when unknown. */
export function titleRank(title: string, department = ""): number | null {
  const memoKey = `${title}\u0001${department}`;
  if (rankMemo.has(memoKey)) return rankMemo.get(memoKey)!;
  const t = title.replace(/^local\s+/i, "").trim();
  let rank: number | null = null;
  const found = t === "" ? null : findTitle(t);
  if (found) {
    rank = lexiconPosition(found.entry) + (found.form?.title.startsWith("Additional") ? 0.5 : 0);
  } else if (t !== "") {
    const words = titleKey(t)
      .split(" ")
      .filter((w) => w !== "" && !rankStopWords.has(w));
    let best = 1;
    let bestEntry: (typeof lexiconWords)[number]["entry"] | undefined;
    for (const { entry, words: ew } of lexiconWords) {
      let shared = 0;
      for (const w of words) if (ew.has(w)) shared++;
      if (
        shared > best ||
        (shared === best && bestEntry && bestEntry.department !== department && entry.department === department)
      ) {
        if (shared >= 2) {
          best = shared;
          bestEntry = entry;
        }
      }
    }
    if (bestEntry) rank = lexiconPosition(bestEntry);
  }
  if (rankMemo.size > 20000) rankMemo.clear();
  rankMemo.set(memoKey, rank);
  return rank;
}

export interface WorkRow {
  id: string;
  role: string;
  name: string;
  carried: string;
  planned: boolean;
  day?: DayInfo;
  personId?: string;
  learned?: boolean;
  dayPlayer?: boolean;
  firstSeen?: number;
}

const canonicalMemo = new Map<string, string>();

export function carriedKey(title: string, section: string): string {
  if (title === "") return "";
  if (section === "EQUIPMENT & SERVICES") return titleKey(title);
  let key = canonicalMemo.get(title);
  if (key === undefined) {
    if (canonicalMemo.size > 20000) canonicalMemo.clear();
    key = canonicalTitle(title);
    canonicalMemo.set(title, key);
  }
  return key;
}

/** Where a row of `title` goes in a section's rows: after that title's rows, else by title rank, else last. */
export function insertIndex(rows: readonly { role: string; carried?: string }[], title: string, section = ""): number {
  const want = carriedKey(title, section);
  let carried = "";
  let last = -1;
  let carriedAs = "";
  for (let i = 0; i < rows.length; i++) {
    const r = rows[i];
    const next = r.carried ?? ((r.role ?? "").trim() !== "" ? r.role : carried);
    if (next !== carried) {
      carried = next;
      carriedAs = carriedKey(carried, section);
    }
    if (carried !== "" && carriedAs === want) last = i;
  }
  if (last >= 0) return last + 1;
  const mine = titleRank(title);
  if (mine !== null) {
    carried = "";
    let theirs: number | null = null;
    for (let i = 0; i < rows.length; i++) {
      const r = rows[i];
      const next = r.carried ?? ((r.role ?? "").trim() !== "" ? r.role : carried);
      if (next !== carried) {
        carried = next;
        theirs = carried === "" ? null : titleRank(carried);
      }
      if (theirs !== null && theirs > mine) return i;
    }
  }
  return rows.length;
}

// ---------------------------------------------------------------- sections

type PictureKind = Roll["picture"];

export function departmentOrder(picture: PictureKind): readonly string[] {
  if (picture === "animated") return animatedDepartmentOrder;
  if (picture === "documentary") return documentaryDepartmentOrder;
  return standardDepartments;
}

const recreationCast = /\b(?:recreations?|re-?enactments?|reconstructions?|drama|dramati[sz]ations?)\b.*\bcast\b/i;

/** The section an existing block stands for. */
export function blockSection(block: Pick<Block, "heading">, picture?: PictureKind): string {
  const heading = (block.heading ?? "").trim();
  const upper = heading.toUpperCase();
  if (recreationCast.test(heading) || (picture === "documentary" && upper === "CAST")) return "RECREATIONS CAST";
  if (castWord.test(heading) || upper === "FEATURING") return "CAST";
  if (
    departmentOrder(picture).includes(upper) ||
    /^visual effects by\b/i.test(heading) ||
    standardDepartments.includes(upper)
  ) {
    return upper;
  }
  return departmentOf(heading) ?? "";
}

/** The section a person belongs in, before units, vendors and learned sections. */
export function personSection(person: Pick<MergedPerson, "kind" | "department" | "role">): string {
  if (person.kind === "cast") return "CAST";
  if (person.department === "" && /^voice actors?\b/i.test(person.role.trim())) return "DUBBING";
  if (person.department === "PRODUCTION") {
    const d = titleDepartment(person.role);
    if (d !== null && d !== "PRODUCTION") return "PRODUCTION OFFICE";
  }
  return person.department || notSortedHeading;
}

export interface Ranks {
  order: readonly string[];
  vendors: string[];
  units: string[];
}

export function sectionRank(section: string, ranks: Ranks): number {
  const at = ranks.order.indexOf(section);
  if (at >= 0) return at;
  if (section.startsWith("VISUAL EFFECTS BY ")) {
    const i = ranks.vendors.indexOf(section);
    return ranks.order.indexOf("VISUAL EFFECTS") + 0.5 + 0.0001 * (i < 0 ? ranks.vendors.length : i);
  }
  if (section.endsWith(" UNIT")) {
    const i = ranks.units.indexOf(section);
    return ranks.order.indexOf("POST PRODUCTION") - 0.5 + 0.001 * (i < 0 ? ranks.units.length : i);
  }
  if (section === notSortedHeading) return 3000;
  return 1000;
}
