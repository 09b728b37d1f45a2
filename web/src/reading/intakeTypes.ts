// The records of reading dropped or picked files: the file offered, the read
// that comes back, what the cache keeps, and the readers a read is given.
import type { CrewRead } from "./crew/read";
import type { MissedPerson } from "./crew/missedPeople";

export type { MissedPerson };
import type { MusicVerdict } from "./music/types";
import type { PageText } from "../shell/nativeBridge";
import type { RecognizeKind } from "./recognize";

export type FileKind = "pdf" | "xls" | "numbers" | "docx" | "xlsx" | "audio" | "image" | "csv" | "unknown";

export interface IntakeFile {
  name: string;
  modified?: number;
  /** The bytes, or an operation that fetches them when the file's turn comes. */
  bytes: Uint8Array | (() => Promise<Uint8Array>);
}

export interface IntakeRead extends CrewRead {
  missed?: MissedPerson[];
  layout?: string;
  unplaced?: string[];
}

export interface EpisodeDay {
  episode: number;
  day: number;
  of: number;
}

export interface FileRead {
  /** SHA-256 hex of the bytes, or "unread:"/"empty:" and the name. */
  id: string;
  name: string;
  modified?: number;
  kind: FileKind;
  read: IntakeRead;
  cached: boolean;
  error?: string;
  /** What exactly went wrong, in the libraries' words, for a problem report. */
  detail?: string;
  day?: string;
  episodes?: number[];
  episodeDays?: EpisodeDay[];
  fromPicture?: boolean;
  music?: MusicVerdict[];
}

/** What the cache keeps of a read, before anything that depends on the file's name. */
export interface CacheEntry {
  read: IntakeRead;
  day?: string;
  music?: MusicVerdict[];
  fromPicture?: boolean;
  sheetEpisodes?: number[];
  episodeDays?: EpisodeDay[];
  cueEpisodes?: number[];
}

export interface IntakeCache {
  get(key: string): Promise<CacheEntry | undefined>;
  set(key: string, value: CacheEntry): Promise<void>;
}

/** One sheet of a workbook: rows of cell texts. */
export interface Tab {
  name: string;
  rows: string[][];
}

/** Finding people the grid reader missed; supplied by the missed-people reader. */
export interface MissedPeopleFinder {
  findMissedPeople(
    rows: readonly (readonly string[])[],
    read: CrewRead,
    options: { pageOf?: (index: number) => number | undefined; bands?: boolean },
  ): MissedPerson[];
  mergeMissedPeople(first: readonly MissedPerson[], second: readonly MissedPerson[]): MissedPerson[];
  layoutSample(rows: readonly (readonly string[])[], marked: readonly number[], limit?: number): string;
}

/** What a file holds once its bytes are read: cells, tabs, pages, music. */
export interface Source {
  /** The whole grid the crew, date and episode readers look at. */
  grid: string[][];
  tabs: Tab[];
  pages?: PageText[];
  fromPicture?: boolean;
  music?: MusicVerdict[];
}

export interface ReadContext {
  pdfPages(bytes: Uint8Array): Promise<PageText[]>;
  workbookTabs(bytes: Uint8Array, name: string): Promise<Tab[]>;
  numbersTabs?(bytes: Uint8Array, name: string): Promise<Tab[]>;
  recognizeText?(bytes: Uint8Array, kind: RecognizeKind): Promise<PageText[]>;
  cache?: IntakeCache;
  missed?: MissedPeopleFinder;
  /** Runs the reading of a source elsewhere (on a worker with a time budget); in place when absent. */
  entry?(source: Source, kind: FileKind): Promise<CacheEntry>;
  /** Gets `entry` ready while the source is still being read (its worker starting meanwhile). */
  prepareEntry?(): void;
  /** Reads under way in this batch by cache key, so the same bytes are read once. */
  shared?: Map<string, Promise<unknown>>;
}

export type Progress = (done: number, total: number, name: string) => void;
