// Questions the crew readers ask of one cell, built on the crew vocabulary and
// the title lexicon: is it a title, a head-credit label, a person, a company,
// a department or section label, contact data.
import { isEmailCell, isPhoneCell, isTimeCell, matchKey, memoize } from "../../lexicon/cells";
import { isCompanyCell, personScore, sectionKind, titleScore } from "../../lexicon/cellScores";
import {
  departmentOf,
  headerKind,
  headingDepartment,
  isCrewListWord,
  isPlaceholderCell,
  isTailKind,
} from "../../lexicon/crewVocabulary";
import { expandTitleAbbreviations, headCreditTable, lookupTitle } from "../../lexicon/titles";
import { certainPerson, titleLike } from "./thresholds";

// The title questions are asked of every cell, often many times over: each text is answered once.
export const isLexiconTitle: (text: string) => boolean = memoize((text: string): boolean => {
  const t = text.trim();
  return t !== "" && t.length <= 80 && !t.includes("@") && !/\d{3}/.test(t) && lookupTitle(t) !== null;
});

const headLabels = new Set(headCreditTable.map((row) => row.label.toLowerCase()));

/** Directed by, Produced by, Director and the other texts that earn a head credit. */
export const isHeadCreditLabel: (text: string) => boolean = memoize((text: string): boolean => {
  const t = text.trim().replace(/[:,]\s*$/, "");
  if (!t || t.length > 60) return false;
  return headLabels.has(t.toLowerCase()) || headCreditTable.some((row) => row.match.test(t));
});

const agencyTitles = new RegExp(
  "^(?:creative director|account (?:director|manager|executive|producer|supervisor)|accounts director|" +
    "managing director|head of (?:originals|story development|development)|copywriter|brand manager)s?$",
);

/** The titles of an advertising agency's people: Creative Director, Account Manager. */
export function isAgencyTitle(text: string): boolean {
  return agencyTitles.test(matchKey(text));
}

/** A lexicon title or a head-credit label. */
export const isKnownTitle: (text: string) => boolean = memoize(
  (text: string): boolean => isLexiconTitle(text) || isHeadCreditLabel(text),
);

/** A known title's department: the lexicon's, else for Director, Writers and the other head titles their heading's. */
export function knownTitleDepartment(title: string): string {
  const t = title.replace(/:\s*$/, "").trim();
  const m = lookupTitle(t);
  if (m) return m.regional ? "" : m.entry.department;
  if (!isHeadCreditLabel(t)) return "";
  return headingDepartment(t) ?? headingDepartment(t.replace(/s$/i, "")) ?? "";
}

/** A known title once abbreviations are spelled out, or an agency title. */
export function isSpelledTitle(text: string): boolean {
  if (isKnownTitle(text) || isAgencyTitle(text)) return true;
  const spelled = expandTitleAbbreviations(text);
  return spelled !== null && (isKnownTitle(spelled) || isAgencyTitle(spelled));
}

export function isCertain(text: string): boolean {
  return personScore(text) >= certainPerson;
}

export function isTitleish(text: string): boolean {
  return titleScore(text) >= titleLike;
}

export const isContactCell: (text: string) => boolean = memoize(
  (text: string): boolean => isEmailCell(text) || isPhoneCell(text) || isTimeCell(text),
);

export function isCompany(text: string): boolean {
  return isCompanyCell(text);
}

export function isPlaceholder(text: string): boolean {
  return isPlaceholderCell(text) || /^(?:tbd|tba|tbc)\b/i.test(text.trim());
}

export function isDepartmentLabel(text: string): boolean {
  return text.trim() !== "" && text.length <= 60 && departmentOf(text) !== null;
}

/** A section label other than an ignored one. */
export function sectionLabel(text: string): "cast" | "extras" | "client" | "vendor" | null {
  if (!text.trim() || text.length > 60) return null;
  const kind = sectionKind(text);
  return kind === null || kind === "ignore" ? null : kind;
}

export function isIgnoreLabel(text: string): boolean {
  return text.trim() !== "" && text.length <= 80 && sectionKind(text) === "ignore";
}

export function isTailHeader(text: string): boolean {
  return isTailKind(headerKind(text));
}

export { isCrewListWord };

const castWords = /^(?:actor|actress|performer|talent|principal|day player|cast)s?$/;

/** Roles that mark a row as a cast credit without a character. */
export function isCastWord(text: string): boolean {
  return castWords.test(matchKey(text));
}

/** Upper case with at least two letters and no lower case. */
export function isAllCaps(text: string): boolean {
  return /\p{Lu}.*\p{Lu}/u.test(text) && !/\p{Ll}/u.test(text);
}

export function words(text: string): string[] {
  return text.trim().split(/\s+/).filter(Boolean);
}
