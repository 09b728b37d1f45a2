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
  let n = 0;
  while (x) {
    x &= x - 1;
    n++;
  }
  return n;
}

const cutoff = 2;

/** Levenshtein's distance over code units, or cutoff + 1 once it must exceed the cutoff. */
export function editDistance(a: string, b: string): number {
  if (Math.abs(a.length - b.length) > cutoff) return cutoff + 1;
  let prev = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    const row = [i];
    let least = i;
    for (let j = 1; j <= b.length; j++) {
      const v = Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (a.charCodeAt(i - 1) === b.charCodeAt(j - 1) ? 0 : 1));
      row.push(v);
      if (v < least) least = v;
    }
    if (least > cutoff) return cutoff + 1;
    prev = row;
  }
  return Math.min(prev[b.length], cutoff + 1);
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

/** Two people, not a typo: same words but initials of different letters at the same end. */
function differentInitials(a: string, b: string): boolean {
  const wa = a.trim().split(/\s+/);
  const wb = b.trim().split(/\s+/);
  if (wa.length !== wb.length || wa.length < 2) return false;
  const ia = nameInitial(a);
  if (ia === null || ia !== nameInitial(b)) return false;
  const at = ia === "first" ? 0 : wa.length - 1;
  for (let i = 0; i < wa.length; i++) if (i !== at && wa[i].toLowerCase() !== wb[i].toLowerCase()) return false;
  const letter = (w: string) => w.charAt(0).toUpperCase();
  return letter(wa[at]) !== letter(wb[at]);
}

// ---------------------------------------------------------------- the memo

interface NameMemo {
  names: Map<string, Keyed>;
  pairs: Map<string, [string, string]>;
  /** The pair keys each name takes part in. */
  pairsOf: Map<string, Set<string>>;
}

const memo: NameMemo = { names: new Map(), pairs: new Map(), pairsOf: new Map() };

/** Forgets every remembered name and pair (tests start from nothing). */
export function resetNameMemo(): void {
  memo.names.clear();
  memo.pairs.clear();
  memo.pairsOf.clear();
}

function forget(name: string): void {
  memo.names.delete(name);
  for (const key of memo.pairsOf.get(name) ?? []) {
    const pair = memo.pairs.get(key);
    if (!pair) continue;
    memo.pairs.delete(key);
    memo.pairsOf.get(pair[0] === name ? pair[1] : pair[0])?.delete(key);
  }
  memo.pairsOf.delete(name);
}

function remember(a: Keyed, b: Keyed): void {
  if (!nearKeyed(a, b, false)) return;
  const key = namesKeptKey(a.name, b.name);
  memo.pairs.set(key, a.name < b.name ? [a.name, b.name] : [b.name, a.name]);
  for (const n of [a.name, b.name]) {
    let set = memo.pairsOf.get(n);
    if (!set) memo.pairsOf.set(n, (set = new Set()));
    set.add(key);
  }
}

function updateMemo(current: ReadonlySet<string>): void {
  for (const name of memo.names.keys()) if (!current.has(name)) forget(name);
  const fresh: Keyed[] = [];
  for (const name of current) if (!memo.names.has(name)) fresh.push(keyed(name));
  if (fresh.length === 0) return;
  fresh.sort((x, y) => x.lower.length - y.lower.length);
  for (let i = 0; i < fresh.length; i++) {
    for (let j = i + 1; j < fresh.length && fresh[j].lower.length - fresh[i].lower.length <= 2; j++) remember(fresh[i], fresh[j]);
    for (const old of memo.names.values()) if (Math.abs(old.lower.length - fresh[i].lower.length) <= 2) remember(fresh[i], old);
  }
  for (const k of fresh) memo.names.set(k.name, k);
}

/** The near pairs among `names` as the memo holds them, each ordered by code units. */
export function nearNamePairs(names: Iterable<string>): [string, string][] {
  updateMemo(new Set(names));
  return [...memo.pairs.values()];
}

export function nameConsistencyFindings(roll: Roll): Finding[] {
  const names = rollNames(roll);
  const first = new Map<string, { index: number; at: RollName }>();
  names.forEach((n, index) => {
    if (!first.has(n.name)) first.set(n.name, { index, at: n });
  });
  const kept = new Set(roll.namesKept ?? []);
  const found: { a: string; b: string; ia: number; ib: number; at: RollName }[] = [];
  for (const [x, y] of nearNamePairs(first.keys())) {
    if (kept.has(namesKeptKey(x, y)) || differentInitials(x, y)) continue;
    const fx = first.get(x)!;
    const fy = first.get(y)!;
    const [a, b] = fx.index < fy.index ? [fx, fy] : [fy, fx];
    found.push({ a: a.at.name, b: b.at.name, ia: a.index, ib: b.index, at: b.at });
  }
  found.sort((p, q) => p.ia - q.ia || p.ib - q.ib);
  return found.map((p) => ({
    rule: "name-consistency",
    severity: "warning",
    message: `"${p.a}" and "${p.b}" are a letter or two apart. One may be a typo.`,
    ask: `Are ${p.a} and ${p.b} one person?`,
    blockId: p.at.blockId,
    ...(p.at.rowId !== undefined ? { rowId: p.at.rowId } : {}),
    spelling: [p.a, p.b],
  }));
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
