// Two spellings of one name: the names a roll prints, the near test, the
// name-consistency rule kept incremental by a memo that lives for the page, and
// names changed since a saved version.

import { namesKeptKey } from "../edit/blockActions";
import type { Block, Roll } from "../model/roll";
import type { Finding } from "./finding";
import { isBlank, isInitialsOrAcronym, isRealName, nameInitial, perBlock, splitNames } from "./text";

export interface RollName {
  name: string;
  blockId: string;
  rowId?: string;
}

/** Every printed name in roll order: rows of pairs and names blocks, then each name on a titled card. */
export function rollNames(roll: Pick<Roll, "blocks">): RollName[] {
  return roll.blocks.flatMap(namesOfBlock);
}

const namesOfBlock = perBlock((block: Block): RollName[] => {
  const out: RollName[] = [];
  if (block.type === "pairs" || block.type === "names") {
    for (const row of block.rows) {
      const name = (row.name ?? "").trim();
      if (isRealName(name)) out.push({ name, blockId: block.id, rowId: row.id });
    }
  } else if (block.type === "card" && !isBlank(block.label)) {
    for (const line of block.lines) {
      for (const name of splitNames(line)) {
        if (isRealName(name) && !isInitialsOrAcronym(name)) out.push({ name, blockId: block.id });
      }
    }
  }
  return out;
});

// ---------------------------------------------------------------- the near test

function letterMask(lower: string): number {
  let m = 0;
  for (let i = 0; i < lower.length; i++) {
    const c = lower.charCodeAt(i) - 97;
    if (c >= 0 && c < 26) m |= 1 << c;
  }
  return m;
}

function bits(x: number): number {
  x -= (x >>> 1) & 0x55555555;
  x = (x & 0x33333333) + ((x >>> 2) & 0x33333333);
  return (((x + (x >>> 4)) & 0x0f0f0f0f) * 0x01010101) >>> 24;
}

const cutoff = 2;

/** Levenshtein's distance over code units, or cutoff + 1 once it must exceed the cutoff. */
// Two rows reused by every call: filling the memo for a large roll runs this many times.
let prevRow = new Int32Array(64);
let nextRow = new Int32Array(64);
const over = cutoff + 1;

/**
 * Levenshtein's distance over code units, or cutoff + 1 once it must exceed the
 * cutoff. Only cells at most `cutoff` off the diagonal can stay within it, so
 * only those are worked out; the rest count as over.
 */
export function editDistance(a: string, b: string): number {
  if (Math.abs(a.length - b.length) > cutoff) return over;
  // A shared start and end change nothing: only what lies between is compared,
  // read in place (the names compared number in the millions on a large roll).
  let start = 0;
  while (start < a.length && start < b.length && a.charCodeAt(start) === b.charCodeAt(start)) start++;
  let end = 0;
  while (
    end < a.length - start &&
    end < b.length - start &&
    a.charCodeAt(a.length - 1 - end) === b.charCodeAt(b.length - 1 - end)
  )
    end++;
  const la = a.length - start - end;
  const lb = b.length - start - end;
  if (prevRow.length <= lb + 1) {
    prevRow = new Int32Array(lb * 2 + 2);
    nextRow = new Int32Array(lb * 2 + 2);
  }
  let prev = prevRow;
  let row = nextRow;
  for (let j = 0; j <= lb + 1; j++) prev[j] = j <= cutoff ? j : over;
  for (let i = 1; i <= la; i++) {
    const lo = Math.max(1, i - cutoff);
    const hi = Math.min(lb, i + cutoff);
    row[lo - 1] = lo === 1 ? Math.min(i, over) : over;
    let least = row[lo - 1];
    const ca = a.charCodeAt(start + i - 1);
    for (let j = lo; j <= hi; j++) {
      const v = Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (ca === b.charCodeAt(start + j - 1) ? 0 : 1), over);
      row[j] = v;
      if (v < least) least = v;
    }
    if (hi + 1 <= lb + 1) row[hi + 1] = over;
    if (least > cutoff) return over;
    const t = prev;
    prev = row;
    row = t;
  }
  return Math.min(prev[lb], over);
}

