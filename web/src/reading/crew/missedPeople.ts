// People on a sheet that no credit or skipped row accounts for: names beside a
// title in one cell, beside a radio channel, in a free-text note. Sure ones
// (a known title and a certain name) are added as credits from their line; the
// others are listed for review. Also the masked layout sample that may go out
// with a problem report.
import { holdsAddress } from "../../lexicon/cells";
import { personScore, titleScore } from "../../lexicon/cellScores";
import { departmentOf, hasTitleWord } from "../../lexicon/crewVocabulary";
import { findTitle, lookupTitle } from "../../lexicon/titles";
import { standardDepartments } from "../../model/departments";
import { nameKey, withinEdits } from "../../model/nameKeys";
import { isAllCaps, isHeadCreditLabel, isLexiconTitle, knownTitleDepartment } from "./cells";
import type { CreditRead, CrewRead } from "./read";
import { certainPerson, personLike, titleLike } from "./thresholds";

export interface MissedPerson {
  name: string;
  /** Row or line index; not kept once stored in a read. */
  at?: number;
  line: string;
  title?: string;
  department?: string;
  page?: number;
  /** A credited name within two edits of this one. */
  spelling?: string;
  sure?: true;
}

export interface MissedEntry {
  key: string;
  name: string;
  missed: MissedPerson;
  fileId: string;
  file: string;
  files: number;
  added: boolean;
}

export type MissedDecisionKind = "add" | "two" | "same" | "not";

export interface MissedDecision {
  kind: MissedDecisionKind;
  title?: string;
  department?: string;
}

/** The part of a file's read these functions use. */
export interface MissedResult {
  id: string;
  name: string;
  error?: string;
  read: CrewRead & { missed?: MissedPerson[] };
}

// ---------------------------------------------------------------- title and name

/** No run of three digits, no "@", no colon followed by text, no two words that are a certain person. */
export function titleLikeText(text: string): boolean {
  if (/\d{3}/.test(text) || text.includes("@") || /:\s*\S/.test(text)) return false;
  const w = text.trim().split(/\s+/);
  for (let i = 0; i + 1 < w.length; i++) if (personScore(`${w[i]} ${w[i + 1]}`) >= certainPerson) return false;
  return true;
}

/** A cell's title and name: a certain person alone, or a title followed by two or three name words. */
export function splitTitleName(cell: string): { title?: string; name: string } | null {
  const t = cell.trim().replace(/\s+/g, " ");
  if (!t || t.length > 120) return null;
  if (personScore(t) >= certainPerson) return { name: t };
  const w = t.split(" ");
  let best: { title: string; name: string; exact: boolean } | null = null;
  for (const n of [2, 3]) {
    if (w.length <= n) continue;
    const name = w.slice(-n).join(" ");
    const head = w
      .slice(0, -n)
      .join(" ")
      .replace(/[:,\-–]\s*$/, "")
      .trim();
    if (!head || personScore(name) < certainPerson || !titleLikeText(head)) continue;
    if (!findTitle(head) && !isHeadCreditLabel(head)) continue;
    const exact = isLexiconTitle(head) || isHeadCreditLabel(head);
    if (!best || (exact && !best.exact)) best = { title: head, name, exact };
  }
  return best ? { title: best.title, name: best.name } : null;
}

// ---------------------------------------------------------------- finding

const particles = new Set("de da del della di van von der den la le du dos bin al el ter".split(" "));
const notNameWords = new RegExp(
  "\\b(?:department|dept|unit|crew|team|trainee|hospital|medical|clinic|center|centre|call|park|parking|street|drive|" +
    "boulevard|avenue|road|compliance|directed|factory|loft|studios?|rentals?|catering|services?|lighting|equipment|" +
    "inc|llc|ltd|company|productions?|films?|media|bull|shows?|title|assistant|saint|inn|hotel|motel|lodge|resort|" +
    "church|chapel|school|public|library|screen|station|barn)\\b",
  "i",
);
const streetEnd = /\b(?:st|ave|blvd|rd|dr|ln|hwy|pkwy|ct|pl|ne|nw|se|sw)\.?$/i;
const castNumber = /^#?\d{1,3}[A-Z]? /;
const streetAddress = /\b\d+\s+\p{L}+\s+(?:st|street|ave|avenue|blvd|dr|drive|rd|road|pl|way)\b/iu;

