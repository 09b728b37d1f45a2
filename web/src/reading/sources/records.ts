// Operations over a roll's `sources` record: files read and people seen in them,
// merging two records, notes, reviewers' typed edits as events, the roll cut
// down for the hosted service, clips still to cut, and one credit's sources.

import { nameKey, withinEdits } from "../../model/nameKeys";
import { newId } from "../../model/ids";
import {
  addSourceClips,
  emptySources,
  type SourceClip,
  type SourceEvent,
  type SourceFile,
  type SourceNote,
  type SourcePerson,
  type SourcesRecord,
} from "../../model/sources";
import type { Roll } from "../../model/roll";
import { canonicalTitle, type MergedPerson } from "../mergeReads";
import { rollCredits } from "../placementCompare";
import { type PlacedRecord } from "../placement";

export { addSourceClips, emptySources };

/** The part of a file read the records keep. */
export interface ReadResult {
  id: string;
  name: string;
  day?: string;
  error?: string;
  fromPicture?: boolean;
  read?: { credits: readonly { name: string; email?: string }[] };
}

type Kind = "cast" | "crew";

const identity = (p: Pick<SourcePerson, "kind" | "key" | "department">) => `${p.kind}|${p.key}|${p.department}`;

/** Cast by character; crew by the canonical title without a colon's tail or a closing parenthesis. */
export function sourceTitleKey(kind: Kind, role: string): string {
  if (kind === "cast") return nameKey(role);
  const bare = role
    .replace(/:.*$/, "")
    .replace(/\s*\([^)]*\)\s*$/, "")
    .trim();
  return bare === "" ? "" : canonicalTitle(bare);
}

const unite = (a: readonly number[], b: readonly number[]) => [...new Set([...a, ...b])].sort((x, y) => x - y);
const byFiles = <T extends { files: number[] }>(list: T[]) => list.sort((a, b) => b.files.length - a.files.length);

function mergePerson(into: SourcePerson, add: SourcePerson): SourcePerson {
  const titles = into.titles.map((t) => ({ ...t, files: [...t.files] }));
  for (const t of add.titles) {
    const key = sourceTitleKey(add.kind, t.role);
    const same = titles.find((x) => sourceTitleKey(into.kind, x.role) === key);
    if (same) same.files = unite(same.files, t.files);
    else titles.push({ role: t.role, files: [...t.files] });
  }
  const allFiles = (p: SourcePerson) =>
    unite(
      [],
      p.titles.flatMap((t) => t.files),
    );
  const spellingsOf = (p: SourcePerson) => p.spellings ?? [{ name: p.name, files: allFiles(p) }];
  const spellings = spellingsOf(into).map((s) => ({ ...s, files: [...s.files] }));
  for (const s of spellingsOf(add)) {
    const same = spellings.find((x) => x.name === s.name);
    if (same) same.files = unite(same.files, s.files);
    else spellings.push({ name: s.name, files: [...s.files] });
  }
  const out: SourcePerson = { ...into, titles: byFiles(titles) };
  if (spellings.length >= 2) out.spellings = byFiles(spellings);
  else delete out.spellings;
  return out;
}

function mergePeople(base: readonly SourcePerson[], add: readonly SourcePerson[]): SourcePerson[] {
  const out = [...base];
  const at = new Map(out.map((p, i) => [identity(p), i]));
  for (const p of add) {
    const i = at.get(identity(p));
    if (i === undefined) {
      at.set(identity(p), out.length);
      out.push(p);
    } else out[i] = mergePerson(out[i], p);
  }
  return out;
}

function eventIdentity(e: SourceEvent): string {
  return e.id ?? `${e.rowId}\u0001${e.at}\u0001${e.what}\u0001${e.field ?? ""}\u0001${e.to ?? ""}`;
}

function tidyEvents(events: readonly SourceEvent[]): SourceEvent[] {
  const seen = new Set<string>();
  const out: SourceEvent[] = [];
  for (const e of events) {
    const id = eventIdentity(e);
    if (seen.has(id)) continue;
    seen.add(id);
    out.push(e);
  }
  return out
    .map((e, i) => ({ e, i }))
    .sort((a, b) => (a.e.at < b.e.at ? -1 : a.e.at > b.e.at ? 1 : a.i - b.i))
    .map((x) => x.e);
}

