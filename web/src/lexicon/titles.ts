// The title lexicon: the entries built from the compiled-in data, the title key,
// lookups (exact, derived forms, tolerant of compound text), the standard form of
// a title, suggestions while typing and the change of a roll's roles to it.

import type { Block, PairRow } from "../model/roll";
import { asciiRuns, isAscii } from "./cells";
import { lexiconDepartments, otherSpellings, pluralExceptions, regionalForms, titleAbbreviations } from "./titlesData";
import { pluralTitle } from "./titlesPlural";

export interface TitleEntry {
  title: string;
  department: string;
  plural?: string;
  also?: readonly string[];
  regional?: readonly string[];
}

/** A derived form such as Additional Grip or B Camera Operator. */
export interface TitleForm {
  title: string;
  plural?: string;
}

export interface TitleMatch {
  entry: TitleEntry;
  /** The text was the plural form. */
  plural: boolean;
  /** The text was a regional form. */
  regional?: boolean;
  form?: TitleForm;
}

function buildLexicon(): TitleEntry[] {
  const out: TitleEntry[] = [];
  for (const [department, list] of lexiconDepartments) {
    for (const title of list.split(", ")) {
      const plural = title in pluralExceptions ? pluralExceptions[title] : pluralTitle(title);
      const entry: TitleEntry = { title, department };
      if (plural) entry.plural = plural;
      if (otherSpellings[title]) entry.also = Object.freeze([...otherSpellings[title]]);
      if (regionalForms[title]) entry.regional = Object.freeze([...regionalForms[title]]);
      out.push(Object.freeze(entry));
    }
  }
  return out;
}

export const titleLexicon: readonly TitleEntry[] = Object.freeze(buildLexicon());

export { titleAbbreviations, headCreditTable } from "./titlesData";
export { pluralTitle } from "./titlesPlural";

// ---------------------------------------------------------------- the key

const abbreviationMap = new Map(Object.entries(titleAbbreviations));

const plainText = /^[a-z0-9]+(?: [a-z0-9]+)*$/;

export function titleKey(text: string): string {
  return keyOf(text ?? "");
}

