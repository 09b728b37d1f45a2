// The roll's credits as the intake sees them, and how the people read from
// files compare with them: new, credited differently, already there, or missing.

import { nameKey, initialInName, initialMatch, withinEdits } from "../model/nameKeys";
import { isPlaceholderName, type Roll } from "../model/roll";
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

/** Sorts people into new, already credited, credited differently; and credits nobody names. */
export function compareWithRoll(people: readonly PersonToPlace[], roll: Pick<Roll, "blocks">): Comparison {
  const credits = rollCredits(roll).map((credit) => ({ credit, key: nameKey(credit.name), used: false }));
  const out: Comparison = { new: [], different: [], already: [], notInFiles: [] };
  const near = (p: PersonToPlace, c: (typeof credits)[number]) =>
    rolesMatch(p.role, c.credit.role) || (p.department !== "" && creditDepartment(c.credit) === p.department);
  for (const person of people) {
    const key = nameKey(person.name);
    const cast = person.kind === "cast";
    const same = credits.filter((c) => !c.used && c.key === key && c.credit.cast === cast);
    if (same.length > 0) {
      const hit = same.find((c) => c.credit.rowId === undefined || rolesMatch(person.role, c.credit.role));
      const c = hit ?? same[0];
      c.used = true;
      if (hit) out.already.push({ person, credit: c.credit });
      else out.different.push({ person, credit: c.credit, what: "title" });
      continue;
    }
    if (!cast) {
      const castSide = credits.find((c) => c.key === key && c.credit.cast);
      if (castSide) {
        castSide.used = true;
        out.already.push({ person, credit: castSide.credit });
        continue;
      }
    }
    const edits = key.length >= 9 ? 2 : 1;
    const spelled = credits.find(
      (c) => !c.used && c.credit.cast === cast && c.key !== "" && withinEdits(key, c.key, edits) && near(person, c),
    );
    if (spelled) {
      spelled.used = true;
      out.different.push({
        person,
        credit: spelled.credit,
        what: rolesMatch(person.role, spelled.credit.role) ? "spelling" : "both",
      });
      continue;
    }
    const initials = credits.filter(
      (c) =>
        !c.used &&
        c.credit.cast === cast &&
        initialInName(c.credit.name) !== null &&
        initialMatch(c.key, key) &&
        near(person, c),
    );
    if (
      initials.length === 1 &&
      people.filter((o) => o.kind === person.kind && initialMatch(initials[0].key, nameKey(o.name))).length === 1
    ) {
      const c = initials[0];
      c.used = true;
      out.different.push({
        person,
        credit: c.credit,
        what: rolesMatch(person.role, c.credit.role) ? "spelling" : "both",
      });
      continue;
    }
    out.new.push(person);
  }
  out.notInFiles = credits.filter((c) => !c.used).map((c) => c.credit);
  return out;
}

function creditDepartment(credit: RollCredit): string | null {
  return headingDepartment(credit.heading) ?? titleDepartment(credit.role);
}
