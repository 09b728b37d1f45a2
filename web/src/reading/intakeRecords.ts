// Operations over a roll's `intake` record: files taken in, answers, people left
// out, where each person was placed, and what the user's later edits of those
// credits teach about titles, sections and names for the next drop.

import { nameKey, questionKey, withinEdits, type IntakeAnswer } from "../model/nameKeys";
import type { AskedQuestion, IntakeRecord, PlacedEntry } from "../model/sources";
import type { Roll } from "../model/roll";
import { canonicalTitle, type MergedPerson } from "./mergeReads";
import { blockSection } from "./placementRanks";
import { rollCredits, type PersonToPlace, type RollCredit } from "./placementCompare";
import { readAddresses, type ReadResult } from "./sources/records";

export interface Learned {
  titles: Record<string, string>;
  sections: Record<string, string>;
  names: Record<string, string>;
  personTitles: Record<string, string>;
  personSections: Record<string, string>;
}

const learnedMaps = ["titles", "sections", "names", "personTitles", "personSections"] as const;

export function emptyLearned(): Learned {
  return { titles: {}, sections: {}, names: {}, personTitles: {}, personSections: {} };
}

function learnedOf(intake: IntakeRecord | undefined): Learned {
  const l = (intake?.learned ?? {}) as Partial<Learned>;
  const out = emptyLearned();
  for (const k of learnedMaps) out[k] = { ...(l[k] ?? {}) };
  return out;
}

/** The kind, the read role's canonical title and the read department: what a learned rule applies to. */
export function ruleKey(kind: string, readRole: string, readDepartment: string): string {
  return `${kind}|${readRole.trim() === "" ? "" : canonicalTitle(readRole)}|${readDepartment}`;
}

export interface RecordIntakeInput {
  results: readonly ReadResult[];
  answers?: Readonly<Record<string, IntakeAnswer>>;
  now: string;
  placed?: readonly PlacedEntry[];
  asked?: readonly AskedQuestion["q"][];
  notPeople?: readonly string[];
  offered?: readonly string[];
  leftOut?: readonly string[];
  settled?: boolean;
}

/** The intake record after a drop was taken into the roll. */
export function recordIntake(intake: IntakeRecord | undefined, input: RecordIntakeInput): IntakeRecord {
  const base: IntakeRecord = intake ?? { files: [], answers: {}, leftOut: [] };
  const files = [...base.files];
  const known = new Set(files.map((f) => f.hash));
  for (const r of input.results) {
    if (r.error || known.has(r.id)) continue;
    known.add(r.id);
    files.push({ hash: r.id, name: r.name, ...(r.day ? { day: r.day } : {}), readAt: input.now });
  }
  const offered = new Set(input.offered ?? []);
  const leftOut = [...new Set([...base.leftOut.filter((id) => !offered.has(id)), ...(input.leftOut ?? [])])];
  const nowPlaced = new Set((input.placed ?? []).map((p) => p.personId));
  const placed = [...(base.placed ?? []).filter((p) => !nowPlaced.has(p.personId)), ...(input.placed ?? [])];

  const addresses: Record<string, string[]> = { ...(base.addresses ?? {}) };
  for (const [key, list] of Object.entries(readAddresses(input.results))) {
    addresses[key] = [...new Set([...list, ...(addresses[key] ?? [])])].slice(0, 3);
  }

  const settledBefore = new Set((base.asked ?? []).filter((a) => a.settled).map((a) => questionKey(a.q)));
  const askedNow = new Set((input.asked ?? []).map(questionKey));
  const asked: AskedQuestion[] = [
    ...(base.asked ?? []).filter((a) => !askedNow.has(questionKey(a.q))),
    ...(input.asked ?? []).map((q) => {
      const settled = (input.settled && q.kind !== "from-line") || settledBefore.has(questionKey(q));
      return settled ? { q, settled: true as const } : { q };
    }),
  ];
  const out: IntakeRecord = {
    ...base,
    files,
    answers: { ...base.answers, ...(input.answers ?? {}) },
    leftOut,
  };
  const notPeople = [...new Set([...(base.notPeople ?? []), ...(input.notPeople ?? [])])];
  if (notPeople.length > 0) out.notPeople = notPeople;
  if (asked.length > 0) out.asked = asked;
  if (placed.length > 0) out.placed = placed;
  if (Object.keys(addresses).length > 0) out.addresses = addresses;
  return out;
}

/** How many of the good results the intake already took in. */
export function countRecordedReads(intake: IntakeRecord | undefined, results: readonly ReadResult[]): number {
  const known = new Set((intake?.files ?? []).map((f) => f.hash));
  return results.filter((r) => !r.error && known.has(r.id)).length;
}

function samePerson(a: string, b: string): boolean {
  const x = nameKey(a);
  const y = nameKey(b);
  if (x === y) return true;
  if (withinEdits(x, y, Math.max(2, Math.floor(Math.min(x.length, y.length) / 4)))) return true;
  const wx = x.split(" ");
  const wy = y.split(" ");
  if (wx.length !== wy.length) return false;
  return wx.every(
    (w, i) =>
      w === wy[i] || (w[0] === wy[i][0] && withinEdits(w, wy[i], Math.min(w.length, wy[i].length) <= 3 ? 1 : 2)),
  );
}

