// All good reads of a drop into one list of people: duplicate sheets of a day
// set aside, shooting days ordered, credits grouped by person across files and
// days, spelling, title and department taken from the most days, day players
// marked, cast ranked by billing, and unsure points left as questions with a
// likely answer. Also the answers applied, and people laid out as new blocks.
import { standardDepartments } from "../model/departments";
import { isFirstName } from "../lexicon/firstNames";
import { departmentOf } from "../lexicon/crewVocabulary";
import { lookupTitle, titleKey, titleLexicon, titleRank } from "../lexicon/titles";
import {
  initialMatch,
  nameKey,
  questionKey,
  withinEdits,
  type IntakeAnswer,
  type IntakeQuestion,
  type SamePersonQuestion,
} from "../model/nameKeys";
import { newBlock, type PairsBlock } from "../model/roll";
import { newId } from "../model/ids";
import type { CreditRead, CrewRead } from "./crew/read";

export {
  initialInName,
  initialMatch,
  likelyAnswers,
  nameKey,
  questionKey,
  questionOptions,
  withinEdits,
} from "../model/nameKeys";
export type { IntakeAnswer, IntakeQuestion, QuestionOption } from "../model/nameKeys";

/** The part of a file's read the merge uses. */
export interface MergeInput {
  id: string;
  name: string;
  modified?: number;
  day?: string;
  episodes?: number[];
  read: CrewRead;
}

export interface Sighting {
  file: string;
  row: number;
  role: string;
  name: string;
  order?: number;
}

export interface MergedPerson {
  id: string;
  kind: "cast" | "crew";
  name: string;
  spellings: { name: string; days: number }[];
  roles: { role: string; days: number; first: number; last: number }[];
  role: string;
  department: string;
  departmentFrom: "title" | "file" | "none";
  days: number;
  /** The distinct day indexes the person was seen on. */
  dayIndexes: number[];
  firstDay: number;
  lastDay: number;
  dayPlayer: boolean;
  shootDays?: number;
  seen: Sighting[];
  uncredited?: true;
  emails?: string[];
  places?: Record<string, number>;
  firstSeen?: number;
}

export interface MergedReads {
  people: MergedPerson[];
  files: { id: string; name: string; day?: string; credits: number; replacedBy?: string }[];
  days: number;
  questions: IntakeQuestion[];
}

interface Entry {
  credit: CreditRead;
  read: MergeInput;
  position: number;
  day: number;
}

export const notSortedHeading = "NOT SORTED";
export const dayPlayerHeading = "ADDITIONAL CREW";

const vehicleEnd =
  /\b(?:truck|stakebed|stake bed|van|shorty|trailer|tractor|honey wagon|cube|sprinter|cargo|tr|convertible)(?: \d+)?$/i;

/** The lexicon's form of a title, else its title key. */
export function canonicalTitle(role: string): string {
  const m = lookupTitle(role);
  return m && !m.regional ? (m.form?.title ?? m.entry.title) : titleKey(role);
}

function isDriverCredit(c: CreditRead): boolean {
  return vehicleEnd.test(c.role.trim()) || lookupTitle(c.role)?.entry.title === "Driver";
}

function dayKey(read: MergeInput): string | undefined {
  const d = read.day?.trim().toLowerCase();
  return d ? d : undefined;
}

function namesOf(read: MergeInput): Set<string> {
  return new Set(read.read.credits.map((c) => nameKey(c.name)).filter(Boolean));
}

/** Most-seen first, the first seen on a tie. */
function tally<T>(items: { value: T; days: Set<number> }[]): { value: T; days: number }[] {
  return items.map((x) => ({ value: x.value, days: x.days.size })).sort((a, b) => b.days - a.days);
}

const deptRank = new Map(standardDepartments.map((d, i) => [d, i]));
const lexiconRank = (role: string) => {
  const m = lookupTitle(role);
  return m && !m.regional ? titleRank(m.entry) : titleLexicon.length;
};