function capitalisedWords(name: string): boolean {
  return name
    .split(" ")
    .every((w) => particles.has(w.toLowerCase()) || /^\p{Lu}/u.test(w) || /^\p{Ll}{1,3}\p{Lu}/u.test(w));
}

function passedOver(name: string): boolean {
  if (!capitalisedWords(name) || /\d/.test(name) || /\.$/.test(name)) return true;
  if (notNameWords.test(name) || streetEnd.test(name) || isLexiconTitle(name)) return true;
  const rest = name.split(" ").slice(1).join(" ");
  return rest !== "" && (isLexiconTitle(rest) || titleScore(rest) >= titleLike);
}

function turnedKey(name: string): string {
  const m = /^([^,]+),\s*(.+)$/.exec(name);
  return m ? nameKey(`${m[2]} ${m[1]}`) : nameKey(name);
}

interface Known {
  keys: Set<string>;
  /** Known keys (spaced on both sides) indexed by each of their words, for the contains tests. */
  byWord: Map<string, { spaced: string; words: number }[]>;
  /** First words of the two-word keys, by their last word. */
  twoWord: Map<string, string[]>;
  skippedTexts: string[];
  /** Credited names by each word of their key, for the near-spelling test. */
  creditedWords: Map<string, { name: string; key: string; words: number }[]>;
}

// Two names within two edits of each other, word for word, have a word within one
// edit of its counterpart; so the candidates are found through the known words.
function nearSpelling(key: string, known: Known): string | undefined {
  if (key.length < 6) return undefined;
  const ws = key.split(" ");
  const seen = new Set<{ name: string; key: string }>();
  for (const w of new Set(ws)) {
    for (const [word, entries] of known.creditedWords) {
      if (Math.abs(word.length - w.length) > 1 || !withinEdits(word, w, 1)) continue;
      for (const k of entries) {
        if (seen.has(k)) continue;
        seen.add(k);
        if (k.words !== ws.length || Math.abs(k.key.length - key.length) > 2 || k.key.length < 6) continue;
        if (withinEdits(k.key, key, 2)) return k.name;
      }
    }
  }
  return undefined;
}

function knownNames(read: CrewRead): Known {
  const keys = new Set<string>();
  const creditedWords: Known["creditedWords"] = new Map();
  const add = (k: string) => {
    if (k.length >= 3) keys.add(k);
  };
  for (const c of read.credits) {
    add(nameKey(c.name));
    add(turnedKey(c.name));
    if (c.kind === "cast" && c.role) add(nameKey(c.role));
    const key = turnedKey(c.name);
    const entry = { name: c.name, key, words: key.split(" ").length };
    for (const w of new Set(key.split(" "))) {
      const list = creditedWords.get(w);
      if (list) list.push(entry);
      else creditedWords.set(w, [entry]);
    }
  }
  const byWord: Known["byWord"] = new Map();
  const twoWord: Known["twoWord"] = new Map();
  for (const k of keys) {
    const ws = k.split(" ");
    const entry = { spaced: ` ${k} `, words: ws.length };
    for (const w of new Set(ws)) {
      const list = byWord.get(w) ?? [];
      list.push(entry);
      byWord.set(w, list);
    }
    if (ws.length === 2) twoWord.set(ws[1], [...(twoWord.get(ws[1]) ?? []), ws[0]]);
  }
  const skippedTexts = read.skipped.filter((s) => s.why !== "unreadable").map((s) => ` ${nameKey(s.text)} `);
  return { keys, byWord, twoWord, skippedTexts, creditedWords };
}

