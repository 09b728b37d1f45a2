// One offered file to one read: its bytes fetched, its kind and fingerprint
// taken, refused when it cannot be read here, looked up in the cache, read by
// the reader for its kind, people the grid reading missed added, and the date,
// episodes and place of the sheet found. Failures become the file's own text.
import { placeInFileName } from "../lexicon/places";
import { wording } from "../shell/wording";
import type { PageText } from "../shell/nativeBridge";
import { findEpisodes } from "./callSheet";
import { readDelimited } from "./delimitedText";
import { emptyCrewRead } from "./crew/read";
import { fileKind, sha256Hex } from "./fileKind";
import { entryOf, workbookKinds } from "./gridEntry";
import type { CacheEntry, FileKind, FileRead, IntakeFile, IntakeRead, ReadContext, Source } from "./intakeTypes";
import { readAudioFile } from "./music/audioFile";
import { readFailure, readFailureTexts, type ReadFailure } from "./readFailures";
import { ReadRefusal } from "./readRefusal";
import { tagMusicVerdict } from "./music/log";
import { pdfPagesToGrid } from "./pdf/grid";

export const readerVersion = 44;

export const cacheKey = (id: string) => `${readerVersion}:${id}`;

const on = wording.system;

export const intakeTexts = {
  unopened: (message: string) => `This file could not be opened (${message}).`,
  empty:
    "This file is empty. If it is in Dropbox, iCloud Drive or Google Drive, make it available offline and drop it again.",
  noText: (what: "picture" | "PDF") => `No text could be found in this ${what}.`,
  scannedHere: `This PDF is a scanned image. Scanned PDFs are read in Orvane on ${on}. Here, ask for the original file, or paste the names into the sheet.`,
  password: readFailureTexts.password,
};

/** Why a kind cannot be read with what this context offers. */
export const browserOnlyMessages = {
  docx: "Word files are not read yet. Save it as a PDF, or paste the names into the sheet.",
  unknown: "This is not a spreadsheet or a PDF.",
  numbers: `Numbers files are read on ${on}. Here, export it from Numbers as Excel first.`,
  image: `A picture is read in Orvane on ${on}. Here, paste the names into the sheet instead.`,
} as const;

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

function hasText(pages: readonly PageText[]): boolean {
  return pages.some((p) => p.items.some((i) => i.str.trim() !== ""));
}

function refusal(kind: FileKind, ctx: ReadContext): string | undefined {
  if (kind === "docx" || kind === "unknown") return browserOnlyMessages[kind];
  if (kind === "numbers" && !ctx.numbersTabs) return browserOnlyMessages.numbers;
  if (kind === "image" && !ctx.recognizeText) return browserOnlyMessages.image;
  return undefined;
}

async function pagesSource(pages: PageText[], fromPicture: boolean): Promise<Source> {
  const grid = pdfPagesToGrid(pages);
  return { grid, tabs: [{ name: "", rows: grid }], pages, fromPicture };
}

async function readSource(bytes: Uint8Array, kind: FileKind, name: string, ctx: ReadContext): Promise<Source> {
  switch (kind) {
    case "audio":
      return { grid: [], tabs: [], music: [readAudioFile("", bytes)] };
    case "image": {
      const pages = await ctx.recognizeText!(bytes, "image");
      if (!hasText(pages)) throw new ReadRefusal(intakeTexts.noText("picture"));
      return pagesSource(pages, true);
    }
    case "pdf": {
      // The PDF reader may take over the buffer it is given.
      const copy = ctx.recognizeText ? bytes.slice() : undefined;
      let pages = await ctx.pdfPages(bytes);
      let fromPicture = false;
      if (!hasText(pages) && ctx.recognizeText && copy) {
        pages = await ctx.recognizeText(copy, "pdf");
        fromPicture = true;
      }
      if (!hasText(pages))
        throw new ReadRefusal(ctx.recognizeText ? intakeTexts.noText("PDF") : intakeTexts.scannedHere);
      return pagesSource(pages, fromPicture);
    }
    case "csv": {
      const grid = readDelimited(bytes);
      return { grid, tabs: [{ name: "", rows: grid }] };
    }
    default: {
      const tabs = kind === "numbers" ? await ctx.numbersTabs!(bytes, name) : await ctx.workbookTabs(bytes, name);
      return { grid: [], tabs: tabs.filter((t) => t.rows.some((row) => row.some((c) => c.trim() !== ""))) };
    }
  }
}