export function mergeReads(input: readonly MergeInput[], options: { dayPlayerMax?: number } = {}): MergedReads {
  // One read per id, the last given.
  const byId = new Map<string, MergeInput>();
  for (const r of input) byId.set(r.id, r);
  const reads = [...byId.values()];
  const files: MergedReads["files"] = reads.map((r) => ({
    id: r.id,
    name: r.name,
    ...(r.day ? { day: r.day } : {}),
    credits: r.read.credits.length,
  }));

  // Same-day duplicates: the newer sheet stays.
  const kept: MergeInput[] = [];
  const position = new Map(reads.map((r, i) => [r, i]));
  const stamp = (r: MergeInput) => r.modified ?? position.get(r)!;
  for (const r of reads) {
    const day = dayKey(r);
    const names = namesOf(r);
    let replaced = false;
    if (day !== undefined && names.size > 0) {
      for (let k = 0; k < kept.length; k++) {
        const other = kept[k];
        if (dayKey(other) !== day) continue;
        const otherNames = namesOf(other);
        if (otherNames.size === 0) continue;
        const eps = (r.episodes ?? []).filter((e) => (other.episodes ?? []).includes(e));
        if ((r.episodes?.length ?? 0) > 0 && (other.episodes?.length ?? 0) > 0 && eps.length === 0) continue;
        let shared = 0;
        for (const n of names) if (otherNames.has(n)) shared++;
        if (shared * 2 < Math.min(names.size, otherNames.size)) continue;
        const keepNew = stamp(r) >= stamp(other);
        const [winner, loser] = keepNew ? [r, other] : [other, r];
        files.find((f) => f.id === loser.id)!.replacedBy = winner.id;
        if (keepNew) kept[k] = r;
        replaced = true;
        break;
      }
    }
    if (!replaced) kept.push(r);
  }

  // Day order and indexes.
  let ordered = [...kept];
  const iso = (d?: string) => /^\d{4}-\d{2}-\d{2}/.test(d ?? "");
  const dayNumber = (d?: string) => /\bday\s*(\d+)/i.exec(d ?? "")?.[1];
  if (ordered.length > 0 && ordered.every((r) => iso(r.day))) ordered.sort((a, b) => a.day!.localeCompare(b.day!));
  else if (ordered.length > 0 && ordered.every((r) => dayNumber(r.day)))
    ordered.sort((a, b) => Number(dayNumber(a.day)) - Number(dayNumber(b.day)));
  else {
    const firstAt = new Map<string, number>();
    ordered.forEach((r, i) => {
      const d = dayKey(r);
      if (d !== undefined && !firstAt.has(d)) firstAt.set(d, i);
    });
    const at = (r: MergeInput, i: number) => (dayKey(r) !== undefined ? firstAt.get(dayKey(r)!)! : i);
    ordered = ordered
      .map((r, i) => ({ r, k: at(r, i), i }))
      .sort((a, b) => a.k - b.k || a.i - b.i)
      .map((x) => x.r);
  }
  const dayIndex = new Map<MergeInput, number>();
  const indexOfDay = new Map<string, number>();
  let nextDay = 0;
  const dated = new Set<number>();
  for (const r of ordered) {
    const d = dayKey(r);
    if (d === undefined) dayIndex.set(r, nextDay++);
    else {
      if (!indexOfDay.has(d)) indexOfDay.set(d, nextDay++);
      dayIndex.set(r, indexOfDay.get(d)!);
      dated.add(indexOfDay.get(d)!);
    }
  }
  const datedDays = dated.size;
  const dayPlayerMax = options.dayPlayerMax ?? Math.max(3, Math.round(datedDays * 0.02));

  // Entries; a character glued to a cast name on one sheet comes apart.
  const entries: Entry[] = [];
  ordered.forEach((r) => {
    for (const credit of r.read.credits)
      entries.push({ credit, read: r, position: position.get(r)!, day: dayIndex.get(r)! });
  });
  const glued = new Map<string, CreditRead>();
  for (const e of entries) {
    const c = e.credit;
    if (c.kind === "cast" && c.role) glued.set(nameKey(`${c.name} ${c.role}`), c);
  }
  for (const e of entries) {
    const c = e.credit;
    if (c.kind !== "cast" || c.role) continue;
    const whole = glued.get(nameKey(c.name));
    if (whole) e.credit = { ...c, name: whole.name, role: whole.role };
  }

  // Groups by kind and name key.
  const groups = new Map<string, Entry[]>();
  for (const e of entries) {
    const key = nameKey(e.credit.name);
    if (!key) continue;
    const g = `${e.credit.kind}|${key}`;
    const list = groups.get(g) ?? [];
    list.push(e);
    groups.set(g, list);
  }

  const people: MergedPerson[] = [];
  const folds: { person: MergedPerson; role: string; days: number }[] = [];
  const fromLine = new Map<MergedPerson, Entry>();
  for (const [g, list] of groups) {
    const [kind, key] = g.split("|") as ["cast" | "crew", string];
    const byRead = new Map<MergeInput, Set<string>>();
    for (const e of list) {
      const s = byRead.get(e.read) ?? new Set();
      s.add(e.credit.department);
      byRead.set(e.read, s);
    }
    const split = [...byRead.values()].some((s) => s.size >= 2);
    let parts: { dep: string; list: Entry[] }[];
    if (!split) parts = [{ dep: "", list }];
    else {
      const byDep = new Map<string, Entry[]>();
      for (const e of list) {
        const l = byDep.get(e.credit.department) ?? [];
        l.push(e);
        byDep.set(e.credit.department, l);
      }
      parts = [...byDep].map(([dep, l]) => ({ dep, list: l }));
      if (parts.length > 1 && !parts.every((p) => p.list.every((e) => isDriverCredit(e.credit)))) {
        parts = parts.filter((p) => !p.list.every((e) => isDriverCredit(e.credit)));
      }
    }
    const daysOf = (l: Entry[]) => new Set(l.map((e) => e.day)).size;
    const foldedInto = new Map<{ dep: string; list: Entry[] }, { role: string; days: number }[]>();
    if (parts.length > 1) {
      const sorted = [...parts].sort((a, b) => daysOf(b.list) - daysOf(a.list));
      for (const p of [...parts]) {
        const d = daysOf(p.list);
        if (d > 2) continue;
        const big = sorted.find((o) => o !== p && parts.includes(o));
        if (!big || daysOf(big.list) < 5 * d) continue;
        big.list.push(...p.list);
        parts = parts.filter((x) => x !== p);
        const role = p.list.find((e) => e.credit.role)?.credit.role ?? "";
        const l = foldedInto.get(big) ?? [];
        l.push({ role, days: d });
        foldedInto.set(big, l);
      }
    }
    for (const p of parts) {
      const person = buildPerson(kind, key, parts.length > 1 ? p.dep : "", p.list, datedDays, dayPlayerMax);
      people.push(person);
      for (const f of foldedInto.get(p) ?? []) folds.push({ person, role: f.role, days: f.days });
      if (p.list.every((e) => e.credit.fromLine)) fromLine.set(person, p.list[0]);
    }
  }

  rankCast(people, ordered);
  people.sort(comparePeople);
  const questions: IntakeQuestion[] = [];
  for (const p of people) {
    const e = fromLine.get(p);
    if (!e) continue;
    const line = e.credit.line ?? [e.credit.role, e.credit.name].filter(Boolean).join(" ");
    questions.push({
      kind: "from-line",
      person: p.id,
      name: p.name,
      file: e.read.name,
      line,
      message: `${p.name} was found on one line of ${e.read.name} that the reader could not lay out: "${line}".`,
      likely: "yes",
    });
  }
  for (const f of folds) {
    questions.push({
      kind: "role-changed",
      person: f.person.id,
      from: f.person.role,
      to: f.role,
      message: `${f.person.name} was ${f.person.role} for ${f.person.days - f.days} days, and ${f.role} for ${f.days}.`,
      likely: "no",
    });
  }
  for (const p of people) {
    const titled = p.roles.filter((r) => r.role && r.days >= 2).slice(0, 2);
    if (titled.length < 2) continue;
    const [a, b] = [...titled].sort((x, y) => x.first - y.first);
    if (a.last >= b.first) continue;
    const plural = (n: number) => (n === 1 ? " day" : " days");
    questions.push({
      kind: "role-changed",
      person: p.id,
      from: a.role,
      to: b.role,
      message: `${p.name} was ${a.role} for ${a.days}${plural(a.days)}, then ${b.role} for ${b.days}.`,
      likely: b.days <= 2 && a.days >= 5 * b.days ? "no" : "yes",
    });
  }
  questions.push(...samePersonQuestions(people));
  return { people, files, days: nextDay, questions };
}

