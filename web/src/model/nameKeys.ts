// People read from files: the one comparison key of a name, and the questions
// the merge leaves for the user with the keys their answers are stored under.

const apostrophes = /['’‘ʼ`´]/g;
const hyphensAndDots = /[-‐‑.]/g;

// Sheets repeat the same names many times over; their keys are worked out once.
const keyMemo = new Map<string, string>();
const keyMemoLimit = 50000;

/** The comparison key of a person's name: accents, bracketed notes, case and punctuation set aside. */
export function nameKey(name: string): string {
  const text = name ?? "";
  let key = keyMemo.get(text);
  if (key === undefined) {
    if (keyMemo.size >= keyMemoLimit) keyMemo.clear();
    key = freshNameKey(text);
    keyMemo.set(text, key);
  }
  return key;
}

function freshNameKey(name: string): string {
  return name
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .replace(/\([^)]*\)?/g, " ")
    .toLowerCase()
    .replace(apostrophes, "")
    .replace(hyphensAndDots, "")
    .replace(/[^\p{L}]+/gu, " ")
    .trim()
    .replace(/ +/g, " ");
}

export type IntakeAnswer = "yes" | "no" | "second";

export interface FromLineQuestion {
  kind: "from-line";
  person: string;
  name: string;
  file: string;
  line: string;
  message: string;
  likely: IntakeAnswer;
}

export interface RoleChangedQuestion {
  kind: "role-changed";
  person: string;
  from: string;
  to: string;
  message: string;
  likely: IntakeAnswer;
}

export interface SamePersonQuestion {
  kind: "same-person";
  people: [string, string];
  names: [string, string];
  days?: [number, number];
  initial?: boolean;
  message: string;
  likely: IntakeAnswer;
}

export type IntakeQuestion = FromLineQuestion | RoleChangedQuestion | SamePersonQuestion;

export function questionKey(q: IntakeQuestion): string {
  switch (q.kind) {
    case "same-person":
      return `same:${q.people[0]}|${q.people[1]}`;
    case "from-line":
      return `line:${q.person}`;
    case "role-changed":
      return `role:${q.person}`;
  }
}

/** "last" for a name ending in one capital (Jo S.), "first" for one beginning so (J. Smith), else null. */
export function initialInName(name: string): "last" | "first" | null {
  const t = (name ?? "").trim();
  if (/\s\p{Lu}\.?$/u.test(t)) return "last";
  if (/^\p{Lu}\.?\s+\S{2,}/u.test(t)) return "first";
  return null;
}

/** Whether name key `a` is the initial form of name key `b` (j smith of john smith, jo s of jo smith). */
export function initialMatch(a: string, b: string): boolean {
  const x = a.split(" ");
  const y = b.split(" ");
  if (x.length > 1 && x.length === y.length && x[0].length === 1 && y[0].length > 1 && y[0].startsWith(x[0])) {
    if (x.slice(1).join(" ") === y.slice(1).join(" ")) return true;
  }
  const n = x.length;
  if (n >= 2 && n === y.length && x[n - 1].length === 1 && y[n - 1].length > 1 && y[n - 1].startsWith(x[n - 1])) {
    return x.slice(0, -1).join(" ") === y.slice(0, -1).join(" ");
  }
  return false;
}

let rowA = new Int32Array(64);
let rowB = new Int32Array(64);

/** Whether the edit distance (insertions, deletions, substitutions) of a and b is at most n. */
export function withinEdits(a: string, b: string, n: number): boolean {
  if (Math.abs(a.length - b.length) > n) return false;
  if (a === b) return true;
  // Only cells within n of the diagonal can stay within n edits; two rows reused between calls.
  const big = n + 1;
  if (rowA.length <= b.length) {
    rowA = new Int32Array(b.length * 2 + 2);
    rowB = new Int32Array(b.length * 2 + 2);
  }
  let prev = rowA;
  let cur = rowB;
  for (let j = 0; j <= b.length; j++) prev[j] = j <= n ? j : big;
  for (let i = 1; i <= a.length; i++) {
    const from = Math.max(1, i - n);
    const to = Math.min(b.length, i + n);
    cur.fill(big, 0, b.length + 1);
    cur[0] = i <= n ? i : big;
    let best = cur[0];
    for (let j = from; j <= to; j++) {
      const v = Math.min(
        prev[j] + 1,
        cur[j - 1] + 1,
        prev[j - 1] + (a.charCodeAt(i - 1) === b.charCodeAt(j - 1) ? 0 : 1),
      );
      cur[j] = v > big ? big : v;
      if (cur[j] < best) best = cur[j];
    }
    if (best > n) return false;
    [prev, cur] = [cur, prev];
  }
  return prev[b.length] <= n;
}

export interface QuestionOption {
  answer: IntakeAnswer;
  label: string;
}

/** The answers a question offers, with their labels. */
export function questionOptions(q: IntakeQuestion): QuestionOption[] {
  switch (q.kind) {
    case "role-changed":
      return [
        { answer: "yes", label: `Credit ${q.to}` },
        { answer: "no", label: `Credit ${q.from}` },
      ];
    case "from-line":
      return [
        { answer: "yes", label: "Keep" },
        { answer: "no", label: "Remove" },
      ];
    case "same-person":
      if (q.initial || !q.names?.[0] || !q.names?.[1]) {
        return [
          { answer: "yes", label: "Same person" },
          { answer: "no", label: "Two people" },
        ];
      }
      return [
        { answer: "yes", label: q.names[0] },
        { answer: "second", label: q.names[1] },
        { answer: "no", label: "Two people" },
      ];
  }
}

/** Every question's likely answer under its key. */
export function likelyAnswers(questions: readonly IntakeQuestion[]): Record<string, IntakeAnswer> {
  const out: Record<string, IntakeAnswer> = {};
  for (const q of questions) out[questionKey(q)] = q.likely;
  return out;
}
