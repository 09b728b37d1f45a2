// Reading one row of a region into credits, a skipped row with its reason, or
// structure: vendor lines, cast rows with billing and characters, crew rows with
// their titles, departments and the fall-backs for rows that do not line up.
import { standardDepartments } from "../../model/departments";
import { emailAddresses, isEmailCell, isPhoneCell, isTimeCell, matchKey } from "../../lexicon/cells";
import { characterScore, personScore, splitNames, titleScore } from "../../lexicon/cellScores";
import {
  headerKind,
  isAgentContactHeader,
  isBillingHeader,
  isTailKind,
  creditedAs,
  departmentFromTitleWords,
  titleCase,
  hasServiceWord,
  departmentOf,
  headingDepartment,
} from "../../lexicon/crewVocabulary";
import { lookupTitle } from "../../lexicon/titles";
import { placeInTitle } from "../../lexicon/places";
import {
  isAllCaps,
  isCastWord,
  isCertain,
  isCompany,
  isContactCell,
  isCrewListWord,
  isDepartmentLabel,
  isIgnoreLabel,
  isKnownTitle,
  isLexiconTitle,
  isPlaceholder,
  isTitleish,
  sectionLabel,
  words,
} from "./cells";
import type { Assignment } from "./columns";
import { splitCombined } from "./columns";
import type { CreditRead, CrewRead, SkipReason } from "./read";
import type { Region } from "./regions";
import { rightEdge } from "./regions";
import type { Section } from "./sections";
import { certainPerson, likelyPerson, personLike, titleLike } from "./thresholds";

export interface RowState {
  /** Credits of the last row that gave names without a title. */
  untitled?: CreditRead[];
  /** A title left alone on a row skipped as blank. */
  blankTitle?: { row: number; role: string };
  lastDepartmentCell?: string;
  lastCredit?: CreditRead;
  /** The region the last credit was read in. */
  lastRegion?: Region;
  /** Titles of one row may carry down to the next (not in a grid turned sideways, whose titles are per person). */
  carryTitles: boolean;
  vendorCredits: CreditRead[];
  /** Credits read under each free-text heading. */
  groups: Map<string, CreditRead[]>;
}

/** The lines of the cells that hold two or more, by row and column; other cells have none here. */
export type CellLines = readonly (readonly (readonly string[] | undefined)[] | undefined)[];

export interface RowInput {
  rows: readonly (readonly string[])[];
  lines: CellLines;
  r: number;
  region: Region;
  columns: Assignment;
  section: Section;
  cast: boolean;
  state: RowState;
  read: CrewRead;
}

const standard = new Set(standardDepartments);
const gearDepartments = new Set(["CAMERA", "GRIP", "ELECTRIC", "PRODUCTION SOUND", "AERIAL"]);
const vehicleEnd =
  /\b(?:truck|stakebed|stake bed|van|shorty|trailer|tractor|honey wagon|cube|sprinter|cargo|tr|convertible)(?: \d+)?$/;
const jobOnly = new Set([
  "gaffer",
  "director",
  "mixer",
  "operator",
  "coordinator",
  "manager",
  "producer",
  "assistant",
  "asst",
  "supervisor",
  "photographer",
  "driver",
  "technician",
  "pa",
  "rep",
]);
const contactHeaders = new Set([
  "contact",
  "contact name",
  "contact person",
  "contacts",
  "rep",
  "vendor rep",
  "vendor contact",
  "point of contact",
]);
const vendorHeaders = new Set(["vendor", "vendors", "company", "supplier", "vendor name", "company name"]);

/** Columns of an assignment's headers that rows ask about, found once per assignment. */
interface HeaderColumns {
  credited?: number;
  billing?: number;
  standIn: boolean;
  /** Columns whose header names an agent, parent or office. */
  agents: ReadonlySet<number>;
}

const headerColumnsOf = new WeakMap<Assignment, HeaderColumns>();