interface Keyed {
  name: string;
  lower: string;
  mask: number;
}

function keyed(name: string): Keyed {
  const lower = name.toLowerCase();
  return { name, lower, mask: letterMask(lower) };
}

function passesPrefilter(a: Keyed, b: Keyed): boolean {
  if (a.lower.length < 6 && b.lower.length < 6) return false;
  if (Math.abs(a.lower.length - b.lower.length) > 2) return false;
  return bits(a.mask ^ b.mask) <= 4;
}

function nearKeyed(a: Keyed, b: Keyed, caseFirst: boolean): boolean {
  if (a.name === b.name) return false;
  if (caseFirst && a.lower === b.lower) return true;
  if (!passesPrefilter(a, b)) return false;
  return a.lower === b.lower || editDistance(a.lower, b.lower) <= cutoff;
}

/**
 * Two different names a letter or two apart. The prefilter (both shorter than 6,
 * lengths 3 or more apart, more than 4 letters not shared) comes first unless
 * `caseFirst`, when names equal ignoring case are near whatever their length.
 */
export function near(a: string, b: string, caseFirst = false): boolean {
  return nearKeyed(keyed(a), keyed(b), caseFirst);
}

const wordsOf = (name: string) => name.trim().split(/\s+/);

/** Two people, not a typo: same words but initials of different letters at the same end. */
function differentInitials(a: string, b: string, wa = wordsOf(a), wb = wordsOf(b)): boolean {
  if (wa.length !== wb.length || wa.length < 2) return false;
  const ia = nameInitial(a);
  if (ia === null || ia !== nameInitial(b)) return false;
  const at = ia === "first" ? 0 : wa.length - 1;
  for (let i = 0; i < wa.length; i++) if (i !== at && wa[i].toLowerCase() !== wb[i].toLowerCase()) return false;
  const letter = (w: string) => w.charAt(0).toUpperCase();
  return letter(wa[at]) !== letter(wb[at]);
}

// ---------------------------------------------------------------- the memo

/**
 * A remembered name, numbered, with the numbers of the names it is near: the
 * bitwise complement of a number where initials of different letters make the
 * two names two people. A roll of similar names ("Person Number 1" to 5,000)
 * has over a million near pairs, so each is a small number in two lists.
 */
interface MemoName extends Keyed {
  id: number;
  partners: number[];
  /** Its words, once it is near another name. */
  words?: string[];
  /** The last name that found it among its candidates, while many names are remembered at once. */
  seenBy?: number;
}

interface NameMemo {
  names: Map<string, MemoName>;
  byId: Map<number, MemoName>;
  /** The remembered names by length: only lengths at most 2 apart can be near. */
  byLength: Map<number, Set<MemoName>>;
  /** How many near pairs, and how many of them are two people. */
  pairs: number;
  apart: number;
  nextId: number;
}

const memo: NameMemo = { names: new Map(), byId: new Map(), byLength: new Map(), pairs: 0, apart: 0, nextId: 0 };

/**
 * Which blocks the memo's names came from, so that a run over a roll looks only
 * at the blocks that changed: each tracked block's distinct names, how many
 * tracked blocks print each name, and those blocks per name.
 */
interface BlockTracker {
  blocks: Map<Block, readonly string[]>;
  counts: Map<string, number>;
  where: Map<string, Set<Block>>;
  /** The memo holds names not counted here: the next run syncs it in full. */
  full: boolean;
}

const tracker: BlockTracker = { blocks: new Map(), counts: new Map(), where: new Map(), full: true };

function resetTracker(): void {
  tracker.blocks.clear();
  tracker.counts.clear();
  tracker.where.clear();
  tracker.full = true;
}

/** How many names the memo holds: those of the last roll, no more. */
export function rememberedNameCount(): number {
  return memo.names.size;
}

/** Forgets every remembered name and pair (tests start from nothing). */
export function resetNameMemo(): void {
  memo.names.clear();
  memo.byId.clear();
  memo.byLength.clear();
  memo.pairs = memo.apart = memo.nextId = 0;
  lastFindings = new Map();
  resetTracker();
}