/** A merged person as a sources entry: titles and spellings over the files it was seen in. */
function personEntry(person: MergedPerson, fileIndex: ReadonlyMap<string, number>): SourcePerson | null {
  const titles: { role: string; key: string; files: number[] }[] = [];
  const spellings: { name: string; files: number[] }[] = [];
  for (const s of person.seen) {
    const file = fileIndex.get(s.file);
    if (file === undefined) continue;
    const key = sourceTitleKey(person.kind, s.role);
    const t = titles.find((x) => x.key === key);
    if (t) t.files = unite(t.files, [file]);
    else titles.push({ role: s.role, key, files: [file] });
    const sp = spellings.find((x) => x.name === s.name);
    if (sp) sp.files = unite(sp.files, [file]);
    else spellings.push({ name: s.name, files: [file] });
  }
  if (titles.length === 0) return null;
  const titled = titles.filter((t) => t.key !== "");
  const kept = titled.length > 0 ? titled : titles;
  const entry: SourcePerson = {
    kind: person.kind,
    key: nameKey(person.name),
    department: person.department,
    name: person.name,
    titles: byFiles(kept.map((t) => ({ role: t.role, files: t.files }))),
  };
  if (spellings.length >= 2) entry.spellings = byFiles(spellings);
  return entry;
}

export interface RecordSourcesInput {
  results: readonly ReadResult[];
  people: readonly MergedPerson[];
  placed: readonly Pick<PlacedRecord, "rowId" | "name" | "role">[];
  now: string;
  by?: string;
  byName?: string;
}

/** The sources record after a drop: new files, people seen in them, and a "files" event per placed credit. */
export function recordSources(sources: SourcesRecord | undefined, input: RecordSourcesInput): SourcesRecord {
  const base = sources ?? emptySources();
  const files: SourceFile[] = [...base.files];
  const known = new Set(files.map((f) => f.hash));
  for (const r of input.results) {
    if (r.error || known.has(r.id)) continue;
    known.add(r.id);
    const f: SourceFile = { hash: r.id, name: r.name, readAt: input.now };
    if (r.day) f.day = r.day;
    if (r.fromPicture) f.picture = true;
    files.push(f);
  }
  const index = new Map(files.map((f, i) => [f.hash, i]));
  const entries = input.people.map((p) => personEntry(p, index)).filter((p): p is SourcePerson => p !== null);
  const events: SourceEvent[] = [...base.events];
  for (const p of input.placed) {
    const e: SourceEvent = { rowId: p.rowId, at: input.now, what: "files", to: p.name, role: p.role };
    if (input.by) e.by = input.by;
    if (input.byName) e.byName = input.byName;
    events.push(e);
  }
  return { ...base, files, people: mergePeople(base.people, entries), events: tidyEvents(events) };
}

/** Two sources records as one: b's file positions remapped onto the joined file list. */
export function mergeSources(a: SourcesRecord | undefined, b: SourcesRecord | undefined): SourcesRecord {
  if (!a) return b ?? emptySources();
  if (!b) return a;
  const files = [...a.files];
  const at = new Map(files.map((f, i) => [f.hash, i]));
  const remap = b.files.map((f) => {
    const i = at.get(f.hash);
    if (i !== undefined) return i;
    at.set(f.hash, files.length);
    files.push(f);
    return files.length - 1;
  });
  const moved = (list: readonly number[]) =>
    unite(
      [],
      list.map((i) => remap[i]).filter((i) => i !== undefined),
    );
  const bPeople = b.people.map((p) => {
    const out: SourcePerson = { ...p, titles: p.titles.map((t) => ({ role: t.role, files: moved(t.files) })) };
    if (p.spellings) out.spellings = p.spellings.map((s) => ({ name: s.name, files: moved(s.files) }));
    return out;
  });
  const notes = new Map<string, SourceNote>();
  for (const n of [...a.notes, ...b.notes]) {
    const had = notes.get(n.id);
    notes.set(n.id, had ? { ...had, ...(had.removed || n.removed ? { removed: true } : {}) } : n);
  }
  const out: SourcesRecord = {
    files,
    people: mergePeople(a.people, bPeople),
    events: tidyEvents([...a.events, ...b.events]),
    notes: [...notes.values()],
  };
  const clips = [...(a.clips ?? []), ...(b.clips ?? [])];
  return clips.length > 0 ? addSourceClips(out, clips) : out;
}

