// Scores that rate a cell as a job title, a person's name or a character, and
// the tests built on them: section labels, department tabs, companies and name
// splitting. Each score is remembered per cell text.
import { cellLines, isEmailCell, matchKey, memoize } from "./cells";
import {
  departmentLabel,
  exactSectionKind,
  hasCharacterWord,
  hasCompanyWord,
  hasTitleWord,
  headingDepartment,
  isCrewListWord,
  startsWithIgnoreLabel,
} from "./crewVocabulary";
import { nameParticles, type SectionKind } from "./crewTables";
import { isFirstName } from "./firstNames";
import { lookupTitle } from "./titles";

export interface CellScores {
  /** 1 for a lexicon title, 0.9 for one among "/" parts, 0.6 for a title word, else 0. */
  titleScore(text: string): number;
  /** How much a cell reads as a person's name, 0 to 1; 0.9 and more is certain. */
  personScore(text: string): number;
  /** How much a cell reads as a character's name, 0 to 1. */
  characterScore(text: string): number;
  sectionKind(label: string): SectionKind | null;
  isDepartmentTab(name: string): boolean;
  /** Holds a company word and is no likely person. */
  isCompanyCell(text: string): boolean;
  /** The names a cell holds; `lastFirst` when its column lists surnames first. */
  splitNames(cell: string, lastFirst?: boolean): string[];
}

const castNumber = /^#?\d{1,3}[A-Z]?(?:\s*\((?:OS|O\.S\.|VO|V\.O\.|OC|O\.C\.)\))?[.)\-\u2013:]?\s+(?=\p{L})/u;
const nameWord = "[\\p{L}'\u2019.\\-]+";
const lastCommaFirst = new RegExp(`^(${nameWord}(?: ${nameWord}){0,2}), ?(${nameWord})((?: ${nameWord}){0,2})$`, "u");
const particles = new Set(nameParticles);
const suffix = /^(?:jr|sr|ii|iii|iv|v)\.?$/i;
const capitalised = (word: string) => /^[^\p{L}]*\p{Lu}/u.test(word);

// Only a slash, a bar or a dash can part a cell into titles.
const mayHoldParts = /[/|\-\u2013]/;

