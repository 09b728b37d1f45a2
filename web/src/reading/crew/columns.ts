// Which column of a region holds what, for its crew rows or its cast rows:
// roles, names (or first and last names), characters, departments, combined
// title-and-name cells, and the twins that continue a column; each choice with
// the sentence that explains it.
import type { ColumnKind } from "../../lexicon/crewTables";
import { headerKind, isTailKind } from "../../lexicon/crewVocabulary";
import { matchKey, memoize } from "../../lexicon/cells";
import { characterScore, personScore, titleScore } from "../../lexicon/cellScores";
import { isContactCell, isDepartmentLabel } from "./cells";
import { characterOrActorMessage, type ColumnChoice, type ColumnUse, type CrewQuestion } from "./read";
import type { Region } from "./regions";
import { rightEdge } from "./regions";
import { columnFloor, departmentShareLead, headerReach, likelyPerson, nameTieMargin, titleLike } from "./thresholds";

export interface ColumnStats {
  col: number;
  filled: number;
  tail: number;
  /** Filled cells that are no tail cells. */
  count: number;
  title: number;
  person: number;
  character: number;
  department: number;
  fullNames: number;
  lastFirst: number;
}

export interface Assignment {
  role?: number;
  name?: number;
  character?: number;
  department?: number;
  combined?: number;
  first?: number;
  last?: number;
  middle?: number;
  suffix?: number;
  twins: { role?: number; name?: number; character?: number };
  /** Header kinds by column after headers moved to their data. */
  headed: Map<number, { kind: ColumnKind; text: string }>;
  stats: Map<number, ColumnStats>;
  lastFirst: boolean;
  choices: ColumnChoice[];
  question?: CrewQuestion;
}

const castNumber = /^#?\d{1,3}[A-Z]?[.)\-\u2013:]?\s+\p{L}/u;

interface CellFacts {
  tail: boolean;
  title: number;
  person: number;
  character: number;
  department: boolean;
  fullName: boolean;
  lastFirst: boolean;
}

const tailFacts: CellFacts = Object.freeze({
  tail: true,
  title: 0,
  person: 0,
  character: 0,
  department: false,
  fullName: false,
  lastFirst: false,
});

// A large sheet repeats its texts down every column: each text is weighed once.
const cellFacts = memoize((t: string): CellFacts => {
  if (isContactCell(t) || isTailKind(headerKind(t))) return tailFacts;
  const person = personScore(t);
  return {
    tail: false,
    title: titleScore(t),
    person,
    character: characterScore(t),
    department: isDepartmentLabel(t),
    fullName: person >= likelyPerson && t.trim().includes(" "),
    lastFirst: /^[\p{L}'’.-]+(?: [\p{L}'’.-]+)?, ?[\p{L}'’.-]+/u.test(t.trim()),
  };
});

export function columnStats(
  rows: readonly (readonly string[])[],
  rowList: readonly number[],
  region: Region,
): Map<number, ColumnStats> {
  const out = new Map<number, ColumnStats>();
  for (let c = region.start; c < region.end; c++) {
    const s: ColumnStats = {
      col: c,
      filled: 0,
      tail: 0,
      count: 0,
      title: 0,
      person: 0,
      character: 0,
      department: 0,
      fullNames: 0,
      lastFirst: 0,
    };
    for (const r of rowList) {
      if (c >= rightEdge(region, r)) continue;
      const t = rows[r]?.[c] ?? "";
      if (!t) continue;
      s.filled++;
      const f = cellFacts(t);
      if (f.tail) {
        s.tail++;
        continue;
      }
      s.count++;
      s.title += f.title;
      s.person += f.person;
      s.character += f.character;
      if (f.department) s.department++;
      if (f.fullName) s.fullNames++;
      if (f.lastFirst) s.lastFirst++;
    }
    if (s.count > 0) {
      s.title /= s.count;
      s.person /= s.count;
      s.character /= s.count;
      s.department /= s.count;
    }
    out.set(c, s);
  }
  return out;
}

const quoted = (text: string) => `"${text}"`;
const countSentence = (avg: number, m: number, words: string) => `${Math.round(avg * m)} of ${m} ${words}`;