function unlink(partners: number[], id: number): boolean {
  let at = partners.indexOf(id);
  const apart = at < 0;
  if (apart) at = partners.indexOf(~id);
  if (at >= 0) {
    partners[at] = partners[partners.length - 1];
    partners.pop();
  }
  return apart;
}

function forget(name: string): void {
  const k = memo.names.get(name);
  if (!k) return;
  memo.byLength.get(k.lower.length)?.delete(k);
  memo.names.delete(name);
  memo.byId.delete(k.id);
  for (const p of k.partners) {
    memo.pairs--;
    if (p < 0) memo.apart--;
    const other = memo.byId.get(p < 0 ? ~p : p);
    if (other) unlink(other.partners, k.id);
  }
}

function remember(a: MemoName, b: MemoName): void {
  if (!nearKeyed(a, b, false)) return;
  const apart = differentInitials(a.name, b.name, (a.words ??= wordsOf(a.name)), (b.words ??= wordsOf(b.name)));
  memo.pairs++;
  if (apart) memo.apart++;
  a.partners.push(apart ? ~b.id : b.id);
  b.partners.push(apart ? ~a.id : a.id);
}

function updateMemo(current: ReadonlySet<string>): void {
  for (const name of [...memo.names.keys()]) if (!current.has(name)) forget(name);
  const fresh: string[] = [];
  for (const name of current) if (!memo.names.has(name)) fresh.push(name);
  addToMemo(fresh);
}

// Past this many names remembered at once, their pairs are found through an index.
const indexedNames = 200;

/**
 * The start and length of each of the three parts of a text of length `n`. Two
 * texts at most two edits apart share one of the shorter text's three parts
 * untouched, at most two places from where it stands: so only names sharing a
 * part near its place need the full test.
 */
function parts(n: number): [number, number][] {
  const base = Math.floor(n / 3);
  const longer = n % 3;
  const out: [number, number][] = [];
  let at = 0;
  for (let i = 0; i < 3; i++) {
    const len = base + (i >= 3 - longer ? 1 : 0);
    out.push([at, len]);
    at += len;
  }
  return out;
}

/**
 * Remembers the near pairs among `fresh` (sorted by length) as comparing every
 * two of them would, testing only the names that share a part. Where the parts
 * tell little (names alike but for a number), a name is tested against every
 * shorter one within two letters, as the full comparison does.
 */
function pairsByIndex(fresh: readonly MemoName[]): void {
  // By length and part, then by the part's text.
  const index = new Map<number, Map<string, MemoName[]>>();
  const listOf = (n: number, i: number, text: string) => index.get(n * 3 + i)?.get(text);
  let lo = 0;
  fresh.forEach((k, probe) => {
    const n = k.lower.length;
    while (fresh[lo].lower.length < n - 2) lo++;
    const found: MemoName[][] = [];
    let candidates = 0;
    for (let len = Math.max(0, n - 2); len <= n; len++) {
      parts(len).forEach(([start, size], i) => {
        for (let p = Math.max(0, start - 2); p <= Math.min(n - size, start + 2); p++) {
          const list = listOf(len, i, k.lower.substr(p, size));
          if (list) {
            found.push(list);
            candidates += list.length;
          }
        }
      });
    }
    if (candidates >= probe - lo) {
      for (let j = lo; j < probe; j++) remember(fresh[j], k);
    } else {
      for (const list of found) {
        for (const other of list) {
          if (other.seenBy === probe) continue;
          other.seenBy = probe;
          remember(other, k);
        }
      }
    }
    parts(n).forEach(([start, size], i) => {
      let byText = index.get(n * 3 + i);
      if (!byText) index.set(n * 3 + i, (byText = new Map()));
      const text = k.lower.substr(start, size);
      const list = byText.get(text);
      if (list) list.push(k);
      else byText.set(text, [k]);
    });
  });
  for (const k of fresh) delete k.seenBy;
}

