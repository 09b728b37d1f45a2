// The passes over a whole crew read once every region is read: leftover rows,
// assistants to a named person, stunt cast, vendors that are people, tidy
// names, titles in the wrong department, client groups and names that are none.
import { matchKey } from "../../lexicon/cells";
import { departmentFromTitleWords, departmentOf } from "../../lexicon/crewVocabulary";
import { lookupTitle } from "../../lexicon/titles";
import { placeOf } from "../../lexicon/places";
import { isAgencyTitle, isCompany, isHeadCreditLabel, isKnownTitle } from "./cells";
import type { CreditRead, CrewRead } from "./read";
import { nameKey } from "../../model/nameKeys";
import type { RowState } from "./rows";
import { isDepartmentLabel } from "./cells";

const moveTo: Record<string, string | undefined> = {
  ELECTRIC: "Electrician",
  GRIP: "Grip",
  LOCATIONS: "Location Manager",
};
const roleDepartments = new Set([
  "ELECTRIC",
  "GRIP",
  "LOCATIONS",
  "COSTUME",
  "MAKEUP",
  "HAIR",
  "PROPERTY",
  "PRODUCTION SOUND",
  "SET DECORATION",
  "ART DEPARTMENT",
  "CAMERA",
  "TRANSPORTATION",
]);
const agencyWord =
  /\b(?:creatives?|marketing|brand|guru|social media|account|agency|client|vp|svp|evp|vice president|chief \w+(?: \w+)? officer|business affairs)\b/;
const months =
  "jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec|january|february|march|april|june|july|august|september|october|november|december";
const weekdays = "mon|tue|tues|wed|thu|thur|thurs|fri|sat|sun|monday|tuesday|wednesday|thursday|friday|saturday|sunday";
const dayOrDate = new RegExp(`\\b(?:${weekdays})\\b.*\\d|\\b(?:${months})\\.?\\s+\\d{1,2}\\b`);

function text(c: CreditRead): string {
  return [c.role, c.name].filter(Boolean).join(" · ");
}

/** A name that is no name: a time, a date, an address, a meal, a sentence. */
export function looksLikeNoName(name: string): boolean {
  const n = name.trim();
  const k = n.toLowerCase();
  if (!/\p{L}{2}/u.test(n)) return true;
  if (/\d{1,2}:\d{2}|\bh:mm\b/.test(k) || /\d{3}[\s.-]?\d{4}/.test(k)) return true;
  if (n.split(/\s+/).length >= 7 || /[!?$]/.test(n) || /\p{Extended_Pictographic}/u.test(n)) return true;
  if (/\s\p{L}{4,}\.$/u.test(n) || !/\p{Lu}/u.test(n)) return true;
  if (dayOrDate.test(k)) return true;
  if (/^\d+\s+\p{L}+.*\b(?:st|street|ave|avenue|blvd|dr|drive|rd|road|pl|way|lane|ln)\b\.?$/iu.test(n)) return true;
  if (/\b(?:station|hotel|motel|inn|church|school|hospital|barn|lodge)\b/.test(k)) return true;
  if (/\b(?:meal count|meals?|breakfast|lunch|dinner|first shot|camera wrap)\b/.test(k)) return true;
  return /\s(?:at|@)$/.test(k);
}