function buildPerson(
  kind: "cast" | "crew",
  key: string,
  dep: string,
  list: Entry[],
  datedDays: number,
  dayPlayerMax: number,
): MergedPerson {
  const spell = new Map<string, Set<number>>();
  const roles = new Map<string, { spellings: Map<string, Set<number>>; days: Set<number> }>();
  const deps = new Map<string, Set<number>>();
  const emails = new Set<string>();
  const places: Record<string, Set<number>> = {};
  for (const e of list) {
    const c = e.credit;
    (spell.get(c.name) ?? spell.set(c.name, new Set()).get(c.name)!).add(e.day);
    const canon = c.role ? canonicalTitle(c.role) : "";
    const r = roles.get(canon) ?? roles.set(canon, { spellings: new Map(), days: new Set() }).get(canon)!;
    r.days.add(e.day);
    (r.spellings.get(c.role) ?? r.spellings.set(c.role, new Set()).get(c.role)!).add(e.day);
    if (c.department) (deps.get(c.department) ?? deps.set(c.department, new Set()).get(c.department)!).add(e.day);
    if (c.email) emails.add(c.email.toLowerCase());
    if (c.place) (places[c.place] ??= new Set()).add(e.day);
  }
  const spellings = tally([...spell].map(([value, days]) => ({ value, days }))).map((x) => ({
    name: x.value,
    days: x.days,
  }));
  const roleList = [...roles.values()]
    .map((r) => {
      const role = tally([...r.spellings].map(([value, days]) => ({ value, days })))[0].value;
      const ds = [...r.days];
      return { role, days: r.days.size, first: Math.min(...ds), last: Math.max(...ds) };
    })
    .sort((a, b) => Number(!a.role) - Number(!b.role) || b.days - a.days);
  const department = tally([...deps].map(([value, days]) => ({ value, days })))[0]?.value ?? "";
  const dayIndexes = [...new Set(list.map((e) => e.day))].sort((a, b) => a - b);
  const allDated = list.every((e) => dayKey(e.read) !== undefined);
  const dayPlayer = datedDays >= 10 && allDated && dayIndexes.length <= dayPlayerMax;
  const first = list.reduce(
    (best, e) => (e.position * 100000 + e.credit.row < best ? e.position * 100000 + e.credit.row : best),
    Infinity,
  );
  const person: MergedPerson = {
    id: `${kind}|${key}|${dep}`,
    kind,
    name: spellings[0].name,
    spellings,
    roles: roleList,
    role: roleList[0]?.role ?? "",
    department,
    departmentFrom: list.find((e) => e.credit.department === department && department)?.credit.departmentFrom ?? "none",
    days: dayIndexes.length,
    dayIndexes,
    firstDay: dayIndexes[0],
    lastDay: dayIndexes[dayIndexes.length - 1],
    dayPlayer,
    seen: list.map((e) => ({
      file: e.read.id,
      row: e.credit.row,
      role: e.credit.role,
      name: e.credit.name,
      ...(e.credit.order !== undefined ? { order: e.credit.order } : {}),
    })),
    firstSeen: first,
  };
  if (dayPlayer) person.shootDays = datedDays;
  if (list.every((e) => e.credit.uncredited)) person.uncredited = true;
  if (emails.size) person.emails = [...emails];
  const placeEntries = Object.entries(places);
  if (placeEntries.length) person.places = Object.fromEntries(placeEntries.map(([p, d]) => [p, d.size]));
  return person;
}