/** What the user's edits of placed credits teach, and who was deleted since. */
export function learnFromRoll(intake: IntakeRecord, roll: Pick<Roll, "blocks" | "picture">): IntakeRecord {
  if (!intake.placed || intake.placed.length === 0) return intake;
  const credits = rollCredits(roll);
  const byRow = new Map(credits.filter((c) => c.rowId).map((c) => [c.rowId!, c]));
  const byBlock = new Map<string, RollCredit[]>();
  for (const c of credits) if (!c.rowId) byBlock.set(c.blockId, [...(byBlock.get(c.blockId) ?? []), c]);
  const blocks = new Map(roll.blocks.map((b) => [b.id, b]));
  const learned = learnedOf(intake);
  const leftOut = new Set(intake.leftOut);
  const tally = new Map<
    string,
    { kind: "titles" | "sections"; kept: number; changed: { person: string; value: string }[] }
  >();
  const count = (kind: "titles" | "sections", key: string, person: string, value: string | null) => {
    const id = `${kind}\u0001${key}`;
    const t = tally.get(id) ?? { kind, kept: 0, changed: [] };
    if (value === null) t.kept++;
    else t.changed.push({ person, value });
    tally.set(id, t);
  };
  const placed: PlacedEntry[] = [];
  for (const p of intake.placed) {
    const own = byRow.get(p.rowId) ?? byBlock.get(p.rowId)?.find((c) => samePerson(c.name, p.name));
    const credit = own && samePerson(own.name, p.name) ? own : credits.find((c) => nameKey(c.name) === nameKey(p.name));
    if (!credit) {
      leftOut.add(p.personId);
      continue;
    }
    if (credit.name !== p.name) learned.names[p.personId] = credit.name;
    const key = ruleKey(p.kind, p.readRole, p.readDepartment);
    if (p.kind === "crew" && credit.rowId && credit.role.trim() !== "") {
      count("titles", key, p.personId, canonicalTitle(credit.role) !== canonicalTitle(p.role) ? credit.role : null);
    }
    const block = blocks.get(credit.blockId);
    const heading = block?.type === "card" ? "" : (block?.heading ?? credit.heading);
    if (credit.rowId)
      count(
        "sections",
        key,
        p.personId,
        heading !== p.heading ? blockSection({ heading }, roll.picture) || heading : null,
      );
    placed.push({
      ...p,
      rowId: credit.rowId ?? credit.blockId,
      blockId: credit.blockId,
      name: credit.name,
      role: credit.role || p.role,
      heading,
    });
  }
  for (const [id, t] of tally) {
    const key = id.slice(id.indexOf("\u0001") + 1);
    const personal = t.kind === "titles" ? learned.personTitles : learned.personSections;
    const values = new Set(t.changed.map((c) => c.value));
    if (t.kept === 0 && t.changed.length >= 2 && values.size === 1) {
      learned[t.kind][key] = t.changed[0].value;
      for (const c of t.changed) delete personal[c.person];
    } else for (const c of t.changed) personal[c.person] = c.value;
  }
  return { ...intake, placed, leftOut: [...leftOut], learned: learned as unknown as IntakeRecord["learned"] };
}

/** People with what earlier productions taught applied; the read role and department kept in `read`. */
export function applyLearned(people: readonly MergedPerson[], intake: IntakeRecord | undefined): PersonToPlace[] {
  const l = learnedOf(intake);
  return people.map((p) => {
    const key = ruleKey(p.kind, p.role, p.department);
    const name = l.names[p.id];
    const title = p.kind === "crew" ? (l.personTitles[p.id] ?? l.titles[key]) : undefined;
    const section = l.personSections[p.id] ?? l.sections[key];
    if (name === undefined && title === undefined && section === undefined) return p;
    const out: PersonToPlace = { ...p, read: { role: p.role, department: p.department } };
    if (name !== undefined) out.name = name;
    if (title !== undefined) {
      out.role = title;
      out.titleLearned = true;
    }
    if (section !== undefined) out.section = section;
    return out;
  });
}

/** What several productions taught, later ones winning. */
export function gatherLearned(
  list: readonly { intake: IntakeRecord | undefined; roll: Pick<Roll, "blocks" | "picture"> }[],
): Learned {
  const out = emptyLearned();
  for (const { intake, roll } of list) {
    if (!intake) continue;
    const l = learnedOf(learnFromRoll(intake, roll));
    for (const k of learnedMaps) Object.assign(out[k], l[k]);
  }
  return out;
}

/** An intake seeded with what other productions taught; its own entries win. */
export function seedLearned(intake: IntakeRecord | undefined, learned: Learned): IntakeRecord {
  const base: IntakeRecord = intake ?? { files: [], answers: {}, leftOut: [] };
  const own = learnedOf(base);
  const out = emptyLearned();
  for (const k of learnedMaps) out[k] = { ...learned[k], ...own[k] };
  return { ...base, learned: out as unknown as IntakeRecord["learned"] };
}
