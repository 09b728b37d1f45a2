// What the editor derives from the roll on every change: the timeline (which
// lays the whole roll out, on the layout worker where there is one), the card
// pages of each block, the credit map and the runtime bar's inputs.
import { startTransition, useEffect, useMemo, useRef, useState } from "react";
import { buildTimeline, type Timeline } from "../layout/timeline";
import type { Roll } from "../model/roll";
import { loadedClients, pageLayoutClient } from "../rules/findingsClient";
import type { RollListener } from "./useRollHistory";

export interface CardPages {
  count: number;
  perCard: number;
  overflows: boolean;
}

export interface CreditEntry {
  blockId: string;
  name: string;
  role: string;
}

export interface RuntimeInputs {
  durationSec: number;
  stepPx: number;
  gapScale: number;
  hasScroll: boolean;
  fit: { seconds: number | null; missSeconds: number };
}

export interface EditorDerived {
  /** The roll these values were derived from. */
  roll: Roll;
  timeline: Timeline;
  cardPages: Record<string, CardPages>;
  creditMap: Map<string, CreditEntry>;
  runtime: RuntimeInputs;
}

export function cardPagesOf(timeline: Timeline): Record<string, CardPages> {
  const out: Record<string, CardPages> = {};
  for (const s of timeline.segments) {
    if (s.kind !== "card") continue;
    const p = (out[s.blockId] ??= { count: 0, perCard: 0, overflows: false });
    p.count = Math.max(p.count, s.page.count);
    p.perCard = Math.max(p.perCard, s.page.units);
    p.overflows ||= s.page.overflows;
  }
  return out;
}

export function creditMapOf(roll: Roll): Map<string, CreditEntry> {
  const map = new Map<string, CreditEntry>();
  for (const b of roll.blocks) {
    if (b.type === "pairs") for (const r of b.rows) map.set(r.id, { blockId: b.id, name: r.name, role: r.role });
    else if (b.type === "names") for (const r of b.rows) map.set(r.id, { blockId: b.id, name: r.name, role: "" });
  }
  return map;
}

/** Runs of the derivation, for the editor benchmark. */
export const deriveRuns = { value: 0 };

const samePages = (a: CardPages | undefined, b: CardPages) =>
  a !== undefined && a.count === b.count && a.perCard === b.perCard && a.overflows === b.overflows;

// The values that did not change are the ones derived before, so that what
// draws them (a section's card pages, the runtime bar) need not draw again.
function keptPages(now: Record<string, CardPages>, before?: Record<string, CardPages>): Record<string, CardPages> {
  if (!before) return now;
  let same = Object.keys(now).length === Object.keys(before).length;
  for (const id of Object.keys(now)) {
    if (samePages(before[id], now[id])) now[id] = before[id];
    else same = false;
  }
  return same ? before : now;
}

function keptRuntime(now: RuntimeInputs, before?: RuntimeInputs): RuntimeInputs {
  if (!before) return now;
  const same =
    now.durationSec === before.durationSec &&
    now.stepPx === before.stepPx &&
    now.gapScale === before.gapScale &&
    now.hasScroll === before.hasScroll &&
    now.fit.seconds === before.fit.seconds &&
    now.fit.missSeconds === before.fit.missSeconds;
  return same ? before : now;
}

/** The editor's derived values of a roll; those equal to `before`'s are `before`'s own. */
export function deriveEditor(
  roll: Roll,
  timeline: Timeline = buildTimeline(roll),
  before?: EditorDerived,
): EditorDerived {
  deriveRuns.value++;
  // Nothing on the editor's screen reads the credit map of every roll: it is made when asked for.
  let credits: Map<string, CreditEntry> | undefined;
  return {
    roll,
    timeline,
    cardPages: keptPages(cardPagesOf(timeline), before?.cardPages),
    get creditMap() {
      return (credits ??= creditMapOf(roll));
    },
    runtime: keptRuntime(
      {
        durationSec: timeline.totalDuration,
        stepPx: timeline.stepPx,
        gapScale: timeline.gapScale,
        hasScroll: timeline.hasScroll,
        fit: { seconds: roll.fitTo ?? null, missSeconds: timeline.fit?.missSeconds ?? 0 },
      },
      before?.runtime,
    ),
  };
}