function moveHeaders(
  region: Region,
  stats: Map<number, ColumnStats>,
  rows: readonly (readonly string[])[],
  rowList: readonly number[],
) {
  const headed = new Map(region.headers);
  // An index header over cast numbers is no billing column of its own.
  for (const [c, h] of [...headed]) {
    if (h.kind !== "index") continue;
    const cells = rowList.map((r) => rows[r]?.[c] ?? "").filter(Boolean);
    if (cells.length > 0 && cells.filter((t) => castNumber.test(t)).length * 2 > cells.length) headed.delete(c);
  }
  const fullest = Math.max(0, ...[...stats.values()].map((s) => s.filled));
  for (const [c, h] of [...headed]) {
    if ((stats.get(c)?.filled ?? 0) > 0) continue;
    let best: number | undefined;
    for (let d = 1; d <= headerReach && best === undefined; d++) {
      for (const cand of [c - d, c + d]) {
        const s = stats.get(cand);
        if (!s || s.filled === 0 || headed.has(cand)) continue;
        const ok = isTailKind(h.kind) ? s.tail * 2 >= s.filled : s.filled * 4 >= fullest;
        if (ok) {
          best = cand;
          break;
        }
      }
    }
    if (best !== undefined) {
      headed.delete(c);
      headed.set(best, h);
    }
  }
  return headed;
}