function keyOf(text: string): string {
  const lower = text.toLowerCase();
  const words = plainText.test(lower)
    ? lower.split(" ")
    : isAscii(lower)
      ? asciiWords(lower)
      : lower
          .replace(/add['’]l/g, "addl")
          .replace(/&/g, " and ")
          .replace(/\./g, "")
          .replace(/(?<=\p{L})-(?=\p{L})/gu, "")
          .replace(/[^\p{L}\p{N}]+/gu, " ")
          .trim()
          .split(" ")
          .filter((w) => w !== "");
  let key = "";
  for (const w of words) key = key === "" ? (abbreviationMap.get(w) ?? w) : `${key} ${abbreviationMap.get(w) ?? w}`;
  if (key.includes("make up")) key = key.replace(/\bmake up\b/g, "makeup");
  if (key === "executive production" || key === "coexecutive production") return key.replace(/production$/, "producer");
  return key;
}

const isLetter = (c: number) => c >= 0x61 && c <= 0x7a;
const isWordChar = (c: number) => isLetter(c) || (c >= 0x30 && c <= 0x39);
// A hyphen between two letters joins them.
const joiningHyphen = (s: string, at: number) =>
  s.charCodeAt(at) === 0x2d && isLetter(s.charCodeAt(at - 1)) && isLetter(s.charCodeAt(at + 1));

/** The words of lower-cased ASCII text as the general rewriting gives them, in one pass. */
function asciiWords(lower: string): string[] {
  let s = lower;
  if (s.includes("add'l")) s = s.replaceAll("add'l", "addl");
  if (s.includes("&")) s = s.replaceAll("&", " and ");
  if (s.includes(".")) s = s.replaceAll(".", "");
  return asciiRuns(s, isWordChar, joiningHyphen);
}

// ---------------------------------------------------------------- the index

interface IndexHit {
  entry: TitleEntry;
  plural: boolean;
  regional: boolean;
}

function regionalIsPlural(entry: TitleEntry, form: string): boolean {
  return (entry.regional ?? []).some((other) => other !== form && pluralTitle(other) === form);
}

function buildIndex(): Map<string, IndexHit> {
  const index = new Map<string, IndexHit>();
  const put = (text: string, hit: IndexHit) => {
    const key = titleKey(text);
    if (key !== "" && !index.has(key)) index.set(key, hit);
  };
  for (const entry of titleLexicon) put(entry.title, { entry, plural: false, regional: false });
  for (const entry of titleLexicon) if (entry.plural) put(entry.plural, { entry, plural: true, regional: false });
  for (const entry of titleLexicon) for (const a of entry.also ?? []) put(a, { entry, plural: false, regional: false });
  for (const entry of titleLexicon) {
    for (const r of entry.regional ?? []) put(r, { entry, plural: regionalIsPlural(entry, r), regional: true });
  }
  return index;
}

const titleIndex = buildIndex();
const byTitle = new Map(titleLexicon.map((e) => [e.title, e]));
const rankOf = new Map(titleLexicon.map((e, i) => [e, i]));

export function titleEntry(title: string): TitleEntry | undefined {
  return byTitle.get(title);
}

/** The entry's position in the lexicon: its rank wherever titles are ordered. */
export function titleRank(entry: TitleEntry): number {
  return rankOf.get(entry) ?? -1;
}

function hitOf(hit: IndexHit): TitleMatch {
  return hit.regional
    ? { entry: hit.entry, plural: hit.plural, regional: true }
    : { entry: hit.entry, plural: hit.plural };
}

// ---------------------------------------------------------------- derived forms

const memo = new Map<string, TitleMatch | null>();
const memoLimit = 5000;

/** The lexicon's meaning of a title: an exact hit, else a derived form; results are remembered per text. */
export function lookupTitle(text: string): TitleMatch | null {
  const known = memo.get(text);
  if (known !== undefined) return known;
  if (memo.size >= memoLimit) memo.clear();
  const key = titleKey(text);
  const hit = titleIndex.get(key);
  if (hit) {
    const found = hitOf(hit);
    memo.set(text, found);
    return found;
  }
  // Mark the text before deriving so that a rule that comes back to the same text ends.
  memo.set(text, null);
  const found = derived(text, key);
  memo.set(text, found);
  return found;
}

const weekdays = "monday|tuesday|wednesday|thursday|friday|saturday|sunday|mon|tue|tues|wed|thu|thur|thurs|fri|sat|sun";
const dayOrCrewMarker = new RegExp(
  `^(?:ft|bg|bkgd|base|dp|util|${weekdays}|constr|construction|background|featured|daily|day player|bfst|breakfast|lunch|dinner)$`,
);
const vehicleOrRadioMarker = new RegExp(
  "^(?:radios?|walkies?|bg|base|talent|snow|drivers?|driving|lockup|lock ups?|first team|second team|team|set|office|honey wagons?|(?:a camera|production|grip|electric|g and e|wardrobe|hmu|snow) truck|(?:van|passenger van|truck|sprinter)(?: \\d+)?)$",
);
const vehicleWord =
  "truck|stakebed|stake bed|van|shorty|trailer|tractor|honey wagon|cube|sprinter|cargo|tr|convertible";
const oneVehicle = new RegExp(`^(?:${vehicleWord}|bus|motorhome|combo|passenger van)(?: \\d+)?$`);
const endsInVehicle = new RegExp(`(?:^| )(?:${vehicleWord})(?: \\d+)?$`);
const startsWithVehicle =
  /^(?:passenger van|van|truck|cube|sprinter|stakebed|stake bed|shorty|trailer|tractor|honey wagon|motorhome|combo|convertible|bus|cargo)(?: (\d+))?(?: (.*))?$/;
const comboDriver = /\b(?:combo|motorhome|honey wagon|stakebed|trailer)\b.*\bdrivers?\b/;
const slashSkip = new RegExp(
  "^(?:drivers?|walkies?|radios|vans?|ceo|coo|cfo|cco|cmo|cto|president|vice president|vp|svp|evp|owner|partner|managing partner|founder|cofounder)$",
);
const placeOfWork =
  /^(locations|stage|stages|utility|plaster|mill|paint|labor|labour|greens|lumber|scaffold|metal|shop|backlot) (foreman|foremen|gang boss|gang bosses)$/;

// Most texts are already collapsed; testing is cheaper than rewriting.
const untidySpace = /\s\s|[^\S ]|^ | $/;

function collapse(text: string): string {
  return untidySpace.test(text) ? text.replace(/\s+/g, " ").trim() : text;
}

function capitalise(word: string): string {
  return word.charAt(0).toUpperCase() + word.slice(1);
}

function driver(): TitleMatch {
  return { entry: byTitle.get("Driver")!, plural: false };
}

const spacedDash = /^(.*?\S)(?:\s+[-–—]\s*|\s*[-–—]\s+)(\S.*)$/;
const anyDash = /[-–—]/;

function derived(text: string, key: string): TitleMatch | null {
  if (key === "") return null;
  if (text.includes("(")) return fromParenthesis(text);
  const dash = anyDash.test(text) ? spacedDash.exec(text) : null;
  if (dash) return fromDash(dash[1], dash[2]);
  if (key.includes("driver") && comboDriver.test(key)) return driver();
  if (text.includes("/")) return fromSlashes(text);
  // The rules below look at the key's first and last words: most keys are told apart by those alone.
  const lastDigit = isDigit(key.charCodeAt(key.length - 1));
  if ((lastDigit || vehicleEnds.has(lastWordOf(key))) && endsInVehicle.test(key)) return driver();
  const place = endsInBoss(key) ? placeOfWork.exec(key) : null;
  if (place) return fromPlaceOfWork(text, place[2]);
  const head = firstWordOf(key);
  const vehicle = vehicleStarts.has(head) ? startsWithVehicle.exec(key) : null;
  if (vehicle) return (vehicle[2] ? lookupTitle(vehicle[2]) : null) ?? driver();
  if (head === "additional" && key.startsWith("additional ")) return additional(key.slice("additional ".length));
  const letter = cameraLetter(key);
  if (letter) return letter;
  const ordinal = ordinalWord.test(head) ? /^(?:first|second|third|[4-9]th) (.+)$/.exec(key) : null;
  if (ordinal && !/^unit\b/.test(ordinal[1])) return lookupTitle(ordinal[1]);
  const numbered = lastDigit ? /^(.+?) (\d{1,2})$/.exec(key) : null;
  if (numbered) return lookupTitle(numbered[1]);
  return null;
}

const isDigit = (c: number) => c >= 0x30 && c <= 0x39;
const firstWordOf = (key: string) => {
  const space = key.indexOf(" ");
  return space < 0 ? key : key.slice(0, space);
};
const lastWordOf = (key: string) => key.slice(key.lastIndexOf(" ") + 1);
// The last words of the vehicle words, the first words of the vehicles a text may begin with.
const vehicleEnds = new Set(vehicleWord.split("|").map((w) => w.split(" ").pop()!));
const vehicleStarts = new Set(
  "passenger van truck cube sprinter stakebed stake shorty trailer tractor honey motorhome combo convertible bus cargo".split(
    " ",
  ),
);
const endsInBoss = (key: string) =>
  key.endsWith("foreman") || key.endsWith("foremen") || key.endsWith("gang boss") || key.endsWith("gang bosses");
const ordinalWord = /^(?:first|second|third|[4-9]th)$/;

function fromParenthesis(text: string): TitleMatch | null {
  const m = /^(.*?)\(([^)]*)\)?(.*)$/.exec(text);
  if (!m) return null;
  const [x, y, z] = [m[1].trim(), m[2].trim(), m[3].trim()];
  const rest = collapse(`${x} ${z}`);
  const joined = lookupTitle(collapse(`${y} ${x} ${z}`));
  if (joined) return joined;
  const yKey = titleKey(y);
  const base = rest === "" ? null : lookupTitle(rest);
  const boss = base && (base.entry.title === "Foreman" || base.entry.title === "Gang Boss") ? base : null;
  if (boss && /^\S+$/.test(y) && !dayOrCrewMarker.test(yKey)) {
    const word = capitalise(y);
    const form: TitleForm = { title: `${word} ${boss.entry.title}` };
    if (boss.entry.plural) form.plural = `${word} ${boss.entry.plural}`;
    return { entry: boss.entry, plural: boss.plural, form };
  }
  const marker =
    dayOrCrewMarker.test(yKey) || (yKey !== "" && y.split("/").every((p) => vehicleOrRadioMarker.test(titleKey(p))));
  return marker && rest !== "" ? lookupTitle(rest) : null;
}

function fromDash(a: string, b: string): TitleMatch | null {
  const found = lookupTitle(collapse(`${b} ${a}`)) ?? lookupTitle(a);
  if (found) return found;
  return oneVehicle.test(titleKey(a)) || oneVehicle.test(titleKey(b)) ? driver() : null;
}

function lastWord(text: string): string {
  const words = collapse(text).split(" ");
  return words[words.length - 1];
}

function formTitle(m: TitleMatch): string {
  return m.form?.title ?? m.entry.title;
}

function fromSlashes(text: string): TitleMatch | null {
  const parts = text
    .split("/")
    .map(collapse)
    .filter((p) => p !== "");
  if (parts.length === 0) return null;
  const tail = lastWord(parts[parts.length - 1]);
  const found: TitleMatch[] = [];
  for (const [i, part] of parts.entries()) {
    if (slashSkip.test(titleKey(part))) continue;
    let m = lookupTitle(part);
    if (m?.regional) m = null;
    if (!m && i < parts.length - 1 && lastWord(part).toLowerCase() !== tail.toLowerCase()) {
      m = lookupTitle(`${part} ${tail}`);
      if (m?.regional) m = null;
    }
    if (!m) return null;
    found.push(m);
  }
  const drivers = found.filter((m) => m.entry.title === "Driver" && !m.form);
  let kept = found.filter((m) => !drivers.includes(m));
  if (kept.length === 0) kept = drivers.slice(0, 1);
  const distinct: TitleMatch[] = [];
  for (const m of kept) if (!distinct.some((d) => formTitle(d) === formTitle(m))) distinct.push(m);
  if (distinct.length === 0) return null;
  if (distinct.length === 1) return distinct[0];
  const titles = distinct.map(formTitle);
  const last = lastWord(titles[0]);
  const shared = titles.every((t) => lastWord(t) === last && t.split(" ").length >= 2);
  const title = shared
    ? `${titles.map((t) => t.slice(0, t.length - last.length).trim()).join(" / ")} ${last}`
    : titles.join(" / ");
  return { entry: distinct[0].entry, plural: false, form: { title } };
}

function fromPlaceOfWork(text: string, boss: string): TitleMatch | null {
  const isGang = boss.startsWith("gang");
  const entry = byTitle.get(isGang ? "Gang Boss" : "Foreman")!;
  const words = collapse(text).split(" ");
  const place = words.slice(0, words.length - (isGang ? 2 : 1)).join(" ");
  const form: TitleForm = { title: collapse(text) };
  if (entry.plural) form.plural = `${place} ${entry.plural}`;
  return { entry, plural: boss === "foremen" || boss === "gang bosses", form };
}

function additional(rest: string): TitleMatch | null {
  const m = lookupTitle(rest);
  if (!m || m.regional) return null;
  const base = m.form ?? m.entry;
  const form: TitleForm = { title: `Additional ${base.title}` };
  if (base.plural) form.plural = `Additional ${base.plural}`;
  return { entry: m.entry, plural: m.plural, form };
}

function withoutWord(key: string, word: string): string {
  return key
    .split(" ")
    .filter((w) => w !== word)
    .join(" ");
}

// The A Camera entry of a title: Camera Operator has A Camera Operator, Grip A Camera Grip.
const aCameraEntries = new Map<string, TitleEntry>();
for (const entry of titleLexicon) {
  const k = titleKey(entry.title);
  if (k.startsWith("a camera ")) aCameraEntries.set(k.slice("a camera ".length), entry);
}

function cameraLetter(key: string): TitleMatch | null {
  if (!key.includes(" camera")) return null;
  const m = /^([abcd]) camera (.+)$/.exec(key) ?? /^(.+) ([abcd]) camera$/.exec(key);
  if (!m) return null;
  const [letter, rest] = /^[abcd]$/.test(m[1]) ? [m[1], m[2]] : [m[2], m[1]];
  let viaCamera = false;
  let found = lookupTitle(rest);
  if (!found || found.regional) {
    found = lookupTitle(`camera ${rest}`);
    viaCamera = true;
  }
  if (!found || found.regional) return null;
  const L = letter.toUpperCase();
  const a = aCameraEntries.get(withoutWord(titleKey(found.entry.title), "camera"));
  if (a) {
    if (L === "A") return { entry: a, plural: found.plural };
    const form: TitleForm = { title: a.title.replace(/^A /, `${L} `) };
    if (a.plural) form.plural = a.plural.replace(/^A /, `${L} `);
    return { entry: a, plural: found.plural, form };
  }
  const strip = (t: string) => (viaCamera ? t.replace(/^Camera /, "") : t);
  const form: TitleForm = { title: `${L} Camera ${strip(found.entry.title)}` };
  if (found.entry.plural) form.plural = `${L} Camera ${strip(found.entry.plural)}`;
  return { entry: found.entry, plural: found.plural, form };
}

// ---------------------------------------------------------------- compound text

const rankWords = /\b(?:master|supervising|senior|junior|chief|chargehand|charge hand|hod|principal|trainee)\b/gi;

function candidates(text: string): string[] {
  const out = [text];
  const colon = text.indexOf(": ");
  if (colon >= 0) out.push(text.slice(0, colon));
  const dashes = [...text.matchAll(/\s[-–—]\s/g)];
  if (dashes.length > 0) {
    const last = dashes[dashes.length - 1];
    out.push(text.slice(last.index! + last[0].length));
    out.push(text.slice(0, dashes[0].index!));
  }
  out.push(...text.split(/\/|\||,|;| & /));
  return out.map(collapse).filter((c) => c !== "");
}

/** As `lookupTitle`, tolerant of compound text ("Key Grip: Main Unit", "Gaffer / Electric"). */
export function findTitle(text: string): TitleMatch | null {
  const list = candidates(text ?? "");
  for (const c of list) {
    const m = lookupTitle(c);
    if (m) return m;
  }
  for (const c of list) {
    const bare = collapse(c.replace(rankWords, " "));
    if (bare === "" || bare === c) continue;
    const m = lookupTitle(bare);
    if (m) return m;
  }
  return null;
}

// ---------------------------------------------------------------- spelling out

const spelledOut: Readonly<Record<string, string>> = {
  asst: "Assistant",
  assist: "Assistant",
  coord: "Coordinator",
  mgr: "Manager",
  mngr: "Manager",
  dept: "Department",
  prod: "Production",
  supv: "Supervisor",
  supvr: "Supervisor",
  tech: "Technician",
  op: "Operator",
  cam: "Camera",
  transpo: "Transportation",
  exec: "Executive",
  assoc: "Associate",
  sr: "Senior",
  addl: "Additional",
  "add'l": "Additional",
  "add’l": "Additional",
  addtl: "Additional",
  ltg: "Lighting",
  elec: "Electric",
  constr: "Construction",
  moco: "Motion Control",
  moho: "Motorhome",
  mktg: "Marketing",
  bkgd: "Background",
  dbl: "Double",
  ofc: "Officer",
  dir: "Director",
  vfx: "Visual Effects",
};
const acronyms = new Set("covid vo aclt clt apoc poc dit uav bts dp sfx hmu ad ac pa upm cco ceo".split(" "));

/** The text with abbreviations spelled out, or null when nothing changed. */
export function expandTitleAbbreviations(text: string, department?: string): string | null {
  const spaced = (text ?? "").replace(/\s*\/\s*/g, " / ").replace(/\bEquipments\b/g, "Equipment");
  const words = spaced.split(/\s+/).filter((w) => w !== "");
  const effects = (department ?? "").trim().toUpperCase() === "SPECIAL EFFECTS";
  const out = words.map((word, i) => {
    const dot = word.endsWith(".") ? "." : "";
    const bare = dot ? word.slice(0, -1) : word;
    const lower = bare.toLowerCase();
    const hasNext = i + 1 < words.length && words[i + 1] !== "/";
    if ((lower === "tech" || lower === "op") && hasNext) return word;
    if (bare === "PA") return "Production Assistant";
    if (effects && lower === "sfx") return "Special Effects";
    if (effects && lower === "fx") return "Effects";
    const full = spelledOut[lower];
    if (full) return full;
    if (acronyms.has(lower)) return bare.toUpperCase() + dot;
    return word;
  });
  const result = out.join(" ");
  return result === collapse(text ?? "") ? null : result;
}

// ---------------------------------------------------------------- standard forms

/**
 * The lexicon's form of a title for `count` people, or null when the title already
 * is that form, is unknown or is a regional form.
 */
export function standardTitle(title: string, count = 1, preferences?: Readonly<Record<string, string>>): string | null {
  const m = lookupTitle(title ?? "");
  if (!m || m.regional) return null;
  const base: TitleForm = m.form ?? m.entry;
  const preferred = m.form ? undefined : preferences?.[m.entry.title];
  let out: string;
  if (preferred) out = preferred;
  else if ((m.plural || count > 1) && base.plural) out = base.plural;
  else out = base.title;
  return out === title.trim() ? null : out;
}

function departmentNear(entryDepartment: string, departmentKey: string): boolean {
  const k = titleKey(entryDepartment);
  return k === departmentKey || k.includes(departmentKey) || departmentKey.includes(k);
}

const lexiconKeys = titleLexicon.map((entry) => ({ entry, key: titleKey(entry.title) }));

/** Up to `max` titles for what has been typed, those of the near department first. */
export function suggestTitles(typed: string, max = 5, department?: string): string[] {
  const key = titleKey(typed ?? "");
  if (key === "" || max <= 0) return [];
  const typedText = collapse(typed).toLowerCase();
  const out: string[] = [];
  const add = (t: string) => {
    if (out.length < max && !out.includes(t) && t.toLowerCase() !== typedText) out.push(t);
  };
  const hit = titleIndex.get(key);
  if (hit?.regional) return [];
  if (hit) add(hit.plural && hit.entry.plural ? hit.entry.plural : hit.entry.title);
  const depKey = department ? titleKey(department) : "";
  const group = (test: (k: string) => boolean) => {
    const matches = lexiconKeys.filter((e) => test(e.key));
    const near = depKey ? matches.filter((e) => departmentNear(e.entry.department, depKey)) : [];
    for (const e of [...near, ...matches]) add(e.entry.title);
  };
  group((k) => k.startsWith(key));
  group((k) => k.includes(` ${key}`));
  return out;
}

/** 1 + the number of rows after `index` with an empty role. */
export function titleSpan(rows: readonly Pick<PairRow, "role">[], index: number): number {
  let n = 1;
  for (let i = index + 1; i < rows.length && (rows[i].role ?? "").trim() === ""; i++) n++;
  return n;
}

export interface TitleChange {
  blockId: string;
  rowId: string;
  from: string;
  to: string;
}

/** Every role of every pairs block in its standard form, with the list of changes. */
export function standardizeTitles(
  blocks: readonly Block[],
  preferences?: Readonly<Record<string, string>>,
): { blocks: Block[]; changes: TitleChange[] } {
  const changes: TitleChange[] = [];
  const out = blocks.map((block) => {
    if (block.type !== "pairs") return block;
    let rows: PairRow[] | undefined;
    block.rows.forEach((row, i) => {
      if ((row.role ?? "").trim() === "") return;
      const to = standardTitle(row.role, titleSpan(block.rows, i), preferences);
      if (to === null) return;
      rows ??= [...block.rows];
      rows[i] = { ...row, role: to };
      changes.push({ blockId: block.id, rowId: row.id, from: row.role, to });
    });
    return rows ? { ...block, rows } : block;
  });
  return { blocks: changes.length > 0 ? out : [...blocks], changes };
}

/** Equal after trimming, lower-casing and dropping one final "s". */
export function sameLabel(a: string, b: string): boolean {
  const norm = (s: string) => (s ?? "").trim().toLowerCase().replace(/s$/, "");
  return norm(a) === norm(b);
}
