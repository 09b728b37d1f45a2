// A workbook's crew tabs read as one grid: each tab a section of its own rows,
// read on its own, the reads joined with their row and region numbers moved to
// where the section sits in the combined grid.
import { isDepartmentTab } from "../../lexicon/cellScores";
import { isNotesTab } from "../../lexicon/crewVocabulary";
import { placeFromName, placeInHeader } from "../../lexicon/places";
import { readCrewGrid } from "./grid";
import { emptyCrewRead, type CrewRead } from "./read";
import type { Tab } from "../intakeTypes";

export interface CrewTabsRead {
  grid: string[][];
  read: CrewRead;
}

interface Section {
  first: number;
  rows: string[][];
  read: boolean;
  place?: string;
}

export function withPlace(read: CrewRead, place: string | undefined): CrewRead {
  if (!place) return read;
  for (const c of read.credits) if (c.kind === "crew" && !c.place) c.place = place;
  return read;
}

function sectionsOf(tabs: readonly Tab[]): { grid: string[][]; sections: Section[] } {
  const grid: string[][] = [];
  const sections: Section[] = [];
  tabs.forEach((tab, i) => {
    if (i > 0) grid.push([]);
    const rows = tabs.length >= 2 && isDepartmentTab(tab.name) ? [[tab.name.toUpperCase()], ...tab.rows] : tab.rows;
    sections.push({
      first: grid.length,
      rows,
      read: !isNotesTab(tab.name, rows),
      place: placeFromName(tab.name) ?? placeInHeader(rows),
    });
    grid.push(...rows);
  });
  return { grid, sections };
}

export function readCrewTabs(tabs: readonly Tab[]): CrewTabsRead {
  const { grid, sections } = sectionsOf(tabs);
  const read = emptyCrewRead();
  let regionBase = 0;
  for (const s of sections) {
    if (!s.read) continue;
    const part = withPlace(readCrewGrid(s.rows), s.place);
    const shift = (n: number) => n + s.first;
    read.credits.push(...part.credits.map((c) => ({ ...c, row: shift(c.row) })));
    read.skipped.push(...part.skipped.map((k) => ({ ...k, row: shift(k.row) })));
    read.structure.push(...part.structure.map(shift));
    read.columns.push(...part.columns.map((c) => ({ ...c, region: c.region + regionBase })));
    read.questions.push(...part.questions.map((q) => ({ ...q, region: q.region + regionBase })));
    const regions = [...part.columns.map((c) => c.region), ...part.questions.map((q) => q.region)];
    regionBase += regions.length ? Math.max(...regions) + 1 : 1;
  }
  return { grid, read };
}
