// The runtime bar's rules: the runtime text, the speed, gap and hold levers
// with their limits, and the actions each button sends.
import type { RollAction } from "../../edit/actionTypes";
import { formatRuntime } from "../../model/labels";
import type { RollConfig } from "../../model/roll";
import { maxScrollSpeed, nudgeScrollSpeed, scrollSpeedStep } from "../../model/speed";

export { formatRuntime };

export interface RuntimeMetrics {
  stepPx: number;
  gapScale: number;
  hasScroll: boolean;
  durationSec: number;
}

export const largestSpeed = 12;
export const gapStepPercent = 5;
export const holdStep = 0.5;

export const runtimeTexts = {
  runtimeScroll: "Set by Speed and Gap.",
  runtimeLocked: "The cards' holds share out to land this runtime. Pinned holds stay put.",
  runtimeCards: "Set by the card timings. Lock it to hold the cards to this runtime.",
  lock: "Hold the cards to this runtime",
  lockScroll: "Only a roll of cards can be locked to a runtime.",
  speedEven: "Pixels of scroll per frame. Even steps at 4K keep half-size copies steady.",
  speedWhole: "Pixels of scroll per frame. Whole numbers keep type steady.",
  gap: "Scales every vertical gap. Type size never changes.",
  noScroll: "Nothing scrolls. Card timings set the runtime.",
  hold: "How long the selected card holds, in seconds.",
  holdNoCard: "Select a card to set its hold.",
  allCards: "Every card holds this long, cards set by hand included.",
  allCardsLocked: "Every card holds this long, cards set by hand included. The runtime is no longer locked.",
  scopeLocked: "All cards unlocks the runtime.",
} as const;

export interface SpeedLever {
  unit: 1 | 2;
  limit: number;
  value: string;
  off: boolean;
  hot: boolean;
  canSlower: boolean;
  canFaster: boolean;
  hint: string;
}

export function speedLever(height: number, m: RuntimeMetrics): SpeedLever {
  const unit = scrollSpeedStep(height);
  const limit = Math.floor(maxScrollSpeed(height) / unit) * unit;
  return {
    unit,
    limit,
    value: `${m.stepPx} px/f`,
    off: !m.hasScroll,
    hot: m.hasScroll && m.stepPx > limit,
    canSlower: m.hasScroll && m.stepPx > unit,
    canFaster: m.hasScroll && nudgeScrollSpeed(m.stepPx, 1, height) <= largestSpeed,
    hint: m.hasScroll ? (unit === 2 ? runtimeTexts.speedEven : runtimeTexts.speedWhole) : runtimeTexts.noScroll,
  };
}

export interface GapLever {
  value: string;
  off: boolean;
  canTighter: boolean;
  canLooser: boolean;
}

export function gapLever(m: RuntimeMetrics): GapLever {
  return {
    value: `${Number(m.gapScale.toFixed(2))}×`,
    off: !m.hasScroll,
    canTighter: m.hasScroll && m.gapScale > 0.5 + 1e-9,
    canLooser: m.hasScroll && m.gapScale < 2 - 1e-9,
  };
}

const targetMode = (config: RollConfig) => config.speed.kind !== "pixelsPerFrame";

/** The speed after one nudge; in target-runtime mode the gap it chose is kept first. */
export function speedActions(config: RollConfig, m: RuntimeMetrics, dir: 1 | -1): RollAction[] {
  const unit = scrollSpeedStep(config.height);
  const next = Math.min(largestSpeed, Math.max(unit, Math.round(nudgeScrollSpeed(m.stepPx, dir, config.height))));
  const out: RollAction[] = [];
  if (targetMode(config)) out.push({ type: "setLayout", patch: { gapScale: m.gapScale } });
  out.push({ type: "setConfig", patch: { speed: { kind: "pixelsPerFrame", pixelsPerFrame: next } } });
  return out;
}

export function gapActions(config: RollConfig, m: RuntimeMetrics, dir: 1 | -1): RollAction[] {
  const pct = Math.round(m.gapScale * 100) + dir * gapStepPercent;
  const out: RollAction[] = [];
  if (targetMode(config))
    out.push({ type: "setConfig", patch: { speed: { kind: "pixelsPerFrame", pixelsPerFrame: m.stepPx } } });
  out.push({ type: "setLayout", patch: { gapScale: Math.min(2, Math.max(0.5, pct / 100)) } });
  return out;
}

/** Locking holds the cards to the present runtime, rounded up to whole seconds. */
export function lockAction(locked: boolean, durationSec: number): RollAction {
  return locked
    ? { type: "setFitTo", seconds: undefined }
    : { type: "setFitTo", seconds: Math.ceil(durationSec - 1e-9) };
}

export function nextHold(hold: number, dir: 1 | -1): number {
  return Math.max(0, Math.round((hold + dir * holdStep) * 10) / 10);
}

export function isLocked(m: RuntimeMetrics, fitSeconds: number | null): boolean {
  return !m.hasScroll && fitSeconds !== null && fitSeconds > 0;
}

export function runtimeHint(m: RuntimeMetrics, locked: boolean): string {
  if (m.hasScroll) return runtimeTexts.runtimeScroll;
  return locked ? runtimeTexts.runtimeLocked : runtimeTexts.runtimeCards;
}

/** The line under the bar: a hot speed, or cards that cannot land a locked runtime. */
export function runtimeNote(height: number, m: RuntimeMetrics, missSeconds: number): string {
  const speed = speedLever(height, m);
  if (m.hasScroll && speed.hot) return `${speed.limit} px/frame or less is smoothest at ${height}p.`;
  if (!m.hasScroll && missSeconds > 0)
    return `Runs ${formatRuntime(missSeconds)} over with every card at its shortest hold.`;
  return "";
}
