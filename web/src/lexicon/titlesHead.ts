// Head credits: which titles earn a credit of their own (Directed by, Produced by,
// a source credit such as Based on the novel "…" by) and how they rank.

import { lookupTitle } from "./titles";
import { headCreditTable } from "./titlesData";

export interface HeadCreditLabel {
  label: string;
  plural?: string;
  rank: number;
  source?: true;
}

export interface HeadCreditOptions {
  departmentHeads?: boolean;
  animated?: boolean;
}

const producedByRank = 6;
const sourceKinds =
  "novel|book|play|short story|story|stories|comic books?|comics?|graphic novel|articles?|series|poem|epic poem|memoir|screenplay|film|musical|video game";
const kindAndTitle = new RegExp(`\\b(${sourceKinds})\\s+(["“‘'][^"”’]+["”’'])`, "i");
const trueStory = /\b(?:a|the) (?:true|real) (?:story|events)\b|\bactual events\b/i;
const sourceStart = /^(?:based on|based upon|from a|from an|from the)\b/i;
const pgaMark = /^p\.\s*g\.\s*a\.?$/i;
const remark = /\s*\(\s*(?:uncredited|as\s+[^)]+)\s*\)\s*$/i;

function collapse(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

function capitalised(text: string): string {
  return (text.charAt(0).toUpperCase() + text.slice(1)).replace(/By$/, "by");
}

/** The label a source credit earns, or null. */
function sourceLabel(title: string): HeadCreditLabel | null {
  const t = collapse(title.replace(remark, ""));
  if (t === "" || trueStory.test(t)) return null;
  const kind = kindAndTitle.exec(t);
  if (kind) {
    return { label: `Based on the ${kind[1].toLowerCase()} ${kind[2]} by`, rank: producedByRank - 0.75, source: true };
  }
  const lower = t.toLowerCase();
  if (sourceStart.test(t) && /\bby$/i.test(t) && !lower.startsWith("based on characters created by")) {
    return { label: capitalised(t), rank: producedByRank - 0.75, source: true };
  }
  if (/\bcreated by$/i.test(t) && lower !== "based on characters created by") {
    return { label: capitalised(t), rank: producedByRank - 0.5, source: true };
  }
  return null;
}

/** The title without a colon and its tail or a trailing parenthesis, or null when it earns nothing. */
function bareTitle(title: string): string | null {
  let t = collapse(title);
  const allowedTail = (tail: string) => {
    const s = collapse(tail);
    return pgaMark.test(s) || /^uncredited$/i.test(s) || /^as\s+\S/i.test(s);
  };
  const paren = /^(.*?)\s*\(([^)]*)\)$/.exec(t);
  if (paren) {
    if (!allowedTail(paren[2])) return null;
    t = paren[1];
  }
  const colon = /^(.*?):\s*(.+)$/.exec(t);
  if (colon) {
    if (!allowedTail(colon[2])) return null;
    t = colon[1];
  }
  return t.replace(/[,:]\s*$/, "").trim();
}

function tableLabel(title: string, options: Required<HeadCreditOptions>): HeadCreditLabel | null {
  const t = bareTitle(title);
  if (t === null || t === "") return null;
  const m = lookupTitle(t);
  const lexicon = m && !m.regional ? m.entry.title : null;
  for (const row of headCreditTable) {
    if (row.only === "departmentHeads" && !options.departmentHeads) continue;
    if (row.only === "animated" && !options.animated) continue;
    if (row.match.test(t) || (lexicon !== null && row.match.test(lexicon))) {
      return row.plural
        ? { label: row.label, plural: row.plural, rank: row.rank }
        : { label: row.label, rank: row.rank };
    }
  }
  return null;
}

function labelOf(title: string, options: Required<HeadCreditOptions>): HeadCreditLabel | null {
  return sourceLabel(title) ?? tableLabel(title, options);
}

/** The head-credit labels a title earns, in the order its parts name them. */
export function headCreditLabels(title: string, options: HeadCreditOptions = {}): HeadCreditLabel[] {
  const opts: Required<HeadCreditOptions> = {
    departmentHeads: options.departmentHeads ?? true,
    animated: options.animated ?? true,
  };
  const t = collapse(title ?? "");
  if (t === "") return [];
  if (t.includes(",")) {
    const parts = t
      .split(",")
      .map(collapse)
      .filter((p) => p !== "");
    const sources = parts.map(sourceLabel);
    if (parts.length > 1 && sources.every((s) => s !== null)) return sources as HeadCreditLabel[];
  }
  const whole = labelOf(t, opts);
  if (whole) return [whole];
  if (!t.includes("/")) return [];
  const out: HeadCreditLabel[] = [];
  for (const part of t.split("/")) {
    const label = labelOf(part, opts);
    if (label && !out.some((o) => o.label === label.label)) out.push(label);
  }
  return out;
}
