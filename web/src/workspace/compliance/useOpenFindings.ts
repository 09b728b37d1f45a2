// The credit rules' findings for a roll over its own layout and timeline, kept
// per roll object so that the top bar's badge, the compliance sheet and the
// checklist card of a dialog share one run; their counts by severity and the
// open findings grouped for the checklist.
import { useEffect, useMemo, useRef, useState } from "react";
import { layoutDoc } from "../../layout/engine";
import { rollLayoutDoc } from "../../layout/blocks";
import { buildTimeline, type Timeline } from "../../layout/timeline";
import type { LayoutResult } from "../../layout/types";
import type { Roll } from "../../model/roll";
import { groupFindings, type FindingGroup } from "../../rules/compliance";
import type { Finding } from "../../rules/finding";
import { lintRoll, locateFindings } from "../../rules/lint";
import { spellingFindings } from "../../rules/spelling";
import type { WordSet } from "../../lexicon/spell";

const layouts = new WeakMap<Roll, LayoutResult>();
const timelines = new WeakMap<Roll, Timeline>();
const results = new WeakMap<Roll, { words: WordSet | null; found: Finding[] }>();

// The spell checker's word set once the editor has it; findings worked out before then are worked out again.
let findingWords: WordSet | null = null;

/** The findings of a roll; a timeline already built for this very roll saves building another. */
export function rollFindingsOf(roll: Roll, timeline?: Timeline): Finding[] {
  const had = results.get(roll);
  if (had && had.words === findingWords) return had.found;
  if (timeline) timelines.set(roll, timeline);
  let layout = layouts.get(roll);
  if (!layout) layouts.set(roll, (layout = layoutDoc(rollLayoutDoc(roll))));
  let tl = timelines.get(roll);
  if (!tl) timelines.set(roll, (tl = buildTimeline(roll)));
  const found = withSpelling(roll, lintRoll(roll, layout, tl), findingWords);
  results.set(roll, { words: findingWords, found });
  return found;
}

/** The rules' findings with the misspelt roles added, one per row that no title finding already covers. */
function withSpelling(roll: Roll, found: Finding[], words: WordSet | null): Finding[] {
  const titled = new Set(found.filter((f) => f.rule === "role-title" || f.rule === "role-plural").map((f) => f.rowId));
  const spelt = spellingFindings(roll, words).filter((f) => !titled.has(f.rowId));
  return spelt.length === 0 ? found : [...found, ...locateFindings(roll, spelt, true)];
}

export function useRollFindings(roll: Roll, timeline?: Timeline): Finding[] {
  return useMemo(() => rollFindingsOf(roll, timeline), [roll, timeline]);
}

function whenIdle(run: () => void, afterMs: number): () => void {
  let cancelIdle = () => {};
  const timer = setTimeout(() => {
    if (typeof requestIdleCallback === "function") {
      const handle = requestIdleCallback(run, { timeout: 1000 });
      cancelIdle = () => cancelIdleCallback(handle);
    } else {
      const next = setTimeout(run, 0);
      cancelIdle = () => clearTimeout(next);
    }
  }, afterMs);
  return () => {
    clearTimeout(timer);
    cancelIdle();
  };
}

/** How long to wait after a change before running the rules again, from how long the last run took. */
export function lintPauseMs(lastRunMs: number): number {
  return lastRunMs > 100 ? Math.min(5000, Math.round(lastRunMs * 2)) : 0;
}

/**
 * The findings of a roll worked out when the page is next idle, so that laying a
 * large roll out for the rules never holds up a keystroke; until then, those of
 * the roll before (none at first). A newer roll cancels the pending run, and a
 * roll whose check is slow waits for a longer pause in the editing.
 */
export function useIdleFindings(roll: Roll, timeline: Timeline | undefined, words: WordSet | null): Finding[] {
  findingWords = words;
  const [shown, setShown] = useState<Finding[]>(() => results.get(roll)?.found ?? []);
  const lastRun = useRef(0);
  useEffect(() => {
    const had = results.get(roll);
    if (had && had.words === findingWords) {
      setShown(had.found);
      return;
    }
    return whenIdle(() => {
      const t0 = performance.now();
      const found = rollFindingsOf(roll, timeline);
      lastRun.current = performance.now() - t0;
      setShown(found);
    }, lintPauseMs(lastRun.current));
  }, [roll, timeline, words]);
  return shown;
}

/** The roll's open findings in checklist order, empty groups dropped. */
export function useOpenFindings(roll: Roll, timeline?: Timeline): FindingGroup[] {
  const findings = useRollFindings(roll, timeline);
  return useMemo(() => groupFindings(findings), [findings]);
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
