import { describe, expect, it } from "vitest";
import { newDefaultRollConfig, type RollConfig } from "../../model";
import {
  formatRuntime,
  gapActions,
  gapLever,
  lockAction,
  nextHold,
  runtimeNote,
  speedActions,
  speedLever,
  type RuntimeMetrics,
} from "./runtime";

const metrics = (p: Partial<RuntimeMetrics> = {}): RuntimeMetrics => ({
  stepPx: 4,
  gapScale: 1,
  hasScroll: true,
  durationSec: 60,
  ...p,
});
const config = (
  height: number,
  speed: RollConfig["speed"] = { kind: "pixelsPerFrame", pixelsPerFrame: 4 },
): RollConfig => ({
  ...newDefaultRollConfig(),
  width: (height * 16) / 9,
  height,
  speed,
});
const speedOf = (actions: ReturnType<typeof speedActions>) => {
  const a = actions.at(-1)!;
  return a.type === "setConfig" ? (a.patch.speed as { pixelsPerFrame: number }).pixelsPerFrame : null;
};

describe("formatRuntime", () => {
  it.each([
    [59.5, "1:00"],
    [3725, "1:02:05"],
    [-3, "0:00"],
    [0.4, "0:00"],
    [605, "10:05"],
    [NaN, "0:00"],
  ])("%s s → %s", (s, text) => expect(formatRuntime(s)).toBe(text));
});

describe("speed lever", () => {
  it("at 2160 steps by even pixels: 6 → 8 faster, 4 slower, and slower stops at 2", () => {
    const m = metrics({ stepPx: 6 });
    expect(speedOf(speedActions(config(2160), m, 1))).toBe(8);
    expect(speedOf(speedActions(config(2160), m, -1))).toBe(4);
    expect(speedLever(2160, metrics({ stepPx: 2 })).canSlower).toBe(false);
    expect(speedLever(2160, metrics({ stepPx: 12 })).canFaster).toBe(false);
    expect(speedLever(2160, m).hint).toMatch(/^Pixels of scroll per frame. Even steps/);
  });

  it("at 1080 the smooth limit is 5 px: 6 px is hot and the note says so", () => {
    const lever = speedLever(1080, metrics({ stepPx: 6 }));
    expect([lever.unit, lever.limit, lever.hot]).toEqual([1, 5, true]);
    expect(speedLever(1080, metrics({ stepPx: 5 })).hot).toBe(false);
    expect(runtimeNote(1080, metrics({ stepPx: 6 }), 0)).toBe("5 px/frame or less is smoothest at 1080p.");
    expect(speedLever(1080, metrics({ stepPx: 1 })).canSlower).toBe(false);
    expect(speedLever(1080, metrics({ stepPx: 11 })).canFaster).toBe(true);
    expect(speedLever(1080, metrics({ stepPx: 12 })).canFaster).toBe(false);
  });

  it("is off without scroll", () => {
    const lever = speedLever(1080, metrics({ hasScroll: false }));
    expect([lever.off, lever.canSlower, lever.canFaster, lever.hint]).toEqual([
      true,
      false,
      false,
      "Nothing scrolls. Card timings set the runtime.",
    ]);
    expect(runtimeNote(1080, metrics({ hasScroll: false }), 3)).toBe(
      "Runs 0:03 over with every card at its shortest hold.",
    );
  });

  it("leaving a target runtime keeps the gap it chose, then sets the speed", () => {
    const actions = speedActions(
      config(1080, { kind: "targetRuntime", seconds: 90 }),
      metrics({ stepPx: 3, gapScale: 1.37 }),
      1,
    );
    expect(actions).toEqual([
      { type: "setLayout", patch: { gapScale: 1.37 } },
      { type: "setConfig", patch: { speed: { kind: "pixelsPerFrame", pixelsPerFrame: 4 } } },
    ]);
  });
});

describe("gap and hold levers", () => {
  it("steps the gap by 5 % between 0.5 and 2", () => {
    const last = (a: ReturnType<typeof gapActions>) => a.at(-1);
    expect(last(gapActions(config(1080), metrics({ gapScale: 1 }), 1))).toEqual({
      type: "setLayout",
      patch: { gapScale: 1.05 },
    });
    expect(last(gapActions(config(1080), metrics({ gapScale: 0.52 }), -1))).toEqual({
      type: "setLayout",
      patch: { gapScale: 0.5 },
    });
    expect(gapLever(metrics({ gapScale: 0.5 })).canTighter).toBe(false);
    expect(gapLever(metrics({ gapScale: 2 })).canLooser).toBe(false);
    expect(gapLever(metrics({ gapScale: 1.125 })).value).toBe("1.13×");
  });

  it("holds move by half seconds, never below 0", () => {
    expect([nextHold(3, 1), nextHold(0.3, -1), nextHold(2.25, -1)]).toEqual([3.5, 0, 1.8]);
  });

  it("locking a cards-only roll of 83.4 s sets 84; unlocking clears it", () => {
    expect(lockAction(false, 83.4)).toEqual({ type: "setFitTo", seconds: 84 });
    expect(lockAction(false, 84)).toEqual({ type: "setFitTo", seconds: 84 });
    expect(lockAction(true, 84)).toEqual({ type: "setFitTo", seconds: undefined });
  });
});