const rank = new WeakMap<MergedPerson, number>();

function rankCast(people: MergedPerson[], reads: readonly MergeInput[]): void {
  const cast = people.filter((p) => p.kind === "cast");
  if (cast.length < 2 || cast.length > 1500) return;
  const byKey = new Map(cast.map((p) => [p.id.split("|")[1], p]));
  const before = new Map<MergedPerson, Map<MergedPerson, number>>();
  for (const r of reads) {
    const credits = r.read.credits.filter((c) => c.kind === "cast");
    const allOrdered = credits.every((c) => c.order !== undefined);
    const sorted = [...credits].sort((a, b) => (allOrdered ? a.order! - b.order! : 0) || a.row - b.row);
    const ps = sorted.map((c) => ({ p: byKey.get(nameKey(c.name)), order: c.order })).filter((x) => x.p);
    for (let i = 0; i < ps.length; i++) {
      for (let j = i + 1; j < ps.length; j++) {
        const a = ps[i];
        const b = ps[j];
        if (a.p === b.p || (a.order !== undefined && a.order === b.order)) continue;
        const m = before.get(a.p!) ?? before.set(a.p!, new Map()).get(a.p!)!;
        m.set(b.p!, (m.get(b.p!) ?? 0) + 1);
      }
    }
  }
  for (const p of cast) {
    let n = 0;
    for (const q of cast) {
      if (q === p) continue;
      if ((before.get(p)?.get(q) ?? 0) > (before.get(q)?.get(p) ?? 0)) n++;
    }
    rank.set(p, n);
  }
  const orderOf = (p: MergedPerson) => {
    const counts = new Map<number, number>();
    for (const s of p.seen) if (s.order !== undefined) counts.set(s.order, (counts.get(s.order) ?? 0) + 1);
    return [...counts].sort((a, b) => b[1] - a[1] || a[0] - b[0])[0]?.[0];
  };
  const orders = cast.map(orderOf);
  if (orders.every((o) => o !== undefined) && new Set(orders).size === orders.length)
    cast.forEach((p, i) => rank.set(p, -orders[i]!));
}

