// Spell check of single words against the system word list plus the crew
// words, with corrections. The word list comes from a registered loader (the
// application registers one over the native file read at start).
import { crewWords } from "./crewWords";

export type WordSet = ReadonlySet<string>;
export type WordListLoader = () => Promise<string | null | undefined>;

/** Fewer words than this and the list is not a real dictionary: spell checking goes quiet. */
export const minimumWords = 1000;

const noLoader: WordListLoader = async () => null;
let loader: WordListLoader = noLoader;
let wordSet: Promise<WordSet | null> | null = null;

export function registerWordListLoader(next: WordListLoader): void {
  loader = next;
  wordSet = null;
}

async function buildWordSet(): Promise<WordSet | null> {
  let text: string | null | undefined;
  try {
    text = await loader();
  } catch {
    text = null;
  }
  if (!text) return null;
  const words = new Set<string>();
  for (const line of text.split(/\r\n|\n|\r/)) {
    const w = line.trim().toLowerCase();
    if (w) words.add(w);
  }
  if (words.size < minimumWords) return null;
  for (const w of crewWords) words.add(w);
  return words;
}

export function loadWordSet(): Promise<WordSet | null> {
  wordSet ??= buildWordSet();
  return wordSet;
}

/** Parts of hyphenated words that are not words of their own. */
export const hyphenPrefixes: ReadonlySet<string> = new Set([
  "co",
  "re",
  "pre",
  "post",
  "non",
  "anti",
  "sub",
  "inter",
  "intra",
  "multi",
  "self",
  "ex",
  "mid",
  "semi",
  "un",
  "de",
  "bi",
  "tri",
  "vice",
  "cross",
  "over",
  "under",
  "pseudo",
  "quasi",
  "neo",
  "micro",
  "macro",
  "mini",
  "super",
  "ultra",
]);

