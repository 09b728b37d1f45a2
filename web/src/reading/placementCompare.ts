// The roll's credits as the intake sees them, and how the people read from
// files compare with them: new, credited differently, already there, or missing.

import { nameKey, initialInName, initialMatch, withinEdits } from "../model/nameKeys";
import { isPlaceholderName, type Block, type Roll } from "../model/roll";
import { headingDepartment } from "../lexicon/crewVocabulary";
import type { MergedPerson } from "./mergeReads";
import { castWord, rolesMatch, titleDepartment } from "./placementRanks";

export interface RollCredit {
  blockId: string;
  rowId?: string;
  heading: string;
  role: string;
  name: string;
  cast: boolean;
}

export interface Comparison {
  new: PersonToPlace[];
  different: { person: PersonToPlace; credit: RollCredit; what: "title" | "spelling" | "both" }[];
  already: { person: PersonToPlace; credit: RollCredit }[];
  notInFiles: RollCredit[];
}

/** A merged person on its way into the roll, with what learning changed. */
export interface PersonToPlace extends MergedPerson {
  section?: string;
  titleLearned?: boolean;
  read?: { role: string; department: string };
}
// ---------------------------------------------------------------- roll credits

// A starter template's "Name" stands for nobody.
const hasName = (name: string | undefined) => (name ?? "").trim() !== "" && !isPlaceholderName(name ?? "");