function headerColumns(a: Assignment): HeaderColumns {
  const known = headerColumnsOf.get(a);
  if (known) return known;
  const entries = [...a.headed];
  const found: HeaderColumns = {
    credited: entries.find(([, h]) => matchKey(h.text) === "credited")?.[0],
    billing: entries.find(([, h]) => isBillingHeader(h.text))?.[0],
    standIn: entries.some(([, h]) => /^stand ?ins?$/.test(matchKey(h.text))),
    agents: new Set(entries.filter(([, h]) => h.text && isAgentContactHeader(h.text)).map(([c]) => c)),
  };
  headerColumnsOf.set(a, found);
  return found;
}

const uncreditedWord = /\buncredited\b/i;

/** A cell saying uncredited; shorter texts cannot. */
function saysUncredited(t: string): boolean {
  return t.length >= 10 && uncreditedWord.test(t);
}

function cellAt(input: RowInput, c: number | undefined): string {
  if (c === undefined) return "";
  if (c >= rightEdge(input.region, input.r)) return "";
  return input.rows[input.r]?.[c] ?? "";
}

function rowText(input: RowInput): string {
  const row = input.rows[input.r] ?? [];
  return row.filter(Boolean).join(" · ");
}

function skip(input: RowInput, why: SkipReason, text = rowText(input)): void {
  input.read.skipped.push({ row: input.r, why, text });
}

function structure(input: RowInput): void {
  input.read.structure.push(input.r);
}

function regionCells(input: RowInput): { c: number; t: string }[] {
  const out: { c: number; t: string }[] = [];
  const row = input.rows[input.r] ?? [];
  const edge = rightEdge(input.region, input.r);
  for (let c = input.region.start; c < edge && c < row.length; c++) if (row[c]) out.push({ c, t: row[c] });
  return out;
}

function titleDepartment(role: string): string | undefined {
  const m = lookupTitle(role);
  return m && !m.regional ? m.entry.department : undefined;
}

/** The department of a crew credit, and where it came from. */
export function crewDepartment(
  role: string,
  departmentCell: string,
  section: Section,
  company: boolean,
): { department: string; from: CreditRead["departmentFrom"] } {
  const own = titleDepartment(role);
  if (company) {
    const d = own ?? departmentFromTitleWords(role) ?? "";
    if (!d || gearDepartments.has(d) || (own === "TRANSPORTATION" && lookupTitle(role)?.entry.title === "Driver")) {
      return { department: "EQUIPMENT & SERVICES", from: "title" };
    }
    return { department: d, from: "title" };
  }
  if (departmentCell) {
    const heading = headingDepartment(departmentCell);
    if (heading && own && heading !== own) return { department: own, from: "title" };
    return { department: heading ?? departmentCell, from: "file" };
  }
  const key = matchKey(role);
  if ((vehicleEnd.test(key) && !section.standard) || (!own && /\bdrivers?$/.test(key))) {
    return { department: "TRANSPORTATION", from: "title" };
  }
  if (section.compound && !own) {
    const w = departmentFromTitleWords(role);
    if (w && section.compound.includes(w)) return { department: w, from: "file" };
  }
  if (section.department) {
    const stays = /^(?:gang boss|foreman)$/.test(key);
    if (!(section.standard && own && own !== section.department && !stays))
      return { department: section.department, from: "file" };
  }
  if (own) return { department: own, from: "title" };
  const words = departmentFromTitleWords(role);
  if (words) return { department: words, from: "title" };
  return { department: "", from: "none" };
}

function cleanName(name: string): string {
  return name.replace(/\s+(?:\d{1,2}:\d{2}\s*(?:am|pm|a|p)?|\d{1,4}\s*(?:am|pm|a|p))$/i, "").trim();
}