function addToMemo(names: readonly string[]): void {
  if (names.length === 0) return;
  const fresh: MemoName[] = names.map((name) => ({ ...keyed(name), id: memo.nextId++, partners: [] }));
  fresh.sort((x, y) => x.lower.length - y.lower.length);
  if (fresh.length >= indexedNames) pairsByIndex(fresh);
  for (let i = 0; i < fresh.length; i++) {
    if (fresh.length < indexedNames)
      for (let j = i + 1; j < fresh.length && fresh[j].lower.length - fresh[i].lower.length <= 2; j++)
        remember(fresh[i], fresh[j]);
    const k = fresh[i];
    const n = k.lower.length;
    for (let len = n - 2; len <= n + 2; len++) {
      // The prefilter, asked per bucket and per letter mask before the full test.
      if (n < 6 && len < 6) continue;
      for (const old of memo.byLength.get(len) ?? []) if (bits(k.mask ^ old.mask) <= 4) remember(k, old);
    }
  }
  for (const k of fresh) {
    memo.names.set(k.name, k);
    memo.byId.set(k.id, k);
    let bucket = memo.byLength.get(k.lower.length);
    if (!bucket) memo.byLength.set(k.lower.length, (bucket = new Set()));
    bucket.add(k);
  }
}

/** Each remembered near pair once, with whether it is two people. */
function* memoPairs(): Generator<[MemoName, MemoName, boolean]> {
  for (const a of memo.names.values()) {
    for (const p of a.partners) {
      const id = p < 0 ? ~p : p;
      if (id > a.id) yield [a, memo.byId.get(id)!, p < 0];
    }
  }
}

/** The near pairs among `names` as the memo holds them, each ordered by code units. */
export function nearNamePairs(names: Iterable<string>): [string, string][] {
  resetTracker();
  updateMemo(new Set(names));
  return [...memoPairs()].map(([a, b]) => (a.name < b.name ? [a.name, b.name] : [b.name, a.name]));
}

const distinctNames = perBlock((block: Block): string[] => [...new Set(namesOfBlock(block).map((n) => n.name))]);

/** Each name's first place in a block's names. */
const firstInBlock = perBlock((block: Block): Map<string, { index: number; at: RollName }> => {
  const map = new Map<string, { index: number; at: RollName }>();
  namesOfBlock(block).forEach((at, index) => {
    if (!map.has(at.name)) map.set(at.name, { index, at });
  });
  return map;
});

function count(name: string, block: Block, by: 1 | -1, changed: string[]): void {
  const n = (tracker.counts.get(name) ?? 0) + by;
  if (n === 0) tracker.counts.delete(name);
  else tracker.counts.set(name, n);
  let set = tracker.where.get(name);
  if (by > 0) {
    if (!set) tracker.where.set(name, (set = new Set()));
    set.add(block);
  } else if (set) {
    set.delete(block);
    if (set.size === 0) tracker.where.delete(name);
  }
  if ((by > 0 && n === 1) || (by < 0 && n === 0)) changed.push(name);
}

/** Brings the memo to the roll's names, looking only at blocks added, changed or gone since the last run. */
function trackRoll(blocks: readonly Block[]): void {
  // Every new name takes a number; long before they run out, the memo starts again.
  if (memo.nextId > 2 ** 30) resetNameMemo();
  const current = new Set(blocks);
  const gone: string[] = [];
  const came: string[] = [];
  for (const [block, names] of tracker.blocks) {
    if (current.has(block)) continue;
    tracker.blocks.delete(block);
    for (const name of names) count(name, block, -1, gone);
  }
  for (const block of blocks) {
    if (tracker.blocks.has(block)) continue;
    const names = distinctNames(block);
    tracker.blocks.set(block, names);
    for (const name of names) count(name, block, 1, came);
  }
  if (tracker.full) {
    updateMemo(new Set(tracker.counts.keys()));
    tracker.full = false;
    return;
  }
  // A name that left one block and came into another stays remembered.
  for (const name of gone) if (!tracker.counts.has(name)) forget(name);
  addToMemo(came.filter((name) => !memo.names.has(name)));
}

interface Place {
  block: number;
  index: number;
  at: RollName;
}