/** The scores over a given title lexicon. */
export function createCellScores(isTitle: (text: string) => boolean): CellScores {
  const titleScore = memoize((cell: string): number => {
    const t = cell.trim();
    if (!t || t.length > 60) return 0;
    if (isTitle(t)) return 1;
    if (mayHoldParts.test(t)) {
      const parts = t.split(/\s*[/|]\s*|\s[-\u2013]\s/);
      if (parts.length >= 2 && parts.some((p) => p.trim() !== "" && isTitle(p.trim()))) return 0.9;
    }
    if (t.includes("@") || /\d{3}/.test(t)) return 0;
    return hasTitleWord(matchKey(t)) ? 0.6 : 0;
  });

  const personScore = memoize((cell: string): number => {
    const t = cell.trim().replace(castNumber, "");
    if (!t || t.length > 60 || t.includes("@") || /\d/.test(t)) return 0;
    const turned = lastCommaFirst.exec(t);
    if (turned) return isFirstName(turned[2]) ? 0.9 : 0.3;
    const words = t.split(/\s+/);
    if (words.length > 5) return 0;
    if (!/^[\p{L}'\u2019.-]+$/u.test(words[0])) return 0;
    if (!words.slice(1).every((w) => /^[\p{L}'\u2019.()-]+$/u.test(w))) return 0;
    if (isTitle(t) || departmentLabel(t) !== null || exactSectionKind(t) !== null) return 0.05;
    const outside = t
      .replace(/\([^)]*\)/g, " ")
      .split(/\s+/)
      .filter(Boolean);
    const firstKnown = isFirstName(outside[0]);
    let score: number;
    if (outside.length >= 2) {
      if (firstKnown) score = 0.95;
      else if (outside.every((w) => capitalised(w) || particles.has(w.toLowerCase()))) score = 0.55;
      else score = 0.25;
    } else {
      score = firstKnown ? 0.45 : 0.15;
    }
    const key = matchKey(t);
    if (hasTitleWord(key) && !firstKnown) score *= 0.3;
    if (hasCompanyWord(key)) score *= 0.3;
    return score;
  });

  const characterScore = memoize((cell: string): number => {
    const t = cell.trim();
    if (!t || t.length > 60 || isEmailCell(t)) return 0;
    if (t.length >= 2 && /^["\u201c\u201d'\u2018\u2019]/.test(t) && /["\u201c\u201d'\u2018\u2019]$/.test(t)) return 0.9;
    if (/#\d/.test(t) || /\d$/.test(t) || /^\d{4} ?\p{L}+/u.test(t)) return 0.8;
    if (/['\u2019]s(?![\p{L}])/u.test(t)) return 0.75;
    if (hasCharacterWord(matchKey(t))) return 0.7;
    if (/^\p{Lu}[\p{L}'\u2019.-]*$/u.test(t)) return isFirstName(t) ? 0.35 : 0.45;
    return 0.2;
  });

  const sectionKind = memoize((label: string): SectionKind | null => {
    const exact = exactSectionKind(label);
    if (exact) return exact;
    if (!startsWithIgnoreLabel(label)) return null;
    // "Parking Coordinator" is a job; "Notes: Key Grip" is still a note.
    return !label.includes(":") && titleScore(label) >= 0.6 ? null : "ignore";
  });

  function isDepartmentTab(name: string): boolean {
    const kind = sectionKind(name);
    return headingDepartment(name) !== null || (kind !== null && kind !== "ignore") || isCrewListWord(name);
  }

  const isCompanyCell = memoize((text: string): boolean => hasCompanyWord(matchKey(text)) && personScore(text) < 0.5);

  function splitNames(cell: string, lastFirst = false): string[] {
    const lines = cellLines(cell);
    const text = lines.join(" ");
    if (!text) return [];
    const turned = lastCommaFirst.exec(text);
    if (turned) {
      const [, last, first, more] = turned;
      const rest = more.trim() ? more.trim().split(" ") : [];
      const given = [first, ...rest].join(" ");
      const twoPeople = last.includes(" ") && rest.length > 0 && personScore(last) >= 0.9 && personScore(given) >= 0.9;
      if (!twoPeople && (lastFirst || isFirstName(first))) {
        const tail = rest.filter((w) => suffix.test(w));
        return [[first, ...rest.filter((w) => !suffix.test(w)), last, ...tail].join(" ")];
      }
    }
    if (text.includes(";")) {
      const parts = text
        .split(";")
        .map((p) => p.trim())
        .filter(Boolean);
      if (parts.length >= 2 && parts.every((p) => /\p{L}.*\p{L}/u.test(p))) {
        return parts.map((p) => p.replace(/^(\p{Lu}\.)(?=\p{Lu})/u, "$1 "));
      }
    }
    const parts = lines
      .join("\n")
      .split(/,|;| & | and | \/ |\n/)
      .map((p) => p.trim())
      .filter(Boolean);
    if (parts.length >= 2 && parts.every((p) => p.includes(" ") && personScore(p) >= 0.55)) return parts;
    return [text];
  }

  return { titleScore, personScore, characterScore, sectionKind, isDepartmentTab, isCompanyCell, splitNames };
}

const scores = createCellScores((text) => lookupTitle(text) !== null);

export const titleScore: (text: string) => number = scores.titleScore;
export const personScore: (text: string) => number = scores.personScore;
export const characterScore: (text: string) => number = scores.characterScore;
export const sectionKind: (label: string) => SectionKind | null = scores.sectionKind;
export const isDepartmentTab: (name: string) => boolean = scores.isDepartmentTab;
export const isCompanyCell: (text: string) => boolean = scores.isCompanyCell;
export const splitNames: (cell: string, lastFirst?: boolean) => string[] = scores.splitNames;