/** Whether derived work goes to workers here (not in the tests' Node and jsdom). */
export const offPage = typeof Worker !== "undefined" && typeof OffscreenCanvas !== "undefined";

/** Without workers: how long the roll holds still before the page lays it out again. */
const derivePauseMs = 150;

// Rolls the page lays out itself on opening: the starter rolls and their like
// take less than a frame. A larger roll opens on its look with nothing in it
// and takes its first layout from the layout worker as well.
const pageCredits = 400;

function credits(roll: Roll): number {
  let n = 0;
  for (const b of roll.blocks) n += "rows" in b ? b.rows.length : "lines" in b ? b.lines.length : 1;
  return n;
}

/**
 * `value`, or while `paused` the value it had when the pause began. Kept in a
 * ref set after each commit, not in state set while rendering: that would run
 * the whole editor's render twice on every keystroke.
 */
export function useHeldWhilePaused<T>(value: T, paused: boolean): T {
  const before = useRef(value);
  useEffect(() => {
    if (!paused) before.current = value;
  });
  return paused ? before.current : value;
}

/**
 * Without workers: the derived values of the roll once it has held still for a
 * moment (laying out a large roll takes longer than a keystroke, so the layout
 * follows a burst of typing instead of holding up each key), never while `paused`.
 */
function usePageDerived(roll: Roll, paused: boolean): EditorDerived {
  const [settled, setSettled] = useState(roll);
  useEffect(() => {
    if (roll === settled || paused) return;
    const timer = setTimeout(() => startTransition(() => setSettled(roll)), derivePauseMs);
    return () => clearTimeout(timer);
  }, [roll, settled, paused]);
  return useMemo(() => deriveEditor(settled), [settled]);
}

/**
 * With workers: every roll goes to the layout worker as it comes, and a newer
 * roll stops a stale layout there. The values of the roll before stand until
 * the new ones come, so a burst of typing takes its layout once it pauses.
 * While `paused` the last roll before the pause stays the one laid out.
 */
function useWorkedDerived(roll: Roll, paused: boolean, early?: RollListener): EditorDerived {
  if (early) early.current = paused || !offPage ? null : sendEarly;
  const target = useHeldWhilePaused(roll, paused);
  const [first] = useState(() =>
    credits(roll) > pageCredits
      ? { derived: deriveEditor(roll, buildTimeline({ ...roll, blocks: [] })), laidOut: false }
      : { derived: deriveEditor(roll), laidOut: true },
  );
  const [worked, setWorked] = useState<EditorDerived | null>(null);
  useEffect(() => {
    // The roll laid out here on opening (again after undoing back to it) shows its own values; it
    // still goes to the worker, which so starts and is sent only the changes of the next roll.
    const warm = first.laidOut && first.derived.roll === target;
    if (warm) setWorked(null);
    let live = !warm;
    void pageLayoutClient()
      .then((client) => (client ? client.timeline(target) : warm ? null : buildTimeline(target)))
      .then((timeline) => {
        if (live && timeline)
          startTransition(() => setWorked((before) => deriveEditor(target, timeline, before ?? first.derived)));
      });
    return () => {
      live = false;
    };
  }, [target, first]);
  return worked ?? first.derived;
}

// A roll sent to the workers as it is dispatched, before the page has drawn it:
// the layout and the counts the editor asks for once it has are then under way.
function sendEarly(roll: Roll): void {
  const { layout, findings } = loadedClients();
  void layout?.timeline(roll);
  void findings?.ask(roll, "counts");
}

/** The listener the editor's history tells of each new roll, for `useDerived` to send it on early. */
export function useEarlyRolls(): RollListener {
  return useState<RollListener>(() => ({ current: null }))[0];
}

/**
 * The derived values of the roll, laid out on the layout worker where there is
 * one; `early`, given to the roll's history too, sends each roll on as it comes.
 */
export const useDerived: (roll: Roll, paused?: boolean, early?: RollListener) => EditorDerived = offPage
  ? (roll, paused = false, early) => useWorkedDerived(roll, paused, early)
  : (roll, paused = false) => usePageDerived(roll, paused);