/** A name's first place in roll order: its earliest block, then its first place there. */
function firstPlace(name: string, position: ReadonlyMap<Block, number>): Place | undefined {
  let best: Place | undefined;
  for (const block of tracker.where.get(name) ?? []) {
    const b = position.get(block);
    const hit = firstInBlock(block).get(name);
    if (b === undefined || !hit) continue;
    if (!best || b < best.block) best = { block: b, index: hit.index, at: hit.at };
  }
  return best;
}

const before = (p: Place, q: Place) => p.block - q.block || p.index - q.index;

// The last run's findings, by the later name's place and the earlier name, handed
// back while those stay the same: only the last run's are kept, none once counted.
let lastFindings = new Map<RollName, Map<string, Finding>>();

function pairFinding(a: string, b: string, at: RollName): Finding {
  return {
    rule: "name-consistency",
    severity: "warning",
    message: `"${a}" and "${b}" are a letter or two apart. One may be a typo.`,
    ask: `Are ${a} and ${b} one person?`,
    blockId: at.blockId,
    ...(at.rowId !== undefined ? { rowId: at.rowId } : {}),
    spelling: [a, b],
  };
}

export function nameConsistencyFindings(roll: Roll): Finding[] {
  trackRoll(roll.blocks);
  const position = new Map<Block, number>();
  roll.blocks.forEach((b, i) => position.has(b) || position.set(b, i));
  const kept = new Set(roll.namesKept ?? []);
  const places = new Map<string, Place | undefined>();
  const placeOf = (name: string) => {
    if (!places.has(name)) places.set(name, firstPlace(name, position));
    return places.get(name);
  };
  const had = lastFindings;
  const made = new Map<RollName, Map<string, Finding>>();
  const found: { pa: Place; pb: Place; finding: Finding }[] = [];
  for (const [x, y, apart] of memoPairs()) {
    if (apart || (kept.size > 0 && kept.has(namesKeptKey(x.name, y.name)))) continue;
    const fx = placeOf(x.name);
    const fy = placeOf(y.name);
    if (!fx || !fy) continue;
    const [pa, pb] = before(fx, fy) < 0 ? [fx, fy] : [fy, fx];
    const finding = had.get(pb.at)?.get(pa.at.name) ?? pairFinding(pa.at.name, pb.at.name, pb.at);
    let mine = made.get(pb.at);
    if (!mine) made.set(pb.at, (mine = new Map()));
    mine.set(pa.at.name, finding);
    found.push({ pa, pb, finding });
  }
  lastFindings = made;
  found.sort((p, q) => before(p.pa, q.pa) || before(p.pb, q.pb));
  return found.map((p) => p.finding);
}

/** How many findings `nameConsistencyFindings` gives for the roll, without making them. */
export function nameConsistencyCount(roll: Roll): number {
  trackRoll(roll.blocks);
  lastFindings = new Map();
  let count = memo.pairs - memo.apart;
  for (const key of new Set(roll.namesKept ?? [])) {
    const cut = key.indexOf("\u0001");
    const a = memo.names.get(key.slice(0, cut));
    const b = memo.names.get(key.slice(cut + 1));
    if (cut >= 0 && a && b && a.partners.includes(b.id)) count--;
  }
  return count;
}

/** Names changed since `other`: each new name near one the other roll had and this one lost. */
export function revisionSpellingFindings(roll: Roll, other: Roll): Finding[] {
  const mine = rollNames(roll);
  const theirs = rollNames(other);
  const mineSet = new Set(mine.map((n) => n.name));
  const theirSet = new Set(theirs.map((n) => n.name));
  const candidates = [...theirSet].filter((n) => !mineSet.has(n)).map(keyed);
  const out: Finding[] = [];
  const done = new Set<string>();
  for (const n of mine) {
    if (theirSet.has(n.name) || done.has(n.name)) continue;
    done.add(n.name);
    const k = keyed(n.name);
    const old = candidates.find((c) => nearKeyed(c, k, true));
    if (!old) continue;
    out.push({
      rule: "revision-spelling",
      severity: "warning",
      message: `"${old.name}" is now "${n.name}".`,
      ask: "A name changed since the last version. Is that right?",
      blockId: n.blockId,
      ...(n.rowId !== undefined ? { rowId: n.rowId } : {}),
    });
  }
  return out;
}