const digit = /\d/;
const capitalAbbreviation = /^[A-Z][A-Z.]*\.$/;
const acronym = /^[A-Z0-9]{2,5}$/;
const trailingMarks = /[.'’‘-]+$/;

function variants(word: string): string[] {
  const out = [word];
  const strip = (suffix: string, replacement = "") => {
    if (word.endsWith(suffix)) out.push(word.slice(0, word.length - suffix.length) + replacement);
  };
  strip("'s");
  strip("'");
  strip("s");
  strip("es");
  strip("ies", "y");
  strip("ed");
  strip("ed", "e");
  strip("ing");
  strip("ing", "e");
  if (word.endsWith("ing")) {
    const stem = word.slice(0, -3);
    if (stem.length >= 2 && stem[stem.length - 1] === stem[stem.length - 2]) out.push(stem.slice(0, -1));
  }
  return out.filter((v) => v.length > 1);
}

export function isMisspelt(words: WordSet, word: string): boolean {
  const w = word.trim();
  if (w.length < 2 || digit.test(w) || capitalAbbreviation.test(w) || acronym.test(w)) return false;
  const stripped = w.replace(trailingMarks, "");
  if (stripped !== w) {
    if (w.endsWith(".") && stripped.length <= 5) return false;
    return isMisspelt(words, stripped);
  }
  if (w.includes("-")) {
    return w
      .split("-")
      .some((part) => part !== "" && !hyphenPrefixes.has(part.toLowerCase()) && isMisspelt(words, part));
  }
  const lower = w.toLowerCase().replace(/[’‘]/g, "'");
  return !variants(lower).some((v) => words.has(v));
}

const letters = "abcdefghijklmnopqrstuvwxyz";

/** Calls `visit` with every word one deletion, swap, replacement or insertion away. */
function eachEdit(word: string, visit: (candidate: string) => void): void {
  const n = word.length;
  for (let i = 0; i < n; i++) visit(word.slice(0, i) + word.slice(i + 1));
  for (let i = 0; i + 1 < n; i++) visit(word.slice(0, i) + word[i + 1] + word[i] + word.slice(i + 2));
  for (let i = 0; i < n; i++) {
    const head = word.slice(0, i);
    const tail = word.slice(i + 1);
    for (const c of letters) if (c !== word[i]) visit(head + c + tail);
  }
  for (let i = 0; i <= n; i++) {
    const head = word.slice(0, i);
    const tail = word.slice(i);
    for (const c of letters) visit(head + c + tail);
  }
}

interface TrieNode {
  next: Map<string, TrieNode>;
  word: string | null;
}

const tries = new WeakMap<WordSet, TrieNode>();

function trieOf(words: WordSet): TrieNode {
  let root = tries.get(words);
  if (root) return root;
  root = { next: new Map(), word: null };
  for (const w of words) {
    let node = root;
    for (let i = 0; i < w.length; i++) {
      const ch = w[i];
      let child = node.next.get(ch);
      if (!child) node.next.set(ch, (child = { next: new Map(), word: null }));
      node = child;
    }
    node.word = w;
  }
  tries.set(words, root);
  return root;
}

/** The node reached by following `s` from `node` exactly, if any. */
function follow(node: TrieNode | undefined, s: string, from: number): TrieNode | undefined {
  for (let i = from; node && i < s.length; i++) node = node.next.get(s[i]);
  return node;
}

/**
 * Every word of the set one edit from `c`, found by walking the set's trie
 * instead of spelling out each candidate: the same words eachEdit would find.
 */
function eachNeighbour(root: TrieNode, c: string, visit: (w: string) => void): void {
  const n = c.length;
  const hit = (node: TrieNode | undefined) => {
    if (node?.word != null) visit(node.word);
  };
  let node: TrieNode | undefined = root;
  for (let i = 0; node && i <= n; i++) {
    // The edit happens at position i; c[0..i) matched exactly so far.
    if (i < n) hit(follow(node, c, i + 1)); // deletion
    if (i + 1 < n) hit(follow(follow(node.next.get(c[i + 1]), c[i], 0), c, i + 2)); // swap
    for (const ch of letters) {
      const child = node.next.get(ch);
      if (!child) continue;
      if (i < n && ch !== c[i]) hit(follow(child, c, i + 1)); // replacement
      hit(follow(child, c, i)); // insertion
    }
    node = i < n ? node.next.get(c[i]) : undefined;
  }
}

function sharedEnds(a: string, b: string): number {
  let p = 0;
  while (p < a.length && p < b.length && a[p] === b[p]) p++;
  let s = 0;
  while (s < a.length && s < b.length && a[a.length - 1 - s] === b[b.length - 1 - s]) s++;
  return p + s;
}

export const suggestionBudget = 120000;

export function spellSuggestions(words: WordSet, word: string, wanted = 6): string[] {
  const lower = word.toLowerCase();
  if (lower.length > 24 || lower.length === 0) return [];
  const found = new Set<string>();
  const keep = (c: string) => {
    if (c !== lower && words.has(c)) found.add(c);
  };
  const first: string[] = [];
  eachEdit(lower, (c) => {
    first.push(c);
    keep(c);
  });
  if (found.size < wanted) {
    let budget = suggestionBudget;
    const root = trieOf(words);
    for (const c of first) {
      if (found.size > 60 || budget <= 0) break;
      budget -= 54 * c.length;
      eachNeighbour(root, c, keep);
    }
  }
  const ranked = [...found].sort(
    (a, b) =>
      sharedEnds(b, lower) - sharedEnds(a, lower) ||
      Math.abs(a.length - lower.length) - Math.abs(b.length - lower.length) ||
      a.localeCompare(b),
  );
  const kept = ranked.slice(0, wanted);
  return /^[A-Z]/.test(word) ? kept.map((s) => s[0].toUpperCase() + s.slice(1)) : kept;
}

const wordRun = /\p{L}[\p{L}'’.-]*/gu;

/** The first word of a text the dictionary rejects, with its best correction. */
export function firstMisspelling(
  words: WordSet | null,
  text: string,
): { word: string; suggestion: string | null } | null {
  if (!words) return null;
  for (const m of text.matchAll(wordRun)) {
    if (isMisspelt(words, m[0])) return { word: m[0], suggestion: spellSuggestions(words, m[0], 1)[0] ?? null };
  }
  return null;
}

/** The text with the first occurrence of a word replaced. */
export function replaceWord(text: string, word: string, by: string): string {
  const at = text.indexOf(word);
  return at < 0 ? text : text.slice(0, at) + by + text.slice(at + word.length);
}