/** Every credit of the roll in block and row order; pairs titles carried down. */
export function rollCredits(roll: Pick<Roll, "blocks">): RollCredit[] {
  const out: RollCredit[] = [];
  for (const block of roll.blocks) {
    const cast = castWord.test(block.heading ?? "");
    if (block.type === "pairs") {
      let carried = "";
      for (const row of block.rows) {
        if ((row.role ?? "").trim() !== "") carried = row.role;
        if (!hasName(row.name)) continue;
        out.push({ blockId: block.id, rowId: row.id, heading: block.heading, role: carried, name: row.name, cast });
      }
    } else if (block.type === "names") {
      for (const row of block.rows) {
        if (!hasName(row.name)) continue;
        out.push({ blockId: block.id, rowId: row.id, heading: block.heading, role: "", name: row.name, cast });
      }
    } else if (block.type === "card" && (block.label ?? "").trim() !== "") {
      for (const line of block.lines) {
        if (!hasName(line)) continue;
        out.push({ blockId: block.id, heading: block.heading, role: block.label, name: line, cast: false });
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------- comparison

/** A roll credit with what the comparison asks of it, worked out once. */
interface IndexedCredit {
  credit: RollCredit;
  key: string;
  letters: number;
  initial: boolean;
  department?: string | null;
}

/** The credits a person could take, in roll order, before any is taken by someone earlier. */
interface Candidates {
  same: { at: number; roleFits: boolean }[];
  castSide: number;
  spelled: number[];
  initials: number[];
}

interface CreditIndex {
  credits: IndexedCredit[];
  byKey: Map<string, number[]>;
  withInitial: number[];
  keys: Map<string, string>;
  people: Map<string, Candidates>;
}

// Kept per block list: a change of answers compares the same people against the same credits.
const indexes = new WeakMap<readonly Block[], CreditIndex>();

/** One bit per letter a name key holds (letters past z share bits). */
function lettersOf(key: string): number {
  let bits = 0;
  for (let i = 0; i < key.length; i++) {
    const c = key.charCodeAt(i);
    if (c === 32) continue;
    bits |= 1 << (c >= 97 && c <= 122 ? c - 97 : 26 + (c % 6));
  }
  return bits;
}

function bitCount(x: number): number {
  let v = x - ((x >>> 1) & 0x55555555);
  v = (v & 0x33333333) + ((v >>> 2) & 0x33333333);
  return (((v + (v >>> 4)) & 0x0f0f0f0f) * 0x01010101) >>> 24;
}

function indexOf(roll: Pick<Roll, "blocks">): CreditIndex {
  let index = indexes.get(roll.blocks);
  if (index) return index;
  const credits = rollCredits(roll).map((credit) => {
    const key = nameKey(credit.name);
    return { credit, key, letters: lettersOf(key), initial: initialInName(credit.name) !== null };
  });
  const byKey = new Map<string, number[]>();
  credits.forEach((c, i) => {
    const list = byKey.get(c.key);
    if (list) list.push(i);
    else byKey.set(c.key, [i]);
  });
  const withInitial = credits.flatMap((c, i) => (c.initial ? [i] : []));
  index = { credits, byKey, withInitial, keys: new Map(), people: new Map() };
  indexes.set(roll.blocks, index);
  return index;
}

function keyOf(index: CreditIndex, name: string): string {
  let key = index.keys.get(name);
  if (key === undefined) index.keys.set(name, (key = nameKey(name)));
  return key;
}

function departmentOf(c: IndexedCredit): string | null {
  if (c.department === undefined) c.department = creditDepartment(c.credit);
  return c.department;
}

function candidatesOf(index: CreditIndex, person: PersonToPlace, key: string): Candidates {
  const cast = person.kind === "cast";
  const sign = `${cast ? "c" : "p"}\u0001${key}\u0001${person.role}\u0001${person.department}`;
  const known = index.people.get(sign);
  if (known) return known;
  const { credits } = index;
  const near = (c: IndexedCredit) =>
    rolesMatch(person.role, c.credit.role) || (person.department !== "" && departmentOf(c) === person.department);
  const sameKey = index.byKey.get(key) ?? [];
  const same = sameKey
    .filter((i) => credits[i].credit.cast === cast)
    .map((at) => ({
      at,
      roleFits: credits[at].credit.rowId === undefined || rolesMatch(person.role, credits[at].credit.role),
    }));
  const castSide = cast ? -1 : (sameKey.find((i) => credits[i].credit.cast) ?? -1);
  const edits = key.length >= 9 ? 2 : 1;
  const letters = lettersOf(key);
  const spelled: number[] = [];
  for (let i = 0; i < credits.length; i++) {
    const c = credits[i];
    // An edit adds or takes away at most two letters, so names further apart in their letters are passed by.
    if (c.credit.cast !== cast || c.key === "" || Math.abs(c.key.length - key.length) > edits) continue;
    if (bitCount(c.letters ^ letters) > 2 * edits) continue;
    if (withinEdits(key, c.key, edits) && near(c)) spelled.push(i);
  }
  const initials = index.withInitial.filter(
    (i) => credits[i].credit.cast === cast && initialMatch(credits[i].key, key) && near(credits[i]),
  );
  const made = { same, castSide, spelled, initials };
  index.people.set(sign, made);
  return made;
}

/** Sorts people into new, already credited, credited differently; and credits nobody names. */
export function compareWithRoll(people: readonly PersonToPlace[], roll: Pick<Roll, "blocks">): Comparison {
  const index = indexOf(roll);
  const { credits } = index;
  const used = new Uint8Array(credits.length);
  const keys = people.map((p) => keyOf(index, p.name));
  const out: Comparison = { new: [], different: [], already: [], notInFiles: [] };
  const firstFree = (list: readonly number[]) => {
    for (const i of list) if (!used[i]) return i;
    return -1;
  };
  people.forEach((person, n) => {
    const key = keys[n];
    const found = candidatesOf(index, person, key);
    // The first free credit of the same name, the first whose title fits if any does.
    let first = -1;
    let fits = -1;
    for (const s of found.same) {
      if (used[s.at]) continue;
      if (first < 0) first = s.at;
      if (s.roleFits) {
        fits = s.at;
        break;
      }
    }
    if (first >= 0) {
      const at = fits >= 0 ? fits : first;
      used[at] = 1;
      if (fits >= 0) out.already.push({ person, credit: credits[at].credit });
      else out.different.push({ person, credit: credits[at].credit, what: "title" });
      return;
    }
    if (found.castSide >= 0) {
      used[found.castSide] = 1;
      out.already.push({ person, credit: credits[found.castSide].credit });
      return;
    }
    const spelled = firstFree(found.spelled);
    if (spelled >= 0) {
      used[spelled] = 1;
      const credit = credits[spelled].credit;
      out.different.push({ person, credit, what: rolesMatch(person.role, credit.role) ? "spelling" : "both" });
      return;
    }
    const initials = found.initials.length ? found.initials.filter((i) => !used[i]) : found.initials;
    if (
      initials.length === 1 &&
      people.filter((o, m) => o.kind === person.kind && initialMatch(credits[initials[0]].key, keys[m])).length === 1
    ) {
      used[initials[0]] = 1;
      const credit = credits[initials[0]].credit;
      out.different.push({ person, credit, what: rolesMatch(person.role, credit.role) ? "spelling" : "both" });
      return;
    }
    out.new.push(person);
  });
  out.notInFiles = credits.filter((_, i) => !used[i]).map((c) => c.credit);
  return out;
}

function creditDepartment(credit: RollCredit): string | null {
  return headingDepartment(credit.heading) ?? titleDepartment(credit.role);
}
