// Where every new person read from files goes in the roll: an existing section
// after the rows of the same title, a new section by department order, a head
// card, a unit or a visual-effects vendor section. The comparison with the roll
// is in placementCompare.ts, the ranks in placementRanks.ts, and applying the
// plan in placementApply.ts.

import { nameKey } from "../model/nameKeys";
import {
  animatedDepartmentFor,
  documentaryDepartmentFor,
  documentaryRenames,
  standardDepartments,
} from "../model/departments";
import { newId } from "../model/ids";
import { isPlaceholderName, type Block, type CardBlock, type PairRow, type Roll } from "../model/roll";
import { isMostlyCards } from "../model/splits";
import { surnameKey, type Collator } from "../model/surnameSort";
import { personScore } from "../lexicon/cellScores";
import { headCreditLabels } from "../lexicon/titlesHead";
import {
  expandTitleAbbreviations,
  headCreditTable,
  lookupTitle,
  pluralTitle,
  sameLabel,
  standardTitle,
} from "../lexicon/titles";
import { canonicalTitle, notSortedHeading } from "./mergeReads";
import { departmentTitle, tidyTitle, vendorRoles } from "./placementRoles";
import { isVendorText, vendorKey, vendorSectionRole, vendorText } from "./vfxVendors";
import type { PersonToPlace, RollCredit } from "./placementCompare";
import {
  blockSection,
  carriedKey,
  departmentOrder,
  insertIndex,
  personSection,
  sectionRank,
  titleDepartment,
  titleRank,
  type DayInfo,
  type Ranks,
  type WorkRow,
} from "./placementRanks";

export interface PlacementRequest {
  add: PersonToPlace[];
  update: { credit: RollCredit; name?: string; role?: string }[];
}

export interface PlacementOptions {
  headCards?: string;
  standardTitles?: boolean;
  collator?: Collator;
}

export interface PlannedRow {
  id: string;
  role: string;
  name: string;
  day?: DayInfo;
}

export interface PlacedRecord {
  rowId: string;
  blockId: string;
  personId: string;
  kind: string;
  readRole: string;
  readDepartment: string;
  role: string;
  name: string;
  heading: string;
}

export interface PlacementPlan {
  sets: { blockId: string; rowId: string; field: "name" | "role"; value: string }[];
  runs: { blockId: string; afterRowId: string | null; rows: PlannedRow[] }[];
  sections: { id: string; heading: string; unit?: true; afterBlockId: string | null; rows: PlannedRow[] }[];
  cards: { blockId: string; create: boolean; label: string; lines: string[]; afterBlockId: string | null }[];
  placed: PlacedRecord[];
}

// ---------------------------------------------------------------- plan

interface WorkSection {
  id: string;
  heading: string;
  section: string;
  isNew: boolean;
  names: boolean;
  unit?: true;
  rows: WorkRow[];
}

interface Placing {
  person: PersonToPlace;
  role: string;
  department: string;
}

const realPartExclusions =
  /^(?:as\s+)?\(?\s*(?:self|himself|herself|themselves|interviewee|subject|featured|talent|interview)\s*\)?$/i;

export function plainRoll(roll: Roll, tv: boolean): boolean {
  return !tv && roll.picture === undefined && !isMostlyCards(roll.blocks, false);
}

