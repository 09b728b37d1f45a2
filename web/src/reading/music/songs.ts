// Songs from music paperwork: cues of one song gathered across cue sheets,
// library lists, audio files and clearance logs; score told from licensed songs;
// each song's credit lines; older cue-sheet revisions set aside; what is still
// missing as music notes; and the songs merged into the roll's SONGS block.
import { standardDepartments } from "../../model/departments";
import { newId } from "../../model/ids";
import type { Block, Roll, SongBlock, SongRow } from "../../model/roll";
import { matchCardMode, prefersCards } from "../../model/splits";
import { clearanceTodos, episodeNumber } from "./cueSheet";
import { findMusicLibrary } from "./libraries";
import type { MusicCue, MusicParty, MusicRead, MusicVerdict } from "./types";

export type SongKind = "licensed" | "library" | "public domain";
export type SongField = "performedBy" | "courtesyOf";

export interface SongPlan {
  row: SongRow;
  kind: SongKind;
  /** The music reads (by index) and their cue rows the song came from. */
  from: { read: number; row: number }[];
  missing: SongField[];
  status?: string;
  /** Why the song may be left off. */
  optional?: string;
}

/** What the reading of one file hands to the songs: its name, read id and verdicts. */
export interface MusicResult {
  id: string;
  name: string;
  modified?: number;
  error?: string;
  music?: MusicVerdict[];
}

export interface MusicVerdictEntry {
  file: string;
  hash: string;
  modified?: number;
  verdict: MusicVerdict;
}

export interface MusicNote {
  file: string;
  hash: string;
  tab?: string;
  kind: string;
  todo: string[];
}

/** The roll's record of music still to sort out, per file. */
export interface MusicNotesRecord {
  at: string;
  notes: MusicNote[];
}

// ---------------------------------------------------------------- titles

const versionMark =
  /\s*[([]\s*(?:instrumental|vocal[^)\]]*|main track|underscore|full mix|stem[^)\]]*|alt[^)\]]*|alternate[^)\]]*|version[^)\]]*|edit[^)\]]*|\d+\s*(?:s|sec|secs|seconds?))\s*[)\]]\s*$/i;