function accountedFor(name: string, known: Known): boolean {
  const key = nameKey(name);
  const turned = turnedKey(name);
  if (!key) return true;
  if (known.keys.has(key) || known.keys.has(turned)) return true;
  // Contains or is contained: only keys sharing a word can.
  const ws = key.split(" ");
  const spaced = ` ${key} `;
  for (const w of ws) {
    for (const k of known.byWord.get(w) ?? []) {
      // Keys of as many words contain each other only when equal, which the set has answered.
      if (k.words === ws.length) continue;
      if (k.words > ws.length ? k.spaced.includes(spaced) : spaced.includes(k.spaced)) return true;
    }
  }
  if (ws.length === 2) {
    const [first, last] = ws;
    for (const other of known.twoWord.get(last) ?? []) {
      if (first.length < 2 || other.length < 2) continue;
      if (other.startsWith(first) || first.startsWith(other)) return true;
    }
  }
  return known.skippedTexts.some((t) => t.includes(` ${key} `));
}

function isContactNeighbour(text: string): boolean {
  return holdsAddress(text) || /\d{3}\D{0,2}\d{3}\D?\d{4}/.test(text) || streetAddress.test(text);
}

const caps3 = /\p{Lu}{3}/u;

/** Names on the rows or lines that the read does not account for. */
export function findMissedPeople(
  rows: readonly (readonly string[])[],
  read: CrewRead,
  options: { pageOf?: (at: number) => number | undefined; bands?: boolean } = {},
): MissedPerson[] {
  const known = knownNames(read);
  const found = new Map<string, MissedPerson>();
  const spellings = new Map<string, string | undefined>();
  rows.forEach((row, r) => {
    row.forEach((raw, c) => {
      const cell = (raw ?? "").trim().replace(castNumber, "");
      if (!cell) return;
      const split = splitTitleName(cell);
      if (!split || passedOver(split.name)) return;
      let left = "";
      for (let k = c - 1; k >= 0; k--) {
        if ((row[k] ?? "").trim()) {
          left = row[k].trim();
          break;
        }
      }
      if (left && isContactNeighbour(left)) return;
      if (accountedFor(split.name, known)) return;
      let title = split.title?.replace(/[:,]\s*$/, "");
      if (!title && left) {
        const l = left.replace(castNumber, "").replace(/:\s*$/, "").trim();
        const okLeft =
          titleLikeText(l) &&
          /\p{L}{2}/u.test(l) &&
          l.split(/\s+/).length <= 5 &&
          personScore(l) < certainPerson &&
          !(departmentOf(l) && !lookupTitle(l)) &&
          !/\d{1,2}:\d{2}|@/.test(l);
        if (okLeft && (findTitle(l) || titleScore(l) >= titleLike)) title = l;
      }
      const person: MissedPerson = { name: split.name, at: r, line: title ? `${title} ${split.name}` : cell };
      if (title) {
        person.title = title;
        const t = lookupTitle(title) ?? findTitle(title);
        const department = t ? (t.regional ? "" : t.entry.department) : knownTitleDepartment(title);
        if (department) person.department = department;
      }
      if (!person.department && options.bands) {
        for (let up = r - 1; up >= 0 && up >= r - 80 && !person.department; up--) {
          for (let k = c; k >= 0 && k >= c - 3; k--) {
            const t = (rows[up]?.[k] ?? "").trim();
            if (t && isAllCaps(t) && caps3.test(t)) {
              const d = departmentOf(t);
              if (d) {
                person.department = d;
                break;
              }
            }
          }
        }
      }
      const page = options.pageOf?.(r);
      if (page !== undefined) person.page = page;
      const key = nameKey(split.name);
      if (!spellings.has(key)) spellings.set(key, nearSpelling(key, known));
      const spelling = spellings.get(key);
      if (spelling !== undefined) person.spelling = spelling;
      if (
        title &&
        titleLikeText(title) &&
        (isLexiconTitle(title) || isHeadCreditLabel(title)) &&
        personScore(split.name) >= certainPerson &&
        !person.spelling
      ) {
        person.sure = true;
      }
      const earlier = found.get(key);
      if (!earlier || (!earlier.title && person.title)) found.set(key, person);
    });
  });
  return [...found.values()];
}

