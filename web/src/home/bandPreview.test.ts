import { describe, expect, it, vi } from "vitest";
import { newBlock, newRollConfig, type Roll } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import { buildTimeline } from "../layout/timeline";
import {
  canvasSize,
  drawPreviewFrame,
  fitInside,
  PreviewCancelled,
  previewFrame,
  type BandPreviewDeps,
} from "./bandPreview";

describe("which frame", () => {
  const roll = buildNewRoll({ config: newRollConfig("film"), kind: "full" });

  it("takes the first card's stop, at mid-hold", () => {
    const timeline = buildTimeline(roll);
    const card = roll.blocks.find((b) => b.type === "card")!;
    const stop = timeline.stops.find((s) => s.blockId === card.id)!;
    expect(previewFrame(timeline, roll)).toBe(Math.floor(stop.time * timeline.fps + 0.5));
  });

  it.each([
    ["no card: the first stop", [{ time: 2, blockId: "x" }], 48],
    ["no stops: frame 0", [], 0],
    ["a stop past the end is clamped", [{ time: 99, blockId: "x" }], 239],
  ])("%s", (_, stops, frame) => {
    expect(previewFrame({ stops, fps: 24, totalDuration: 10 }, { blocks: [newBlock("pairs")] })).toBe(frame);
  });
});

describe("fitting", () => {
  it.each([
    [4096, 1716, 600, 300, { x: 0, y: 24, width: 600, height: 251 }],
    [3840, 2160, 400, 400, { x: 0, y: 87, width: 400, height: 225 }],
    [1080, 1920, 800, 450, { x: 273, y: 0, width: 253, height: 450 }],
  ])("%d × %d into %d × %d", (fw, fh, tw, th, box) => {
    expect(fitInside(fw, fh, tw, th)).toEqual(box);
  });

  it("sizes the canvas by the pixel ratio, at most 2", () => {
    expect(canvasSize(300, 150, 1)).toEqual({ width: 300, height: 150 });
    expect(canvasSize(300, 150, 1.5)).toEqual({ width: 450, height: 225 });
    expect(canvasSize(300, 150, 3)).toEqual({ width: 600, height: 300 });
  });
});

describe("drawing", () => {
  function deps(roll: Roll, gate?: Promise<void>): BandPreviewDeps & { surface: ReturnType<typeof vi.fn> } {
    const ctx = { clearRect: vi.fn() };
    return {
      read: async () => ({ roll }),
      loadFonts: async () => {
        await gate;
      },
      timeline: () => ({ ...buildTimeline(roll), segments: [] }),
      pictures: async () => new Map(),
      surface: vi.fn((width: number, height: number) => ({
        canvas: { width, height } as never,
        context: ctx as never,
      })),
    };
  }

  it("draws at the roll's full output size and reports the timing", async () => {
    const roll = buildNewRoll({ config: newRollConfig("season"), kind: "episode" });
    const d = deps(roll);
    const timing = vi.fn();
    const frame = await drawPreviewFrame(d, "p1", () => false, timing);
    expect([frame.width, frame.height]).toEqual([3840, 2160]);
    expect(timing).toHaveBeenCalledWith({ duration: expect.any(Number), fps: 24 });
  });

  it("stops without drawing once cancelled", async () => {
    const roll = buildNewRoll({ config: newRollConfig("film"), kind: "simple" });
    let open!: () => void;
    const d = deps(roll, new Promise<void>((r) => (open = r)));
    let cancelled = false;
    const run = drawPreviewFrame(d, "p1", () => cancelled);
    cancelled = true;
    open();
    await expect(run).rejects.toBeInstanceOf(PreviewCancelled);
    expect(d.surface).not.toHaveBeenCalled();
  });
});
