// Editors' music logs: every track in the cut with its timecode, told apart as
// score, library, stock or a temporary reference; with the legend of type codes
// that such sheets carry, and the tabs of a file read as music documents.
import { personScore } from "../../lexicon/cellScores";
import { cellAt, clearanceTodos, isClearStatus, keysOf, musicSeconds, readCueSheet, rowHasText } from "./cueSheet";
import { findMusicLibrary, musicKey } from "./libraries";
import type { Grid, MusicLog, MusicLogEntry, MusicLogKind, MusicTab, MusicVerdict } from "./types";

const legendCell = /^([A-Z]{1,5}) ?= ?(\S.*)$/s;

/** Codes explained in the sheet ("L = Library"), by lower-cased code. */
export function musicLegend(rows: Grid, into = new Map<string, string>()): Map<string, string> {
  for (const row of rows) {
    for (let c = 0; c < row.length; c++) {
      const m = legendCell.exec(cellAt(row, c));
      if (m && !into.has(m[1].toLowerCase())) into.set(m[1].toLowerCase(), m[2].trim());
    }
  }
  return into;
}

const songLike = new Set([
  "song",
  "songs",
  "song title",
  "track",
  "track name",
  "track title",
  "music cue",
  "cue title",
  "music title",
  "music",
]);
const timeInWords = new Set(["tc in", "time in", "timecode in", "time code in", "record in", "tcr in", "in point"]);
const typeWords = new Set(["stock ref or sc", "stock ref", "type", "music type", "category", "source type"]);
const statusWords = new Set(["clearance status", "status", "clearance"]);
const libraryTypes = new Set(["stock", "library", "bmg", "apm", "upm", "kpm"]);

const libraryFile = /^BMGPM_([^_]+)_(\d+)_(.+?)_{2,3}([^_].*?)(?:\.[a-z0-9]{2,4})?$/i;
const mediaExtension = /\.(?:wav|mp3|m4a|aif|aiff|mov|mp4)$/i;

function firstCol(keys: string[], words: Set<string>): number | undefined {
  const c = keys.findIndex((k) => words.has(k));
  return c < 0 ? undefined : c;
}

function kindOf(title: string, type: string, notes: string, meaning: string | undefined, file: boolean) {
  const t = type.trim().toLowerCase();
  const about = `${type} ${notes}`.toLowerCase();
  if (
    /^(?:ref|reference|temp|tbd|\?+)$/.test(t) ||
    /\?\)?$/.test(t) ||
    /replac|unlicensed|temp audio|to be licensed|fair use|soundalike|placeholder/.test(about)
  ) {
    return { kind: "reference" as MusicLogKind };
  }
  if (/\d+m\d+/i.test(title) || /\bscore\b/i.test(`${type} ${title}`)) return { kind: "score" as MusicLogKind };
  const library = findMusicLibrary(title) ?? findMusicLibrary(type);
  if (file || libraryTypes.has(musicKey(type)) || library) {
    const source = library ?? (t && t !== "stock" ? type.trim() : undefined);
    return { kind: "library" as MusicLogKind, source };
  }
  if (meaning && personScore(meaning) >= 0.9) return { kind: "score" as MusicLogKind, composers: [meaning] };
  if (meaning) return { kind: "stock" as MusicLogKind, source: meaning };
  return { kind: "unknown" as MusicLogKind };
}