/** Both lists by name key; the first list's entries win, titles and pages filled in from the second. */
export function mergeMissedPeople(first: readonly MissedPerson[], second: readonly MissedPerson[]): MissedPerson[] {
  const out = new Map<string, MissedPerson>();
  for (const p of first) out.set(nameKey(p.name), { ...p });
  for (const p of second) {
    const key = nameKey(p.name);
    const a = out.get(key);
    if (!a) {
      out.set(key, { ...p });
      continue;
    }
    if (!a.title && p.title) {
      a.title = p.title;
      a.line = p.line;
    }
    a.department ??= p.department;
    a.page ??= p.page;
    if (p.sure) a.sure = true;
  }
  return [...out.values()];
}

// ---------------------------------------------------------------- the masked sample

const layoutWords = new Set(
  "# no call name names phone cell email position title role character cast crew status notes rpt lv o/c n/c loc hotel and of the am pm a p ad st nd rd th".split(
    " ",
  ),
);
const capitalDepartmentWords = new Set([
  ...standardDepartments.flatMap((h) => h.split(/[^A-Z]+/).filter(Boolean)),
  ..."PROPS WARDROBE SOUND AD ADS TRANSPO HMU SFX VFX MEDIC MAKE UP SCRIPT DRESSING CATERING CRAFT".split(" "),
]);

function maskLetters(text: string): string {
  return text
    .replace(/\p{Lu}/gu, "X")
    .replace(/\p{Ll}/gu, "x")
    .replace(/\p{N}/gu, "0");
}

/** Runs of three or more digits as zeros. */
function zeroLongNumbers(text: string): string {
  return text.replace(/\d{3,}/g, (m) => "0".repeat(m.length));
}

