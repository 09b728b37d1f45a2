// Cue sheets, clearance logs and library lists: the header row and its columns,
// the sheet's head fields, and each cue with its usage, timing, screen credit
// and parties. Cells are capped in length and every pattern is linear.
import { librariesIn, musicCell, musicKey, isMusicPlaceholder } from "./libraries";
import type { Grid, MusicCue, MusicOrigin, MusicParty, MusicPartyRole, MusicRead } from "./types";

// Longer cells are notes, not cue data; the cap keeps every match short.
const cellCap = 4000;

/** A row's cell as text, capped, "" for placeholders. */
export function cellAt(row: readonly unknown[] | undefined, col: number | undefined): string {
  if (!row || col === undefined || col < 0) return "";
  const v = row[col];
  return musicCell(v === null || v === undefined ? "" : String(v).slice(0, cellCap));
}

const set = (...words: string[]) => new Set(words);

const strongTitleWords = [
  "cue title",
  "cue name",
  "song title",
  "track name",
  "song track name",
  "music title",
  "track title",
  "composition title",
  "work title",
  "title of work",
];
const songTrackWords = ["song", "songs", "song name", "track", "tracks"];
const titleWords = set(...strongTitleWords, "title", ...songTrackWords, "cue");
const composerWords = set(
  "composer",
  "composers",
  "composer s",
  "composer writer",
  "composer author",
  "writer",
  "writers",
  "writer s",
  "songwriter",
  "songwriters",
);
const roleWords = set("role", "interested party role", "works ip role", "ip role", "party role", "capacity");
const nameWords = set(
  "name",
  "name of interested party",
  "interested party",
  "party name",
  "ip name",
  "interested parties",
);
const cueSheetParts = [
  "composer",
  "publisher",
  "interested part",
  "works ip role",
  "music usage",
  "screen credit",
  "master owner",
  "master licensor",
  "songwriter",
];
const cueSheetExact = set("usage", "pro", "writer", "writers");
const subHeaderWords = set(
  "seq #",
  "seq",
  "song track name",
  "usage",
  "h",
  "mm",
  "ss",
  "min",
  "sec",
  "role",
  "first and middle name",
  "first name",
  "last name",
  "name",
  "ipi #",
  "ipi",
  "affiliation",
  "shares",
  "%",
);

const columnWords = {
  seq: set("seq", "seq #", "#", "cue #", "cue no", "cue number", "no", "sequence"),
  usage: set("usage", "useage", "music usage", "use", "usage code", "use code", "usage type"),
  theme: set("theme"),
  origin: set("origin"),
  timeIn: set("time in", "in", "start", "start time", "timecode in", "time code in", "tc in", "tcr in"),
  duration: set("duration", "music duration", "cue duration", "timing", "length", "dur"),
  first: set("first and middle name", "first name", "first"),
  last: set("last name", "last", "surname"),
  society: set("pro", "affiliation", "society", "pro affiliation", "affiliation pro", "cmo"),
  artist: set("artist", "artists", "performer", "performers", "performed by", "artist band"),
  label: set("label name", "label", "record label"),
  isrc: set("isrc"),
  screenCredit: set(
    "screen credit",
    "on screen credit",
    "onscreen credit",
    "credit line",
    "end credit",
    "end credits",
    "end title credit",
    "screen credits",
  ),
  licence: set("license line", "licence line", "license credit", "licence credit"),
  status: set("clearance status", "status", "sync status", "license status", "licence status", "clearance"),
  master: set("master owner", "master owners", "master licensor", "master rights holder"),
  publisher: set("publisher", "publishers", "publisher s", "publishing"),
};

const isCueSheetWord = (key: string) => cueSheetExact.has(key) || cueSheetParts.some((p) => key.includes(p));

interface Timing {
  /** Columns of h, mm, ss or of min, sec, or one column. */
  cols: number[];
}

interface Columns {
  role?: number;
  composer?: number;
  title: number;
  seq?: number;
  usage?: number;
  theme?: number;
  origin?: number;
  timeIn?: Timing;
  duration?: Timing;
  first?: number;
  last?: number;
  publisherName?: number;
  society?: number;
  artist?: number;
  label?: number;
  isrc?: number;
  screenCredit?: number;
  licence?: number;
  status?: number;
  master?: number;
  episode?: number;
  name?: number;
  publisher?: number;
  composerSociety?: number;
  publisherSociety?: number;
}

