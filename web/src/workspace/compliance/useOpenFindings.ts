// The credit rules' findings for a roll over its own layout and timeline, kept
// per roll object so that the top bar's badge, the compliance sheet and the
// checklist card of a dialog share one run; their counts by severity and the
// open findings grouped for the checklist. The misspelt roles of the editor's
// word set are findings like the rules' own, on every screen.
import { useEffect, useMemo, useRef, useState } from "react";
import type { Timeline } from "../../layout/timeline";
import type { WordSet } from "../../lexicon/spell";
import type { Roll } from "../../model/roll";
import { groupFindings, type FindingGroup } from "../../rules/compliance";
import { offPage, useHeldWhilePaused } from "../derived";
import type { Finding } from "../../rules/finding";
import { pageFindingsClient } from "../../rules/findingsClient";
import {
  countsWithSpelling,
  findingCounts,
  knownCounts,
  knownFindings,
  withSpelling,
  pageFindingsOf,
  pageWordSet,
  rollCountsOf,
  rollFindingsOf,
  setPageWords,
  type FindingCounts,
} from "../../rules/rollFindings";

export { rollFindingsOf, pageFindingsOf, pageWordSet };

/**
 * Every finding of the roll, misspelt roles included; none without a roll.
 * With the findings worker the rules run there, and the findings of the roll
 * before stand until the roll's own come (none at first); `ready` says they have.
 */
export function useRollFindings(roll: Roll | null, timeline?: Timeline): Finding[] {
  return useRollFindingsState(roll, timeline).findings;
}

export function useRollFindingsState(roll: Roll | null, timeline?: Timeline): { findings: Finding[]; ready: boolean } {
  const words = pageWordSet();
  const [got, setGot] = useState<{ roll: Roll; found: Finding[] } | null>(null);
  useEffect(() => {
    if (!offPage || !roll) return;
    let live = true;
    void pageFindingsClient()
      .then(async (client): Promise<Finding[] | undefined> =>
        client ? (await client.ask(roll, "findings"))?.findings : rollFindingsOf(roll, timeline),
      )
      .then((found) => {
        if (live && found) setGot({ roll, found });
      });
    return () => {
      live = false;
    };
  }, [roll, timeline]);
  return useMemo(() => {
    if (!roll) return { findings: [], ready: true };
    if (!offPage) return { findings: pageFindingsOf(roll, timeline, words), ready: true };
    const had = knownFindings(roll);
    if (had) return { findings: withSpelling(roll, had, words), ready: true };
    return { findings: got ? withSpelling(got.roll, got.found, words) : [], ready: false };
  }, [roll, timeline, words, got]);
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

/** Findings shown for a newer roll, and the roll they were shown for last, for the editor benchmark. */
export const findingsRuns: { value: number; roll: Roll | null } = { value: 0, roll: null };

/** How long to wait after a change before running the rules again, from how long the last run took. */
export function lintPauseMs(lastRunMs: number): number {
  return lastRunMs > 100 ? Math.min(5000, Math.round(lastRunMs * 2)) : 0;
}

const noCounts: FindingCounts = { error: 0, warning: 0, total: 0 };
const countsOf = (roll: Roll, words: WordSet | null) => {
  const known = knownCounts(roll);
  return known ? countsWithSpelling(roll, known, words) : undefined;
};

/**
 * The counts of a roll's findings worked out on the findings worker (or,
 * without one, when the page is next idle), so that laying a large roll out for
 * the rules never holds up a keystroke; until then, those of the roll before
 * (none at first). With the worker the counts follow every roll, a newer roll
 * stopping the stale run; without it the page checks the laid-out roll over its
 * timeline, and a roll whose check is slow waits for a longer pause in the
 * editing. While `paused` no roll is checked. The worker has no word set: it
 * hands over the rows its title findings cover and the page adds the misspelt
 * roles they leave, so that the badge counts what the sheet lists.
 */
export function useIdleCounts(
  live: Roll,
  derived: { roll: Roll; timeline: Timeline } | undefined,
  words: WordSet | null,
  paused = false,
): FindingCounts {
  // The sheet and a dialog's checklist read the same word set.
  setPageWords(words);
  const held = useHeldWhilePaused(live, paused);
  const roll = !offPage ? (derived?.roll ?? live) : held;
  const timeline = offPage ? undefined : derived?.timeline;
  const [shown, setShown] = useState<FindingCounts>(() => countsOf(roll, words) ?? noCounts);
  const lastRun = useRef(0);
  useEffect(() => {
    const had = countsOf(roll, words);
    if (had) {
      findingsRuns.roll = roll;
      setShown(had);
      return;
    }
    let live = true;
    let cancelIdle = () => {};
    // Without a worker the page runs the rules itself when it is next idle.
    const pageRun = () =>
      whenIdle(() => {
        const t0 = performance.now();
        const found = rollCountsOf(roll, timeline);
        lastRun.current = performance.now() - t0;
        findingsRuns.value++;
        findingsRuns.roll = roll;
        setShown(countsWithSpelling(roll, found, words));
      }, lintPauseMs(lastRun.current));
    void pageFindingsClient().then((client) => {
      if (!live) return;
      if (!client) {
        cancelIdle = pageRun();
        return;
      }
      void client.ask(roll, "counts").then((got) => {
        if (!live || !got) return;
        findingsRuns.value++;
        findingsRuns.roll = roll;
        setShown(countsWithSpelling(roll, { counts: got.counts, titledRows: got.titledRows ?? [] }, words));
      });
    });
    return () => {
      live = false;
      cancelIdle();
    };
  }, [roll, timeline, words]);
  return shown;
}

/** The roll's open findings in checklist order, empty groups dropped. */
export function useOpenFindings(roll: Roll, timeline?: Timeline): FindingGroup[] {
  const findings = useRollFindings(roll, timeline);
  return useMemo(() => groupFindings(findings), [findings]);
}

export { findingCounts, type FindingCounts };