/** Assigns the columns of a region for the given rows. */
export function assignColumns(
  rows: readonly (readonly string[])[],
  region: Region,
  rowList: readonly number[],
  cast: boolean,
): Assignment {
  const stats = columnStats(rows, rowList, region);
  const headed = moveHeaders(region, stats, rows, rowList);
  const a: Assignment = { twins: {}, headed, stats, lastFirst: false, choices: [] };
  const used = new Set<number>();
  const kindAt = (c: number) => headed.get(c)?.kind;
  const headerOf = (c: number) => headed.get(c)?.text ?? "";
  const choose = (kind: ColumnUse, col: number, reason: string | null) => {
    a[kind] = col;
    used.add(col);
    if (reason !== null) a.choices.push({ region: region.id, col, kind, header: headerOf(col), reason });
  };
  const withData = (c: number) => (stats.get(c)?.count ?? 0) > 0;
  const columnsOf = (k: ColumnKind) => [...headed].filter(([c, h]) => h.kind === k && withData(c)).map(([c]) => c);
  const cols = [...stats.keys()];
  const isTailCol = (c: number) => isTailKind(kindAt(c) ?? null);
  const m = (c: number) => stats.get(c)!.count;

  // First and last names.
  const firsts = columnsOf("first");
  const lasts = columnsOf("last");
  if (firsts.length > 0 && lasts.length > 0) {
    choose("first", firsts[0], `Headed ${quoted(headerOf(firsts[0]))}, joined with ${quoted(headerOf(lasts[0]))}`);
    choose("last", lasts[0], `Headed ${quoted(headerOf(lasts[0]))}`);
    const mid = columnsOf("middle")[0];
    if (mid !== undefined) choose("middle", mid, null);
    const suf = columnsOf("suffix")[0];
    if (suf !== undefined) choose("suffix", suf, null);
  }

  // Department column.
  let bestDep: { c: number; share: number } | undefined;
  for (const c of cols) {
    const s = stats.get(c)!;
    if (s.count === 0) continue;
    const k = kindAt(c);
    let share: number;
    if (k === "department") share = s.department + 0.5;
    else {
      if (k === "role" || isTailKind(k ?? null) || s.tail * 2 >= s.filled) continue;
      if (s.department - s.title < departmentShareLead) continue;
      share = s.department;
    }
    if (!bestDep || share > bestDep.share) bestDep = { c, share };
  }
  if (bestDep) {
    const c = bestDep.c;
    const s = stats.get(c)!;
    choose(
      "department",
      c,
      kindAt(c) === "department"
        ? `Headed ${quoted(headerOf(c))}`
        : countSentence(s.department, m(c), "are departments"),
    );
  }

  const free = (c: number) => !used.has(c) && withData(c);

  // Role.
  if (!cast) {
    let best: { c: number; score: number } | undefined;
    for (const c of cols) {
      if (!free(c) || isTailCol(c)) continue;
      const s = stats.get(c)!;
      const k = kindAt(c);
      const score = s.title + (k === "role" ? 0.5 : 0) - (k === "name" ? 0.5 : 0);
      const ok = k === "role" ? s.person < 0.5 : score >= columnFloor && s.title >= columnFloor;
      if (ok && (!best || score > best.score)) best = { c, score };
    }
    if (best) {
      const c = best.c;
      const s = stats.get(c)!;
      choose(
        "role",
        c,
        kindAt(c) === "role" ? `Headed ${quoted(headerOf(c))}` : countSentence(s.title, m(c), "read as job titles"),
      );
    }
  }

  // Names, and in cast rows the character beside them.
  if (a.first === undefined) pickNames(a, region, cols, free, kindAt, headerOf, stats, cast, choose);

  // The other column of a cast table.
  if (cast && a.name !== undefined && a.character === undefined) {
    for (const c of cols) {
      if (!free(c) || headed.has(c)) continue;
      const s = stats.get(c)!;
      if (s.person < 0.5 && s.title < titleLike && s.character >= 0.2 && s.tail * 2 < s.filled) {
        choose("character", c, "The other column in a cast table");
        break;
      }
    }
  }

  // Title and name in one cell.
  if (a.name === undefined && a.first === undefined) {
    for (const c of cols) {
      if (isTailCol(c) || (used.has(c) && a.role !== c)) continue;
      const cells = rowList.map((r) => rows[r]?.[c] ?? "").filter(Boolean);
      if (cells.length === 0) continue;
      const split = cells.filter((t) => splitCombined(t) !== null).length;
      if (split / cells.length >= 0.6) {
        if (a.role === c) {
          a.role = undefined;
          a.choices = a.choices.filter((x) => !(x.col === c && x.kind === "role"));
        }
        choose("combined", c, "Each cell holds a title and a name");
        break;
      }
    }
  }

  // The column beside the names.
  if (!cast && a.name !== undefined && a.role === undefined && a.combined === undefined) {
    const nameCol = a.name;
    const ns = stats.get(nameCol)!;
    for (let c = nameCol - 1; c >= region.start; c--) {
      const s = stats.get(c);
      if (!s) break;
      if (used.has(c)) break;
      if (s.filled === 0) continue;
      if (headed.has(c) || s.tail > 0 || s.person >= 0.5 || s.person >= ns.person) break;
      const everyRow = rowList.every((r) => !(rows[r]?.[nameCol] ?? "") || (rows[r]?.[c] ?? "") !== "");
      if (everyRow) choose("role", c, "The column beside the names, on every row that has one");
      break;
    }
  }

  // Twins: a neighbour never filled on the same row continues the column.
  for (const kind of ["role", "name", "character"] as const) {
    const main = a[kind];
    if (main === undefined) continue;
    for (const c of [main - 1, main + 1]) {
      const s = stats.get(c);
      if (!s || !free(c) || headed.has(c) || s.count === 0) continue;
      const avg = kind === "role" ? s.title : kind === "name" ? s.person : Math.max(s.character, s.person);
      if (avg < columnFloor) continue;
      const clash = rowList.some((r) => (rows[r]?.[c] ?? "") !== "" && (rows[r]?.[main] ?? "") !== "");
      if (clash) continue;
      a.twins[kind] = c;
      used.add(c);
      break;
    }
  }

  // Names written surname first.
  const nameCol = a.name;
  if (nameCol !== undefined) {
    const header = matchKey(headerOf(nameCol));
    const s = stats.get(nameCol)!;
    a.lastFirst = /\b(?:last|surname)\b.*\bfirst\b/.test(header) || (s.lastFirst >= 2 && s.lastFirst * 2 > s.count);
  }
  return a;
}