/** The keys of a row's cells, column by column. */
export function keysOf(row: readonly unknown[] | undefined): string[] {
  const out: string[] = [];
  if (row) for (let c = 0; c < row.length; c++) out.push(musicKey(cellAt(row, c)));
  return out;
}

/** Some cell of the row holds text that is no placeholder. */
export function rowHasText(row: readonly unknown[]): boolean {
  for (let c = 0; c < row.length; c++) if (cellAt(row, c)) return true;
  return false;
}

function isHeaderRow(keys: string[]): boolean {
  const hasRole = keys.some((k) => roleWords.has(k));
  const title = keys.some((k) => titleWords.has(k));
  const nameBesideComposer = !hasRole && keys.some((k) => nameWords.has(k)) && keys.some((k) => composerWords.has(k));
  return (title || nameBesideComposer) && keys.some(isCueSheetWord);
}

function timing(sub: string[], col: number | undefined): Timing | undefined {
  if (col === undefined) return undefined;
  const at = (i: number) => sub[col + i] ?? "";
  if (at(0) === "h" && at(1) === "mm" && at(2) === "ss") return { cols: [col, col + 1, col + 2] };
  if (["min", "mm", "m"].includes(at(0)) && ["sec", "ss", "s"].includes(at(1))) return { cols: [col, col + 1] };
  return { cols: [col] };
}

