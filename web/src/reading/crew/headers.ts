// Table headers of a crew grid: which rows head tables, cut into segments where
// tables stand side by side, and which of those only label a block of rows.
import type { ColumnKind } from "../../lexicon/crewTables";
import { sceneScheduleWords } from "../../lexicon/crewTables";
import { headerKind, isTailKind } from "../../lexicon/crewVocabulary";
import { matchKey, memoize } from "../../lexicon/cells";
import { personScore, titleScore } from "../../lexicon/cellScores";
import { isAllCaps, isCertain, isContactCell, isDepartmentLabel, isKnownTitle, sectionLabel } from "./cells";
import { certainPerson, headerLookahead, likelyPerson, titleLike } from "./thresholds";

export interface Segment {
  start: number;
  /** One past the last column. */
  end: number;
  /** Header words by column. */
  kinds: Map<number, ColumnKind>;
  words: number;
  anchors: number;
  data: number;
  departments: number;
  others: number;
  people: number;
  certain: number;
  /** The first section, department or other text. */
  label?: string;
  labelKind?: "section" | "department" | "other";
  lastTail: number;
  header: boolean;
  labelsOnly: boolean;
}

export interface HeaderRow {
  row: number;
  segments: Segment[];
  /** A scene schedule's header: its table is not read. */
  scene?: true;
}

type CellClass = "header" | "section" | "department" | "data" | "other";

const sceneWords = new Set(sceneScheduleWords);

// Asked of every cell of every row: a large sheet repeats its texts, so each is keyed once.
const isSceneWord = memoize((text: string): boolean => sceneWords.has(matchKey(text)));

export function sceneWordCount(row: readonly string[]): number {
  let n = 0;
  for (const c of row) if (c && isSceneWord(c)) n++;
  return n;
}

// Each cell's text is classed once: a large sheet repeats its texts, and each row is classed again as a header candidate.
const classify = memoize((text: string): { cls: CellClass; kind: ColumnKind | null } => {
  const kind = headerKind(text);
  if (kind) return { cls: "header", kind };
  if (sectionLabel(text)) return { cls: "section", kind: null };
  if (isDepartmentLabel(text)) return { cls: "department", kind: null };
  if (personScore(text) >= certainPerson || titleScore(text) >= titleLike || isContactCell(text)) {
    return { cls: "data", kind: null };
  }
  return { cls: "other", kind: null };
});

function newSegment(start: number): Segment {
  return {
    start,
    end: start + 1,
    kinds: new Map(),
    words: 0,
    anchors: 0,
    data: 0,
    departments: 0,
    others: 0,
    people: 0,
    certain: 0,
    lastTail: -1,
    header: false,
    labelsOnly: false,
  };
}

const hasKind = (s: Segment, k: ColumnKind) => [...s.kinds.values()].includes(k);

/** The row's segments, before deciding which are kept. */
function rowSegments(row: readonly string[]): Segment[] {
  const segments: Segment[] = [];
  let seg: Segment | null = null;
  let tailSince = false;
  let dataSince = false;
  for (let c = 0; c < row.length; c++) {
    const text = row[c];
    if (!text) continue;
    const { cls, kind } = classify(text);
    const nonTailHeader = cls === "header" && !isTailKind(kind);
    const anchor = nonTailHeader || cls === "section" || cls === "department" || cls === "other";
    let begin = seg === null;
    if (seg && anchor) {
      const swap =
        (kind === "character" && hasKind(seg, "castName") && !hasKind(seg, "character")) ||
        (kind === "castName" && hasKind(seg, "character") && !hasKind(seg, "castName"));
      if (tailSince && !swap) begin = true;
      if (dataSince && (nonTailHeader || cls === "section" || cls === "department")) begin = true;
    }
    if (begin) {
      if (seg) segments.push(seg);
      seg = newSegment(c);
      tailSince = false;
      dataSince = false;
    }
    const s = seg!;
    s.end = c + 1;
    if (cls === "header") {
      s.kinds.set(c, kind!);
      s.words++;
      if (!isTailKind(kind) && kind !== "index") s.anchors++;
      if (isTailKind(kind)) {
        tailSince = true;
        s.lastTail = c;
      }
    } else {
      if (cls === "section") {
        s.words++;
        s.anchors++;
      } else if (cls === "department") {
        s.departments++;
        dataSince = true;
      } else if (cls === "data") {
        s.data++;
        dataSince = true;
      } else s.others++;
      if (s.label === undefined && cls !== "data") {
        s.label = text;
        s.labelKind = cls === "section" ? "section" : cls === "department" ? "department" : "other";
      }
      const p = personScore(text);
      if (p >= certainPerson || (p >= likelyPerson && !isAllCaps(text))) s.people++;
      if (p >= certainPerson) s.certain++;
    }
  }
  if (seg) segments.push(seg);
  return segments;
}

// Every row is asked these; the counts refuse most rows before the header kinds are listed.
function isHeaderSegment(s: Segment): boolean {
  return (
    s.words >= 2 &&
    s.anchors >= 1 &&
    s.data <= s.words / 2 &&
    (s.people === 0 || (s.anchors >= 2 && s.certain === 0)) &&
    [...s.kinds.values()].some((k) => k !== "index")
  );
}

function isLabelsOnly(s: Segment): boolean {
  return (
    s.data === 0 &&
    s.others === 0 &&
    s.departments >= 1 &&
    [...s.kinds.values()].every((k) => isTailKind(k) || k === "index")
  );
}

