// Regions of a crew grid: each kept header segment opens a table that runs down
// to the next header over the same columns, narrowed where a table beside it
// begins; its kind (crew, cast, extras, client, vendor, ignored) comes from its
// header and the row above it.
import type { ColumnKind } from "../../lexicon/crewTables";
import { isTailKind } from "../../lexicon/crewVocabulary";
import { headingDepartment } from "../../lexicon/crewVocabulary";
import { jobWords } from "../../lexicon/crewTables";
import { matchKey } from "../../lexicon/cells";
import { titleScore } from "../../lexicon/cellScores";
import { isDepartmentLabel, isKnownTitle, sectionLabel } from "./cells";
import type { HeaderRow, Segment } from "./headers";
import { regionReach, titleLike } from "./thresholds";

export type RegionKind = "crew" | "cast" | "extras" | "client" | "vendor" | "ignore";

export interface Region {
  id: number;
  /** The header row, -1 for a grid without headers. */
  header: number;
  start: number;
  end: number;
  first: number;
  /** Inclusive. */
  last: number;
  /** Right edges narrowed from a row on: [row, edge] in row order. */
  narrow: [number, number][];
  kind: RegionKind;
  department?: string;
  /** The job a department heading implies (Director for DIRECTOR). */
  job?: string;
  labelRow?: number;
  headers: Map<number, { kind: ColumnKind; text: string }>;
  labelsOnly: boolean;
}

export function rightEdge(region: Region, row: number): number {
  let edge = region.end;
  for (let i = 0; i < region.narrow.length; i++) {
    const [r, e] = region.narrow[i];
    if (r <= row && e < edge) edge = e;
  }
  return edge;
}

const jobWordMap = new Map(jobWords);

export function jobOfHeading(heading: string): string | undefined {
  const key = matchKey(heading)
    .replace(/\b(?:dept|department)\b/g, " ")
    .replace(/ +/g, " ")
    .trim();
  const dep = jobWordMap.get(key);
  if (!dep || key === "thanks" || key === "special thanks" || isDepartmentLabel(heading)) return undefined;
  return key.replace(/\b\p{L}/gu, (c) => c.toUpperCase());
}

function overlaps(s: Segment, start: number, end: number): boolean {
  return s.start < end && s.end > start;
}

function regionKind(
  rows: readonly (readonly string[])[],
  h: HeaderRow,
  s: Segment,
): Pick<Region, "kind" | "department"> {
  if (h.scene) return { kind: "ignore" };
  const row = rows[h.row];
  let firstText = "";
  let firstKind: ColumnKind | undefined;
  for (let c = s.start; c < s.end; c++) {
    if (!row[c]) continue;
    const k = s.kinds.get(c);
    if (k === "index") continue;
    firstText = row[c];
    firstKind = k;
    break;
  }
  const section = firstKind ? null : sectionLabel(firstText);
  if (section) return { kind: section };
  for (let c = s.start; c < s.end; c++)
    if (row[c] && !s.kinds.has(c) && sectionLabel(row[c]) === "extras") return { kind: "extras" };
  const kinds = [...s.kinds.values()];
  if (firstKind === "castName" || firstKind === "character" || kinds.includes("castName")) return { kind: "cast" };
  if (!firstKind && isDepartmentLabel(firstText))
    return { kind: "crew", department: headingDepartment(firstText) ?? undefined };
  if (!firstKind && firstText && s.start > 0 && !isKnownTitle(firstText) && titleScore(firstText) < titleLike) {
    return { kind: "client" };
  }
  return { kind: "crew" };
}