const quotes = /^["'\u201c\u201d\u2018\u2019]+|["'\u201c\u201d\u2018\u2019]+$/g;

function withoutVersion(title: string): string {
  return title.trim().replace(quotes, "").trim().slice(0, 1000).replace(versionMark, "").trim();
}

/** The comparison key of a song title: quotes and a version mark set aside. */
export function songTitleKey(title: string): string {
  return withoutVersion(title)
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();
}

const same = (a: string | undefined, b: string | undefined) =>
  (a ?? "").trim().toLowerCase() === (b ?? "").trim().toLowerCase();

/** Names joined as a credit writes them: "A, B and C". */
function joinNames(names: readonly string[]): string {
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

// ---------------------------------------------------------------- credit lines

const creditSplit =
  /\r\n|\r|\n|;|,(?=\s*(?:written|composed|performed|sung|published|courtesy of|by arrangement|under licen[cs]e|licensed|used by permission|produced by|arranged by|music by|lyrics by)\b)/i;

export type CreditFields = Partial<
  Pick<SongRow, "writtenBy" | "performedBy" | "publishedBy" | "courtesyOf" | "licensedBy" | "details">
>;

/** The song fields a screen-credit text names. */
export function parseCreditLine(text: string, title: string): CreditFields {
  const out: CreditFields = {};
  const details: string[] = [];
  const titleKey = songTitleKey(title);
  for (const raw of text.slice(0, 4000).split(creditSplit)) {
    const piece = raw.trim().replace(/[.,]$/, "").trim();
    if (!piece || songTitleKey(piece) === titleKey) continue;
    let m: RegExpExecArray | null;
    if ((m = /^written and performed by\s+(.+)$/i.exec(piece))) out.writtenBy = out.performedBy = m[1];
    else if ((m = /^(?:written|composed) by\s+(.+)$/i.exec(piece))) out.writtenBy = m[1];
    else if ((m = /^(?:performed|sung) by\s+(.+)$/i.exec(piece))) out.performedBy = m[1];
    else if ((m = /^published by\s+(.+)$/i.exec(piece))) out.publishedBy = m[1];
    else if ((m = /^courtesy of\s+(.+)$/i.exec(piece))) out.courtesyOf = m[1];
    else if (
      /^(?:by arrangement with|under licen[cs]e (?:from|with)|licensed courtesy of|licensed by|licensed from|used by permission)\b/i.test(
        piece,
      )
    ) {
      out.licensedBy = piece;
    } else details.push(piece);
  }
  if (details.length) out.details = details.join(", ");
  return out;
}

// ---------------------------------------------------------------- cues to songs

interface Taken {
  read: number;
  cue: MusicCue;
}

const composersOf = (cues: readonly Taken[]) => {
  const names: string[] = [];
  for (const t of cues)
    for (const p of t.cue.parties) if (p.role === "composer" && !names.some((n) => same(n, p.name))) names.push(p.name);
  return names;
};

function ordered(cues: MusicCue[]): MusicCue[] {
  if (cues.every((c) => c.start !== undefined)) return [...cues].sort((a, b) => a.start! - b.start!);
  if (cues.every((c) => c.seq !== undefined)) {
    const n = (s: string) => (/^\d+(?:\.\d+)?$/.test(s.replace(/#/g, "").trim()) ? +s.replace(/#/g, "") : NaN);
    return [...cues].sort((a, b) => {
      const x = n(a.seq!);
      const y = n(b.seq!);
      return Number.isNaN(x) || Number.isNaN(y) ? a.seq!.localeCompare(b.seq!) : x - y;
    });
  }
  return [...cues].sort((a, b) => a.row - b.row);
}

function libraryOfCue(cue: MusicCue): string | undefined {
  const texts = [cue.label, ...cue.parties.filter((p) => p.role !== "composer").map((p) => p.name)];
  for (const t of texts) {
    const l = t ? findMusicLibrary(t) : undefined;
    if (l) return l;
  }
  return undefined;
}

const noSociety = new Set(["ns", "none", "pd", "unknown", "n/a"]);

function partyCredit(p: MusicParty): string {
  return p.society && !noSociety.has(p.society.toLowerCase()) ? `${p.name} (${p.society})` : p.name;
}

function distinctParties(cues: readonly Taken[], role: MusicParty["role"]): MusicParty[] {
  const out: MusicParty[] = [];
  for (const t of cues)
    for (const p of t.cue.parties) if (p.role === role && !out.some((o) => same(o.name, p.name))) out.push(p);
  return out;
}

/** Songs, score and logo cues from music reads. */
export function cuesToSongs(reads: readonly MusicRead[]): {
  songs: SongPlan[];
  score: { title: string; composers: string[] }[];
  logos: number;
} {
  let logos = 0;
  const taken: Taken[] = [];
  reads.forEach((read, index) => {
    const kept = read.cues.filter((c) => {
      if (c.usage === "Logo") logos++;
      return c.usage !== "Logo";
    });
    for (const cue of ordered(kept)) taken.push({ read: index, cue });
  });

  // Groups are found through their ISRCs and their first cue's title key.
  interface Group {
    cues: Taken[];
    artists: Set<string>;
    composers: Set<string>;
  }
  const groups: Group[] = [];
  const byIsrc = new Map<string, Group>();
  const byTitle = new Map<string, Group[]>();
  for (const t of taken) {
    const isrc = t.cue.isrc?.trim().toLowerCase();
    const artist = t.cue.artist?.trim().toLowerCase();
    const mine = composersOf([t]).map((n) => n.toLowerCase());
    let group = isrc ? byIsrc.get(isrc) : undefined;
    if (!group) {
      const key = songTitleKey(t.cue.title);
      group = byTitle
        .get(key)
        ?.find(
          (g) =>
            !(artist && [...g.artists].some((a) => a !== artist)) &&
            (mine.length === 0 || g.composers.size === 0 || mine.some((m) => g.composers.has(m))),
        );
      if (!group) {
        group = { cues: [], artists: new Set(), composers: new Set() };
        groups.push(group);
        const list = byTitle.get(key);
        if (list) list.push(group);
        else byTitle.set(key, [group]);
      }
    }
    group.cues.push(t);
    if (isrc && !byIsrc.has(isrc)) byIsrc.set(isrc, group);
    if (artist) group.artists.add(artist);
    for (const m of mine) group.composers.add(m);
  }

  // Composers of three or more unlabelled, untold cues write the show's score.
  const counts = new Map<string, number>();
  for (const { cues: g } of groups) {
    const c = g[0].cue;
    const plain = !c.artist && !c.label && !c.origin && c.usage !== "VV" && c.usage !== "BV" && !libraryOfCue(c);
    if (!plain) continue;
    for (const name of composersOf(g)) counts.set(name.toLowerCase(), (counts.get(name.toLowerCase()) ?? 0) + 1);
  }
  const house = (name: string) => (counts.get(name.toLowerCase()) ?? 0) >= 3;

  const songs: SongPlan[] = [];
  const score: { title: string; composers: string[] }[] = [];
  for (const { cues: g } of groups) {
    const cues = g.map((t) => t.cue);
    const title = withoutVersion(cues[0].title);
    const origin = cues.find((c) => c.origin)?.origin;
    const artist = cues.find((c) => c.artist)?.artist;
    const label = cues.find((c) => c.label)?.label;
    const library = g.map((t) => (reads[t.read].clearance ? undefined : reads[t.read].library)).find(Boolean);
    let courtesy = cues.map(libraryOfCue).find(Boolean);
    if (!courtesy) {
      for (const t of g) {
        if (t.cue.label || t.cue.origin === "library") {
          courtesy = (reads[t.read].clearance ? undefined : reads[t.read].library) ?? t.cue.label;
          if (courtesy) break;
        }
      }
    }
    const composers = composersOf(g);
    const vocal = cues.some((c) => c.usage === "VV" || c.usage === "BV");
    let kind: SongKind | "score";
    if (origin === "commissioned") kind = "score";
    else if (origin === "public domain") kind = "public domain";
    else if (origin === "library" || (!origin && (library || (label && !artist) || (courtesy && !artist && !label))))
      kind = "library";
    else if (origin === "licensed" || artist || vocal) kind = "licensed";
    else if (composers.length > 0 && composers.filter(house).length * 2 >= composers.length) kind = "score";
    else kind = "licensed";
    if (kind === "score") {
      score.push({ title, composers });
      continue;
    }

    const row: SongRow = {
      id: newId("r"),
      title: `\u201c${title}\u201d`,
      details: "",
      writtenBy: composers.length ? joinNames(composers) : kind === "public domain" ? "Traditional" : "",
      performedBy: artist ?? "",
    };
    if (kind !== "library") {
      const isComposer = (p: MusicParty) => composers.some((c) => same(c, p.name));
      const publishers = distinctParties(g, "publisher").filter(
        (p) => !isComposer(p) && !/publishing designee/i.test(p.name),
      );
      const admins = distinctParties(g, "administrator");
      if (publishers.length) {
        row.publishedBy = joinNames(publishers.map(partyCredit));
        if (admins.length) row.publishedBy += `, administered by ${joinNames(admins.map(partyCredit))}`;
      }
    }
    const courtesyOf = kind === "library" ? courtesy : label;
    if (courtesyOf) row.courtesyOf = courtesyOf;
    const arrangers = distinctParties(g, "arranger");
    if (arrangers.length) row.details = `Arranged by ${joinNames(arrangers.map((p) => p.name))}`;
    const licence = cues.find((c) => c.licensedBy)?.licensedBy;
    if (licence) row.licensedBy = licence;
    const credit = cues.find((c) => c.screenCredit)?.screenCredit;
    if (credit) Object.assign(row, parseCreditLine(credit, title));

    const missing: SongField[] = [];
    if (kind !== "library" && !row.performedBy) missing.push("performedBy");
    if (!row.courtesyOf) missing.push("courtesyOf");
    const plan: SongPlan = { row, kind, from: g.map((t) => ({ read: t.read, row: t.cue.row })), missing };
    const dropped = cues.find((c) => c.status && /^(?:denied|not used|dropped|replaced)/i.test(c.status.trim()));
    if (dropped?.status) {
      plan.status = dropped.status;
      plan.optional = `Marked \u201c${dropped.status}\u201d on a clearance log.`;
    }
    songs.push(plan);
  }
  return { songs, score, logos };
}

// ---------------------------------------------------------------- verdicts of a reading

const readOf = (v: MusicVerdict): MusicRead | undefined => ("read" in v ? v.read : undefined);

function forEpisode(v: MusicVerdict, episode: number): MusicVerdict | null {
  const read = readOf(v);
  if (!read) return v;
  const own = episodeNumber(read.episode);
  if (own !== undefined && own !== episode) return null;
  const cues = read.cues.filter((c) => c.episode === undefined || c.episode === episode);
  if (cues.length === read.cues.length) return v;
  if (cues.length === 0) return null;
  const r = { ...read, cues };
  switch (v.kind) {
    case "cue sheet":
      return {
        ...v,
        read: r,
        cues: cues.length,
        withWriters: cues.filter((c) => c.parties.some((p) => p.role === "composer")).length,
      };
    case "clearance log":
      return { ...v, read: r, songs: cues.length, todo: clearanceTodos(cues) };
    case "library list":
      return { ...v, read: r, tracks: cues.length };
    default:
      return { ...v, read: r } as MusicVerdict;
  }
}

function preparedTime(text: string | undefined): number {
  if (!text) return -1;
  const m = /^(\d{1,2})\/(\d{1,2})\/(\d{2}|\d{4})$/.exec(text.trim());
  if (m) {
    const y = m[3].length === 2 ? (+m[3] < 70 ? 2000 + +m[3] : 1900 + +m[3]) : +m[3];
    return Date.UTC(y, +m[1] - 1, +m[2]);
  }
  const t = Date.parse(text);
  return Number.isNaN(t) ? -1 : t;
}

function rank(e: MusicVerdictEntry): number[] {
  const read = readOf(e.verdict)!;
  return [/revis/i.test(read.classification ?? "") ? 1 : 0, preparedTime(read.prepared), e.modified ?? -1];
}

function ranksHigher(a: number[], b: number[]): boolean {
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return a[i] > b[i];
  return false;
}

function areVersions(a: MusicRead, b: MusicRead): boolean {
  if (!(a.classification || a.prepared || b.classification || b.prepared)) return false;
  if (episodeNumber(a.episode) !== episodeNumber(b.episode)) return false;
  if (a.production && b.production) return same(a.production, b.production);
  const [small, big] = a.cues.length <= b.cues.length ? [a, b] : [b, a];
  const titles = new Set(big.cues.map((c) => songTitleKey(c.title)));
  return small.cues.filter((c) => titles.has(songTitleKey(c.title))).length * 2 > small.cues.length;
}

/** The music verdicts of the good reads, for one episode when given, with older
 * cue-sheet revisions set aside. */
export function musicVerdicts(results: readonly MusicResult[], episode?: number): MusicVerdictEntry[] {
  const entries: MusicVerdictEntry[] = [];
  for (const r of results) {
    if (r.error) continue;
    for (const v of r.music ?? []) {
      const kept = episode === undefined ? v : forEpisode(v, episode);
      if (!kept) continue;
      const entry: MusicVerdictEntry = { file: r.name, hash: r.id, verdict: kept };
      if (r.modified !== undefined) entry.modified = r.modified;
      entries.push(entry);
    }
  }
  const sheets = entries.filter((e) => e.verdict.kind === "cue sheet");
  const replaced = new Map<MusicVerdictEntry, MusicVerdictEntry>();
  for (const e of sheets) {
    const newer = sheets.find(
      (o) => o !== e && areVersions(readOf(e.verdict)!, readOf(o.verdict)!) && ranksHigher(rank(o), rank(e)),
    );
    if (newer) replaced.set(e, newer);
  }
  return entries.map((e) => {
    const newer = replaced.get(e);
    if (!newer) return e;
    const where = newer.hash === e.hash ? newer.verdict.tab : newer.file;
    return { ...e, verdict: { tab: e.verdict.tab, kind: "set aside", why: `Replaced by the revision in ${where}.` } };
  });
}

const songKinds = new Set(["cue sheet", "library list", "audio"]);

/** The songs the music of the reads gives, music-log songs after the others. */
export function songsFromMusic(results: readonly MusicResult[], episode?: number): SongPlan[] {
  const entries = musicVerdicts(results, episode);
  const reads = [
    ...entries.filter((e) => songKinds.has(e.verdict.kind)),
    ...entries.filter((e) => e.verdict.kind === "clearance log"),
  ].map((e) => readOf(e.verdict)!);
  const { songs, score } = cuesToSongs(reads);
  const known = new Set([...songs.map((s) => songTitleKey(s.row.title)), ...score.map((s) => songTitleKey(s.title))]);
  for (const e of entries) {
    if (e.verdict.kind !== "music log") continue;
    for (const entry of e.verdict.log.entries) {
      if (entry.kind === "score" || entry.kind === "reference") continue;
      const key = songTitleKey(entry.title);
      if (!key || known.has(key)) continue;
      known.add(key);
      const library = entry.kind === "library" || entry.kind === "stock";
      const row: SongRow = {
        id: newId("r"),
        title: `\u201c${entry.title}\u201d`,
        details: "",
        writtenBy: joinNames(entry.composers ?? []),
        performedBy: "",
      };
      if (entry.source) row.courtesyOf = entry.source;
      const missing: SongField[] = [];
      if (!library) missing.push("performedBy");
      if (!entry.source) missing.push("courtesyOf");
      songs.push({
        row,
        kind: library ? "library" : "licensed",
        from: [],
        missing,
        optional: "Named in a music log, which gives no writers or publishers.",
      });
    }
  }
  return songs;
}

// ---------------------------------------------------------------- music notes

/** Per file and tab, what its music still asks of the user. */
export function musicTodos(results: readonly MusicResult[], episode?: number): MusicNote[] {
  const notes: MusicNote[] = [];
  for (const e of musicVerdicts(results, episode)) {
    const v = e.verdict;
    const note = (todo: string[]): MusicNote => {
      const n: MusicNote = { file: e.file, hash: e.hash, kind: v.kind, todo };
      if (v.tab && v.tab !== e.file) n.tab = v.tab;
      return n;
    };
    if (v.kind === "cue sheet" && v.withWriters < v.cues)
      notes.push(note([`${v.cues - v.withWriters} of ${v.cues} cues name no writers.`]));
    else if (v.kind === "clearance log" && v.todo.length) notes.push(note(v.todo));
    else if (v.kind === "music log") {
      const todo = [...new Set(v.log.entries.flatMap((x) => x.todo))];
      if (todo.length) notes.push(note(todo));
    } else if (v.kind === "untagged audio") notes.push(note([]));
  }
  return notes;
}

/** Songs of each file that the planned songs leave out, each title once. */
export function songsLeftOff(
  results: readonly MusicResult[],
  planned: readonly SongPlan[],
  episode?: number,
): MusicNote[] {
  const plannedKeys = new Set(planned.map((s) => songTitleKey(s.row.title)));
  const seen = new Set<string>();
  const notes: MusicNote[] = [];
  for (const r of results) {
    if (r.error || !r.music?.length) continue;
    const titles: string[] = [];
    for (const s of songsFromMusic([r], episode)) {
      const key = songTitleKey(s.row.title);
      if (plannedKeys.has(key) || seen.has(key)) continue;
      seen.add(key);
      titles.push(s.row.title);
    }
    if (titles.length) notes.push({ file: r.name, hash: r.id, kind: "songs left off", todo: titles });
  }
  return notes;
}

/** The roll's music notes after a reading: notes of files not read again stay. */
export function updateMusicNotes(
  notes: MusicNotesRecord | undefined,
  results: readonly MusicResult[],
  fresh: readonly MusicNote[],
  time: string,
): MusicNotesRecord | undefined {
  const readAgain = (n: MusicNote) => results.some((r) => (n.hash ? r.id === n.hash : r.name === n.file));
  const kept = (notes?.notes ?? []).filter((n) => !readAgain(n));
  const all = [...kept, ...fresh];
  if (notes && JSON.stringify(all) === JSON.stringify(notes.notes)) return notes;
  return all.length ? { at: time, notes: all } : undefined;
}

// ---------------------------------------------------------------- the SONGS block

function isPlaceholderSong(row: SongRow): boolean {
  const t = row.title.trim().replace(quotes, "").trim();
  return /^song title$/i.test(t) || (t === "" && !row.writtenBy.trim() && !row.performedBy.trim());
}

/** What each real song row still lacks. */
export function songsMissingCredits(block: SongBlock): { rowId: string; title: string; missing: string[] }[] {
  const out: { rowId: string; title: string; missing: string[] }[] = [];
  for (const row of block.rows) {
    if (isPlaceholderSong(row)) continue;
    const missing: string[] = [];
    if (!row.writtenBy.trim() && !row.performedBy.trim()) missing.push("Written by");
    if (!row.performedBy.trim() && !row.courtesyOf?.trim()) missing.push("Performed by or Courtesy of");
    if (missing.length) out.push({ rowId: row.id, title: row.title.trim() || "Untitled song", missing });
  }
  return out;
}

/** The number of real song rows in the roll. */
export function songCount(roll: Pick<Roll, "blocks">): number {
  let n = 0;
  for (const b of roll.blocks) if (b.type === "song") n += b.rows.filter((r) => !isPlaceholderSong(r)).length;
  return n;
}

const writersOf = (text: string) =>
  text
    .toLowerCase()
    .split(/,|&|\band\b/)
    .map((s) => s.trim())
    .filter(Boolean);

function matches(row: SongRow, song: SongRow): boolean {
  if (songTitleKey(row.title) !== songTitleKey(song.title)) return false;
  if (row.performedBy.trim() && song.performedBy.trim()) return same(row.performedBy, song.performedBy);
  const a = writersOf(row.writtenBy);
  const b = writersOf(song.writtenBy);
  return a.length === 0 || b.length === 0 || a.some((w) => b.includes(w));
}

const fillable = ["writtenBy", "performedBy", "publishedBy", "courtesyOf", "licensedBy", "details"] as const;

const songsRank = standardDepartments.indexOf("SONGS");

/** Adds the songs to the roll's first SONGS block, filling empty fields of songs already there. */
export function mergeSongs(
  roll: Roll,
  songs: readonly SongPlan[],
  tv = false,
): { roll: Roll; added: number; filled: number } {
  if (songs.length === 0) return { roll, added: 0, filled: 0 };
  const at = roll.blocks.findIndex((b) => b.type === "song");
  const block = at >= 0 ? (roll.blocks[at] as SongBlock) : undefined;
  const rows: SongRow[] = block ? [...block.rows] : [];
  let added = 0;
  let filled = 0;
  for (const song of songs) {
    const i = rows.findIndex((r) => !isPlaceholderSong(r) && matches(r, song.row));
    if (i < 0) {
      rows.push({ ...song.row, id: newId("r") });
      added++;
      continue;
    }
    const row = { ...rows[i] };
    let changed = false;
    for (const f of fillable) {
      const value = song.row[f];
      if (value && !row[f]?.trim()) {
        row[f] = value;
        changed = true;
      }
    }
    if (changed) {
      rows[i] = row;
      filled++;
    }
  }
  if (added === 0 && filled === 0) return { roll, added, filled };
  const blocks = [...roll.blocks];
  if (block) {
    blocks[at] = { ...block, rows };
  } else {
    const fresh = matchCardMode<SongBlock>(
      { id: newId("b"), type: "song", heading: "SONGS", columns: 2, rows },
      roll.blocks,
      prefersCards(roll, tv),
    );
    blocks.splice(songBlockPlace(roll.blocks), 0, fresh);
  }
  return { roll: { ...roll, blocks }, added, filled };
}

function departmentRank(b: Block): number {
  if (b.type !== "pairs" && b.type !== "names") return -1;
  return standardDepartments.indexOf(b.heading.trim().toUpperCase());
}

function songBlockPlace(blocks: readonly Block[]): number {
  let after = -1;
  blocks.forEach((b, i) => {
    const r = departmentRank(b);
    if (r >= 0 && r < songsRank) after = i;
  });
  if (after >= 0) return after + 1;
  const before = blocks.findIndex((b) => departmentRank(b) > songsRank);
  return before >= 0 ? before : blocks.length;
}
