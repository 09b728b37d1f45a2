// Lookups over the crew vocabulary: what a header cell heads, which department a
// label or a title's words name, compound headings, notes tabs, the word-list
// tests, writing a role in title case and credited-as marks.
import { standardDepartments } from "../model/departments";
import { cellText, isBlankCell, matchKey, memoize, oneEditApart } from "./cells";
import {
  agentContactWords,
  billingHeaders,
  characterWords,
  columnHeaderSynonyms,
  companyWords,
  crewListWords,
  departmentSynonyms,
  jobWords,
  notesTabWords,
  roleAcronyms,
  roleSmallWords,
  sectionLabels,
  serviceWords,
  titleWordRules,
  titleWords,
  vehicleWords,
  type ColumnKind,
  type SectionKind,
} from "./crewTables";

// Cells longer than this are read as text, never as a vocabulary word.
const cellCap = 200;

function escape(word: string): string {
  return word.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** A test for any of the phrases as whole words of a match key. */
export function phraseTest(phrases: readonly string[], plurals = false): (key: string) => boolean {
  const ending = plurals ? "(?:e?s)?" : "";
  const re = new RegExp(`(?:^| )(?:${phrases.map(escape).join("|")})${ending}(?= |$)`);
  return (key) => re.test(key);
}

// Every lookup below keys its text, and one cell is asked several of them: each text is keyed once.
const keyOf = memoize((text: string) => matchKey(text.slice(0, cellCap)));

// ---------------------------------------------------------------- columns

const headerKinds: ReadonlyMap<string, ColumnKind> = new Map(
  (Object.entries(columnHeaderSynonyms) as [ColumnKind, readonly string[]][]).flatMap(([kind, texts]) =>
    texts.map((t) => [t, kind] as const),
  ),
);

/** The kind of column a header cell heads, or null. */
export const headerKind: (cell: unknown) => ColumnKind | null = memoize((cell: unknown) => {
  const key = keyOf(cellText(cell));
  return headerKinds.get(key) ?? (key.startsWith("# ") ? headerKinds.get(key.slice(2)) : undefined) ?? null;
});

/** Contact and other columns: never read as credits. */
export function isTailKind(kind: ColumnKind | null): boolean {
  return kind === "contact" || kind === "other";
}

const billingSet = new Set(billingHeaders);

/** Whether a header cell heads the billing-order column. */
export function isBillingHeader(cell: unknown): boolean {
  return billingSet.has(keyOf(cellText(cell)));
}

const agentContact = phraseTest(agentContactWords);

/** A contact column of an agent, parent or office: its e-mail is not the person's. */
export function isAgentContactHeader(cell: unknown): boolean {
  return agentContact(keyOf(cellText(cell)));
}

// ---------------------------------------------------------------- sections

const sectionKinds: ReadonlyMap<string, SectionKind> = new Map(
  (Object.entries(sectionLabels) as [SectionKind, readonly string[]][]).flatMap(([kind, labels]) =>
    labels.map((l) => [l, kind] as const),
  ),
);
const ignoreLabels = new Set(sectionLabels.ignore);

/** The section kind a label names exactly, without the title test for ignore labels. */
export function exactSectionKind(label: string): SectionKind | null {
  return sectionKinds.get(keyOf(label)) ?? null;
}

/** A label that begins with an ignore label and a space. */
export function startsWithIgnoreLabel(label: string): boolean {
  const key = keyOf(label);
  // A label and a space begin the key: the words before one of its spaces are a label.
  for (let i = key.indexOf(" "); i >= 0; i = key.indexOf(" ", i + 1))
    if (ignoreLabels.has(key.slice(0, i))) return true;
  return false;
}

const crewListSet = new Set(crewListWords);

export function isCrewListWord(text: string): boolean {
  return crewListSet.has(keyOf(text));
}

// ---------------------------------------------------------------- departments

// Every label a department goes by, headings first, then the synonyms in order.
const departmentLabelList: readonly (readonly [label: string, heading: string])[] = [
  ...standardDepartments.map((h) => [matchKey(h), h] as const),
  ...departmentSynonyms.flatMap(([heading, labels]) => labels.map((l) => [l, heading] as const)),
];
const departmentLabels: ReadonlyMap<string, string> = (() => {
  const m = new Map<string, string>();
  for (const [label, heading] of departmentLabelList) if (!m.has(label)) m.set(label, heading);
  return m;
})();

// The labels by length, each with its place in the list: a typo changes the length by one at most.
const departmentLabelsByLength: ReadonlyMap<
  number,
  readonly (readonly [label: string, heading: string, at: number])[]
> = (() => {
  const m = new Map<number, (readonly [string, string, number])[]>();
  departmentLabelList.forEach(([label, heading], at) => {
    if (!m.has(label.length)) m.set(label.length, []);
    m.get(label.length)!.push([label, heading, at]);
  });
  return m;
})();

/** The first label of the list one typo from the key, or null; only labels of a near length are tried. */
function departmentNear(key: string): string | null {
  let best: readonly [string, string, number] | null = null;
  for (const length of [key.length - 1, key.length, key.length + 1]) {
    for (const entry of departmentLabelsByLength.get(length) ?? []) {
      if (best && entry[2] > best[2]) break;
      if (oneEditApart(key, entry[0])) {
        best = entry;
        break;
      }
    }
  }
  return best ? best[1] : null;
}

/** The department a text names exactly (match-key form), or null. */
export function departmentLabel(text: string): string | null {
  return departmentLabels.get(keyOf(text)) ?? null;
}

const channelWords = /(?:^| )(?:channels?|chan|ch) ?\d+(?: (?:and )?\d+)*(?= |$)/g;
const departmentWords = /(?:^| )(?:dept|department|cont d|contd|cont|continued)(?= |$)/g;

// Most labels hold neither channel numbers nor department words: they are keys already.
const mayHoldChannel = /ch/;
const mayHoldDepartmentWord = /dep|cont/;

function withoutDepartmentWords(key: string): string {
  return mayHoldDepartmentWord.test(key) ? key.replace(departmentWords, " ").replace(/ +/g, " ").trim() : key;
}

function departmentKey(label: string): string {
  const key = keyOf(label);
  if (!mayHoldChannel.test(key)) return withoutDepartmentWords(key);
  return key.replace(channelWords, " ").replace(departmentWords, " ").replace(/ +/g, " ").trim();
}

/** The department heading a label names, allowing one typo. */
export const departmentOf: (label: string) => string | null = memoize((label: string) => {
  const key = departmentKey(label);
  if (!key) return null;
  const exact = departmentLabels.get(key);
  if (exact) return exact;
  return departmentNear(key);
});

const jobWordMap: ReadonlyMap<string, string> = new Map(jobWords);

/** The department of a section heading: a department label, else a job it implies. */
export function headingDepartment(heading: string): string | null {
  const found = departmentOf(heading);
  if (found) return found;
  const key = withoutDepartmentWords(keyOf(heading));
  const job = jobWordMap.get(key);
  if (job) return job;
  if (heading.trim().length < 31 || !key) return null;
  // Long headings are often cut short, or carry a trailing word of their own.
  for (const [words, h] of jobWords) if (words.startsWith(key)) return h;
  const shorter = key.replace(/ ?\S+$/, "");
  return shorter ? (departmentOf(shorter) ?? jobWordMap.get(shorter) ?? null) : null;
}

const vehicleEnd = new RegExp(`(?:^| )(?:${vehicleWords.map(escape).join("|")})(?: \\d+)?$`);
const titleRules = titleWordRules.map(([heading, words]) => [heading, phraseTest(words)] as const);

/** The department a job title's words suggest, or null. */
export function departmentFromTitleWords(title: string): string | null {
  const key = keyOf(title);
  if (!key) return null;
  if (vehicleEnd.test(key)) return "TRANSPORTATION";
  const words = key.split(" ");
  for (let i = 0; i + 1 < words.length; i++) {
    const h = departmentLabels.get(`${words[i]} ${words[i + 1]}`);
    if (h) return h;
  }
  for (const w of words) {
    const h = departmentLabels.get(w);
    if (h) return h;
  }
  for (const [heading, test] of titleRules) if (test(key)) return heading;
  return null;
}

/** The distinct departments of a compound heading such as Camera & Grip, else none. */
export function splitDepartments(heading: string): string[] {
  const parts = heading
    .slice(0, cellCap)
    .split(/\/|&|\+|,|\band\b/i)
    .map((p) => p.trim())
    .filter(Boolean);
  if (parts.length < 2) return [];
  const found: string[] = [];
  for (const p of parts) {
    const d = departmentOf(p);
    if (d && !found.includes(d)) found.push(d);
  }
  return found.length >= 2 ? found : [];
}

// ---------------------------------------------------------------- tabs

const notesWord = phraseTest(notesTabWords);

/** A tab of notes, contacts or directions rather than a crew list. */
export function isNotesTab(name: string, rows: readonly (readonly unknown[])[]): boolean {
  if (!notesWord(keyOf(name))) return false;
  const first = rows.find((row) => row.some((c) => !isBlankCell(cellText(c))));
  if (!first) return true;
  const kinds = first.map((c) => headerKind(c));
  const hasRole = kinds.includes("role");
  const hasName = kinds.some((k) => k === "name" || k === "first" || k === "last" || k === "combined");
  return !(hasRole && hasName);
}

// ---------------------------------------------------------------- word lists

export const hasTitleWord: (key: string) => boolean = phraseTest(titleWords, true);
export const hasCharacterWord: (key: string) => boolean = phraseTest(characterWords);
export const hasCompanyWord: (key: string) => boolean = phraseTest(companyWords);
const serviceWord = phraseTest(serviceWords);

/** A vendor line naming a service (Catering, Walkies, Honey Wagons) rather than a job. */
export function hasServiceWord(text: string): boolean {
  return serviceWord(keyOf(text));
}

const placeholderWords = new Set([
  "tbd",
  "tba",
  "tbc",
  "n/a",
  "na",
  "none",
  "name",
  "names",
  "name here",
  "your name",
  "first last",
  "first name last name",
  "same",
  "open",
  "hold",
]);

/** A cell that stands for a name still to come: TBD, n/a, ???, [Name], see above. */
export function isPlaceholderCell(text: string): boolean {
  const t = text.trim().replace(/\s+/g, " ").toLowerCase();
  if (!t) return false;
  return (
    /^per\b/.test(t) ||
    placeholderWords.has(t) ||
    /^x+$/.test(t) ||
    /^\?+$/.test(t) ||
    /^\[.*\]$/.test(t) ||
    /^see\b.*\b(?:above|below)\b/.test(t)
  );
}

// ---------------------------------------------------------------- role case

const acronyms = new Set(roleAcronyms);
const smallWords = new Set(roleSmallWords);

function caseWords(text: string): string {
  let out = "";
  let first = true;
  let afterJoin = false;
  // Words are separated by spaces, hyphens and slashes; the separators are kept.
  for (const part of text.split(/([ \-/]+)/)) {
    if (!part) continue;
    if (/^[ \-/]+$/.test(part)) {
      out += part;
      afterJoin = /[-/]/.test(part);
      continue;
    }
    const core = part.toLowerCase().replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, "");
    if (acronyms.has(core)) out += part.toUpperCase();
    else if (!first && !afterJoin && smallWords.has(core)) out += part.toLowerCase();
    else out += part.charAt(0).toUpperCase() + part.slice(1).toLowerCase();
    first = false;
    afterJoin = false;
  }
  return out;
}

