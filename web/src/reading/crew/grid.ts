// The crew grid reader: one grid of cell texts (a spreadsheet tab, a CSV file,
// the rows of a PDF page) into the people it credits. It finds the tables,
// their columns and sections, reads each row and never fails: a row it cannot
// read becomes a skipped row with its reason.
import { cellLines, isBlankCell, memoize, tidyLine } from "../../lexicon/cells";
import { personScore } from "../../lexicon/cellScores";
import { departmentOf, headingDepartment, titleCase } from "../../lexicon/crewVocabulary";
import { splitNames } from "../../lexicon/cellScores";
import { expandTitleAbbreviations, lookupTitle } from "../../lexicon/titles";
import { sectionKind } from "../../lexicon/cellScores";
import {
  isAgencyTitle,
  isAllCaps,
  isCertain,
  isCompany,
  isCrewListWord,
  isDepartmentLabel,
  isHeadCreditLabel,
  isKnownTitle,
  isPlaceholder,
  isSpelledTitle,
  knownTitleDepartment,
  words,
} from "./cells";
import { assignColumns } from "./columns";
import { findHeaderRows, singleColumnHeader, type HeaderRow } from "./headers";
import { emptyCrewRead, type CrewRead } from "./read";
import { findRegions, rightEdge, type Region } from "./regions";
import { readRow, type CellLines, type RowState } from "./rows";
import { applyCapsLine, applyHeading, rowLabel, startSection, type Label, type Section } from "./sections";
import { finishRead } from "./final";
import { certainPerson, departmentsAcrossShare, likelyPerson, peopleBelowShare, personLike } from "./thresholds";

export type { CrewRead, CreditRead } from "./read";

interface Grid {
  rows: string[][];
  /** The lines of the cells that hold two or more, by row and column. */
  lines: CellLines;
  width: number;
}

function toGrid(input: readonly (readonly unknown[])[]): Grid {
  const lines: (string[][] | undefined)[] = [];
  // Most cells are one tidy line: they need no list of lines of their own.
  const rows = input.map((row, r) =>
    (row ?? []).map((cell, c) => {
      const tidy = tidyLine(cell);
      if (tidy !== null) return isBlankCell(tidy) ? "" : tidy;
      const l = cellLines(cell);
      if (l.length >= 2) (lines[r] ??= [])[c] = l;
      const t = l.length === 1 ? l[0] : l.join(" ");
      return isBlankCell(t) ? "" : t;
    }),
  );
  let width = 0;
  for (const row of rows) if (row.length > width) width = row.length;
  return { rows, lines, width };
}

// ---------------------------------------------------------------- departments across the top

const keptRemarks = /^(?:uncredited|voice|as\s+\S.*|credit only|archive footage)$/i;

const isHeadingCell = memoize(
  (t: string): boolean => headingDepartment(t) !== null || sectionKind(t) === "cast" || isCrewListWord(t),
);

/** At least the share of the row's `filled` cells are department headings; stops counting once it cannot be. */
function mostlyHeadings(row: readonly string[], filled: number): boolean {
  const allowed = filled * (1 - departmentsAcrossShare);
  let misses = 0;
  for (const t of row) if (t && !isHeadingCell(t) && ++misses > allowed) return false;
  return true;
}

/** A row of department headings over columns of people, turned into heading rows and [role, name] rows. */
function sideways(grid: Grid): { rows: string[][]; map: number[] } | null {
  const { rows } = grid;
  for (let r = 0; r < rows.length; r++) {
    const filled = filledCount(rows[r]);
    if (filled < 4 || !mostlyHeadings(rows[r], filled)) continue;
    const cells = nonBlank(rows[r]);
    let end = r + 1;
    while (end < rows.length && rows[end].some(Boolean)) end++;
    const below: string[] = [];
    for (let i = r + 1; i < end; i++) for (const t of rows[i]) if (t) below.push(t);
    if (below.length < 3) continue;
    const good = below.filter((t) => /\)\s*$/.test(t) || personScore(t) >= likelyPerson).length;
    if (good < below.length * peopleBelowShare) continue;
    const out: string[][] = [];
    const map: number[] = [];
    for (let i = 0; i < r; i++) {
      out.push(rows[i]);
      map.push(i);
    }
    for (const { t: heading, c } of cells) {
      out.push([heading.toUpperCase()]);
      map.push(r);
      const job = !isDepartmentLabel(heading) && lookupTitle(heading) ? heading : "";
      for (let i = r + 1; i < end; i++) {
        const cell = rows[i][c];
        if (!cell) continue;
        let name = cell;
        const roles: string[] = [];
        const kept: string[] = [];
        for (;;) {
          const m = /\s*\(([^()]*)\)\s*$/.exec(name);
          if (!m) break;
          const parts = m[1].split(",").map((p) => p.trim());
          if (parts.every((p) => keptRemarks.test(p))) kept.unshift(...parts);
          else roles.unshift(m[1].trim());
          name = name.slice(0, m.index).trim();
        }
        if (kept.length) name = `${name} (${kept.join(", ")})`;
        out.push([roles.length ? roles.join(", ") : job, name]);
        map.push(i);
      }
    }
    for (let i = end; i < rows.length; i++) {
      out.push(rows[i]);
      map.push(i);
    }
    return { rows: out, map };
  }
  return null;
}

