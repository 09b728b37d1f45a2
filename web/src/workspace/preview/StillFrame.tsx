// One still frame of a roll, drawn by the frame drawer at the time of its first
// section: what the version history shows of a revision.
import { useEffect, useRef } from "react";
import { buildTimeline, type Timeline } from "../../layout/timeline";
import type { Roll } from "../../model/roll";
import { drawFrame } from "../../render/draw";
import { ensureFonts, rollFontFamilies } from "../../render/fonts";
import { loadRollImages } from "../../render/pictures";

const maxStillWidth = 1600;

export function stillTime(timeline: Pick<Timeline, "stops">): number {
  return timeline.stops[0]?.time ?? 0;
}

export interface StillFrameProps {
  roll: Roll;
  /** The roll's timeline when the caller has one already. */
  timeline?: Timeline;
  /** Seconds into the roll; the first section's time by default. */
  time?: number;
  className?: string;
}

export function StillFrame({ roll, timeline: given, time, className }: StillFrameProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    let live = true;
    void (async () => {
      await ensureFonts(rollFontFamilies(roll)).catch(() => undefined);
      const pictures = await loadRollImages(roll).catch(() => new Map());
      const el = canvas.current;
      if (!live || !el) return;
      const timeline = given ?? buildTimeline(roll);
      // A still needs no more pixels than the screen shows of it.
      const scale = Math.min(1, maxStillWidth / timeline.width);
      el.width = Math.round(timeline.width * scale);
      el.height = Math.round(timeline.height * scale);
      const ctx = el.getContext("2d");
      if (!ctx) return;
      ctx.fillStyle = roll.config.background ?? "#000000";
      ctx.fillRect(0, 0, el.width, el.height);
      ctx.scale(scale, scale);
      drawFrame(ctx, timeline, Math.round((time ?? stillTime(timeline)) * timeline.fps), pictures);
    })();
    return () => {
      live = false;
    };
  }, [roll, given, time]);
  return (
    <canvas
      ref={canvas}
      className={className}
      style={{ aspectRatio: `${roll.config.width} / ${roll.config.height}` }}
    />
  );
}
