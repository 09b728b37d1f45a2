// The featured band's picture: one frame of a production drawn at full output
// size by the frame drawer, then fitted into the band's canvas (halved with
// high-quality smoothing first, so that a 4K frame stays crisp when small).
import type { Roll } from "../model/roll";
import { buildTimeline, roundHalfUp, timelineFrameCount, type Timeline } from "../layout/timeline";
import { drawFrame, type PictureMap } from "../render/draw";
import { loadRollImages } from "../render/pictures";
import { resampled, type Bitmap } from "../render/resample";
import { loadRollFonts } from "../render/renderRoll";
import { readProduction } from "../store/productions";

export const maxPixelRatio = 2;

/** The frame shown: the first card's stop, else the first stop, else the first frame. */
export function previewFrame(
  timeline: Pick<Timeline, "stops" | "fps" | "totalDuration">,
  roll: Pick<Roll, "blocks">,
): number {
  const cards = new Set(roll.blocks.filter((b) => b.type === "card").map((b) => b.id));
  const stop = timeline.stops.find((s) => cards.has(s.blockId)) ?? timeline.stops[0];
  if (!stop) return 0;
  const frames = timelineFrameCount(timeline);
  return Math.min(frames - 1, Math.max(0, roundHalfUp(stop.time * timeline.fps)));
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The largest box of the frame's shape inside the target, centred, in whole pixels. */
export function fitInside(frameW: number, frameH: number, targetW: number, targetH: number): Box {
  const s = Math.min(targetW / frameW, targetH / frameH);
  const width = Math.max(1, Math.round(frameW * s));
  const height = Math.max(1, Math.round(frameH * s));
  return { x: Math.floor((targetW - width) / 2), y: Math.floor((targetH - height) / 2), width, height };
}

/** The band canvas's pixel size for its element: the device pixel ratio, at most 2. */
export function canvasSize(cssW: number, cssH: number, dpr: number): { width: number; height: number } {
  const r = Math.min(maxPixelRatio, Math.max(1, dpr || 1));
  return { width: Math.max(1, Math.round(cssW * r)), height: Math.max(1, Math.round(cssH * r)) };
}

export interface PreviewTiming {
  duration: number;
  fps: number;
}

export interface BandPreviewDeps {
  read(id: string): Promise<{ roll: Roll }>;
  loadFonts(roll: Roll): Promise<void>;
  timeline(roll: Roll): Timeline;
  pictures(roll: Roll): Promise<PictureMap>;
  surface(
    width: number,
    height: number,
  ): { canvas: Bitmap; context: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D };
}

export class PreviewCancelled extends Error {
  constructor() {
    super("band preview: cancelled");
  }
}

/** What the frame is drawn from: the laid-out roll, its pictures and the frame's number. */
export interface PreparedFrame {
  timeline: Timeline;
  pictures: PictureMap;
  frame: number;
}

/** Reads and lays out the production for its preview frame; throws PreviewCancelled once the band moved on. */
export async function preparePreviewFrame(
  deps: BandPreviewDeps,
  id: string,
  cancelled: () => boolean,
  onTiming?: (t: PreviewTiming) => void,
): Promise<PreparedFrame> {
  const check = () => {
    if (cancelled()) throw new PreviewCancelled();
  };
  const { roll } = await deps.read(id);
  check();
  try {
    await deps.loadFonts(roll);
  } catch {
    // A face that will not load is drawn in the fallback, as the editor draws it; the runtime is still known.
  }
  check();
  const timeline = deps.timeline(roll);
  onTiming?.({ duration: timeline.totalDuration, fps: timeline.fps });
  const pictures = await deps.pictures(roll);
  check();
  return { timeline, pictures, frame: previewFrame(timeline, roll) };
}

/** The prepared frame drawn at the roll's full output size. */
export function drawPrepared(deps: Pick<BandPreviewDeps, "surface">, p: PreparedFrame): Bitmap {
  const { canvas, context } = deps.surface(p.timeline.width, p.timeline.height);
  drawFrame(context, p.timeline, p.frame, p.pictures);
  return canvas;
}

/** Draws the production's preview frame at full size; throws PreviewCancelled once the band moved on. */
export async function drawPreviewFrame(
  deps: BandPreviewDeps,
  id: string,
  cancelled: () => boolean,
  onTiming?: (t: PreviewTiming) => void,
): Promise<Bitmap> {
  return drawPrepared(deps, await preparePreviewFrame(deps, id, cancelled, onTiming));
}

/** The frame fitted into a canvas of that size: the copy to draw and where. */
export function fitFrame(frame: Bitmap, width: number, height: number): { image: CanvasImageSource; box: Box } {
  const box = fitInside(frame.width, frame.height, width, height);
  return { image: resampled(frame, box.width, box.height) ?? frame, box };
}

/** Sizes the band's canvas and draws a fitted copy at its box. */
export function paintFitted(
  target: HTMLCanvasElement,
  size: { width: number; height: number },
  image: CanvasImageSource,
  box: Box,
): void {
  if (target.width !== size.width) target.width = size.width;
  if (target.height !== size.height) target.height = size.height;
  const ctx = target.getContext("2d");
  if (!ctx) return;
  ctx.clearRect(0, 0, size.width, size.height);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(image, box.x, box.y, box.width, box.height);
}

/** Shows a full-size frame in the band's canvas, sized for its element. */
export function showPreviewFrame(
  target: HTMLCanvasElement,
  frame: Bitmap,
  cssW: number,
  cssH: number,
  dpr: number,
): void {
  const size = canvasSize(cssW, cssH, dpr);
  const { image, box } = fitFrame(frame, size.width, size.height);
  paintFitted(target, size, image, box);
}

/** An off-screen canvas of the frame's size, on the page or on a worker. */
export function offscreenSurface(width: number, height: number) {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext("2d");
  if (!context) throw new Error("band preview: no 2D canvas");
  return { canvas, context };
}

export const pagePreviewDeps: BandPreviewDeps = {
  read: readProduction,
  loadFonts: loadRollFonts,
  timeline: (roll) => buildTimeline(roll),
  pictures: loadRollImages,
  surface: offscreenSurface,
};