function nicknames(name: string): string {
  return name.replace(/\s*(["\u201c][^"\u201d]+["\u201d])\s*/g, " $1 ").trim();
}

// ---------------------------------------------------------------- vendors

function vendorRow(input: RowInput): boolean {
  const headed = input.columns.headed;
  const headerText = (c: number) => matchKey(headed.get(c)?.text ?? "");
  const hasVendorHeader = [...headed.keys()].some((c) => vendorHeaders.has(headerText(c)));
  const isContactCol = (c: number) =>
    contactHeaders.has(headerText(c)) || (hasVendorHeader && headed.get(c)?.kind === "name");
  const cells = regionCells(input)
    .map(({ c, t }) => ({
      c,
      t: t
        .replace(/\S+@\S+/g, "")
        .replace(/\+?[\d(][\d\s().-]{6,}\d/g, "")
        .trim(),
    }))
    .filter(({ c, t }) => {
      if (!t || isTimeCell(t) || headerKind(t)) return false;
      if (
        personScore(t) >= likelyPerson &&
        (isContactCol(c) || isContactCol(c - 1) || isContactCol(c + 1)) &&
        !headed.has(c)
      )
        return false;
      if (personScore(t) >= likelyPerson && isContactCol(c)) return false;
      return true;
    });
  if (cells.length < 2) return false;
  let label = cells[0].t;
  let name = cells[1].t;
  const nameCol = cells[1].c;
  const lk = matchKey(label);
  if (/\b(?:hotels?|motels?|lodging|accommodations?)\b/.test(lk)) return false;
  if (label.endsWith(":") || sectionLabel(label) || isCrewListWord(label)) return false;
  if (words(label).length > 5 || label.length > 40 || /[,;!?]/.test(label)) return false;
  if (isCertain(label) || /\b(?:inc|llc|ltd|corp|co)\.?$/i.test(label)) return false;
  if (/^(?:loc|locs|location|locations)$/.test(lk) && !/\blocation/i.test(name)) return false;
  if (!isLexiconTitle(label) && isTitleish(label) && !isDepartmentLabel(label) && !hasServiceWord(label)) return false;
  const nk = matchKey(name);
  if (sectionLabel(name) || isCrewListWord(name) || isPlaceholder(name)) return false;
  if (isDepartmentLabel(name.replace(/^\d+\s*/, "")) || words(name).length > 6 || name.length > 50) return false;
  if (jobOnly.has(nk) && !isCompany(name)) return false;
  if (isCertain(name) && !isCompany(name)) {
    const vendorCol = [...headed.keys()].find((c) => vendorHeaders.has(headerText(c)));
    const nearVendor = vendorCol !== undefined && Math.abs(nameCol - vendorCol) <= 1;
    if (!nearVendor) {
      const title = lookupTitle(label);
      if (title && !title.regional && title.entry.department !== "LEGAL" && title.entry.department !== "ACCOUNTING") {
        pushCredit(input, {
          kind: "crew",
          role: titleCase(label),
          name,
          department: title.entry.department,
          departmentFrom: "title",
        });
        return true;
      }
      return false;
    }
  }
  const parts = label.split(/\s*(?:&|\/|\band\b)\s*/i).filter(Boolean);
  let role = titleCase(label);
  if (
    parts.every((p) => gearDepartments.has(departmentOf(p) ?? "")) &&
    !/\b(?:equipment|equip|rentals?|package|gear)\b/i.test(label)
  ) {
    role += " Equipment";
  }
  label = role;
  name = name.trim();
  const { department } = crewDepartment(label, "", input.section, true);
  const credit = pushCredit(input, { kind: "crew", role: label, name, department, departmentFrom: "title" });
  input.state.vendorCredits.push(credit);
  return true;
}

function pushCredit(input: RowInput, c: Omit<CreditRead, "row">): CreditRead {
  const credit: CreditRead = { row: input.r, ...c };
  input.read.credits.push(credit);
  if (input.section.freeText) {
    const list = input.state.groups.get(input.section.freeText) ?? [];
    list.push(credit);
    input.state.groups.set(input.section.freeText, list);
  }
  return credit;
}

// ---------------------------------------------------------------- rows

const castNumberAt = /^#?(\d{1,3})([A-Z])?[.)\-\u2013:]?\s+(?=\p{L})/u;
const voiceMarks = /\s*\((?:OS|O\.S\.|VO|V\.O\.|OC|O\.C\.)\)\s*$|\s+(?:O\.S\.|V\.O\.|O\.C\.)$/;

/** Reads one row of a region. */
export function readRow(input: RowInput): void {
  const { section, columns: a, state } = input;
  // Most rows never need their cells as a list: the first one and whether there is a second decide.
  const cells = input.rows[input.r] ?? [];
  const edge = Math.min(rightEdge(input.region, input.r), cells.length);
  let firstAt = input.region.start;
  while (firstAt < edge && !cells[firstAt]) firstAt++;
  if (firstAt >= edge) return;
  const first = cells[firstAt];
  let second = firstAt + 1;
  while (second < edge && !cells[second]) second++;
  const alone = second >= edge;
  if (section.ignoring || (first.endsWith(":") && alone) || isIgnoreLabel(first)) return structure(input);
  let listed: { c: number; t: string }[] | undefined;
  const cellList = () => (listed ??= regionCells(input));

  if (section.kind === "vendor" && !section.locationReps) {
    if (vendorRow(input)) return;
  }
  if (section.kind === "extras") {
    if (headerColumns(a).standIn) {
      let found = false;
      for (const { t } of cellList()) {
        const m = /\s[-\u2013]\s((?:\p{Lu}[\p{L}'’.-]*\s?){2,4})$/u.exec(t);
        if (m) {
          pushCredit(input, {
            kind: "crew",
            role: "Stand-In",
            name: m[1].trim(),
            department: "CASTING",
            departmentFrom: "title",
          });
          found = true;
        }
      }
      if (found) return;
    }
  }
  if (section.kind === "client" || section.kind === "vendor" || section.kind === "extras")
    return skip(input, section.kind);

  // Cells from the assigned columns.
  let role = cellAt(input, a.role) || cellAt(input, a.twins.role);
  let name =
    a.first !== undefined
      ? [a.first, a.middle, a.last, a.suffix]
          .map((c) => cellAt(input, c))
          .filter(Boolean)
          .join(" ")
      : cellAt(input, a.name) || cellAt(input, a.twins.name);
  const character = cellAt(input, a.character) || cellAt(input, a.twins.character);
  let departmentCell = cellAt(input, a.department);
  if (departmentCell && isContactCell(departmentCell)) departmentCell = "";
  if (!departmentCell && name && !input.cast && state.lastDepartmentCell && input.r > 0) {
    departmentCell = state.lastDepartmentCell;
  }
  state.lastDepartmentCell = cellAt(input, a.department) || undefined;
  const combined = cellAt(input, a.combined);
  if (combined) {
    const split = splitCombined(combined);
    if (split) {
      role ||= split.role;
      name ||= split.name;
    } else if (isKnownTitle(combined)) role ||= combined;
    else name ||= combined;
  }

  // A department label alone left of the names sets the section's department.
  if (!input.cast && a.name !== undefined && a.role === undefined && a.department === undefined) {
    const left = cellList().filter((x) => x.c < a.name!);
    if (left.length === 1 && isDepartmentLabel(left[0].t) && personScore(name) >= likelyPerson) {
      section.department = headingDepartment(left[0].t) ?? undefined;
      section.standard = true;
    }
  }

  // A name cell of two lines: a person and a title.
  const nameLines = a.name !== undefined ? (input.lines[input.r]?.[a.name] ?? []) : [];
  if (nameLines.length === 2 && !input.cast && !role) {
    const [x, y] = nameLines;
    const pick = (p: string, t: string) =>
      personScore(p) >= personLike && titleScore(t) >= titleLike && personScore(t) < personLike;
    if (pick(x, y)) [name, role] = [x, y];
    else if (pick(y, x)) [name, role] = [y, x];
  }

  const castRow = input.cast || isCastWord(role) || matchKey(departmentCell) === "cast";
  if (castRow) return castCredit(input, { role, name, character, departmentCell });

  // A lone title in the name column below untitled names titles them.
  if (!role && name && isKnownTitle(name) && personScore(name) < personLike && state.untitled?.length) {
    const dep = titleDepartment(name);
    for (const c of state.untitled) {
      c.role = titleCase(name);
      if (dep && (!c.department || isStandardSection(section))) {
        c.department = dep;
        c.departmentFrom = "title";
      }
    }
    state.untitled = undefined;
    return structure(input);
  }

  // Fall-backs for rows that do not line up.
  if (!role && !name) {
    for (const { t } of cellList()) {
      const m = /^(.+?)\s+(\p{Lu}[\p{L}'’-]+\s+\p{Lu}[\p{L}'’-]+)$/u.exec(t);
      if (m && isTitleish(m[1]) && isCertain(m[2])) {
        role = m[1];
        name = m[2];
        break;
      }
    }
  }
  name = cleanName(name);
  if (!role && a.role !== undefined) {
    for (let c = a.role - 1; c >= a.role - 2 && c >= input.region.start; c--) {
      const m = /^\d+\s+(.+)$/.exec(cellAt(input, c));
      if (m && isTitleish(m[1])) {
        role = m[1];
        break;
      }
    }
  }
  role = role.replace(/^\d+[.)]?\s+(?=\p{L})/u, "");
  if (role && name && isCertain(role) && !isCompany(role)) {
    if (isTitleish(name)) [role, name] = [name, role];
    else if (!isTitleish(role)) return skip(input, personScore(name) < personLike && name ? "client" : "unreadable");
  }
  if (role && /: \S/.test(role) && (role.includes(";") || role.length > 30) && !isCertain(role))
    return structure(input);

  if (role && !name) {
    const bare = role
      .replace(/\s*\([^)]*\)\s*/g, " ")
      .replace(/\s[-\u2013]\s*(?:prep|set|wrap|shoot|strike)$/i, "")
      .trim();
    const w = words(bare);
    for (const n of [2, 3]) {
      if (w.length <= n) continue;
      const tail = w.slice(-n).join(" ");
      const head = w.slice(0, -n).join(" ");
      if (
        w.slice(-n).every((x) => /^\p{Lu}/u.test(x)) &&
        personScore(tail) >= likelyPerson &&
        (isTitleish(head) || isDepartmentLabel(head))
      ) {
        role = head;
        name = tail;
        break;
      }
    }
    if (!name && a.name !== undefined) {
      for (let c = a.name + 1; c <= a.name + 3; c++) {
        const t = cellAt(input, c);
        if (t && isCertain(t)) {
          name = t;
          break;
        }
      }
    }
  }
  const at = /^(.+?)\s+@\s+(.+)$/.exec(name);
  if (at) {
    if (/cater/i.test(role)) {
      name = at[2];
      role = "Catering";
    } else name = at[1];
  }
  if (!role && name && isCertain(name) && state.blankTitle && state.blankTitle.row === input.r - 1) {
    role = state.blankTitle.role;
    input.read.skipped = input.read.skipped.filter((s) => s.row !== state.blankTitle!.row);
    input.read.structure.push(state.blankTitle.row);
  }
  state.blankTitle = undefined;
  const carried = state.carryTitles && state.lastRegion === input.region && !titleBelow(input);
  if (!role && name && carried && carriesDown(state.lastCredit, input.r, departmentCell)) role = state.lastCredit!.role;
  if (name && headerKind(name)) return structure(input);

  // Uncredited marks and credited-as names.
  const row = input.rows[input.r] ?? [];
  let uncredited = row.some(saysUncredited);
  const creditedCol = headerColumns(a).credited;
  if (creditedCol !== undefined && /^(?:no|n|false)$/i.test(cellAt(input, creditedCol))) uncredited = true;
  const marks = creditedAs(name);
  name = nicknames(marks.as ?? marks.name);
  uncredited ||= marks.uncredited;

  if (/^(?:extras?|background|client|clients|vendors?)$/i.test(departmentCell.trim())) {
    const why = sectionLabel(departmentCell) ?? "extras";
    return skip(input, why === "cast" ? "extras" : why);
  }

  // Crew rows without a name.
  if (!name) {
    if (role && isDepartmentLabel(role) && !isLexiconTitle(role)) {
      section.department = headingDepartment(role) ?? role;
      section.standard = standard.has(section.department);
      return structure(input);
    }
    if (/\b(?:tbd|tba|tbc)\b/i.test(rowText(input))) return skip(input, "placeholder");
    if (role) {
      state.blankTitle = { row: input.r, role };
      return skip(input, "blank");
    }
    return skip(input, "unreadable");
  }
  if (!role && isAllCaps(name) && words(name).length === 1 && section.kind === "crew") return structure(input);
  if (!role && /\b(?:tbd|tba|tbc)\b/i.test(name)) return skip(input, "placeholder");
  const per = /^per\s+(.+)$/i.exec(name);
  if (per && isCertain(per[1]) && !isCompany(per[1])) name = per[1];
  else if (isPlaceholder(name)) return skip(input, "placeholder");
  let company = false;
  if (
    isCompany(name) &&
    !(/casting(?: inc| llc)?$/i.test(name) && /casting/i.test(role) && !/background|extras/i.test(role))
  ) {
    if (/cater/i.test(role)) role = "Catering";
    else if (!hasServiceWord(role)) return skip(input, "company");
    company = true;
  }

  // Several roles and departments separated by ";" pair up.
  const roles = role.includes(";")
    ? role
        .split(";")
        .map((x) => x.trim())
        .filter(Boolean)
    : [role];
  const deps = departmentCell.includes(";") ? departmentCell.split(";").map((x) => x.trim()) : [departmentCell];
  const email = personalEmail(input);
  let place: string | undefined;
  const created: CreditRead[] = [];
  roles.forEach((oneRole, i) => {
    let rr = oneRole;
    const inTitle = placeInTitle(rr);
    if (inTitle) {
      place = inTitle.place;
      rr = inTitle.title;
    }
    if (section.offProduction) rr = "Driver";
    else if (!rr && section.job) rr = section.job;
    const { department, from } = crewDepartment(rr, deps[i] ?? deps[0] ?? "", section, company);
    const names = company ? [name] : splitNames(name, a.lastFirst);
    for (const n of names) {
      const credit: Omit<CreditRead, "row"> = {
        kind: "crew",
        role: titleCase(rr),
        name: n,
        department,
        departmentFrom: from,
      };
      if (uncredited) credit.uncredited = true;
      if (email && names.length === 1) credit.email = email;
      const p = place ?? section.place;
      if (p) credit.place = p;
      created.push(pushCredit(input, credit));
    }
  });
  state.untitled = roles.length === 1 && !roles[0] ? created : undefined;
  state.lastCredit = created[created.length - 1];
  state.lastRegion = input.region;
}

/** The next row holds only a title in the name column: the title of this row's names (read with that row). */
function titleBelow(input: RowInput): boolean {
  const c = input.columns.name;
  const next = input.rows[input.r + 1] ?? [];
  if (c === undefined || !next[c]) return false;
  return next.every((t, k) => k === c || !t) && isKnownTitle(next[c]) && personScore(next[c]) < personLike;
}

/**
 * The title of the row above carries down to a row with a name and a blank title inside the same department:
 * a singular title as well as a plural one, since lists leave the title cell blank under its first holder.
 */
function carriesDown(last: CreditRead | undefined, r: number, departmentCell: string): boolean {
  if (!last || last.kind !== "crew" || last.row !== r - 1 || !last.role) return false;
  const m = lookupTitle(last.role);
  if (m ? m.regional : !isTitleish(last.role)) return false;
  return (
    !departmentCell || !last.department || (headingDepartment(departmentCell) ?? departmentCell) === last.department
  );
}

function isStandardSection(section: Section): boolean {
  return section.standard;
}

/** The row's one e-mail address outside agents' and parents' columns. */
function personalEmail(input: RowInput): string | undefined {
  const row = input.rows[input.r] ?? [];
  const edge = rightEdge(input.region, input.r);
  const agents = headerColumns(input.columns).agents;
  let found: string | undefined;
  for (let c = input.region.start; c < edge && c < row.length; c++) {
    const t = row[c];
    if (!t || !t.includes("@") || agents.has(c)) continue;
    for (const address of emailAddresses(t)) {
      if (found !== undefined) return undefined;
      found = address.toLowerCase();
    }
  }
  return found;
}

function castCredit(
  input: RowInput,
  cells: { role: string; name: string; character: string; departmentCell: string },
): void {
  const a = input.columns;
  let { role, name, character } = cells;
  if ([role, name, character].some((t) => /^(?:parent|guardian)\b/i.test(t))) return skip(input, "guardian");
  let source = name || role;
  const usingRole = !name;
  let order: number | undefined;
  let stunt = false;
  const num = castNumberAt.exec(source);
  if (num) {
    source = source.slice(num[0].length);
    if (num[2] === "X") stunt = true;
    else if (!num[2]) order = Number(num[1]);
  }
  if (usingRole) role = source;
  else name = source;
  const billingCol = headerColumns(a).billing;
  if (billingCol !== undefined) {
    const b = cellAt(input, billingCol).trim();
    const m = /^(\d{1,4})(X)?\s*(?:\((?:OS|O\.S\.|VO|V\.O\.|OC|O\.C\.)\))?$/i.exec(b);
    if (m) {
      if (m[2]) stunt = true;
      else order = Number(m[1]);
    }
  }
  if (!character && !usingRole && role && !isCastWord(role)) character = role;
  character = character.replace(/^["\u201c'\u2018](.*)["\u201d'\u2019]$/, "$1").trim();
  const lines = a.name !== undefined ? (input.lines[input.r]?.[a.name] ?? []) : [];
  if (!character && lines.length === 2) {
    const [x, y] = lines;
    if (personScore(x) >= personLike && personScore(y) <= 0.2) [name, character] = [x, y];
    else if (personScore(y) >= personLike && personScore(x) <= 0.2) [name, character] = [y, x];
  }
  const who = usingRole ? role : name;
  if (!who) return skip(input, character ? "blank" : "unreadable");
  if (isPlaceholder(who) || /^(?:tbd|tba|tbc)$/i.test(who)) return skip(input, "placeholder");
  if (/^\p{Lu}{1,3}$/u.test(who)) return skip(input, "unreadable");
  if (/\((?:mom|mum|dad|mother|father|parent|guardian)\)/i.test(who)) return skip(input, "guardian");
  if (
    (/\b(?:double|dbl|stand-in|photo double)$/i.test(who) && !character) ||
    /^(?:interview|b-roll)(?:\s*\d+)?$/i.test(who)
  ) {
    return skip(input, "blank");
  }
  if (/^(?:interview|interviewee|b-roll)(?:\s*\d+)?$/i.test(character)) character = "";
  let personName = who.replace(/^(?:Det|Sgt|Lt|Ofc|Cpl|Capt)\.\s+/, "");
  if (isAllCaps(character)) character = titleCase(character);
  character = character.replace(voiceMarks, "").trim();
  const marks = creditedAs(personName);
  personName = nicknames(marks.as ?? marks.name);
  const uncredited = marks.uncredited || (input.rows[input.r] ?? []).some(saysUncredited);
  if (stunt) {
    const dbl = /\b(?:double|dbl)\b/i.test(character) && !isKnownTitle(character);
    const r = dbl ? "Stunt Double" : character || "Stunt Performer";
    const dep = titleDepartment(r) ?? departmentFromTitleWords(r) ?? "STUNTS";
    pushCredit(input, { kind: "crew", role: titleCase(r), name: personName, department: dep, departmentFrom: "title" });
    return;
  }
  if (usingRole && isCastWord(role)) return skip(input, "unreadable");
  if (!character && characterScore(personName) >= 0.7 && personScore(personName) < certainPerson)
    return skip(input, "blank");
  const email = personalEmail(input);
  const names = splitNames(personName, a.lastFirst);
  for (const n of names) {
    const credit: Omit<CreditRead, "row"> = {
      kind: "cast",
      role: character,
      name: n,
      department: "CAST",
      departmentFrom: "file",
    };
    if (uncredited) credit.uncredited = true;
    if (order !== undefined) credit.order = order;
    if (email && names.length === 1) credit.email = email;
    pushCredit(input, credit);
  }
}

export function isContactColumn(kindText: string): boolean {
  return isTailKind(headerKind(kindText)) || isEmailCell(kindText) || isPhoneCell(kindText);
}
