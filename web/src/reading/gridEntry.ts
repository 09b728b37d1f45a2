// The reading of a file once its cells or text lines are in hand: music tabs
// told from crew tabs, the crew read, the people that reading missed, and the
// call-sheet date and episodes. Pure and synchronous, so that it can run on a
// worker of its own that is ended when a file takes too long.
import { placeInHeader } from "../lexicon/places";
import { callSheetDate, findEpisodes, readEpisodeDays } from "./callSheet";
import { readCrewGrid } from "./crew/grid";
import { emptyCrewRead } from "./crew/read";
import { readCrewTabs, withPlace } from "./crew/tabs";
import { episodeNumber } from "./music/cueSheet";
import type { CacheEntry, FileKind, IntakeRead, MissedPeopleFinder, MissedPerson, Source } from "./intakeTypes";
import { readMusicTabs } from "./music/log";
import { pdfTextLines } from "./pdf/grid";

export const workbookKinds: readonly FileKind[] = ["xlsx", "xls", "numbers"];

function splitLines(rows: readonly (readonly string[])[]): string[][] {
  return rows.map((row) => {
    const out: string[] = [];
    for (let c = 0; c < row.length; c++) {
      if (!(c in row)) continue;
      const cell = row[c];
      // Most cells are one line: only those with a break are split.
      if (cell.includes("\n") || cell.includes("\r")) for (const line of cell.split(/\r\n|\r|\n/)) out.push(line);
      else out.push(cell);
    }
    return out;
  });
}

function addMissedPeople(read: IntakeRead, source: Source, finder: MissedPeopleFinder): void {
  const lines = source.pages ? pdfTextLines(source.pages) : undefined;
  const lineRows = lines ? lines.rows : splitLines(source.grid);
  const inLines = finder.findMissedPeople(lineRows, read, lines ? { pageOf: (i) => lines.page[i] } : {});
  const inGrid = finder.findMissedPeople(source.grid, read, { bands: true });
  const found = finder.mergeMissedPeople(inLines, inGrid);
  if (!found.length) return;
  for (const p of found) {
    if (!p.sure) continue;
    read.credits.push({
      row: 0,
      kind: "crew",
      role: p.title ?? "",
      name: p.name,
      department: p.department ?? "",
      departmentFrom: "title",
      fromLine: true,
      line: p.line,
    });
  }
  read.missed = found.map(({ at: _at, ...kept }): MissedPerson => kept);
  const marked = inLines.flatMap((p) => (p.at === undefined ? [] : [p.at]));
  if (marked.length) read.layout = finder.layoutSample(lineRows, marked);
  const unsure = found.filter((p) => !p.sure).map((p) => p.name);
  if (unsure.length) read.unplaced = unsure;
}

/** What the cache keeps for a file, from its source. */
export function entryOf(source: Source, kind: FileKind, missed?: MissedPeopleFinder): CacheEntry {
  let read: IntakeRead = emptyCrewRead();
  let music = source.music ?? [];
  if (kind !== "audio") {
    music = readMusicTabs(source.tabs);
    const musicTabs = new Set(music.map((v) => v.tab));
    const crewTabs = source.tabs.filter((t) => !musicTabs.has(t.name));
    if (workbookKinds.includes(kind)) {
      const combined = readCrewTabs(crewTabs);
      source.grid = combined.grid;
      read = combined.read;
    } else if (crewTabs.length === 0) {
      source.grid = [];
    } else {
      read = withPlace(readCrewGrid(source.grid), placeInHeader(source.grid));
    }
    if (missed) addMissedPeople(read, source, missed);
  }
  const entry: CacheEntry = { read, day: callSheetDate(source.grid) };
  if (music.length) entry.music = music;
  if (source.fromPicture) entry.fromPicture = true;
  const sheetEpisodes = findEpisodes(source.grid);
  if (sheetEpisodes) entry.sheetEpisodes = sheetEpisodes;
  const episodeDays = readEpisodeDays(source.grid);
  if (episodeDays.length) entry.episodeDays = episodeDays;
  const cueEpisodes = music.flatMap((v) => {
    const n = v.kind === "cue sheet" ? episodeNumber(v.read.episode) : undefined;
    return n === undefined ? [] : [n];
  });
  if (cueEpisodes.length) entry.cueEpisodes = cueEpisodes;
  return entry;
}