function comparePeople(a: MergedPerson, b: MergedPerson): number {
  if (a.kind !== b.kind) return a.kind === "cast" ? -1 : 1;
  if (a.kind === "cast") {
    const d = (rank.get(b) ?? 0) - (rank.get(a) ?? 0);
    if (d) return d;
  }
  const da = deptRank.get(a.department) ?? standardDepartments.length;
  const db = deptRank.get(b.department) ?? standardDepartments.length;
  if (da !== db) return da - db;
  if (a.department !== b.department) return a.department < b.department ? -1 : 1;
  const ta = lexiconRank(a.role);
  const tb = lexiconRank(b.role);
  if (ta !== tb) return ta - tb;
  if (a.days !== b.days) return b.days - a.days;
  return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
}

const sheets = (n: number) => `${n} call sheet${n === 1 ? "" : "s"}`;

function samePersonQuestions(people: readonly MergedPerson[]): SamePersonQuestion[] {
  const out: SamePersonQuestion[] = [];
  // Keys and words once per person; an initial form needs as many words and a one-letter first or last word.
  const info = new Map(
    people.map((p) => {
      const key = p.id.split("|")[1];
      const words = key.split(" ");
      return [p, { key, words, initial: words[0].length === 1 || words[words.length - 1].length === 1 }] as const;
    }),
  );
  const keyOf = (p: MergedPerson) => info.get(p)!.key;
  const initialOf = (a: MergedPerson, b: MergedPerson) => {
    const x = info.get(a)!;
    const y = info.get(b)!;
    return x.initial && x.words.length === y.words.length && initialMatch(x.key, y.key);
  };
  const shareDay = (a: MergedPerson, b: MergedPerson) => a.dayIndexes.some((d) => b.dayIndexes.includes(d));
  const initialCount = new Map<MergedPerson, number>();
  for (const a of people) {
    if (!info.get(a)!.initial) continue;
    let n = 0;
    for (const b of people) if (a !== b && a.kind === b.kind && initialOf(a, b)) n++;
    initialCount.set(a, n);
  }
  for (let i = 0; i < people.length; i++) {
    for (let j = i + 1; j < people.length; j++) {
      const a = people[i];
      const b = people[j];
      const ka = keyOf(a);
      const kb = keyOf(b);
      if (a.kind !== b.kind || ka === kb) continue;
      if (a.department && b.department && a.department !== b.department) continue;
      const ab = initialOf(a, b);
      const ba = !ab && initialOf(b, a);
      if (ab || ba) {
        const [full, init] = ab ? [b, a] : [a, b];
        if (shareDay(a, b) || (initialCount.get(init) ?? 0) > 1) continue;
        out.push({
          kind: "same-person",
          people: [full.id, init.id],
          names: [full.name, init.name],
          days: [full.days, init.days],
          initial: true,
          message: `"${init.name}" on ${sheets(init.days)} is "${full.name}"?`,
          likely: "yes",
        });
        continue;
      }
      const wa = info.get(a)!.words;
      const wb = info.get(b)!.words;
      if (
        wa.length === wb.length &&
        wa[0].length >= 3 &&
        wb[0].length >= 3 &&
        Math.abs(wa[0].length - wb[0].length) >= 3 &&
        (wa[0].startsWith(wb[0]) || wb[0].startsWith(wa[0])) &&
        wa.slice(1).join(" ") === wb.slice(1).join(" ")
      ) {
        const [longer, shorter] = wa[0].length > wb[0].length ? [a, b] : [b, a];
        out.push({
          kind: "same-person",
          people: [longer.id, shorter.id],
          names: [longer.name, shorter.name],
          days: [longer.days, shorter.days],
          message: `"${shorter.name}" and "${longer.name}". Same person?`,
          likely: "yes",
        });
        continue;
      }
      const limit = ka.length >= 9 && kb.length >= 9 ? 2 : 1;
      if (!withinEdits(ka, kb, limit) || shareDay(a, b)) continue;
      const aMain =
        a.days !== b.days
          ? a.days > b.days
          : ka.length !== kb.length
            ? ka.length < kb.length
            : (a.firstSeen ?? 0) <= (b.firstSeen ?? 0);
      const [main, other] = aMain ? [a, b] : [b, a];
      out.push({
        kind: "same-person",
        people: [main.id, other.id],
        names: [main.name, other.name],
        days: [main.days, other.days],
        message: `"${main.name}" on ${sheets(main.days)} and "${other.name}" on ${other.days}. Same person?`,
        likely: nearLikely(main, other),
      });
    }
  }
  return out;
}