/** The regions opened by the header rows, in row order. */
export function findRegions(
  rows: readonly (readonly string[])[],
  headerRows: readonly HeaderRow[],
  width: number,
): Region[] {
  if (headerRows.length === 0) {
    return [
      {
        id: 0,
        header: -1,
        start: 0,
        end: width,
        first: 0,
        last: rows.length - 1,
        narrow: [],
        kind: "crew",
        headers: new Map(),
        labelsOnly: false,
      },
    ];
  }
  const regions: Region[] = [];
  for (let hi = 0; hi < headerRows.length; hi++) {
    const h = headerRows[hi];
    h.segments.forEach((s, si) => {
      let start = s.start;
      let end = s.end;
      const next = h.segments[si + 1];
      if (!next) end = Math.max(end, width);
      // Earlier tables on the left whose right edge is here push the start right.
      for (const earlier of regions) {
        if (earlier.first > h.row || earlier.last < h.row || earlier.start >= start) continue;
        const edge = rightEdge(earlier, h.row);
        if (edge <= start) continue;
        if (earlier.start < start && edge > start && edge < end) start = Math.max(start, Math.min(edge, end - 1));
      }
      let last = rows.length - 1;
      const narrow: [number, number][] = [];
      for (let hj = hi + 1; hj < headerRows.length; hj++) {
        const later = headerRows[hj];
        let ended = false;
        for (const ls of later.segments) {
          if (!overlaps(ls, start, end)) continue;
          if (Math.abs(ls.start - start) <= regionReach) {
            ended = true;
            break;
          }
          if (ls.start > start) narrow.push([later.row, ls.start]);
        }
        if (ended) {
          last = later.row - 1;
          break;
        }
      }
      const headers = new Map<number, { kind: ColumnKind; text: string }>();
      for (const [c, kind] of s.kinds) if (c >= start && c < end) headers.set(c, { kind, text: rows[h.row][c] });
      const region: Region = {
        id: regions.length,
        header: h.row,
        start,
        end,
        first: h.row + 1,
        last,
        narrow,
        ...regionKind(rows, h, s),
        headers,
        labelsOnly: s.labelsOnly,
      };
      labelAbove(rows, region);
      regions.push(region);
    });
  }
  // A region opening inside another's columns on a later row cuts that one back.
  for (const a of regions) {
    for (const b of regions) {
      if (b === a || b.header <= a.header || b.header > a.last) continue;
      if (b.start > a.start && b.start < rightEdge(a, b.header)) a.narrow.push([b.header, b.start]);
    }
    a.narrow.sort((x, y) => x[0] - y[0]);
  }
  // Extras opening inside a cast table's columns take over from there.
  for (const a of regions) {
    if (a.kind !== "cast") continue;
    const cols = [...a.headers.keys()];
    const lo = Math.min(...cols);
    const hi = Math.max(...cols);
    for (const b of regions) {
      if (b.kind !== "extras" || b.header <= a.header || b.header > a.last) continue;
      if (b.start >= lo && b.start <= hi) {
        b.start = a.start;
        a.last = Math.min(a.last, b.header - 1);
      }
    }
  }
  return regions;
}

function labelAbove(rows: readonly (readonly string[])[], region: Region): void {
  const r = region.header - 1;
  if (r < 0) return;
  const row = rows[r] ?? [];
  const cells: string[] = [];
  for (let c = region.start; c < region.end && c < row.length; c++) if (row[c]) cells.push(row[c]);
  if (cells.length !== 1) return;
  const text = cells[0];
  const section = sectionLabel(text);
  if (section && region.kind === "crew") {
    region.kind = section;
    if (section === "cast") region.labelRow = r;
    return;
  }
  if (section === "cast") region.labelRow = r;
  if (region.kind === "crew" && !region.department && !text.endsWith(":")) {
    const dep = headingDepartment(text);
    if (dep) {
      region.department = dep;
      region.job = jobOfHeading(text);
      region.labelRow = r;
    }
  }
}

/** Columns of the region headed by a tail kind. */
export function lastTailColumn(region: Region): number {
  let last = -1;
  for (const [c, h] of region.headers) if (isTailKind(h.kind) && c > last) last = c;
  return last;
}
