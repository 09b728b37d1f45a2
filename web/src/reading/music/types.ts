// The records music paperwork and audio files are read into: verdicts on each
// file or tab, the cues of cue sheets, clearance logs and library lists, their
// writers and publishers, and the entries of editors' music logs.

export type MusicPartyRole = "composer" | "publisher" | "administrator" | "sub-publisher" | "arranger" | "other";

export interface MusicParty {
  role: MusicPartyRole;
  name: string;
  /** Upper case: a performing-rights society's code, or PD. */
  society?: string;
}

export type MusicOrigin = "commissioned" | "library" | "public domain" | "licensed";

export interface MusicCue {
  row: number;
  title: string;
  seq?: string;
  /** A usage code (BI, VV, MT ...) or the text as written. */
  usage?: string;
  theme?: string;
  origin?: MusicOrigin;
  /** Seconds from the start of the programme. */
  start?: number;
  seconds?: number;
  label?: string;
  isrc?: string;
  /** Lines joined by line breaks. */
  screenCredit?: string;
  licensedBy?: string;
  status?: string;
  episode?: number;
  artist?: string;
  parties: MusicParty[];
}

export interface MusicRead {
  production?: string;
  episodeTitle?: string;
  episode?: string;
  season?: string;
  company?: string;
  classification?: string;
  prepared?: string;
  /** The one production-music library the sheet names. */
  library?: string;
  /** True for a clearance log. */
  clearance?: boolean;
  cues: MusicCue[];
  /** Row numbers of rows passed over as totals, page marks and the like. */
  skipped: number[];
}

export type MusicLogKind = "reference" | "score" | "library" | "stock" | "unknown";

export interface MusicLogEntry {
  row: number;
  title: string;
  kind: MusicLogKind;
  source?: string;
  composers?: string[];
  start?: number;
  todo: string[];
}

export interface MusicLog {
  entries: MusicLogEntry[];
}

export type MusicVerdict =
  | { tab: string; kind: "cue sheet"; read: MusicRead; cues: number; withWriters: number }
  | { tab: string; kind: "clearance log"; read: MusicRead; songs: number; todo: string[] }
  | { tab: string; kind: "library list"; read: MusicRead; tracks: number }
  | { tab: string; kind: "music log"; log: MusicLog; tracks: number; references: number }
  | { tab: string; kind: "set aside"; why: string }
  | { tab: string; kind: "empty" }
  | { tab: string; kind: "audio"; read: MusicRead; stem?: boolean; todo?: string[] }
  | { tab: string; kind: "untagged audio" | "sound effect"; read?: MusicRead; stem?: boolean; todo?: string[] };

export type MusicVerdictKind = MusicVerdict["kind"];

/** A grid as the readers get it: rows of cells. */
export type Grid = readonly (readonly unknown[])[];

/** One tab of a workbook, or the one grid of another file (tab ""). */
export interface MusicTab {
  name: string;
  rows: Grid;
}
