// Findings as work for the user: their sections, the checklist groups, the
// one-click answers of each finding as roll actions, the field a finding points
// at, the placeholder summary and the additional-crew list.

import type { RollAction } from "../edit/actionTypes";
import { dayPlayerList, type DayPlayerEntry } from "../edit/dayPlayers";
import type { IntakeAnswer } from "../model/nameKeys";
import { clipText } from "../model/labels";
import { withoutPlaceholders } from "../edit/placeholders";
import type { Roll } from "../model/roll";
import type { Finding, Severity } from "./finding";

export type FindingSection = "questions" | "names" | "titles" | "guilds" | "roll";
export type PanelSection = FindingSection | "crew" | "production";

export function findingSection(finding: Pick<Finding, "rule">): FindingSection {
  const r = finding.rule;
  if (r === "file-question" || r === "name-consistency" || r === "revision-spelling") return "questions";
  if (r === "initial-name" || r === "placeholder-name" || r === "empty-field" || r === "not-sorted") return "names";
  if (r === "role-title" || r === "role-plural" || r === "role-spelling") return "titles";
  if (/^(?:dga|wga|sag|pga|iatse)-/.test(r)) return "guilds";
  return "roll";
}

export const complianceSections: readonly { id: PanelSection; label: string; icon: string }[] = [
  { id: "questions", label: "Questions", icon: "question" },
  { id: "names", label: "Names", icon: "person" },
  { id: "titles", label: "Titles", icon: "tag" },
  { id: "crew", label: "Additional crew", icon: "people" },
  { id: "guilds", label: "Guild rules", icon: "shield" },
  { id: "roll", label: "The roll", icon: "film" },
  { id: "production", label: "Production", icon: "settings" },
];

export const checklistTitles: Readonly<Record<FindingSection, string>> = {
  questions: "Questions to answer",
  names: "Names to finish",
  titles: "Titles to check",
  guilds: "Guild rules to check",
  roll: "The roll",
};

export const checklistOrder: readonly FindingSection[] = ["questions", "names", "titles", "guilds", "roll"];

export const severityLabels: Readonly<Record<Severity, string>> = { error: "Check", warning: "Advisory", info: "Note" };

export interface FindingGroup {
  section: FindingSection;
  findings: Finding[];
}

/** Findings grouped in checklist order, empty groups dropped. */
export function groupFindings(findings: readonly Finding[]): FindingGroup[] {
  return checklistOrder
    .map((section) => ({ section, findings: findings.filter((f) => findingSection(f) === section) }))
    .filter((g) => g.findings.length > 0);
}

/** The main button of a dialog while findings are open ends in " anyway". */
export function anywayLabel(label: string, groups: readonly FindingGroup[]): string {
  return groups.length > 0 ? `${label} anyway` : label;
}

/** The head of the checklist card: "Before you export", then the count to check. */
export function checklistHead(groups: readonly FindingGroup[], verb: string): { title: string; count: string } | null {
  if (groups.length === 0) return null;
  const total = groups.reduce((n, g) => n + g.findings.length, 0);
  return { title: `Before you ${verb}`, count: `${total} to check` };
}

/** The section the panel opens on: the one asked for, else the first with findings, else questions. */
export function openSection(findings: readonly Finding[], asked?: PanelSection): PanelSection {
  if (asked) return asked;
  const present = new Set(findings.map(findingSection));
  return (
    complianceSections.find((s) => s.id !== "crew" && s.id !== "production" && present.has(s.id as FindingSection))
      ?.id ?? "questions"
  );
}

// ---------------------------------------------------------------- answers

export type FindingAnswer =
  | { kind: "choice"; label: string; current: boolean; action: RollAction }
  | { kind: "button"; label: string; action: RollAction; marked?: boolean; title?: string }
  | { kind: "fullName"; rowId: string; name: string; label: string }
  | { kind: "finishRoll"; label: string };