function pickNames(
  a: Assignment,
  region: Region,
  cols: number[],
  free: (c: number) => boolean,
  kindAt: (c: number) => ColumnKind | undefined,
  headerOf: (c: number) => string,
  stats: Map<number, ColumnStats>,
  cast: boolean,
  choose: (kind: ColumnUse, col: number, reason: string | null) => void,
) {
  const nameHeaded = (c: number) => kindAt(c) === "name" || kindAt(c) === "castName";
  const charHeaded = (c: number) => kindAt(c) === "character" || (cast && kindAt(c) === "role");
  const candidates: { c: number; value: number }[] = [];
  for (const c of cols) {
    if (!free(c)) continue;
    const k = kindAt(c);
    if (isTailKind(k ?? null) || k === "index") continue;
    const s = stats.get(c)!;
    const headed = nameHeaded(c) || charHeaded(c);
    const value = Math.max(s.person, cast ? s.character : 0) + (headed ? 0.5 : 0);
    if (value < columnFloor) continue;
    if (s.title >= titleLike && !charHeaded(c)) continue;
    candidates.push({ c, value });
  }
  candidates.sort((x, y) => y.value - x.value || x.c - y.c);
  if (candidates.length === 0) return;
  const m = (c: number) => stats.get(c)!.count;
  const looksName = (c: number) => {
    const s = stats.get(c)!;
    return charHeaded(c) || nameHeaded(c) || s.character >= 0.5 || s.person >= 0.5;
  };
  const [one, two] = candidates;
  const pairable =
    two !== undefined &&
    (cast || candidates.some((x) => kindAt(x.c) === "character" || kindAt(x.c) === "castName")) &&
    looksName(one.c) &&
    looksName(two.c);
  if (pairable) {
    const s1 = stats.get(one.c)!;
    const s2 = stats.get(two.c)!;
    let character: number;
    let name: number;
    let byHeader = false;
    if (nameHeaded(one.c) && s1.person < 0.25 && !region.headers.has(two.c) && s2.person >= 0.75)
      [character, name] = [one.c, two.c];
    else if (nameHeaded(two.c) && s2.person < 0.25 && !region.headers.has(one.c) && s1.person >= 0.75)
      [character, name] = [two.c, one.c];
    else if (nameHeaded(one.c) || charHeaded(two.c)) {
      [name, character] = [one.c, two.c];
      byHeader = true;
    } else if (charHeaded(one.c) || nameHeaded(two.c)) {
      [character, name] = [one.c, two.c];
      byHeader = true;
    } else {
      const v = (c: number) => {
        const s = stats.get(c)!;
        return s.person - s.character + 0.3 * (s.count ? s.fullNames / s.count : 0);
      };
      const v1 = v(one.c);
      const v2 = v(two.c);
      [name, character] = v2 > v1 ? [two.c, one.c] : [one.c, two.c];
      if (Math.abs(v1 - v2) < nameTieMargin) {
        const left = Math.min(one.c, two.c);
        const right = Math.max(one.c, two.c);
        [character, name] = [left, right];
        a.question = {
          kind: "character-or-actor",
          region: region.id,
          columns: [left, right],
          message: characterOrActorMessage,
        };
      }
    }
    if (byHeader) {
      choose("character", character, `Headed ${quoted(headerOf(character))}`);
      choose("name", name, `Headed ${quoted(headerOf(name))}`);
    } else {
      choose("character", character, "Reads more like parts than people");
      const s = stats.get(name)!;
      choose("name", name, `${s.fullNames} of ${m(name)} are full names`);
    }
    return;
  }
  const c = one.c;
  if (charHeaded(c) && kindAt(c) === "character") {
    choose("character", c, `Headed ${quoted(headerOf(c))}`);
    return;
  }
  const s = stats.get(c)!;
  choose("name", c, nameHeaded(c) ? `Headed ${quoted(headerOf(c))}` : countSentence(s.person, m(c), "read as people"));
}

/** A cell holding a title and a name: "Gaffer - Jo Bloggs", "Gaffer: Jo Bloggs", "Gaffer (Jo Bloggs)". */
export const splitCombined: (text: string) => Readonly<{ role: string; name: string }> | null =
  memoize(splitTitleAndName);

function splitTitleAndName(text: string): Readonly<{ role: string; name: string }> | null {
  const t = text.trim();
  const tries: [string, string][] = [];
  const dash = /^(.+?)\s[-\u2013\u2014]\s(.+)$/.exec(t);
  if (dash) tries.push([dash[1], dash[2]]);
  const colon = /^(.+?):\s(.+)$/.exec(t);
  if (colon) tries.push([colon[1], colon[2]]);
  const bar = /^(.+?)\s\|\s(.+)$/.exec(t);
  if (bar) tries.push([bar[1], bar[2]]);
  const paren = /^(.+?)\s*\(([^()]+)\)$/.exec(t);
  if (paren) tries.push([paren[1], paren[2]]);
  for (const [role, name] of tries) {
    const r = role.trim();
    const n = name.trim();
    if (titleScore(r) >= titleLike && personScore(n) >= likelyPerson) return { role: r, name: n };
  }
  return null;
}