function maskWord(word: string, keepTitles: boolean): string {
  if (word.includes("@")) return maskLetters(word);
  const bare = word.replace(/^[^\p{L}\p{N}#]+|[^\p{L}\p{N}#/]+$/gu, "");
  if (/^\d/.test(bare)) return zeroLongNumbers(word);
  if (layoutWords.has(bare.toLowerCase())) return word;
  if (bare && bare === bare.toUpperCase() && capitalDepartmentWords.has(bare)) return word;
  if (keepTitles && hasTitleWord(bare.toLowerCase())) return word;
  return maskLetters(word);
}

/** One cell with its people's letters, e-mail addresses and long numbers masked. */
export function maskCell(cell: string): string {
  const t = cell.trim();
  if (!t) return "";
  const num = /^(#?\d{1,3}[A-Z]?\s+)(.*)$/.exec(t);
  const lead = num ? num[1] : "";
  const body = num ? num[2] : t;
  const split = splitTitleName(body);
  if (split?.title) return lead + maskCell(split.title) + " " + maskLetters(split.name);
  if (
    !body.includes("@") &&
    titleLikeText(body) &&
    (isLexiconTitle(body) || isHeadCreditLabel(body)) &&
    personScore(body) < personLike
  ) {
    return lead + zeroLongNumbers(body);
  }
  const keepTitles = personScore(body) < personLike;
  return (
    lead +
    body
      .split(/(\s+)/)
      .map((w) => (/^\s+$/.test(w) || w === "" ? w : maskWord(w, keepTitles)))
      .join("")
  );
}

/** The rows around the marked rows, people's letters masked, within `limit` characters. */
export function layoutSample(rows: readonly (readonly string[])[], marked: readonly number[], limit = 2000): string {
  const wanted = new Set<number>();
  for (const m of marked) for (let r = m - 4; r <= m + 3; r++) if (r >= 0 && r < rows.length) wanted.add(r);
  const markedSet = new Set(marked);
  const out: string[] = [];
  let total = 0;
  let last = -2;
  const add = (line: string) => {
    if (total + line.length + 1 > limit) return false;
    out.push(line);
    total += line.length + 1;
    return true;
  };
  for (const r of [...wanted].sort((a, b) => a - b)) {
    const cells = (rows[r] ?? []).map((c) => (c ?? "").trim()).filter(Boolean);
    if (cells.length === 0) continue;
    if (last >= 0 && r !== last + 1 && !add("…")) break;
    const line = (markedSet.has(r) ? "▸ " : "  ") + cells.map(maskCell).join(" | ");
    if (!add(line)) break;
    last = r;
  }
  return out.join("\n");
}

// ---------------------------------------------------------------- entries and decisions

/** Every listed missed person of the good results, grouped by name key. */
export function missedEntries(
  results: readonly MissedResult[],
  credited: ReadonlySet<string>,
  notPeople: ReadonlySet<string>,
  keep: readonly string[] = [],
): MissedEntry[] {
  const keepSet = new Set(keep);
  const out = new Map<string, MissedEntry>();
  for (const res of results) {
    if (res.error) continue;
    for (const m of res.read.missed ?? []) {
      const key = nameKey(m.name);
      if (notPeople.has(key)) continue;
      if (!m.sure && credited.has(key) && !keepSet.has(key)) continue;
      const e = out.get(key);
      if (!e) {
        out.set(key, {
          key,
          name: m.name,
          missed: m,
          fileId: res.id,
          file: res.name,
          files: 1,
          added: Boolean(m.sure),
        });
        continue;
      }
      e.files++;
      if (!e.missed.title && m.title) e.missed = m;
      if (m.sure) e.added = true;
    }
  }
  return [...out.values()];
}

/** Applies the review's decisions to the reads: added people, removed from-line credits. */
export function applyMissedDecisions<R extends MissedResult>(
  results: readonly R[],
  entries: readonly MissedEntry[],
  decisions: Readonly<Record<string, MissedDecision>>,
  leftOut: readonly string[] = [],
): R[] {
  const added = new Map<string, CreditRead[]>();
  for (const e of entries) {
    const d = decisions[e.key];
    if (!d) continue;
    if ((d.kind === "add" && !e.added) || d.kind === "two") {
      const list = added.get(e.fileId) ?? [];
      list.push({
        row: 0,
        kind: "crew",
        role: d.title ?? "",
        name: e.name,
        department: d.department ?? "",
        departmentFrom: "file",
      });
      added.set(e.fileId, list);
    }
  }
  const left = new Set(leftOut);
  return results.map((res) => {
    if (res.error) return res;
    const fresh = added.get(res.id) ?? [];
    if (fresh.length === 0 && !res.read.credits.some((c) => c.fromLine)) return res;
    const credits: CreditRead[] = [];
    for (const c of res.read.credits) {
      if (!c.fromLine) {
        credits.push(c);
        continue;
      }
      const key = nameKey(c.name);
      const d = decisions[key];
      if (left.has(key) || d?.kind === "not" || d?.kind === "same") continue;
      if (d?.kind === "add") {
        const { fromLine: _f, line: _l, ...rest } = c;
        credits.push({
          ...rest,
          role: d.title ?? c.role,
          department: d.department ?? c.department,
          departmentFrom: "file",
        });
      } else credits.push(c);
    }
    return { ...res, read: { ...res.read, credits: [...credits, ...fresh] } };
  });
}

/** Keys decided "not" or "same": never offered again. */
export function notPeopleKeys(decisions: Readonly<Record<string, MissedDecision>>): string[] {
  return Object.entries(decisions)
    .filter(([, d]) => d.kind === "not" || d.kind === "same")
    .map(([k]) => k);
}