/** An editor's music log read from a grid, or null without a log header. */
export function readMusicLog(rows: Grid, legend: ReadonlyMap<string, string>): MusicLog | null {
  let headerAt = -1;
  let keys: string[] = [];
  for (let r = 0; r < rows.length && headerAt < 0; r++) {
    const k = keysOf(rows[r]);
    const timeIn = k.some((x) => timeInWords.has(x));
    const song = k.some((x) => songLike.has(x)) || (k.includes("title") && timeIn);
    if (song && (timeIn || k.some((x) => typeWords.has(x)) || k.includes("clearance status"))) {
      headerAt = r;
      keys = k;
    }
  }
  if (headerAt < 0) return null;
  const source = keys.indexOf("source");
  const titleCol =
    source >= 0 && keys.includes("music cue") ? source : keys.findIndex((k) => songLike.has(k) || k === "title");
  const typeCol = firstCol(keys, typeWords) ?? (source >= 0 && source !== titleCol ? source : undefined);
  const statusCol = firstCol(keys, statusWords);
  const timeCol = firstCol(keys, timeInWords);
  const noteCols = keys.flatMap((k, c) => (/(?:^| )notes?(?: |$)/.test(k) ? [c] : []));
  const codes = musicLegend(rows, new Map(legend));
  const headerTitle = musicKey(cellAt(rows[headerAt], titleCol));

  const entries: MusicLogEntry[] = [];
  for (let r = headerAt + 1; r < rows.length; r++) {
    const row = rows[r] ?? [];
    const cell = cellAt(row, titleCol);
    if (!cell || musicKey(cell) === headerTitle) continue;
    const type = cellAt(row, typeCol);
    const notes = noteCols
      .map((c) => cellAt(row, c))
      .filter((n) => n && !legendCell.test(n))
      .join(" \u00b7 ");
    const status = cellAt(row, statusCol);
    // File names are short; longer cells are no library file name.
    const file = cell.length <= 300 ? libraryFile.exec(cell) : null;
    const meaning = type ? codes.get(type.trim().toLowerCase()) : undefined;
    const found = kindOf(cell, type, notes, meaning, file !== null);
    const entry: MusicLogEntry = {
      row: r,
      title: file ? file[3].replace(/_/g, " ").trim() : cell.replace(mediaExtension, "").replace(/^SC-/i, "").trim(),
      kind: found.kind,
      todo: [],
    };
    const composers = file
      ? file[4]
          .replace(/_/g, " ")
          .split(/\s*(?:,|;|&|\/)\s*/)
          .map((s) => s.trim())
          .filter(Boolean)
      : found.composers;
    if (found.source) entry.source = found.source;
    if (composers?.length) entry.composers = composers;
    const start = musicSeconds(cellAt(row, timeCol));
    if (start !== undefined) entry.start = start;
    if (status && !isClearStatus(status)) entry.todo.push(`Clearance: ${status}`);
    if (/credit/i.test(notes)) entry.todo.push(notes);
    entries.push(entry);
  }
  return { entries };
}

// ---------------------------------------------------------------- tabs

/** Why a tab or file name marks a version to set aside, or null. */
export function discardedWhy(name: string): string | null {
  const n = name.slice(0, 500).replace(/\.[a-z0-9]{2,4}$/i, "");
  if (/do ?not ?use/i.test(n)) return "The tab says DO NOT USE.";
  if (
    /^OLD(?![a-z])/.test(n) ||
    /^old[_-]/i.test(n) ||
    /[\s_\-([]old[)\]]*$/i.test(n) ||
    /[([]\s*old\s*[)\]]/i.test(n)
  ) {
    return "The tab is marked as an old version.";
  }
  return null;
}

export function isDiscardedName(name: string): boolean {
  return discardedWhy(name) !== null;
}

/** A verdict given its tab's name; a set-aside name sets aside every document but audio. */
export function tagMusicVerdict(verdict: MusicVerdict, name: string): MusicVerdict {
  const why = discardedWhy(name);
  const audio = verdict.kind === "audio" || verdict.kind === "untagged audio" || verdict.kind === "sound effect";
  if (why && !audio) return { tab: name, kind: "set aside", why };
  return { ...verdict, tab: name };
}

function verdictOf(tab: MusicTab, legend: ReadonlyMap<string, string>): MusicVerdict | null {
  const read = readCueSheet(tab.rows);
  if (read) {
    if (read.cues.length === 0) return { tab: tab.name, kind: "empty" };
    if (read.clearance) {
      return { tab: tab.name, kind: "clearance log", read, songs: read.cues.length, todo: clearanceTodos(read.cues) };
    }
    const untimed = read.cues.every((c) => c.usage === undefined && c.start === undefined && c.seconds === undefined);
    if (untimed && (read.library !== undefined || read.cues.some((c) => c.label !== undefined))) {
      return { tab: tab.name, kind: "library list", read, tracks: read.cues.length };
    }
    const withWriters = read.cues.filter((c) => c.parties.some((p) => p.role === "composer")).length;
    return { tab: tab.name, kind: "cue sheet", read, cues: read.cues.length, withWriters };
  }
  const log = readMusicLog(tab.rows, legend);
  if (!log) return null;
  if (log.entries.length === 0) return { tab: tab.name, kind: "empty" };
  const distinct = (ref: boolean) =>
    new Set(log.entries.filter((e) => (e.kind === "reference") === ref).map((e) => e.title.toLowerCase())).size;
  return { tab: tab.name, kind: "music log", log, tracks: distinct(false), references: distinct(true) };
}

/** The verdicts of the tabs that are music documents. */
export function readMusicTabs(tabs: readonly MusicTab[]): MusicVerdict[] {
  const legend = new Map<string, string>();
  for (const t of tabs) musicLegend(t.rows, legend);
  const verdicts: MusicVerdict[] = [];
  for (const tab of tabs) {
    if (!tab.rows.some(rowHasText)) continue;
    const v = verdictOf(tab, legend);
    if (v) verdicts.push(tagMusicVerdict(v, tab.name));
  }
  return verdicts;
}
