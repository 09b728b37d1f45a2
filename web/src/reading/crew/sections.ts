// Headings inside a region: rows that hold one label (a department, a section
// label, a short capital line) and what each sets for the rows under it.
import { standardDepartments } from "../../model/departments";
import { isTimeCell, matchKey } from "../../lexicon/cells";
import { personScore, titleScore } from "../../lexicon/cellScores";
import {
  departmentFromTitleWords,
  headerKind,
  headingDepartment,
  isTailKind,
  splitDepartments,
} from "../../lexicon/crewVocabulary";
import { placeOf } from "../../lexicon/places";
import { sectionKind } from "../../lexicon/cellScores";
import { isAllCaps, isCrewListWord, isDepartmentLabel, isKnownTitle, words } from "./cells";
import type { Region, RegionKind } from "./regions";
import { jobOfHeading, rightEdge } from "./regions";
import { certainPerson, titleLike } from "./thresholds";

export interface Section {
  kind: RegionKind;
  department?: string;
  /** A heading of the standard departments: titles of other departments leave it. */
  standard: boolean;
  job?: string;
  ignoring: boolean;
  place?: string;
  locationReps?: boolean;
  compound?: string[];
  /** A heading written as the file has it, grouped for the client check. */
  freeText?: string;
  offProduction?: boolean;
}

export type LabelSort = "section" | "short" | "caps";

export interface Label {
  row: number;
  col: number;
  text: string;
  sort: LabelSort;
}

const standard = new Set(standardDepartments);
const companyHeading = /\b(?:films|pictures|entertainment|media|studios?|productions?|llc|inc)\b/i;

export function startSection(region: Region): Section {
  return {
    kind: region.kind,
    department: region.department,
    standard:
      region.department !== undefined && standard.has(region.department) && !/^RECREATIONS/.test(region.department),
    job: region.job,
    ignoring: region.kind === "ignore",
  };
}

/** The row's one label inside the region, or null. */
export function rowLabel(
  rows: readonly (readonly string[])[],
  region: Region,
  r: number,
  tailCols: ReadonlySet<number>,
): Label | null {
  const row = rows[r] ?? [];
  const edge = rightEdge(region, r);
  let found: { c: number; t: string } | null = null;
  for (let c = region.start; c < edge && c < row.length; c++) {
    const t = row[c];
    if (!t || t === "#" || isTimeCell(t) || isTailKind(headerKind(t))) continue;
    if (found) return null;
    found = { c, t };
  }
  if (!found) return null;
  const { c, t } = found;
  const special = isDepartmentLabel(t) || sectionKind(t) !== null || isCrewListWord(t);
  if (tailCols.has(c) && !special) return null;
  if (t.endsWith(":") || special) return { row: r, col: c, text: t, sort: "section" };
  if (!isAllCaps(t)) return null;
  const n = words(t).length;
  if (headingDepartment(t) || (n <= 4 && titleScore(t) < titleLike && personScore(t) < certainPerson)) {
    return { row: r, col: c, text: t, sort: "short" };
  }
  if (n >= 2 && n <= 4 && /\p{L}{2}/u.test(t)) return { row: r, col: c, text: t, sort: "caps" };
  return null;
}

/** What a heading does to the section it starts. */
export function applyHeading(section: Section, text: string, regionKind: RegionKind): Section {
  const t = text.replace(/:\s*$/, "").trim();
  const kind = sectionKind(t);
  if (
    kind === "ignore" ||
    (text.trim().endsWith(":") && !headingDepartment(t) && section.kind === "crew" && !kind && !isCrewListWord(t))
  ) {
    return { ...section, ignoring: true };
  }
  const base: Section = { kind: section.kind, standard: false, ignoring: false, place: section.place };
  const place = placeOf(t);
  if (place && !isDepartmentLabel(t)) return { ...section, ignoring: false, place };
  if (kind) return { ...base, kind, locationReps: matchKey(t) === "location reps" };
  if (matchKey(t) === "off production") {
    return { ...base, kind: "crew", department: "TRANSPORTATION", standard: true, offProduction: true };
  }
  const dep = headingDepartment(t);
  const keepKind: RegionKind = section.kind === "client" || section.kind === "vendor" ? section.kind : "crew";
  if (dep) {
    const compound = splitDepartments(t);
    return {
      ...base,
      kind: keepKind,
      department: dep,
      standard: standard.has(dep) && !/^RECREATIONS/.test(dep),
      job: jobOfHeading(t),
      compound: compound.length ? compound : undefined,
    };
  }
  if (isCrewListWord(t)) return { ...base, kind: "crew" };
  if (regionKind === "crew" || section.kind === "crew") {
    if (companyHeading.test(t) || /\b(?:inc|llc|ltd|corp|co|company|rentals?)\b/i.test(t))
      return { ...base, kind: "crew" };
    return { ...base, kind: "crew", department: t, freeText: t };
  }
  return { ...section, ignoring: false };
}

/** A caps line whose words name a department: a standard section. */
export function applyCapsLine(section: Section, text: string): Section {
  const dep = departmentFromTitleWords(text);
  return {
    kind: "crew",
    standard: dep !== null && standard.has(dep),
    ignoring: false,
    place: section.place,
    department: dep ?? undefined,
  };
}

export function isStandardDepartment(d: string | undefined): boolean {
  return d !== undefined && standard.has(d) && !/^RECREATIONS/.test(d);
}

/** A heading that names a department or a known title's department. */
export function headingIsDepartment(text: string): boolean {
  return headingDepartment(text) !== null || isKnownTitle(text);
}