/** A role as a credit writes it: all-lower-case and all-capital roles are title-cased. */
export function titleCase(role: string): string {
  const at = role.indexOf(": ");
  const head = at < 0 ? role : role.slice(0, at);
  const tail = at < 0 ? "" : role.slice(at);
  const letters = head.replace(/[^\p{L}]/gu, "");
  const lower = letters !== "" && letters === letters.toLowerCase() && letters !== letters.toUpperCase();
  const caps = letters.length > 3 && letters === letters.toUpperCase() && letters !== letters.toLowerCase();
  if (!lower && !caps) return role;
  return caseWords(head) + (caps && tail ? ": " + caseWords(tail.slice(2)) : tail);
}

// ---------------------------------------------------------------- credited as

export interface CreditedAs {
  name: string;
  /** The name the credit is given under, from "(as ...)". */
  as?: string;
  uncredited: boolean;
}

const creditRemark = /^(?:uncredited|voice|as\s+\S.*|credit only|archive footage|also\s+\S.*)$/i;

/** Takes the credited-as remarks off a name: (uncredited), (voice), (as Jo Smith). */
export function creditedAs(name: string): CreditedAs {
  let rest = name.trim();
  let as: string | undefined;
  let uncredited = false;
  for (;;) {
    const m = /\(([^()]*)\)\s*$/.exec(rest);
    if (!m) break;
    const parts = m[1].split(",").map((p) => p.trim());
    if (!parts.every((p) => creditRemark.test(p))) break;
    for (const p of parts) {
      if (/^uncredited$/i.test(p)) uncredited = true;
      const named = /^as\s+(.+)$/i.exec(p);
      if (named && as === undefined) as = named[1].trim();
    }
    rest = rest.slice(0, m.index).trim();
  }
  return as === undefined ? { name: rest, uncredited } : { name: rest, as, uncredited };
}