/** Steps from the bytes to what the cache keeps. */
async function readEntry(bytes: Uint8Array, kind: FileKind, name: string, ctx: ReadContext): Promise<CacheEntry> {
  const source = await readSource(bytes, kind, name, ctx);
  return ctx.entry ? ctx.entry(source, kind) : entryOf(source, kind, ctx.missed);
}

/** A cache that fails reads as a miss, or as a store skipped. */
async function quietly<T>(op: () => Promise<T> | undefined): Promise<T | undefined> {
  try {
    return await op();
  } catch {
    return undefined;
  }
}

type Outcome = { entry: CacheEntry; cached: boolean } | ReadFailure;

async function outcomeOf(
  bytes: Uint8Array,
  kind: FileKind,
  name: string,
  key: string,
  ctx: ReadContext,
): Promise<Outcome> {
  try {
    const hit = await quietly(() => ctx.cache?.get(key));
    if (hit) return { entry: hit, cached: true };
    ctx.prepareEntry?.();
    const entry = await readEntry(bytes, kind, name, ctx);
    await quietly(() => ctx.cache?.set(key, entry));
    return { entry, cached: false };
  } catch (e) {
    return readFailure(e);
  }
}

/** The read of one cache key; a second file with the same bytes in the batch waits for the first. */
function sharedOutcome(
  bytes: Uint8Array,
  kind: FileKind,
  name: string,
  key: string,
  ctx: ReadContext,
): Promise<Outcome> {
  const shared = ctx.shared as Map<string, Promise<Outcome>> | undefined;
  const running = shared?.get(key);
  if (running) {
    return running.then((o) => ("entry" in o ? { entry: structuredClone(o.entry), cached: true } : o));
  }
  const started = outcomeOf(bytes, kind, name, key, ctx);
  shared?.set(key, started);
  return started;
}

function emptyRead(): IntakeRead {
  return emptyCrewRead();
}

/** What depends on the file's name, done again on every read, cached or not. */
function finish(base: FileRead, entry: CacheEntry, cached: boolean): FileRead {
  let read: IntakeRead = entry.read;
  let music = entry.music;
  if (music && !workbookKinds.includes(base.kind)) music = music.map((v) => tagMusicVerdict(v, base.name));
  const fromName = entry.sheetEpisodes?.length ? entry.sheetEpisodes : (findEpisodes([], base.name) ?? []);
  const episodes = [...new Set([...fromName, ...(entry.cueEpisodes ?? [])])].sort((a, b) => a - b);
  const place = placeInFileName(base.name);
  if (place && read.credits.some((c) => c.kind === "crew" && !c.place)) {
    read = { ...read, credits: read.credits.map((c) => (c.kind === "crew" && !c.place ? { ...c, place } : c)) };
  }
  const out: FileRead = { ...base, day: entry.day, read, cached };
  if (episodes.length) out.episodes = episodes;
  if (entry.episodeDays?.length) out.episodeDays = entry.episodeDays;
  if (entry.fromPicture) out.fromPicture = true;
  if (music?.length) out.music = music;
  return out;
}

export async function readIntakeFile(file: IntakeFile, ctx: ReadContext): Promise<FileRead> {
  let bytes: Uint8Array;
  try {
    bytes = typeof file.bytes === "function" ? await file.bytes() : file.bytes;
  } catch (e) {
    return {
      id: `unread:${file.name}`,
      name: file.name,
      modified: file.modified,
      kind: "unknown",
      read: emptyRead(),
      cached: false,
      error: intakeTexts.unopened(messageOf(e)),
    };
  }
  if (!bytes || bytes.length === 0) {
    return {
      id: `empty:${file.name}`,
      name: file.name,
      modified: file.modified,
      kind: "unknown",
      read: emptyRead(),
      cached: false,
      error: intakeTexts.empty,
    };
  }
  const kind = fileKind(file.name, bytes);
  const base: FileRead = {
    id: await sha256Hex(bytes),
    name: file.name,
    modified: file.modified,
    kind,
    read: emptyRead(),
    cached: false,
  };
  const refused = refusal(kind, ctx);
  if (refused) return { ...base, error: refused };
  const outcome = await sharedOutcome(bytes, kind, file.name, cacheKey(base.id), ctx);
  if ("error" in outcome) return { ...base, ...outcome };
  try {
    return finish(base, outcome.entry, outcome.cached);
  } catch (e) {
    return { ...base, ...readFailure(e) };
  }
}
