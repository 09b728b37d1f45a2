// The credit rules' findings of a whole roll over its own layout and timeline,
// kept per roll object. The page and the findings worker both run this one
// function, so either gives the same findings for the same roll; the page adds
// the misspelt roles from its own word set, which the worker does not load.
import { layoutDoc } from "../layout/engine";
import { rollLayoutDoc } from "../layout/blocks";
import { buildTimeline, type Timeline } from "../layout/timeline";
import type { LayoutResult } from "../layout/types";
import type { WordSet } from "../lexicon/spell";
import type { Roll } from "../model/roll";
import type { Finding } from "./finding";
import { lintRoll, lintRollCounted, locateFindings } from "./lint";
import { spellingFindings } from "./spelling";

/** The whole roll laid out as the rules judge it: padded at both ends, with its splits. */
export function rollLayout(roll: Roll): LayoutResult {
  return layoutDoc(rollLayoutDoc(roll));
}

// Only the latest rolls' findings are kept: the undo history holds a hundred
// rolls, and the list of a large roll's findings alone is megabytes.
const keptRolls = 3;
const recent: { roll: Roll; found: Finding[] }[] = [];
const results = {
  get: (roll: Roll) => recent.find((r) => r.roll === roll)?.found,
  set(roll: Roll, found: Finding[]) {
    const at = recent.findIndex((r) => r.roll === roll);
    if (at >= 0) recent.splice(at, 1);
    recent.unshift({ roll, found });
    recent.length = Math.min(recent.length, keptRolls);
  },
};

/** The findings of a roll; a timeline or layout already built for this very roll saves building another. */
export function rollFindingsOf(roll: Roll, timeline?: Timeline, layout?: LayoutResult): Finding[] {
  const had = results.get(roll);
  if (had) return had;
  // Only the findings are kept: the layout and timeline built for them go with the call.
  const found = lintRoll(roll, layout ?? rollLayout(roll), timeline ?? buildTimeline(roll));
  results.set(roll, found);
  return found;
}

/** The findings already worked out for this roll object, if any. */
export function knownFindings(roll: Roll): Finding[] | undefined {
  return results.get(roll);
}

/** Keeps findings worked out elsewhere (the worker) for this roll object. */
export function keepFindings(roll: Roll, found: Finding[]): void {
  results.set(roll, found);
}

/**
 * A roll's findings counted rather than listed, with the rows that a title
 * finding covers, which is what the page needs to add its misspelt roles.
 */
export interface CountedFindings {
  counts: FindingCounts;
  titledRows: string[];
}

const isTitleFinding = (f: Finding) => f.rule === "role-title" || f.rule === "role-plural";

function counted(found: readonly Finding[], spellings = 0): CountedFindings {
  const counts = findingCounts(found);
  const titledRows = found.filter(isTitleFinding).flatMap((f) => (f.rowId === undefined ? [] : [f.rowId]));
  return { counts: { ...counts, warning: counts.warning + spellings, total: counts.total + spellings }, titledRows };
}

const countedRuns = new WeakMap<Roll, CountedFindings>();

/** The counts of `rollFindingsOf`, worked out without making the findings of near spellings. */
export function rollCountsOf(roll: Roll, timeline?: Timeline, layout?: LayoutResult): CountedFindings {
  const had = knownCounts(roll);
  if (had) return had;
  const { found, spellings } = lintRollCounted(roll, layout ?? rollLayout(roll), timeline ?? buildTimeline(roll));
  const out = counted(found, spellings);
  countedRuns.set(roll, out);
  return out;
}

/** The counts already worked out for this roll object, if any. */
export function knownCounts(roll: Roll): CountedFindings | undefined {
  const had = countedRuns.get(roll);
  if (had) return had;
  const found = results.get(roll);
  if (!found) return undefined;
  const out = counted(found);
  countedRuns.set(roll, out);
  return out;
}

/** Keeps counts worked out elsewhere (the worker) for this roll object. */
export function keepCounts(roll: Roll, found: CountedFindings): void {
  countedRuns.set(roll, found);
}

const spelt = new WeakMap<Roll, { words: WordSet | null; found: Finding[] }>();

/** The roll's misspelt roles as findings, kept per roll object and word set. */
export function spellingOf(roll: Roll, words: WordSet | null): Finding[] {
  const had = spelt.get(roll);
  if (had && had.words === words) return had.found;
  const found = spellingFindings(roll, words);
  spelt.set(roll, { words, found });
  return found;
}

const withSpelt = new WeakMap<Finding[], { words: WordSet | null; roll: Roll; all: Finding[] }>();

/** The rules' findings with the misspelt roles added, one per row that no title finding already covers. */
export function withSpelling(roll: Roll, found: Finding[], words: WordSet | null): Finding[] {
  const misspelt = spellingOf(roll, words);
  if (misspelt.length === 0) return found;
  const had = withSpelt.get(found);
  if (had && had.words === words && had.roll === roll) return had.all;
  const titled = new Set(found.filter(isTitleFinding).map((f) => f.rowId));
  const extra = misspelt.filter((f) => !titled.has(f.rowId));
  const all = extra.length === 0 ? found : [...found, ...locateFindings(roll, extra, true)];
  withSpelt.set(found, { words, roll, all });
  return all;
}

/** The counts with the misspelt roles that `withSpelling` would add. */
export function countsWithSpelling(roll: Roll, found: CountedFindings, words: WordSet | null): FindingCounts {
  const misspelt = spellingOf(roll, words);
  if (misspelt.length === 0) return found.counts;
  const titled = new Set(found.titledRows);
  const extra = findingCounts(misspelt.filter((f) => f.rowId === undefined || !titled.has(f.rowId)));
  const c = found.counts;
  return { error: c.error + extra.error, warning: c.warning + extra.warning, total: c.total + extra.total };
}

// The spell checker's word set on the page once the editor has it; none before then.
let pageWords: WordSet | null = null;

export function setPageWords(words: WordSet | null): void {
  pageWords = words;
}

export function pageWordSet(): WordSet | null {
  return pageWords;
}

/** Every finding of a roll on the page: the rules' and the misspelt roles of the editor's word set. */
export function pageFindingsOf(roll: Roll, timeline?: Timeline, words: WordSet | null = pageWords): Finding[] {
  return withSpelling(roll, rollFindingsOf(roll, timeline), words);
}

export interface FindingCounts {
  error: number;
  warning: number;
  /**
   * Every finding listed, notes included: the one count the top bar's badge, the
   * compliance sheet's sections and a dialog's checklist add up to.
   */
  total: number;
}

export function findingCounts(findings: readonly Finding[]): FindingCounts {
  let error = 0;
  let warning = 0;
  for (const f of findings) {
    if (f.severity === "error") error++;
    else if (f.severity === "warning") warning++;
  }
  return { error, warning, total: findings.length };
}

/** A short fingerprint of the findings, equal for equal lists: compares two runs without handing either over. */
export function findingsDigest(findings: readonly Finding[]): string {
  let h = 0x811c9dc5;
  for (const f of findings) {
    const text = JSON.stringify(f);
    for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
  }
  return `${findings.length}:${(h >>> 0).toString(16)}`;
}