/** Under the segment, a known title followed further right by a certain person, on two of the rows below. */
function titlesOverPeople(rows: readonly (readonly string[])[], r: number, s: Segment, nextStart: number): boolean {
  let hits = 0;
  for (let i = r + 1; i <= r + headerLookahead && i < rows.length; i++) {
    const row = rows[i] ?? [];
    let titleAt = -1;
    for (let c = s.start; c < nextStart && c < row.length; c++) {
      const t = row[c];
      if (!t) continue;
      if (titleAt < 0 && isKnownTitle(t)) titleAt = c;
      else if (titleAt >= 0 && isCertain(t)) {
        hits++;
        break;
      }
    }
    if (hits >= 2) return true;
  }
  return false;
}

/** The header segments of a row (given the rows around it), or null for a row that heads nothing. */
export function headerSegments(rows: readonly (readonly string[])[], r: number): HeaderRow | null {
  const row = rows[r] ?? [];
  const width = row.length;
  if (sceneWordCount(row) >= 2) {
    const s = newSegment(0);
    s.end = Math.max(width, 1);
    row.forEach((t, c) => t && s.kinds.set(c, "other"));
    s.header = true;
    return { row: r, segments: [s], scene: true };
  }
  const all = rowSegments(row);
  if (all.length === 0) return null;
  for (const s of all) {
    s.header = isHeaderSegment(s);
    s.labelsOnly = !s.header && isLabelsOnly(s);
  }
  const headers = all.filter((s) => s.header);
  const labels = all.filter((s) => s.labelsOnly);
  if (headers.length === 0 && labels.length < 2) return null;
  let kept: Segment[];
  if (headers.length === 0) kept = labels;
  else {
    const firstCol = all[0].start;
    kept = all.filter((s, i) => {
      if (s.header) return true;
      if (s.start === firstCol) return false;
      if (s.label !== undefined && s.data === 0 && s.anchors === 0 && s.departments === 0) return true;
      const next = all[i + 1]?.start ?? Number.MAX_SAFE_INTEGER;
      return s.labelsOnly && titlesOverPeople(rows, r, s, next);
    });
  }
  for (const s of kept) if ((!s.header && s.departments > 0) || headers.length === 0) s.labelsOnly = true;
  if (kept[0] === all[0]) kept[0].start = 0;
  const above = rows[r - 1] ?? [];
  for (let i = 0; i + 1 < kept.length; i++) {
    const a = kept[i];
    const b = kept[i + 1];
    let tailEnd = a.lastTail >= 0 ? a.lastTail + 1 : -1;
    if (tailEnd < 0) {
      for (let c = b.start - 1; c >= a.start; c--) {
        if (above[c] && isTailKind(headerKind(above[c]))) {
          tailEnd = c + 1;
          break;
        }
      }
    }
    if (tailEnd > a.start && tailEnd < b.start) {
      a.end = tailEnd;
      b.start = tailEnd;
    } else a.end = b.start;
  }
  return { row: r, segments: kept };
}

/** Every header row of the grid, cleaned up: stray label rows dropped, label segments lined up. */
export function findHeaderRows(rows: readonly (readonly string[])[]): HeaderRow[] {
  const found: HeaderRow[] = [];
  for (let r = 0; r < rows.length; r++) {
    const h = headerSegments(rows, r);
    if (h) found.push(h);
  }
  const out: HeaderRow[] = [];
  let lastFull: HeaderRow | null = null;
  for (const h of found) {
    const labelsOnly = h.segments.every((s) => s.labelsOnly);
    if (labelsOnly && lastFull) {
      const kinds = lastFull.segments.flatMap((s) => [...s.kinds.values()]);
      const crewish = kinds.includes("role") || kinds.includes("name");
      const castish = kinds.includes("castName") || kinds.includes("character");
      if (crewish && !castish) continue;
    }
    if (!labelsOnly) lastFull = h;
    out.push(h);
  }
  // Label rows of one table drift a column or two; line segment k up with the row before.
  for (let i = 1; i < out.length; i++) {
    const prev = out[i - 1];
    const cur = out[i];
    if (!cur.segments.every((s) => s.labelsOnly) || !prev.segments.every((s) => s.labelsOnly)) continue;
    if (prev.segments.length !== cur.segments.length) continue;
    for (let k = 1; k < cur.segments.length; k++) {
      const want = prev.segments[k].start;
      const s = cur.segments[k];
      if (want < s.start && s.start - want <= 4 && want > cur.segments[k - 1].start) {
        s.start = want;
        cur.segments[k - 1].end = want;
      }
    }
  }
  return out;
}

/** A grid of one-cell rows whose first cell is a header word: one column over the whole width. */
export function singleColumnHeader(rows: readonly (readonly string[])[], width: number): HeaderRow | null {
  if (!rows.every((row) => row.filter(Boolean).length <= 1)) return null;
  const first = rows.findIndex((row) => row.some(Boolean));
  if (first < 0) return null;
  const c = rows[first].findIndex(Boolean);
  const kind = headerKind(rows[first][c]);
  if (!kind || isTailKind(kind) || kind === "index") return null;
  const s = newSegment(0);
  s.end = Math.max(width, 1);
  s.kinds.set(c, kind);
  s.words = 1;
  s.anchors = 1;
  s.header = true;
  return { row: first, segments: [s] };
}
