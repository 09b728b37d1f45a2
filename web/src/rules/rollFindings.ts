// The credit rules' findings of a whole roll over its own layout and timeline,
// kept per roll object. The page and the findings worker both run this one
// function, so either gives the same findings for the same roll.
import { layoutDoc } from "../layout/engine";
import { rollLayoutDoc } from "../layout/blocks";
import { buildTimeline, type Timeline } from "../layout/timeline";
import type { Roll } from "../model/roll";
import type { Finding } from "./finding";
import { lintRoll } from "./lint";

const results = new WeakMap<Roll, Finding[]>();

/** The findings of a roll; a timeline already built for this very roll saves building another. */
export function rollFindingsOf(roll: Roll, timeline?: Timeline): Finding[] {
  const had = results.get(roll);
  if (had) return had;
  // Only the findings are kept: the layout and timeline built for them go with the call.
  const found = lintRoll(roll, layoutDoc(rollLayoutDoc(roll)), timeline ?? buildTimeline(roll));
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

export interface FindingCounts {
  error: number;
  warning: number;
  /** Errors and warnings: what the top bar counts. */
  total: number;
  /** Every finding, notes included. */
  all: number;
}

export function findingCounts(findings: readonly Finding[]): FindingCounts {
  let error = 0;
  let warning = 0;
  for (const f of findings) {
    if (f.severity === "error") error++;
    else if (f.severity === "warning") warning++;
  }
  return { error, warning, total: error + warning, all: findings.length };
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