function findColumns(head: string[], sub: string[]): Columns | null {
  const width = Math.max(head.length, sub.length);
  const first = (words: Set<string>, except: (number | undefined)[] = []): number | undefined => {
    for (let c = 0; c < width; c++) {
      if (except.includes(c)) continue;
      if (words.has(head[c] ?? "") || words.has(sub[c] ?? "")) return c;
    }
    return undefined;
  };
  const role = first(roleWords);
  const composer = role === undefined ? first(composerWords) : undefined;
  const title =
    first(set(...strongTitleWords)) ??
    first(set("title")) ??
    (composer !== undefined ? first(set("name")) : undefined) ??
    first(set(...songTrackWords)) ??
    first(set("cue"));
  if (title === undefined) return null;
  let publisherName: number | undefined;
  for (let c = 0; c < width; c++) if ((head[c] ?? "").startsWith("publisher") && sub[c] === "name") publisherName = c;
  let master: number | undefined;
  for (let c = 0; c < width && master === undefined; c++) {
    if (columnWords.master.has(head[c] ?? "") || /^master\b/.test(head[c] ?? "")) master = c;
  }
  let episode: number | undefined;
  for (let c = 0; c < width && episode === undefined; c++) {
    if (/^(?:episode|ep)(?: (?:number|no|#))?$/.test(head[c] ?? "")) episode = c;
  }
  const cols: Columns = {
    role,
    composer,
    title,
    seq: first(columnWords.seq),
    usage: first(columnWords.usage),
    theme: first(columnWords.theme),
    origin: first(columnWords.origin),
    timeIn: timing(sub, first(columnWords.timeIn)),
    duration: timing(sub, first(columnWords.duration)),
    first: first(columnWords.first),
    last: first(columnWords.last),
    publisherName,
    society: first(columnWords.society),
    artist: first(columnWords.artist),
    label: first(columnWords.label) ?? master,
    isrc: first(columnWords.isrc),
    screenCredit: first(columnWords.screenCredit),
    licence: first(columnWords.licence),
    status: first(columnWords.status),
    master,
    episode,
    name: first(nameWords, [publisherName, title]),
  };
  if (role === undefined) {
    cols.publisher = first(columnWords.publisher);
    // The society column that follows each of the two, before the other one begins.
    const societyAfter = (own: number | undefined, other: number | undefined) => {
      if (own === undefined) return undefined;
      for (let c = own + 1; c < width; c++) {
        if (other !== undefined && other > own && c >= other) return undefined;
        if (columnWords.society.has(head[c] ?? "") || columnWords.society.has(sub[c] ?? "")) return c;
      }
      return undefined;
    };
    cols.composerSociety = societyAfter(composer, cols.publisher);
    cols.publisherSociety = societyAfter(cols.publisher, composer);
  }
  return cols;
}

// ---------------------------------------------------------------- values

/** Seconds in a time cell: 1:02:03, 2:30, 02:30.12, 2m 30s, 45 sec. */
export function musicSeconds(text: string): number | undefined {
  const t = text.trim().toLowerCase();
  let m = /^(\d{1,2}):(\d{2}):(\d{2})(?:[.:;]\d{1,3})?$/.exec(t);
  if (m) return +m[1] * 3600 + +m[2] * 60 + +m[3];
  m = /^(\d{1,3}):(\d{2})(?:[.;]\d{1,3})?$/.exec(t);
  if (m) return +m[1] * 60 + +m[2];
  m = /^(?:(\d{1,4}(?:\.\d+)?) ?m(?:in)?\.?)? ?(?:(\d{1,4}(?:\.\d+)?) ?s(?:ec)?\.?)?$/.exec(t);
  if (m && (m[1] !== undefined || m[2] !== undefined))
    return Math.round((+(m[1] ?? 0) * 60 + +(m[2] ?? 0)) * 1000) / 1000;
  return undefined;
}

function timeOf(row: readonly unknown[], t: Timing | undefined): number | undefined {
  if (!t) return undefined;
  if (t.cols.length === 1) return musicSeconds(cellAt(row, t.cols[0]));
  const parts = t.cols.map((c) => cellAt(row, c));
  if (!parts.every((p) => /^\d*$/.test(p)) || parts.every((p) => p === "")) return undefined;
  return parts.reduce((sum, p) => sum * 60 + (p === "" ? 0 : +p), 0);
}

/** The episode number a cell names: S1E04, Episode 4, Ep. #104 (as 4). */
export function episodeNumber(cell: unknown): number | undefined {
  const t = cell === null || cell === undefined ? "" : String(cell).trim().slice(0, 200);
  const m = /s\d{1,2} ?e(\d{1,3})$/i.exec(t) ?? /^(?:(?:episode|ep)\.? ?)?#? ?(\d{1,4})$/i.exec(t);
  if (!m) return undefined;
  const n = +m[1] % 100;
  return n === 0 ? undefined : n;
}

const usageCodes: readonly [RegExp, string][] = [
  [/^(?:bi|background instrumental)$/, "BI"],
  [/^(?:bv|background vocal)$/, "BV"],
  [/^(?:vi|visual instrumental)$/, "VI"],
  [/^(?:vv|visual vocal)$/, "VV"],
  [/^(?:vd|visual dance)$/, "VD"],
  [/^(?:mt|main title|opening theme)$/, "MT"],
  [/^(?:et|end title|closing theme)$/, "ET"],
  [/^logo$/, "Logo"],
  [/^(?:src|source)$/, "Source"],
  [/^theme$/, "Theme"],
  [/^(?:seg|segment)$/, "Segment"],
];

function usageOf(text: string): string {
  const key = musicKey(text);
  return usageCodes.find(([re]) => re.test(key))?.[1] ?? text;
}

function originOf(text: string): MusicOrigin | undefined {
  const key = musicKey(text);
  if (key.includes("commission")) return "commissioned";
  if (key.includes("library")) return "library";
  if (key.includes("public domain") || key === "pd") return "public domain";
  if (key.includes("licens") || key.includes("pre existing") || key.includes("preexisting")) return "licensed";
  return undefined;
}

function roleOf(text: string): MusicPartyRole | undefined {
  const k = musicKey(text);
  if (!k) return undefined;
  if (/^sub ?pub/.test(k) || k === "se") return "sub-publisher";
  if (/^admin/.test(k) || k === "am") return "administrator";
  if (/^publish/.test(k) || k === "e" || k === "op") return "publisher";
  if (/^arrang/.test(k) || k === "ar") return "arranger";
  if (/^(?:composer|author|writer|lyricist)/.test(k) || ["c", "ca", "a", "c a"].includes(k)) return "composer";
  return "other";
}

const clearWords = set("clear", "cleared", "approved", "licensed", "done", "yes", "ok", "complete");

/** Whether a clearance status says the cue is cleared. */
export function isClearStatus(status: string): boolean {
  return clearWords.has(status.trim().toLowerCase());
}

/** The to-dos of cues whose clearance is still open. */
export function clearanceTodos(cues: readonly MusicCue[]): string[] {
  return cues.filter((c) => c.status && !isClearStatus(c.status)).map((c) => `\u201c${c.title}\u201d: ${c.status}`);
}

/** Names in a composer or publisher cell, with a society code where one is written. */
export function namesInCell(
  cell: string,
  publisherColumn: boolean,
): { name: string; society?: string; admin?: boolean }[] {
  const out: { name: string; society?: string; admin?: boolean }[] = [];
  const pieces = cell
    .split(/\r\n|\r|\n/)
    .filter((l) => !l.trim().endsWith(":"))
    .flatMap((l) => l.split(/;|(?<=[%)\]]\s*)[/,]/));
  for (const piece of pieces) {
    let t = piece.trim();
    const prefix = /^(composer|writer|author|publisher|administrator)\s*:\s*/i.exec(t);
    if (prefix) {
      if (publisherColumn && /^(?:composer|writer|author)$/i.test(prefix[1])) continue;
      t = t.slice(prefix[0].length);
    }
    t = t
      .replace(/\(\s*\d+(?:\.\d+)?\s*%\s*\)/g, " ")
      .replace(/\s*\d+(?:\.\d+)?\s*%\s*$/, "")
      .trim();
    let society: string | undefined;
    const code = /\s*[([]\s*([A-Za-z]{2,8})\s*[)\]]\s*$/.exec(t);
    if (code) {
      society = code[1].toUpperCase();
      t = t.slice(0, code.index).trim();
    }
    if (!t || isMusicPlaceholder(t)) continue;
    const entry: { name: string; society?: string; admin?: boolean } = { name: t };
    if (society) entry.society = society;
    if (prefix && /^administrator$/i.test(prefix[1])) entry.admin = true;
    out.push(entry);
  }
  return out;
}

// ---------------------------------------------------------------- head fields

const headFields: readonly [RegExp, keyof MusicRead][] = [
  [/^(?:(?:program|production|film|series|show) )?title$/, "production"],
  [/^episode title$/, "episodeTitle"],
  [/^episode (?:number|no|#)$/, "episode"],
  [/^season(?: (?:number|no|#))?$/, "season"],
  [/^production company$/, "company"],
  [/^(?:cue sheet )?classification$/, "classification"],
  [/^date prepared$/, "prepared"],
];

function readHead(rows: Grid, headerAt: number, read: MusicRead) {
  for (let r = 0; r < headerAt; r++) {
    const row = rows[r] ?? [];
    for (let c = 0; c < row.length; c++) {
      const key = musicKey(cellAt(row, c));
      const field = headFields.find(([re]) => re.test(key))?.[1];
      if (!field || read[field] !== undefined) continue;
      for (let k = c + 1; k <= c + 4 && k < row.length; k++) {
        const v = cellAt(row, k);
        if (v.endsWith(":")) break;
        if (v) {
          (read as unknown as Record<string, string>)[field] = v;
          break;
        }
      }
    }
  }
}

// ---------------------------------------------------------------- the sheet

function isSkipTitle(key: string): boolean {
  return (
    key === "total" ||
    key.startsWith("total ") ||
    key.startsWith("complete music time") ||
    key.startsWith("usage codes") ||
    /^page \d+/.test(key) ||
    key.startsWith("fields marked")
  );
}

const seqKey = (s: string | undefined) => (s ?? "").replace(/#/g, "").trim().toLowerCase();

function addParty(cue: MusicCue, party: MusicParty) {
  if (musicKey(party.name) === "pd") {
    if (!cue.origin) cue.origin = "public domain";
    return;
  }
  if (!cue.parties.some((p) => p.role === party.role && p.name === party.name)) cue.parties.push(party);
}

/** A cue sheet, clearance log or library list read from a grid, or null when the
 * grid has no cue-sheet header. */
export function readCueSheet(rows: Grid): MusicRead | null {
  let headerAt = -1;
  for (let r = 0; r < rows.length; r++) {
    if (isHeaderRow(keysOf(rows[r]))) {
      headerAt = r;
      break;
    }
  }
  if (headerAt < 0) return null;
  const head = keysOf(rows[headerAt]);
  const next = keysOf(rows[headerAt + 1]);
  const hasSub = next.filter((k) => subHeaderWords.has(k)).length >= 2;
  const cols = findColumns(head, hasSub ? next : []);
  if (!cols) return null;

  const read: MusicRead = { cues: [], skipped: [] };
  readHead(rows, headerAt, read);
  const headerTitle = musicKey(cellAt(rows[headerAt], cols.title));
  const partyRows =
    cols.role !== undefined || cols.name !== undefined || cols.first !== undefined || cols.publisherName !== undefined;
  let cue: MusicCue | undefined;

  for (let r = headerAt + (hasSub ? 2 : 1); r < rows.length; r++) {
    const row = rows[r] ?? [];
    if (!rowHasText(row)) continue;
    const title = cellAt(row, cols.title);
    const key = musicKey(title);
    if (title && key === headerTitle) continue;
    if (title && isSkipTitle(key)) {
      read.skipped.push(r);
      continue;
    }
    const seq = cellAt(row, cols.seq) || undefined;
    if (title) {
      const same = cue && musicKey(cue.title) === key && (!cue.seq || !seq || seqKey(cue.seq) === seqKey(seq));
      if (!same) {
        cue = { row: r, title, parties: [] };
        read.cues.push(cue);
      }
    } else if (!cue) {
      read.skipped.push(r);
      continue;
    }
    fillCue(cue!, row, cols, seq, partyRows);
  }
  for (const c of read.cues) {
    const composers = c.parties.filter((p) => p.role === "composer");
    if (!c.origin && composers.length > 0 && composers.every((p) => p.society === "PD")) c.origin = "public domain";
  }

  const libraries = new Set<string>();
  for (const row of rows)
    for (let c = 0; c < row.length; c++) for (const l of librariesIn(cellAt(row, c))) libraries.add(l);
  if (libraries.size === 1) read.library = [...libraries][0];
  const timed = cols.usage !== undefined || cols.timeIn !== undefined || cols.duration !== undefined;
  if (cols.screenCredit !== undefined || cols.master !== undefined || (cols.status !== undefined && !timed)) {
    read.clearance = true;
  }
  return read;
}

function fillCue(cue: MusicCue, row: readonly unknown[], cols: Columns, seq: string | undefined, partyRows: boolean) {
  const fill = <K extends keyof MusicCue>(field: K, value: MusicCue[K] | undefined) => {
    if (cue[field] === undefined && value !== undefined && value !== "") cue[field] = value;
  };
  const text = (c: number | undefined) => cellAt(row, c) || undefined;
  fill("seq", seq);
  const usage = text(cols.usage);
  fill("usage", usage === undefined ? undefined : usageOf(usage));
  fill("theme", text(cols.theme));
  const origin = text(cols.origin);
  fill("origin", origin === undefined ? undefined : originOf(origin));
  fill("start", timeOf(row, cols.timeIn));
  fill("seconds", timeOf(row, cols.duration));
  fill("label", text(cols.label));
  fill("isrc", text(cols.isrc));
  const credit = text(cols.screenCredit);
  fill(
    "screenCredit",
    credit
      ?.split(/\r\n|\r|\n/)
      .map((l) => l.trim())
      .filter(Boolean)
      .join("\n"),
  );
  fill("licensedBy", text(cols.licence));
  fill("status", text(cols.status));
  const episode = text(cols.episode);
  fill("episode", episode === undefined ? undefined : episodeNumber(episode));
  fill("artist", text(cols.artist));

  const society = text(cols.society)?.toUpperCase();
  if (partyRows) {
    const pub = text(cols.publisherName);
    const name = text(cols.name);
    const person = [text(cols.first), text(cols.last)].filter(Boolean).join(" ") || undefined;
    const roleText = text(cols.role);
    const role: MusicPartyRole | undefined = roleText
      ? roleOf(roleText)
      : pub && !person && !name
        ? "publisher"
        : person
          ? "composer"
          : undefined;
    if (role) {
      const publisherLike = role === "publisher" || role === "administrator" || role === "sub-publisher";
      const partyName = publisherLike ? (pub ?? name ?? person) : (person ?? name ?? pub);
      if (partyName) addParty(cue, society ? { role, name: partyName, society } : { role, name: partyName });
    }
  }
  if (cols.role === undefined) {
    const columnParties = (col: number | undefined, societyCol: number | undefined, role: "composer" | "publisher") => {
      const cell = cellAt(row, col);
      if (!cell) return;
      const names = namesInCell(cell, role === "publisher");
      const own = cellAt(row, societyCol).toUpperCase();
      for (const n of names) {
        const s = n.society ?? (names.length === 1 && own ? own : undefined);
        const r: MusicPartyRole = n.admin ? "administrator" : role;
        addParty(cue, s ? { role: r, name: n.name, society: s } : { role: r, name: n.name });
      }
    };
    columnParties(cols.composer, cols.composerSociety, "composer");
    columnParties(cols.publisher, cols.publisherSociety, "publisher");
  }
}