/** Where every new person goes, without changing the roll. */
export function planPlacement(roll: Roll, request: PlacementRequest, options: PlacementOptions = {}): PlacementPlan {
  const plan: PlacementPlan = { sets: [], runs: [], sections: [], cards: [], placed: [] };
  const picture = roll.picture;
  const collator = options.collator ?? new Intl.Collator(undefined, { sensitivity: "base", ignorePunctuation: true });

  // 1. updates
  for (const u of request.update) {
    if (!u.credit.rowId) continue;
    if (u.name !== undefined && u.name !== u.credit.name)
      plan.sets.push({ blockId: u.credit.blockId, rowId: u.credit.rowId, field: "name", value: u.name });
    if (u.role !== undefined && u.role !== u.credit.role)
      plan.sets.push({ blockId: u.credit.blockId, rowId: u.credit.rowId, field: "role", value: u.role });
  }
  const setRows = new Set(plan.sets.map((s) => s.rowId));

  // 2. existing sections
  const sections: WorkSection[] = [];
  for (const block of roll.blocks) {
    if (block.type !== "pairs" && block.type !== "names") continue;
    let carried = "";
    const rows: WorkRow[] = block.rows.map((r) => {
      const role = block.type === "pairs" ? ((r as PairRow).role ?? "") : "";
      if (role.trim() !== "") carried = role;
      return {
        id: r.id,
        role,
        name: r.name ?? "",
        carried,
        planned: false,
        day: (r as PairRow).day as DayInfo | undefined,
      };
    });
    sections.push({
      id: block.id,
      heading: block.heading,
      section: blockSection(block, picture),
      isNew: false,
      names: block.type === "names",
      rows,
    });
  }

  // 3. head cards
  const headOptions = { departmentHeads: roll.openingCredits === "end", animated: picture === "animated" };
  const cardPeople = new Map<string, { rank: number; label: string; plural?: string; people: PersonToPlace[] }>();
  const crew: Placing[] = [];
  for (const person of request.add) {
    const own = { person, role: person.role, department: person.department };
    if (
      person.kind === "cast" ||
      person.titleLearned ||
      person.section === "RECREATIONS" ||
      person.department === "RECREATIONS"
    ) {
      crew.push(own);
      continue;
    }
    const main = headCreditLabels(person.role, headOptions);
    if (main.length === 0) {
      crew.push(own);
      continue;
    }
    const labels = [...main];
    for (const r of person.roles.slice(1)) {
      const more = headCreditLabels(r.role, headOptions);
      for (const l of more) if (!labels.some((x) => x.label === l.label)) labels.push(l);
      if (more.length === 0 && r.days >= person.days) {
        const m = lookupTitle(r.role);
        if (m && !m.regional)
          crew.push({ person, role: m.form?.title ?? m.entry.title, department: m.entry.department });
      }
    }
    for (const l of labels) {
      const existing = roll.blocks.find(
        (b): b is CardBlock =>
          b.type === "card" && (sameLabel(b.label, l.label) || (!!l.plural && sameLabel(b.label, l.plural))),
      );
      if (options.headCards === undefined || options.headCards === "create" || existing) {
        const c = cardPeople.get(l.label) ?? { rank: l.rank, label: l.label, plural: l.plural, people: [] };
        c.people.push(person);
        cardPeople.set(l.label, c);
      } else {
        crew.push({ person: { ...person, section: "FILMMAKERS" }, role: l.label, department: "FILMMAKERS" });
      }
    }
  }

  // 4. cards in head-credit order
  const cardRank = (label: string) =>
    headCreditTable.find((r) => sameLabel(r.label, label) || (!!r.plural && sameLabel(r.plural, label)))?.rank;
  const cardBlocks = roll.blocks.filter((b): b is CardBlock => b.type === "card");
  const slotsForCards = cardSlots(roll.blocks, cardRank);
  for (const c of [...cardPeople.values()].sort((a, b) => a.rank - b.rank)) {
    const ordered = orderCardPeople(c.people);
    const existing = cardBlocks.find(
      (b) => sameLabel(b.label, c.label) || (!!c.plural && sameLabel(b.label, c.plural)),
    );
    const lines = existing ? existing.lines.filter((l) => l.trim() !== "" && l.trim().toLowerCase() !== "name") : [];
    const keys = new Set(lines.map(nameKey));
    for (const p of ordered) {
      const k = nameKey(p.name);
      if (keys.has(k)) continue;
      keys.add(k);
      lines.push(p.name);
    }
    const label = lines.length >= 2 && c.plural ? c.plural : c.label;
    let blockId: string;
    if (existing) {
      blockId = existing.id;
      const keepLabel =
        sameLabel(existing.label, c.label) || (!!c.plural && sameLabel(existing.label, c.plural))
          ? label
          : existing.label;
      plan.cards.push({ blockId, create: false, label: keepLabel, lines, afterBlockId: null });
    } else {
      blockId = newId("b");
      plan.cards.push({
        blockId,
        create: true,
        label,
        lines,
        afterBlockId: placeAmong(slotsForCards, c.rank, blockId, false),
      });
    }
    for (const p of ordered) {
      plan.placed.push({
        rowId: blockId,
        blockId,
        personId: p.id,
        kind: p.kind,
        readRole: p.read?.role ?? p.role,
        readDepartment: p.read?.department ?? p.department,
        role: label,
        name: p.name,
        heading: "",
      });
    }
  }

  // 5. a role of two titles joined by "/", one of them in PRODUCTION, places two people
  const placing: Placing[] = [];
  for (const c of crew) {
    const parts = c.person.kind === "crew" ? c.role.split(/\s*\/\s*/) : [];
    const found = parts.length === 2 ? parts.map((p) => lookupTitle(p)) : [];
    if (
      found.length === 2 &&
      found.every((m) => m && !m.regional) &&
      found[0]!.entry.title !== found[1]!.entry.title &&
      found.some((m) => m!.entry.department === "PRODUCTION")
    ) {
      for (let i = 0; i < 2; i++)
        placing.push({ person: c.person, role: parts[i], department: found[i]!.entry.department });
    } else placing.push(c);
  }

  // 6. visual-effects vendors
  const placingNames = new Set(request.add.map((p) => nameKey(p.name)));
  interface Vendor {
    spellings: Map<string, number>;
    vfx: Placing[];
    elsewhere: number;
    notSorted: Placing[];
  }
  const vendors = new Map<string, Vendor>();
  for (const c of placing) {
    if (c.person.kind !== "crew" || c.person.section) continue;
    const text = vendorText(c.role);
    if (!text || !isVendorText(text, placingNames)) continue;
    const key = vendorKey(text);
    if (key === "") continue;
    const v: Vendor = vendors.get(key) ?? { spellings: new Map(), vfx: [], elsewhere: 0, notSorted: [] };
    v.spellings.set(text, (v.spellings.get(text) ?? 0) + 1);
    if (c.department === "VISUAL EFFECTS") v.vfx.push(c);
    else if (c.department === "") v.notSorted.push(c);
    else v.elsewhere++;
    vendors.set(key, v);
  }
  const vendorSection = new Map<Placing, string>();
  const vendorHeadings: string[] = [];
  for (const v of vendors.values()) {
    const spelling = [...v.spellings.entries()].sort((a, b) => b[1] - a[1])[0][0];
    const people = v.vfx.length;
    if (people < 2 || people <= v.elsewhere || !(people + v.notSorted.length >= 4 || personScore(spelling) < 0.55))
      continue;
    const heading = `VISUAL EFFECTS BY ${spelling.toUpperCase()}`;
    vendorHeadings.push(heading);
    for (const c of [...v.vfx, ...v.notSorted]) vendorSection.set(c, heading);
  }

  // 7. units by place
  const unitSection = new Map<Placing, string>();
  const placeOfPerson = new Map<Placing, string>();
  for (const c of placing) {
    if (c.person.kind !== "crew" || !c.person.places) continue;
    const entries = Object.entries(c.person.places).sort((a, b) => b[1] - a[1]);
    const placed = entries.reduce((n, [, d]) => n + d, 0);
    if (entries.length > 0 && entries[0][1] > c.person.days - placed) placeOfPerson.set(c, entries[0][0]);
  }
  const byPlace = new Map<string, Placing[]>();
  for (const [c, place] of placeOfPerson) byPlace.set(place, [...(byPlace.get(place) ?? []), c]);
  const spans = (list: readonly Placing[]) => new Set(list.map((c) => c.department).filter(Boolean)).size;
  const units = [...byPlace.entries()].filter(([, list]) => spans(list) >= 5).sort((a, b) => b[1].length - a[1].length);
  const unplaced = placing.filter((c) => c.person.kind === "crew" && !placeOfPerson.has(c));
  const unitHeadings: string[] = [];
  units.forEach(([place, list], i) => {
    if (i === 0 && spans(unplaced) < 5) return;
    const heading = `${place.toUpperCase()} UNIT`;
    unitHeadings.push(heading);
    for (const c of list) unitSection.set(c, heading);
  });
  const ranks: Ranks = { order: departmentOrder(picture), vendors: vendorHeadings, units: unitHeadings };

  // 8. each person
  const ordered = [...placing.filter((c) => !c.person.dayPlayer), ...placing.filter((c) => c.person.dayPlayer)];
  for (const c of ordered) {
    const p = c.person;
    let section =
      vendorSection.get(c) ??
      p.section ??
      unitSection.get(c) ??
      personSection({ kind: p.kind, department: c.department, role: c.role });
    const special = vendorSection.has(c) || p.section !== undefined || unitSection.has(c);
    if (!special && p.kind === "crew" && picture === "animated")
      section = animatedDepartmentFor(c.role, c.department || section);
    if (!special && p.kind === "crew" && picture === "documentary")
      section = documentaryDepartmentFor(c.role, c.department || section);
    if (
      picture === "documentary" &&
      p.kind === "cast" &&
      c.role.trim() !== "" &&
      !realPartExclusions.test(c.role.trim())
    )
      section = "RECREATIONS CAST";

    let target: WorkSection | undefined;
    if (picture === "animated") {
      target = sections.find(
        (s) => s.names && (sameLabel(s.heading, c.role) || sameLabel(s.heading, pluralTitle(c.role) ?? "")),
      );
    }
    let role = c.role;
    if (p.kind === "crew") {
      role = tidyTitle(role);
      if (personScore(p.name) >= 0.55) role = departmentTitle(role, c.department);
      if (section === "EQUIPMENT & SERVICES") {
        const same = p.roles.filter((r) => r.days === p.days).map((r) => r.role);
        if (same.length > 1) role = vendorRoles(same);
      }
      if (options.standardTitles && !p.titleLearned)
        role = standardTitle(role) ?? expandTitleAbbreviations(role) ?? role;
      if (vendorSection.has(c)) role = vendorSectionRole(c.role);
      const place = placeOfPerson.get(c);
      if (place && !unitSection.has(c) && role !== "") role = `${role} (${place})`;
    }
    if (section === "SPECIAL THANKS" || target) role = "";

    target ??= sections.find(
      (s) =>
        (s.section === section ||
          (s.heading.trim().toUpperCase() === section && (s.section === "" || s.section === notSortedHeading))) &&
        (!s.names || role === ""),
    );
    if (!target) {
      const heading = picture === "documentary" ? (documentaryRenames[section] ?? section) : section;
      target = { id: newId("b"), heading, section, isNew: true, names: false, rows: [] };
      if (unitSection.has(c)) target.unit = true;
      sections.push(target);
    }
    const row: WorkRow = {
      id: newId("r"),
      role,
      name: p.name,
      carried: role,
      planned: true,
      personId: p.id,
      learned: p.titleLearned,
      dayPlayer: p.dayPlayer,
      firstSeen: p.firstSeen,
    };
    placeRow(target, row, p);
    plan.placed.push({
      rowId: row.id,
      blockId: target.id,
      personId: p.id,
      kind: p.kind,
      readRole: p.read?.role ?? p.role,
      readDepartment: p.read?.department ?? p.department,
      role: row.carried,
      name: p.name,
      heading: target.heading,
    });
  }

  // 9. new sections sorted by surname within each title run, runs by title (or department) rank
  for (const s of sections) {
    if (!s.isNew || s.names || s.section === "CAST" || s.section === "FEATURING") continue;
    s.rows = sortNewSection(s, collator);
  }

  // 10. plural titles
  if (options.standardTitles) pluraliseRuns(sections, plan);

  // 11. runs into existing sections; 12. new sections by rank
  for (const s of sections) {
    if (s.isNew) continue;
    let after: string | null = null;
    let run: PlacementPlan["runs"][number] | undefined;
    for (const r of s.rows) {
      if (!r.planned) {
        after = r.id;
        run = undefined;
        continue;
      }
      if (!run) {
        run = { blockId: s.id, afterRowId: after, rows: [] };
        plan.runs.push(run);
      }
      run.rows.push(plannedRow(r));
    }
  }
  const slots = sectionSlots(roll, ranks);
  for (const s of sections
    .filter((x) => x.isNew)
    .sort((a, b) => sectionRank(a.section, ranks) - sectionRank(b.section, ranks))) {
    const rank = sectionRank(s.section, ranks);
    const afterBlockId = placeAmong(slots, rank, s.id, rank >= 1000);
    const section: PlacementPlan["sections"][number] = {
      id: s.id,
      heading: s.heading,
      afterBlockId,
      rows: s.rows.map(plannedRow),
    };
    if (s.unit) section.unit = true;
    plan.sections.push(section);
  }
  const finalRows = new Map(sections.flatMap((s) => s.rows.map((r) => [r.id, r] as const)));
  for (const rec of plan.placed) {
    const row = finalRows.get(rec.rowId);
    if (row) rec.role = row.carried;
  }
  return plan;

  function placeRow(target: WorkSection, row: WorkRow, p: PersonToPlace) {
    const title = row.role;
    const same = (r: WorkRow) =>
      title !== "" && r.carried !== "" && carriedKey(r.carried, target.section) === carriedKey(title, target.section);
    if (p.dayPlayer && p.kind === "crew") {
      if (title !== "" && target.rows.some((r) => same(r) && !r.day && !r.dayPlayer) && !/^additional\b/i.test(title)) {
        row.role = `Additional ${title}`;
        row.carried = row.role;
      }
      row.day = { days: p.days, ...(p.shootDays !== undefined ? { of: p.shootDays } : {}) };
      insertAfterTitle(target, row);
      return;
    }
    const empty = target.rows.find(
      (r) => !r.planned && same(r) && (r.name.trim() === "" || isPlaceholderName(r.name)) && !setRows.has(r.id),
    );
    if (empty && !target.names) {
      empty.name = row.name;
      empty.planned = false;
      row.id = empty.id;
      setRows.add(empty.id);
      plan.sets.push({ blockId: target.id, rowId: empty.id, field: "name", value: row.name });
      return;
    }
    insertAfterTitle(target, row);
  }

  function insertAfterTitle(target: WorkSection, row: WorkRow) {
    const key = row.carried === "" ? "" : carriedKey(row.carried, target.section);
    let last = -1;
    if (key !== "")
      target.rows.forEach((r, i) => {
        if (r.carried !== "" && carriedKey(r.carried, target.section) === key) last = i;
      });
    if (last >= 0) {
      target.rows.splice(last + 1, 0, { ...row, role: "" });
      Object.assign(row, { role: "" });
      return;
    }
    target.rows.splice(insertIndex(target.rows, row.carried, target.section), 0, row);
  }
}

