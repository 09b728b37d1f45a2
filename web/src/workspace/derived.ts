// What the editor derives from the roll on every change: the timeline (which
// lays the whole roll out, on the layout worker where there is one), the card
// pages of each block, the credit map and the runtime bar's inputs.
import { useEffect, useMemo, useState } from "react";
import { buildTimeline, type Timeline } from "../layout/timeline";
import type { Roll } from "../model/roll";
import { pageLayoutClient } from "../rules/findingsClient";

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

export function deriveEditor(roll: Roll, timeline: Timeline = buildTimeline(roll)): EditorDerived {
  deriveRuns.value++;
  return {
    roll,
    timeline,
    cardPages: cardPagesOf(timeline),
    creditMap: creditMapOf(roll),
    runtime: {
      durationSec: timeline.totalDuration,
      stepPx: timeline.stepPx,
      gapScale: timeline.gapScale,
      hasScroll: timeline.hasScroll,
      fit: { seconds: roll.fitTo ?? null, missSeconds: timeline.fit?.missSeconds ?? 0 },
    },
  };
}

const offPage = typeof Worker !== "undefined" && typeof OffscreenCanvas !== "undefined";

/**
 * The derived values of the settled roll. The timeline of each roll after the
 * first is laid out on the layout worker, so the page is not held while a large
 * roll is laid out; the last values stand until the new ones come, and a newer
 * roll drops one still waiting. Where no worker can be made, on the page.
 */
export function useDerived(settled: Roll): EditorDerived {
  const [worked, setWorked] = useState<EditorDerived | null>(null);
  const hasWorked = worked !== null;
  const onPage = useMemo(() => (offPage && hasWorked ? null : deriveEditor(settled)), [settled, hasWorked]);
  useEffect(() => {
    if (!offPage) return;
    let live = true;
    void pageLayoutClient()
      .then((client) => client?.timeline(settled))
      .then((timeline) => {
        if (live && timeline) setWorked(deriveEditor(settled, timeline));
      });
    return () => {
      live = false;
    };
  }, [settled]);
  return onPage ?? worked!;
}