// ---------------------------------------------------------------- title rows, preamble

function nonBlank(row: readonly string[], from = 0, to = row.length): { c: number; t: string }[] {
  const out: { c: number; t: string }[] = [];
  for (let c = from; c < to && c < row.length; c++) if (row[c]) out.push({ c, t: row[c] });
  return out;
}

function filledCount(row: readonly string[]): number {
  let n = 0;
  for (const t of row) if (t) n++;
  return n;
}

/** The filled cells of the row in [from, to), counted up to `most`. */
function filledUpTo(row: readonly string[], from: number, to: number, most: number): number {
  let n = 0;
  for (let c = from; c < to && c < row.length && n < most; c++) if (row[c]) n++;
  return n;
}

/** The first filled cell of the row in [from, to), or "". */
function firstFilled(row: readonly string[], from: number, to: number): string {
  for (let c = from; c < to && c < row.length; c++) if (row[c]) return row[c];
  return "";
}

const phoneTail = /\s*\+?[\d(][\d\s().-]{6,}\d$/;

/** Two rows: titles over names, one credit per pair. */
function titleOverName(rows: readonly string[][], r: number): { role: string; name: string }[] | null {
  // Asked of every row: most rows are refused by counting alone, before any list is made.
  const upRow = rows[r] ?? [];
  const filled = filledCount(upRow);
  if (filled < 2 || filled !== filledCount(rows[r + 1] ?? [])) return null;
  // Three quarters must be titles: stop at the first miss too many.
  const misses = filled - filled * 0.75;
  let missed = 0;
  for (const t of upRow) if (t && !isKnownTitle(t) && ++missed > misses) return null;
  const up = nonBlank(upRow);
  const down = nonBlank(rows[r + 1] ?? []);
  const out: { role: string; name: string }[] = [];
  for (let i = 0; i < up.length; i++) {
    const name = down[i].t.replace(phoneTail, "").trim();
    if (Math.abs(down[i].c - up[i].c) > 2) return null;
    if (personScore(name) < personLike || isCompany(name) || isPlaceholder(name)) return null;
    out.push({ role: up[i].t, name });
  }
  return out;
}

const castTitles = /^(?:actor|actress|performer|talent|principal|day player|cast)s?$/i;

function creditFromTitle(read: CrewRead, row: number, title: string, names: string[]): void {
  const t = title.replace(/:\s*$/, "").trim();
  for (const name of names) {
    if (castTitles.test(t)) {
      read.credits.push({ row, kind: "cast", role: "", name, department: "CAST", departmentFrom: "file" });
      continue;
    }
    const department = knownTitleDepartment(t);
    read.credits.push({
      row,
      kind: "crew",
      role: titleCase(t),
      name,
      department,
      departmentFrom: department ? "title" : "none",
    });
  }
}

/** A cell "Title: Name" or "Titles: Name, Name": a known title before the colon and people after it. */
function titledNames(cell: string): { title: string; names: string[] } | null {
  const m = /^([^:]{2,60}):\s+(\S.*)$/.exec(cell);
  if (!m || !isKnownTitle(m[1])) return null;
  const names = splitNames(m[2]);
  if (!names.every((n) => personScore(n) >= personLike && !isCompany(n))) return null;
  return { title: m[1], names };
}

function readPreamble(grid: Grid, r: number, read: CrewRead, usedPairs: ReadonlySet<number>): boolean {
  const row = grid.rows[r];
  const cells = nonBlank(row);
  const before = read.credits.length;
  // Titles on lines of one cell, names on the lines of the next.
  if (!usedPairs.has(r)) {
    for (let i = 0; i + 1 < cells.length; i++) {
      const tl = grid.lines[r]?.[cells[i].c];
      const nl = grid.lines[r]?.[cells[i + 1].c];
      if (!tl || !nl || tl.length !== nl.length) continue;
      if (!tl.every((t) => isKnownTitle(t.replace(/:\s*$/, "")))) continue;
      if (!nl.every((n) => personScore(n) >= personLike && !isCompany(n))) continue;
      tl.forEach((t, k) => creditFromTitle(read, r, t, [nl[k]]));
    }
    if (read.credits.length > before) return true;
  }
  // "Title: Name" cells, alone on their row or beside call times and other labels of a call sheet's top block.
  for (const { t } of cells) {
    const inline = titledNames(t);
    if (inline) creditFromTitle(read, r, inline.title, inline.names);
  }
  if (cells.length === 1 && !cells[0].t.includes(":")) {
    const w = words(cells[0].t);
    for (const n of [2, 3]) {
      if (w.length <= n) continue;
      const name = w.slice(-n).join(" ");
      const head = w.slice(0, -n).join(" ");
      if (personScore(name) >= certainPerson && personScore(head) < personLike && isSpelledTitle(head)) {
        creditFromTitle(read, r, expandTitleAbbreviations(head) ?? head, [name]);
        return true;
      }
    }
    return false;
  }
  for (let i = 0; i + 1 < cells.length; i++) {
    const t = cells[i].t;
    const next = cells[i + 1].t;
    const colon = t.endsWith(":") && (isKnownTitle(t.slice(0, -1)) || isHeadCreditLabel(t.slice(0, -1)));
    const bare = i === 0 && (isKnownTitle(t) || isAgencyTitle(t)) && isCertain(next) && !isCompany(next);
    // Several people after one title ("Producers:", "Ana Berg & Colin Reeve") each read as a person.
    const names = splitNames(next);
    const people = names.every((n) => personScore(n) >= personLike && !isCompany(n));
    if (!(colon && people) && !bare) continue;
    creditFromTitle(read, r, t, names);
    i++;
  }
  return read.credits.length > before;
}

// ---------------------------------------------------------------- regions

function tailColumns(region: Region): Set<number> {
  const out = new Set<number>();
  for (const [c, h] of region.headers) if (h.kind === "contact" || h.kind === "other") out.add(c);
  return out;
}

interface Plan {
  labels: Map<number, Label & { heading: boolean }>;
  castRows: number[];
  crewRows: number[];
}

/** Which rows of a region are headings and which are read as cast or crew. */
function planRegion(grid: Grid, region: Region, skip: ReadonlySet<number>): Plan {
  const tails = tailColumns(region);
  const rowsOf: number[] = [];
  for (let r = region.first; r <= region.last; r++) if (!skip.has(r) && grid.rows[r]?.some(Boolean)) rowsOf.push(r);
  const labels = new Map<number, Label & { heading: boolean }>();
  for (const r of rowsOf) {
    const l = rowLabel(grid.rows, region, r, tails);
    if (l) labels.set(r, { ...l, heading: l.sort === "section" });
  }
  const isCreditRow = (r: number) => filledUpTo(grid.rows[r], region.start, rightEdge(region, r), 2) >= 2;
  const roleTitles = rowsOf
    .map((r) => firstFilled(grid.rows[r], region.start, rightEdge(region, r)))
    .filter((t) => isKnownTitle(t));
  const capsRoles = roleTitles.filter((t) => isAllCaps(t)).length;
  let inDepartment = region.department !== undefined;
  let afterCredit = false;
  rowsOf.forEach((r, i) => {
    const l = labels.get(r);
    const next = rowsOf[i + 1];
    if (l && l.sort === "section" && isDepartmentLabel(l.text)) inDepartment = true;
    if (l && l.sort === "short") {
      const nextLabel = next !== undefined ? labels.get(next) : undefined;
      if (next === undefined || nextLabel?.heading || nextLabel?.sort === "section") l.heading = true;
      else if (isCreditRow(next)) {
        const single = words(l.text).length === 1 && !isDepartmentLabel(l.text);
        l.heading = !(single && afterCredit && inDepartment);
      }
      if (l.heading && isDepartmentLabel(l.text)) inDepartment = true;
    } else if (l && l.sort === "caps") {
      l.heading =
        roleTitles.length >= 5 &&
        capsRoles <= roleTitles.length / 5 &&
        next !== undefined &&
        isCreditRow(next) &&
        applyCapsLine(startSection(region), l.text).department !== undefined;
    }
    afterCredit = !l?.heading && isCreditRow(r);
  });
  const castRows: number[] = [];
  const crewRows: number[] = [];
  let kind = region.kind;
  let ignoring = region.kind === "ignore";
  for (const r of rowsOf) {
    const l = labels.get(r);
    if (l?.heading) {
      const t = l.text.replace(/:\s*$/, "");
      const sk = sectionKind(t);
      if (l.text.endsWith(":") && !departmentOf(t) && kind === "crew" && !sk) ignoring = true;
      else if (sk === "ignore") ignoring = true;
      else if (sk) {
        kind = sk;
        ignoring = false;
      } else if (departmentOf(t) || isCrewListWord(t) || headingDepartment(t)) {
        if (kind !== "client" && kind !== "vendor") kind = "crew";
        ignoring = false;
      } else ignoring = false;
      continue;
    }
    if (ignoring) continue;
    (kind === "cast" ? castRows : crewRows).push(r);
  }
  return { labels, castRows, crewRows };
}

function readRegion(
  grid: Grid,
  region: Region,
  read: CrewRead,
  state: RowState,
  skip: ReadonlySet<number>,
  structureLabels: ReadonlySet<string>,
): void {
  const plan = planRegion(grid, region, skip);
  const crewCols = assignColumns(grid.rows, region, plan.crewRows, false);
  const castCols = assignColumns(grid.rows, region, plan.castRows, true);
  if (plan.crewRows.length > 0) read.columns.push(...crewCols.choices);
  if (plan.castRows.length > 0) read.columns.push(...castCols.choices);
  if (plan.crewRows.length > 0 && crewCols.question) read.questions.push(crewCols.question);
  if (plan.castRows.length > 0 && castCols.question) read.questions.push(castCols.question);
  let section: Section = startSection(region);
  const castSet = new Set(plan.castRows);
  const labelAbove = region.labelRow !== undefined ? (grid.rows[region.labelRow].find(Boolean) ?? "") : "";
  for (let r = region.first; r <= region.last; r++) {
    if (skip.has(r) || !grid.rows[r]?.some(Boolean)) continue;
    const edge = rightEdge(region, r);
    const filled = filledUpTo(grid.rows[r], region.start, edge, 2);
    if (filled === 0) continue;
    const only = filled === 1 ? firstFilled(grid.rows[r], region.start, edge) : "";
    if (filled === 1 && ((labelAbove && only === labelAbove && isAllCaps(labelAbove)) || structureLabels.has(only))) {
      read.structure.push(r);
      continue;
    }
    const l = plan.labels.get(r);
    if (l?.heading) {
      read.structure.push(r);
      section = l.sort === "caps" ? applyCapsLine(section, l.text) : applyHeading(section, l.text, region.kind);
      if (section.kind === "vendor" && !section.department) section.department = "EQUIPMENT & SERVICES";
      continue;
    }
    const cast = castSet.has(r) || section.kind === "cast";
    readRow({
      rows: grid.rows,
      lines: grid.lines,
      r,
      region,
      columns: cast ? castCols : crewCols,
      section,
      cast,
      state,
      read,
    });
  }
}

// ---------------------------------------------------------------- the reader

function readGrid(grid: Grid, turned = false): CrewRead {
  const read = emptyCrewRead();
  if (grid.rows.length === 0 || grid.width === 0) return read;
  let headers: HeaderRow[] = findHeaderRows(grid.rows);
  if (headers.length === 0) {
    const single = singleColumnHeader(grid.rows, grid.width);
    if (single) headers = [single];
  }
  const headerSet = new Set(headers.map((h) => h.row));
  const regions = findRegions(grid.rows, headers, grid.width);
  const inRegion = new Set<number>();
  for (const reg of regions) for (let r = reg.first; r <= reg.last; r++) inRegion.add(r);

  // Upper-case label rows above headers are structure wherever they reappear.
  const structureLabels = new Set<string>();
  for (const reg of regions) {
    if (reg.labelRow === undefined) continue;
    const t = grid.rows[reg.labelRow].find(Boolean) ?? "";
    if (t && isAllCaps(t)) structureLabels.add(t);
  }

  // Titles with a colon before a name lose the colon.
  for (const r of inRegion) {
    const row = grid.rows[r];
    let a = 0;
    while (a < row.length && !row[a]) a++;
    let b = a + 1;
    while (b < row.length && !row[b]) b++;
    if (b >= row.length) continue;
    if (!row[a].endsWith(":") || row[b].endsWith(":")) continue;
    const head = row[a].slice(0, -1).trim();
    if (
      (isKnownTitle(head) || isHeadCreditLabel(head)) &&
      personScore(row[b]) >= personLike &&
      !isCompany(row[b]) &&
      !isPlaceholder(row[b])
    ) {
      row[a] = head;
    }
  }

  // Title rows over name rows.
  const used = new Set<number>();
  for (let r = 0; r + 1 < grid.rows.length; r++) {
    if (used.has(r) || headerSet.has(r) || headerSet.has(r + 1)) continue;
    const pairs = titleOverName(grid.rows, r);
    if (!pairs) continue;
    for (const p of pairs) creditFromTitle(read, r + 1, p.role, [p.name]);
    used.add(r);
    used.add(r + 1);
    read.structure.push(r);
    r++;
  }

  // The preamble: rows in no table.
  const preamble: number[] = [];
  for (let r = 0; r < grid.rows.length; r++)
    if (!inRegion.has(r) && !headerSet.has(r) && !used.has(r)) preamble.push(r);
  const preSet = new Set(preamble);
  for (const r of preamble) {
    const row = grid.rows[r];
    for (let c = 0; c < row.length; c++) {
      const t = row[c];
      if (!t || !/(?:\b(?:of|and|to|the|for)|&)$/i.test(t)) continue;
      const below = grid.rows[r + 1]?.[c];
      if (preSet.has(r + 1) && below) {
        row[c] = `${t} ${below}`;
        grid.rows[r + 1][c] = "";
      }
    }
  }
  for (const r of preamble) {
    if (!grid.rows[r].some(Boolean)) continue;
    if (!readPreamble(grid, r, read, used)) read.structure.push(r);
  }
  for (const h of headerSet) read.structure.push(h);
  read.credits.sort((x, y) => x.row - y.row);

  const state: RowState = { vendorCredits: [], groups: new Map(), carryTitles: !turned };
  for (const reg of regions) {
    if (reg.kind === "ignore") {
      for (let r = reg.first; r <= reg.last; r++)
        if (grid.rows[r]?.some(Boolean) && !headerSet.has(r)) read.structure.push(r);
      continue;
    }
    readRegion(grid, reg, read, state, new Set([...used, ...headerSet]), structureLabels);
  }
  finishRead(read, grid.rows, state);
  return read;
}

function remap(read: CrewRead, map: readonly number[]): CrewRead {
  const at = (r: number) => map[r] ?? r;
  return {
    credits: read.credits.map((c) => ({ ...c, row: at(c.row) })),
    skipped: read.skipped.map((s) => ({ ...s, row: at(s.row) })),
    columns: read.columns,
    questions: read.questions,
    structure: [...new Set(read.structure.map(at))].sort((a, b) => a - b),
  };
}

/** Reads a grid of cell texts into credits; never throws. */
export function readCrewGrid(rows: readonly (readonly unknown[])[]): CrewRead {
  try {
    const grid = toGrid(rows ?? []);
    const turned = sideways(grid);
    if (turned) {
      const g2 = toGrid(turned.rows);
      return remap(readGrid(g2, true), turned.map);
    }
    return readGrid(grid);
  } catch {
    // A grid the reader cannot follow is skipped row by row rather than lost.
    const read = emptyCrewRead();
    (rows ?? []).forEach((row, r) => {
      const text = (row ?? [])
        .map((c) => (c === null || c === undefined ? "" : String(c).trim()))
        .filter(Boolean)
        .join(" · ");
      if (text) read.skipped.push({ row: r, why: "unreadable", text });
    });
    return read;
  }
}