function plannedRow(r: WorkRow): PlannedRow {
  const out: PlannedRow = { id: r.id, role: r.role, name: r.name };
  if (r.day) out.day = r.day;
  return out;
}

function orderCardPeople(people: readonly PersonToPlace[]): PersonToPlace[] {
  const files = new Map<string, number>();
  for (const p of people) for (const f of new Set(p.seen.map((s) => s.file))) files.set(f, (files.get(f) ?? 0) + 1);
  const top = [...files.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  const rowIn = (p: PersonToPlace) => p.seen.find((s) => s.file === top)?.row ?? Number.POSITIVE_INFINITY;
  return people
    .map((p, i) => ({ p, i }))
    .sort((a, b) => rowIn(a.p) - rowIn(b.p) || (a.p.firstSeen ?? a.i) - (b.p.firstSeen ?? b.i) || a.i - b.i)
    .map((x) => x.p);
}

interface Slot {
  id: string;
  rank?: number;
}

/** Where a new block goes among `slots` (the roll's blocks and those already placed): its anchor, or null for the top. */
function placeAmong(slots: Slot[], rank: number, id: string, atEnd: boolean): string | null {
  let at: number;
  if (atEnd) at = slots.length;
  else {
    let after = -1;
    for (let i = 0; i < slots.length; i++) {
      const r = slots[i].rank;
      if (r === undefined) continue;
      if (r > rank) break;
      after = i;
    }
    const first = slots.findIndex((s) => s.rank !== undefined);
    at = after >= 0 ? after + 1 : first >= 0 ? first : slots.length;
  }
  slots.splice(at, 0, { id, rank });
  return at === 0 ? null : slots[at - 1].id;
}

function cardSlots(blocks: readonly Block[], cardRank: (label: string) => number | undefined): Slot[] {
  return blocks.map((b) => ({ id: b.id, rank: b.type === "card" ? cardRank(b.label) : undefined }));
}

function sectionSlots(roll: Roll, ranks: Ranks): Slot[] {
  return roll.blocks.map((b) => ({
    id: b.id,
    rank: b.type === "pairs" || b.type === "names" ? sectionRank(blockSection(b, roll.picture), ranks) : undefined,
  }));
}

function sortNewSection(s: WorkSection, collator: Collator): WorkRow[] {
  const runs: { title: string; rows: WorkRow[] }[] = [];
  for (const r of s.rows) {
    if (r.role !== "" || runs.length === 0) runs.push({ title: r.role, rows: [r] });
    else runs[runs.length - 1].rows.push(r);
  }
  const merged = new Map<string, { title: string; rows: WorkRow[] }>();
  for (const run of runs) {
    const k = canonicalTitle(run.title);
    const m = merged.get(k);
    if (m) m.rows.push(...run.rows);
    else merged.set(k, { title: run.title, rows: [...run.rows] });
  }
  const rank = (title: string) => (s.unit ? sectionRankOfTitle(title) : titleRank(title));
  const list = [...merged.values()].map((run, i) => ({ run, i, rank: rank(run.title) }));
  list.sort((a, b) => {
    if (a.rank === null || b.rank === null) return a.rank === b.rank ? a.i - b.i : a.rank === null ? 1 : -1;
    return a.rank - b.rank || a.i - b.i;
  });
  const out: WorkRow[] = [];
  for (const { run } of list) {
    const rows = run.rows
      .map((r, i) => ({ r, i, key: surnameKey(r.name) }))
      .sort((a, b) => Number(!!a.r.dayPlayer) - Number(!!b.r.dayPlayer) || collator.compare(a.key, b.key) || a.i - b.i)
      .map((x) => x.r);
    rows.forEach((r, i) => {
      r.role = i === 0 ? run.title : "";
      r.carried = run.title;
      out.push(r);
    });
  }
  return out;
}

function sectionRankOfTitle(title: string): number | null {
  const d = titleDepartment(title);
  const at = d ? standardDepartments.indexOf(d) : -1;
  return at >= 0 ? at : null;
}

function pluraliseRuns(sections: readonly WorkSection[], plan: PlacementPlan): void {
  for (const s of sections) {
    if (s.section === "EQUIPMENT & SERVICES" || s.names) continue;
    let i = 0;
    while (i < s.rows.length) {
      let j = i + 1;
      while (j < s.rows.length && s.rows[j].role === "") j++;
      const run = s.rows.slice(i, j);
      i = j;
      const head = run[0];
      if (run.length < 2 || head.role === "" || !run.some((r) => r.planned)) continue;
      const plural = standardTitle(head.role, run.length);
      const lexicon = lookupTitle(head.role);
      if (plural && lexicon && !lexicon.regional) {
        if (head.planned) {
          if (!head.learned) head.role = plural;
        } else if ((lexicon.form?.title ?? lexicon.entry.title) === head.role.trim()) {
          plan.sets.push({ blockId: s.id, rowId: head.id, field: "role", value: plural });
        }
        for (const r of run) r.carried = head.role;
      } else if (s.isNew && !lexicon && head.planned) {
        const p = newSectionPlural(head.role);
        if (p)
          for (const r of run) {
            if (r === head) r.role = p;
            r.carried = p;
          }
      }
    }
  }
}

function newSectionPlural(title: string): string | null {
  if (/\/|&|\s[-–—]\s|\(|:/.test(title) || /(?:equipment|management|personnel|staff|support)$/i.test(title))
    return null;
  const m = /^(.*?)(\S+)$/.exec(title);
  if (!m) return null;
  const [, head, last] = m;
  const upper = last === last.toUpperCase() && /\p{L}/u.test(last);
  const lower = last.toLowerCase();
  if (/man$/.test(lower) && !/(?:woman|human)$/.test(lower)) return head + last.slice(0, -2) + (upper ? "EN" : "en");
  if (
    /^marshall?$/.test(lower) ||
    (/(?:er|or|ist|ant|ent|ian|ee|ic|ard|ain|ive|ect|ger|ner|ser)$/.test(lower) && !/s$/.test(lower))
  ) {
    return head + last + (upper ? "S" : "s");
  }
  return null;
}