/** The answers a finding offers, the first kind that applies. */
export function findingAnswers(finding: Finding): FindingAnswer[] {
  const q = finding.question;
  if (q) {
    return q.choices.map((c) => ({
      kind: "choice",
      label: c.label,
      current: c.answer === q.answer,
      action: { type: "answerQuestion", key: q.key, answer: c.answer as IntakeAnswer },
    }));
  }
  if (finding.spelling) {
    const [a, b] = finding.spelling;
    return [
      { kind: "button", label: `Yes, ${a}`, action: { type: "renameName", from: b, to: a } },
      { kind: "button", label: `Yes, ${b}`, action: { type: "renameName", from: a, to: b } },
      { kind: "button", label: "No, two people", action: { type: "keepNames", names: [a, b] } },
    ];
  }
  if (finding.initials && finding.blockId !== undefined) {
    return finding.initials.map((i) => ({
      kind: "fullName",
      rowId: i.rowId,
      name: i.name,
      label: `Full name for ${i.name}`,
    }));
  }
  const fix = finding.fix;
  if (fix && "finishRoll" in fix) return [{ kind: "finishRoll", label: "Finish the roll" }];
  if (fix && "speed" in fix) {
    return [
      {
        kind: "button",
        label: `Use ${fix.speed} px a frame`,
        action: { type: "setConfig", patch: { speed: { kind: "pixelsPerFrame", pixelsPerFrame: fix.speed } } },
      },
    ];
  }
  // A misspelt role with nothing close in the dictionary offers only keeping it.
  if (((fix && "role" in fix) || finding.keep) && finding.blockId !== undefined && finding.rowId !== undefined) {
    const out: FindingAnswer[] = [];
    if (fix && "role" in fix) {
      out.push({
        kind: "button",
        label: `Use “${clipText(fix.role)}”`,
        action: {
          type: "updateRow",
          blockId: finding.blockId,
          rowId: finding.rowId,
          patch: { role: fix.role },
          step: true,
        },
      });
    }
    const keep = finding.keep;
    if (keep) {
      out.push({
        kind: "button",
        label: `Keep “${clipText(keep.role)}”`,
        marked: true,
        action: { type: "keepTitle", rowId: finding.rowId, role: keep.role },
      });
      if (keep.forRoll) {
        out.push({
          kind: "button",
          label: "Keep it everywhere",
          title: `Write ${keep.standard} as “${keep.role}” everywhere in this roll`,
          action: { type: "setTitlePreference", standard: keep.standard, form: keep.role },
        });
      }
    }
    return out;
  }
  return [];
}

/** The change a full-name field saves, or null when the text is blank or unchanged. */
export function fullNameAction(blockId: string, rowId: string, name: string, typed: string): RollAction | null {
  const t = typed.trim();
  if (t === "" || t === name.trim()) return null;
  return { type: "updateRow", blockId, rowId, patch: { name: t }, step: true };
}

/** The block, row and field that going to a finding focuses. */
export function findingFocus(finding: Finding): { blockId: string; rowId?: string; field?: "role" | "name" } | null {
  if (finding.blockId === undefined) return null;
  if (finding.rowId === undefined) return { blockId: finding.blockId };
  const nameRules = ["name-consistency", "initial-name", "placeholder-name", "revision-spelling"];
  const field =
    (finding.fix && "role" in finding.fix) || finding.keep
      ? "role"
      : nameRules.includes(finding.rule)
        ? "name"
        : undefined;
  return field
    ? { blockId: finding.blockId, rowId: finding.rowId, field }
    : { blockId: finding.blockId, rowId: finding.rowId };
}

// ---------------------------------------------------------------- placeholders

/** The names section's line about placeholders and the tooltip of "Remove them all". */
export function placeholderSummary(roll: Roll): { text: string; tooltip?: string } | null {
  const { credits, sections } = withoutPlaceholders(roll);
  if (credits === 0) return null;
  const text = credits === 1 ? "1 credit still says “Name”." : `${credits} credits still say “Name”.`;
  if (sections === 0) return { text };
  return {
    text,
    tooltip: `Also removes ${sections} ${sections === 1 ? "section or card" : "sections or cards"} left with nothing in them`,
  };
}

// ---------------------------------------------------------------- additional crew

export interface AdditionalCrewView {
  head: string;
  count: string;
  groups: { section: string; people: DayPlayerEntry[] }[];
  on: string[];
}

const days = (n: number) => `${n} ${n === 1 ? "day" : "days"}`;

export function dayLabel(entry: DayPlayerEntry): string {
  return entry.days ? days(entry.days) : "";
}

/** The day players grouped by section, with the head and count lines; null when the roll has none. */
export function additionalCrew(roll: Roll): AdditionalCrewView | null {
  const list = dayPlayerList(roll);
  if (list.length === 0) return null;
  const groups: AdditionalCrewView["groups"] = [];
  for (const entry of list) {
    const g = groups.find((x) => x.section === entry.section);
    if (g) g.people.push(entry);
    else groups.push({ section: entry.section, people: [entry] });
  }
  const counts = list.map((e) => e.days ?? 0).filter((n) => n > 0);
  const most = counts.length > 0 ? Math.max(...counts) : 0;
  const few = most === 0 ? "only a few days" : most <= 1 ? "one day" : `${most} days or fewer`;
  const shoot = list.map((e) => e.of ?? 0).find((n) => n > 0);
  const of = shoot ? ` of the ${shoot}-day shoot` : " of the shoot";
  const on = list.filter((e) => e.on).map((e) => e.id);
  return {
    head: `These people worked ${few}${of}. Untick anyone to leave them off the roll.`,
    count: `${on.length} of ${list.length} are on the roll.`,
    groups,
    on,
  };
}

/** The action of one checkbox: the ids left on after ticking or unticking `id`. */
export function toggleCrew(view: AdditionalCrewView, id: string, on: boolean): RollAction {
  const ids = on ? [...new Set([...view.on, id])] : view.on.filter((x) => x !== id);
  return { type: "setAdditionalCrew", on: ids };
}