export function addSourceNote(
  sources: SourcesRecord | undefined,
  note: Omit<SourceNote, "id" | "key"> & { id?: string },
): SourcesRecord {
  const base = sources ?? emptySources();
  const full: SourceNote = { ...note, id: note.id ?? newId("n"), key: nameKey(note.name) };
  return { ...base, notes: [...base.notes, full] };
}

/** Marks a note removed; it stays so that a merge with an older copy cannot bring it back. */
export function removeSourceNote(sources: SourcesRecord, id: string): SourcesRecord {
  if (!sources.notes.some((n) => n.id === id && !n.removed)) return sources;
  return { ...sources, notes: sources.notes.map((n) => (n.id === id ? { ...n, removed: true } : n)) };
}

/** A reviewer's staged edit, as far as the sources need it. */
export interface StagedEditLike {
  id: string;
  rowId?: string;
  op?: string;
  field?: string;
  oldValue?: string;
  newValue?: string;
  createdAt: string;
  authorId?: string;
  fromVerification?: boolean;
}

/** Reviewers' name and title edits as "typed" events. */
export function stagedEditEvents(
  rows: readonly StagedEditLike[],
  names: Readonly<Record<string, string>>,
): SourceEvent[] {
  const out: SourceEvent[] = [];
  for (const r of rows) {
    if (!r.rowId || (r.op ?? "set") !== "set" || (r.field !== "name" && r.field !== "role")) continue;
    const e: SourceEvent = {
      id: r.id,
      rowId: r.rowId,
      at: r.createdAt,
      what: "typed",
      field: r.field,
      from: r.oldValue ?? "",
      to: r.newValue ?? "",
    };
    if (r.authorId) e.by = r.authorId;
    const byName = r.fromVerification ? "The person the credit names" : r.authorId ? names[r.authorId] : undefined;
    if (byName) e.byName = byName;
    out.push(e);
  }
  return out;
}

// ---------------------------------------------------------------- leaving the machine

/** The roll as it may go to the hosted service: no intake or music notes, sources only of credited people. */
export function shareableRoll(roll: Roll): Roll {
  const out: Roll = { ...roll };
  delete out.intake;
  delete out.musicNotes;
  const sources = roll.sources as SourcesRecord | undefined;
  if (!sources) return out;
  const credits = rollCredits(roll);
  const credited = new Set(credits.map((c) => `${c.cast ? "cast" : "crew"}|${nameKey(c.name)}`));
  const names = new Set(credits.map((c) => nameKey(c.name)));
  const people = (sources.people ?? []).filter((p) => credited.has(`${p.kind}|${p.key}`));
  const used = [
    ...new Set(
      people.flatMap((p) => [...p.titles.flatMap((t) => t.files), ...(p.spellings ?? []).flatMap((s) => s.files)]),
    ),
  ].sort((a, b) => a - b);
  const renumber = new Map(used.map((old, i) => [old, i]));
  const moved = (list: readonly number[]) => list.filter((i) => renumber.has(i)).map((i) => renumber.get(i)!);
  const files = used.map((i) => sources.files[i]).filter(Boolean);
  const hashes = new Set(files.map((f) => f.hash));
  const rowIds = new Set<string>();
  for (const b of roll.blocks) {
    rowIds.add(b.id);
    if ("rows" in b) for (const r of b.rows) rowIds.add(r.id);
  }
  const keys = new Set(people.map((p) => `${p.kind}|${p.key}`));
  const shared: SourcesRecord = {
    files,
    people: people.map((p) => {
      const q: SourcePerson = { ...p, titles: p.titles.map((t) => ({ ...t, files: moved(t.files) })) };
      if (p.spellings) q.spellings = p.spellings.map((s) => ({ ...s, files: moved(s.files) }));
      return q;
    }),
    events: (sources.events ?? []).filter((e) => rowIds.has(e.rowId)),
    notes: (sources.notes ?? []).filter((n) => names.has(n.key)),
  };
  if (sources.clips) shared.clips = sources.clips.filter((c) => keys.has(`${c.kind}|${c.key}`) && hashes.has(c.file));
  out.sources = shared as unknown as Roll["sources"];
  return out;
}