function nearLikely(main: MergedPerson, other: MergedPerson): IntakeAnswer {
  if ((main.emails ?? []).some((e) => (other.emails ?? []).includes(e)) || main.days >= 3 * other.days) return "yes";
  const fa = main.name.split(/\s+/)[0].replace(/[.'’]/g, "");
  const fb = other.name.split(/\s+/)[0].replace(/[.'’]/g, "");
  const undouble = (s: string) => s.toLowerCase().replace(/(.)\1+/g, "$1");
  if (isFirstName(fa) && isFirstName(fb) && undouble(fa) !== undouble(fb)) return "no";
  if (main.role && other.role && canonicalTitle(main.role) !== canonicalTitle(other.role)) return "no";
  if (other.days <= 2) return "yes";
  return main.lastDay < other.firstDay || other.lastDay < main.firstDay ? "yes" : "no";
}

// Where each merged person stands, kept per list of people: answers change often, the reading not.
const places = new WeakMap<readonly MergedPerson[], Map<string, number>>();
function placesOf(people: readonly MergedPerson[]): Map<string, number> {
  let at = places.get(people);
  if (!at) places.set(people, (at = new Map(people.map((p, i) => [p.id, i]))));
  return at;
}

/** The people with the answers applied: retitled, removed, merged. */
export function applyAnswers(merged: MergedReads, answers: Readonly<Record<string, IntakeAnswer>>): MergedPerson[] {
  // Only the people an answer changes are copied: the others stay the merged objects, so a
  // review that draws a row per person draws again only the rows an answer touched.
  const people = [...merged.people];
  const at = placesOf(merged.people);
  const copied = new Set<string>();
  const byId = {
    get(id: string): MergedPerson | undefined {
      const i = at.get(id);
      if (i === undefined) return undefined;
      if (!copied.has(id)) {
        const p = people[i];
        people[i] = { ...p, dayIndexes: [...p.dayIndexes], spellings: [...p.spellings], seen: [...p.seen] };
        copied.add(id);
      }
      return people[i];
    },
  };
  const removed = new Set<string>();
  const mergedInto = new Map<string, string>();
  const follow = (id: string) => {
    let cur = id;
    while (mergedInto.has(cur)) cur = mergedInto.get(cur)!;
    return cur;
  };
  for (const q of merged.questions) {
    const answer = answers[questionKey(q)];
    if (!answer) continue;
    if (q.kind === "role-changed") {
      const p = byId.get(follow(q.person));
      if (p) p.role = answer === "yes" ? q.to : q.from;
    } else if (q.kind === "from-line") {
      if (answer === "no") removed.add(q.person);
    } else if (answer === "yes" || answer === "second") {
      if (removed.has(q.people[0]) || removed.has(q.people[1])) continue;
      const a = byId.get(follow(q.people[0]));
      const b = byId.get(follow(q.people[1]));
      if (!a || !b || a === b) continue;
      // Days are the union of the sightings' day indexes: one day seen under two spellings is one day.
      a.dayIndexes = [...new Set([...a.dayIndexes, ...b.dayIndexes])].sort((x, y) => x - y);
      a.days = a.dayIndexes.length;
      a.firstDay = a.dayIndexes[0];
      a.lastDay = a.dayIndexes[a.dayIndexes.length - 1];
      a.spellings = [...a.spellings, ...b.spellings];
      a.seen = [...a.seen, ...b.seen];
      a.dayPlayer = a.dayPlayer && b.dayPlayer;
      if (answer === "second") a.name = b.name;
      mergedInto.set(b.id, a.id);
    }
  }
  return people.filter((p) => !removed.has(p.id) && !mergedInto.has(p.id));
}

// ---------------------------------------------------------------- blocks

/** People as pairs blocks under their departments, CAST first and NOT SORTED last. */
export function peopleToBlocks(
  people: readonly MergedPerson[],
  options: { additionalCrew?: boolean } = {},
): PairsBlock[] {
  const groups = new Map<string, MergedPerson[]>();
  for (const p of people) {
    const heading =
      p.kind === "cast"
        ? "CAST"
        : options.additionalCrew && p.dayPlayer
          ? dayPlayerHeading
          : p.department || notSortedHeading;
    const l = groups.get(heading) ?? [];
    l.push(p);
    groups.set(heading, l);
  }
  const order = (h: string) =>
    h === notSortedHeading
      ? [3, 0, ""]
      : h === dayPlayerHeading
        ? [2, 0, ""]
        : deptRank.has(h)
          ? [0, deptRank.get(h)!, ""]
          : [1, 0, h];
  const headings = [...groups.keys()].sort((x, y) => {
    const [a1, a2, a3] = order(x) as [number, number, string];
    const [b1, b2, b3] = order(y) as [number, number, string];
    return a1 - b1 || a2 - b2 || (a3 < b3 ? -1 : a3 > b3 ? 1 : 0);
  });
  return headings.map((heading) => {
    const block = newBlock("pairs");
    let previous: string | null = null;
    const rows = groups.get(heading)!.map((p) => {
      const canon = p.role ? canonicalTitle(p.role) : "";
      const role = previous !== null && canon !== "" && canon === previous ? "" : p.role;
      previous = canon;
      return { id: newId("r"), role, name: p.name };
    });
    return { ...block, heading, byCredit: true, rows };
  });
}

/** Standard departments with lexicon titles that no block heading covers. */
export function missingDepartments(blocks: readonly { heading: string }[]): string[] {
  const covered = new Set<string>();
  for (const b of blocks) {
    const h = b.heading.trim().toUpperCase();
    covered.add(h);
    const d = departmentOf(b.heading);
    if (d) covered.add(d);
  }
  const withTitles = new Set(titleLexicon.map((e) => e.department));
  return standardDepartments.filter((d) => withTitles.has(d) && !covered.has(d));
}