function tidyName(name: string): string {
  let n = name;
  if (/\p{Ll}/u.test(n)) n = n.replace(/\b(O'|O’|Mc)(\p{Ll})/gu, (_, p: string, l: string) => p + l.toUpperCase());
  n = n.replace(/\s(JR|SR)\.?$/, (_, s: string) => ` ${s[0]}${s[1].toLowerCase()}`);
  const nick = /^(\S+)\s+(\S+)\s+(["\u201c][^"\u201d]+["\u201d])$/.exec(n);
  if (nick) n = `${nick[1]} ${nick[3]} ${nick[2]}`;
  return n;
}

/** Runs the final passes; the read is changed in place. */
export function finishRead(read: CrewRead, rows: readonly (readonly string[])[], state: RowState): void {
  // Leftover rows.
  const seen = new Set<number>([
    ...read.structure,
    ...read.skipped.map((s) => s.row),
    ...read.credits.map((c) => c.row),
  ]);
  rows.forEach((row, r) => {
    if (seen.has(r) || !row.some(Boolean)) return;
    read.skipped.push({ row: r, why: "unreadable", text: row.filter(Boolean).join(" · ") });
  });

  for (const c of read.credits) {
    // Assistant: Name becomes Assistant to Name.
    const m = /^((?:executive |personal |first |second )?assistant):\s*(\p{Lu}.+)$/iu.exec(c.role);
    if (c.kind === "crew" && m && !placeOf(m[2]) && !isCompany(m[2])) {
      c.role = `${m[1].replace(/^\p{L}/u, (x) => x.toUpperCase())} to ${m[2].trim()}`;
      if (!c.department) {
        c.department = departmentFromTitleWords(c.role) ?? "";
        if (c.department) c.departmentFrom = "title";
      }
    }
    // Stunt performers listed with the cast.
    if (c.kind === "cast") {
      const t = lookupTitle(c.role);
      const stunts = t && !t.regional && t.entry.department === "STUNTS";
      if (stunts || matchKey(c.role) === "water safety") {
        c.kind = "crew";
        c.department = stunts ? "STUNTS" : "SET SAFETY";
        c.departmentFrom = "title";
        delete c.order;
      }
    }
  }

  // A vendor that is also someone's name was a person.
  if (state.vendorCredits.length > 0) {
    const names = new Map<string, number>();
    for (const c of read.credits) names.set(nameKey(c.name), (names.get(nameKey(c.name)) ?? 0) + 1);
    const vendors = new Set(state.vendorCredits);
    read.credits = read.credits.filter((c) => {
      if (!vendors.has(c) || (names.get(nameKey(c.name)) ?? 0) < 2) return true;
      read.skipped.push({ row: c.row, why: "vendor", text: text(c) });
      return false;
    });
  }

  for (const c of read.credits) {
    if (c.department !== "EQUIPMENT & SERVICES" && !isCompany(c.name)) c.name = tidyName(c.name);
    if (c.kind !== "crew") continue;
    if (c.department === "PRODUCTION" && c.role) {
      const bare = c.role.replace(/^(?:local|unit|assistant unit|additional)\s+/i, "");
      const t = lookupTitle(bare);
      if (t && !t.regional && t.entry.department !== "PRODUCTION" && !isHeadCreditLabel(bare)) {
        c.department = t.entry.department;
      } else if (!t && !isHeadCreditLabel(bare)) c.department = "PRODUCTION OFFICE";
    }
    if (!lookupTitle(c.role)) {
      const dep = departmentOf(c.role);
      if (matchKey(c.role) === "lead" && (c.department === "ART DEPARTMENT" || c.department === "SET DECORATION")) {
        c.department = "SET DECORATION";
      } else if (
        c.role &&
        c.role.split(/\s+/).length <= 2 &&
        dep &&
        roleDepartments.has(dep) &&
        isDepartmentLabel(c.role)
      ) {
        c.department = dep;
        c.departmentFrom = "title";
        if (moveTo[dep]) c.role = moveTo[dep]!;
      } else if (
        isAgencyTitle(c.role) &&
        ["", "PRODUCTION", "PRODUCTION OFFICE", "FILMMAKERS", "EDITORIAL", "CLIENT"].includes(c.department)
      ) {
        c.department = "";
        c.departmentFrom = "none";
      }
    }
  }

  // Groups under free-text headings that read as a client's people.
  const groups = new Map<string, CreditRead[]>(state.groups);
  // Membership by set: a large sheet's groups and credits run to thousands.
  const members = new Map<string, Set<CreditRead>>();
  const membersOf = (heading: string) => {
    let set = members.get(heading);
    if (!set) members.set(heading, (set = new Set(groups.get(heading))));
    return set;
  };
  for (const c of read.credits) {
    if (
      c.kind !== "crew" ||
      c.departmentFrom !== "file" ||
      !c.department ||
      departmentOf(c.department) ||
      placeOf(c.department)
    )
      continue;
    if (groups.has(c.department) && membersOf(c.department).has(c)) continue;
    const list = groups.get(c.department) ?? [];
    list.push(c);
    membersOf(c.department).add(c);
    groups.set(c.department, list);
  }
  const removed = new Set<CreditRead>();
  const credited = new Set(read.credits);
  for (const [heading, list] of groups) {
    const live = list.filter((c) => credited.has(c));
    if (live.length === 0 || live.some((c) => c.role && isKnownTitle(c.role))) continue;
    const hk = matchKey(heading);
    if (live.some((c) => matchKey(c.role) === hk || agencyWord.test(matchKey(c.role)))) {
      for (const c of live) removed.add(c);
    }
  }
  if (removed.size > 0) {
    for (const c of removed) read.skipped.push({ row: c.row, why: "client", text: text(c) });
    read.credits = read.credits.filter((c) => !removed.has(c));
  }

  read.credits = read.credits.filter((c) => {
    if (c.department === "EQUIPMENT & SERVICES" || isCompany(c.name) || !looksLikeNoName(c.name)) return true;
    read.skipped.push({ row: c.row, why: "unreadable", text: text(c) });
    return false;
  });
  read.structure = [...new Set(read.structure)].sort((x, y) => x - y);
  read.skipped.sort((x, y) => x.row - y.row);
}