/** Clips still to cut: per credited person up to 3, first and last file, then each title's and spelling's first. */
export function pendingClips(sources: SourcesRecord | undefined, roll: Pick<Roll, "blocks">): SourceClip[] {
  if (!sources) return [];
  const out: SourceClip[] = [];
  const done = new Set<string>();
  for (const credit of rollCredits(roll)) {
    const kind: Kind = credit.cast ? "cast" : "crew";
    const key = nameKey(credit.name);
    if (done.has(`${kind}|${key}`)) continue;
    done.add(`${kind}|${key}`);
    for (const p of sources.people.filter((x) => x.kind === kind && x.key === key)) {
      const all = unite(
        [],
        p.titles.flatMap((t) => t.files),
      );
      const ordered = [...all].sort((a, b) => {
        const da = sources.files[a]?.day;
        const db = sources.files[b]?.day;
        return da && db && da !== db ? (da < db ? -1 : 1) : a - b;
      });
      const candidates = [
        ordered[0],
        ordered[ordered.length - 1],
        ...p.titles.map((t) => t.files[0]),
        ...(p.spellings ?? []).map((s) => s.files[0]),
      ];
      const have = (sources.clips ?? []).filter((c) => c.kind === kind && c.key === key);
      let count = have.length;
      const taken = new Set(have.map((c) => c.file));
      for (const i of candidates) {
        if (count >= 3) break;
        const file = sources.files[i];
        if (!file || taken.has(file.hash)) continue;
        taken.add(file.hash);
        count++;
        out.push({
          key,
          kind,
          file: file.hash,
          name: p.spellings?.find((s) => s.files.includes(i))?.name ?? p.name,
          role: p.titles.find((t) => t.files.includes(i))?.role ?? "",
        });
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------- one credit's sources

export interface CreditQuery {
  name: string;
  role: string;
  cast: boolean;
  rowId?: string;
  card?: boolean;
}

export interface CreditSourceView {
  found: {
    name: string;
    department: string;
    files: SourceFile[];
    total: number;
    titles: { role: string; files: number }[];
    spellings: { name: string; files: number }[];
    titleMatches: boolean | null;
    clips: Record<string, SourceClip[]>;
  }[];
  near: { name: string; files: number }[];
  history: (
    (SourceEvent & { fileNames?: string[] }) | { what: "changed"; field: "name" | "role"; from: string; to: string }
  )[];
  notes: SourceNote[];
  unsourced: boolean;
}

/** What the Sources panel shows for one credit. */
export function creditSources(
  sources: SourcesRecord | undefined,
  credit: CreditQuery,
  extra: readonly SourceEvent[] = [],
): CreditSourceView {
  const s = sources ?? emptySources();
  const kind: Kind = credit.cast ? "cast" : "crew";
  const key = nameKey(credit.name);
  const people = s.people.filter((p) => p.kind === kind && p.key === key);
  const filesOf = (p: SourcePerson) =>
    unite(
      [],
      p.titles.flatMap((t) => t.files),
    );
  const wantTitle = credit.card || credit.role.trim() === "" ? null : sourceTitleKey(kind, credit.role);
  const found = people.map((p) => {
    const own = filesOf(p);
    const hashes = new Set(own.map((i) => s.files[i]?.hash));
    const clips: Record<string, SourceClip[]> = {};
    for (const c of s.clips ?? [])
      if (c.kind === kind && c.key === key && hashes.has(c.file)) (clips[c.file] ??= []).push(c);
    return {
      name: p.name,
      department: p.department,
      files: own.map((i) => s.files[i]).filter(Boolean),
      total: s.files.length,
      titles: p.titles.map((t) => ({ role: t.role, files: t.files.length })),
      spellings: (p.spellings ?? []).map((x) => ({ name: x.name, files: x.files.length })),
      titleMatches: wantTitle === null ? null : p.titles.some((t) => sourceTitleKey(kind, t.role) === wantTitle),
      clips,
    };
  });
  const near =
    found.length > 0 || key.length <= 3
      ? []
      : s.people
          .filter((p) => p.kind === kind && p.key.length > 3 && p.key[0] === key[0] && p.key !== key)
          .filter((p) => withinEdits(p.key, key, Math.max(1, Math.floor(Math.min(p.key.length, key.length) / 5))))
          .map((p) => ({ name: p.name, files: filesOf(p).length }));
  const rowEvents = credit.rowId ? tidyEvents([...s.events, ...extra].filter((e) => e.rowId === credit.rowId)) : [];
  const history: CreditSourceView["history"] = rowEvents.map((e) => {
    if (e.what !== "files") return e;
    const names = s.files
      .filter((f, i) => f.readAt === e.at && people.some((p) => filesOf(p).includes(i)))
      .map((f) => f.name);
    return { ...e, fileNames: names };
  });
  let lastName: string | undefined;
  let lastRole: string | undefined;
  for (const e of rowEvents) {
    if (e.what === "files") {
      if (e.to !== undefined) lastName = e.to;
      if (e.role !== undefined) lastRole = e.role;
    } else if (e.field === "name" && e.to !== undefined) lastName = e.to;
    else if (e.field === "role" && e.to !== undefined) lastRole = e.to;
  }
  if (lastName !== undefined && nameKey(lastName) !== key)
    history.push({ what: "changed", field: "name", from: lastName, to: credit.name });
  if (!credit.card && lastRole !== undefined && sourceTitleKey(kind, lastRole) !== sourceTitleKey(kind, credit.role)) {
    history.push({ what: "changed", field: "role", from: lastRole, to: credit.role });
  }
  const notes = s.notes.filter((n) => n.key === key && !n.removed);
  return { found, near, history, notes, unsourced: found.length === 0 && notes.length === 0 && rowEvents.length === 0 };
}

// ---------------------------------------------------------------- addresses and spellings

/** Each name's e-mail addresses from the reads, later reads first, at most 3 a name. */
export function readAddresses(results: readonly ReadResult[]): Record<string, string[]> {
  const out: Record<string, string[]> = Object.create(null);
  for (const r of [...results].reverse()) {
    if (r.error) continue;
    for (const c of r.read?.credits ?? []) {
      const email = c.email?.trim().toLowerCase();
      const key = nameKey(c.name);
      if (!email || !key || !isEmailAddress(email)) continue;
      const list = (out[key] ??= []);
      if (list.length < 3 && !list.includes(email)) list.push(email);
    }
  }
  return { ...out };
}

export function addressesFor(
  addresses: Readonly<Record<string, readonly string[]>> | undefined,
  names: readonly string[],
): string[] {
  const out: string[] = [];
  for (const n of names) for (const a of addresses?.[nameKey(n)] ?? []) if (!out.includes(a)) out.push(a);
  return out;
}

/** The name and every spelling of whoever the sources know under it. */
export function nameSpellings(sources: SourcesRecord | undefined, name: string): string[] {
  const key = nameKey(name);
  const out = [name];
  for (const p of sources?.people ?? []) {
    if (p.key !== key && !(p.spellings ?? []).some((s) => nameKey(s.name) === key)) continue;
    for (const n of [p.name, ...(p.spellings ?? []).map((s) => s.name)]) if (!out.includes(n)) out.push(n);
  }
  return out;
}

export function isEmailAddress(text: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test((text ?? "").trim());
}
