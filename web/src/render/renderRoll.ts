// The interface's half of an export: make sure the encoder is there, lay the
// roll out once, draw every frame off screen exactly as the preview does and
// stream its pixels to the native session, three writes in flight while the
// next frames are drawn (on workers where there are any), with progress and a
// small preview picture.
import type { Roll } from "../model";
import { buildTimeline, roundHalfUp, timelineFrameCount, type Timeline } from "../layout/timeline";
import { nativeBridge, type Begun, type ScaledCopy } from "../shell/nativeBridge";
import { renderCounter, runBusy } from "../shell/busy";
import type { DrawContext } from "./context";
import { drawFrame, type PictureMap } from "./draw";
import { ensureFonts, pageFaceSources, rollFontFamilies } from "./fonts";
import type { DrawnFrame, FrameSource, FrameThreads } from "./frameWire";
import { loadRollImages } from "./pictures";

export const encoderDownloadText = "Downloading the encoder · first export only";
export const previewEvery = 200;
export const previewMaxWidth = 1280;
export const cancelPollEvery = 200;
/** Frames sent at once: the next travel while the one before still does; the session takes as many and keeps their order. */
export const writesInFlight = 3;

export type RenderPhase = "encoder" | "render" | "finalize";

export interface RenderProgress {
  frame: number;
  total: number;
  phase: RenderPhase;
  preview?: Blob;
}

export interface RenderedOutput {
  format: string;
  path: string;
}

export class RenderCancelled extends Error {
  constructor() {
    super("Render canceled.");
    this.name = "RenderCancelled";
  }
}

/** The roll's frame rate as the session takes it: a numerator over a denominator. */
export function fpsToRational(fps: number): { fpsNum: number; fpsDen: number } {
  const rounded = Math.round(fps * 1000) / 1000;
  const known: Record<string, [number, number]> = {
    "23.976": [24000, 1001],
    "29.97": [30000, 1001],
    "47.952": [48000, 1001],
    "59.94": [60000, 1001],
  };
  const hit = known[String(rounded)];
  if (hit) return { fpsNum: hit[0], fpsDen: hit[1] };
  if (Number.isInteger(rounded)) return { fpsNum: rounded, fpsDen: 1 };
  return { fpsNum: Math.round(fps * 1000), fpsDen: 1000 };
}

export function previewSize(width: number, height: number): { width: number; height: number } {
  const w = Math.min(previewMaxWidth, width);
  return { width: w, height: Math.max(1, roundHalfUp((height * w) / width)) };
}

/** What the driver needs of the host. */
export interface RenderBridge {
  ffmpegReady(): Promise<boolean>;
  ensureFfmpeg(): Promise<unknown>;
  cancelFfmpegDownload(): Promise<unknown>;
  beginExport(
    outDir: string,
    basename: string,
    width: number,
    height: number,
    fpsNum: number,
    fpsDen: number,
    formats: string[],
    timecode: string | null,
    frames: number | null,
    scaled?: readonly ScaledCopy[],
  ): Promise<Begun>;
  writeFrame(session: number, index: number, bytes: Uint8ClampedArray): Promise<unknown>;
  finishExport(session: number): Promise<string[]>;
  abortExport(session: number): Promise<unknown>;
}

/** The full-size canvas every frame is drawn on. */
export interface FrameSurface {
  context: DrawContext;
  /** The canvas itself, for drawing it scaled into the preview. */
  image: CanvasImageSource;
  /** The whole frame's RGBA bytes, a fresh array each call. */
  pixels(): Uint8ClampedArray;
}

/** The small canvas progress pictures are made on. */
export interface PreviewSurface {
  /** Clears it and draws the frame surface scaled into it, or puts pixels already at its size. */
  show(frame: CanvasImageSource | ImageData): void;
  png(): Promise<Blob>;
  /** Lets go of what the surface holds once the render ends. */
  close?(): void;
}

export interface RenderDeps {
  bridge: RenderBridge;
  now(): number;
  every(ms: number, tick: () => void): () => void;
  loadFonts(roll: Roll): Promise<void>;
  loadPictures(roll: Roll): Promise<PictureMap>;
  timeline(roll: Roll): Timeline;
  draw(ctx: DrawContext, timeline: Timeline, frame: number, pictures: PictureMap): void;
  frameSurface(width: number, height: number): FrameSurface;
  previewSurface(width: number, height: number): PreviewSurface;
  /**
   * Threads that draw the frames off the page's thread, started as the render
   * starts, or null where there can be none (the page then draws the frames).
   */
  frameThreads?(): Promise<FrameThreads | null>;
}

/** Frames drawn on the page, each as it is asked for. */
function pageFrames(deps: RenderDeps, timeline: Timeline, pictures: PictureMap, roll: Roll): FrameSource {
  const surface = deps.frameSurface(roll.config.width, roll.config.height);
  return {
    ahead: 0,
    async frame(index, wantPicture, drawn = index): Promise<DrawnFrame> {
      deps.draw(surface.context, timeline, drawn, pictures);
      const picture = wantPicture() ? surface.image : undefined;
      return { bytes: surface.pixels(), picture };
    },
    close() {},
  };
}

export type IsCancelled = () => boolean;

/** Makes sure the encoder is installed; a download can be cancelled through the flag. */
export async function ensureEncoder(
  deps: Pick<RenderDeps, "bridge" | "every">,
  needEncoder: () => void,
  isCancelled: IsCancelled = () => false,
): Promise<void> {
  const { bridge } = deps;
  if (await bridge.ffmpegReady()) return;
  needEncoder();
  // Sent on every tick while the flag is up: a download that had not started yet is caught too.
  const stop = deps.every(cancelPollEvery, () => {
    if (isCancelled()) bridge.cancelFfmpegDownload().catch(() => {});
  });
  try {
    await bridge.ensureFfmpeg();
  } catch (e) {
    if (isCancelled()) throw new RenderCancelled();
    throw e;
  } finally {
    stop();
  }
  if (isCancelled()) throw new RenderCancelled();
}

type WriteOutcome = { failed: false } | { failed: true; error: unknown };

/** One render as it was asked for. */
interface RenderJob {
  roll: Roll;
  outDir: string;
  basename: string;
  formats: string[];
  onProgress: ((p: RenderProgress) => void) | undefined;
  isCancelled: IsCancelled;
  timecode: string | null;
  scaled: readonly ScaledCopy[];
}

async function renderWith(deps: RenderDeps, job: RenderJob): Promise<RenderedOutput[]> {
  // The drawing threads start first: their own start overlaps the encoder's check and the roll's layout.
  const threads = (deps.frameThreads?.() ?? Promise.resolve(null)).catch(() => null);
  try {
    return await renderFrames(deps, threads, job);
  } finally {
    (await threads)?.close();
  }
}

async function renderFrames(
  deps: RenderDeps,
  threads: Promise<FrameThreads | null>,
  { roll, outDir, basename, formats, onProgress, isCancelled, timecode, scaled }: RenderJob,
): Promise<RenderedOutput[]> {
  const report = (p: RenderProgress) => onProgress?.(p);
  await ensureEncoder(deps, () => report({ frame: 0, total: 0, phase: "encoder" }), isCancelled);

  const { width, height } = roll.config;
  await deps.loadFonts(roll);
  const timeline = deps.timeline(roll);
  const total = timelineFrameCount(timeline);
  const pictures = await deps.loadPictures(roll);
  const small = previewSize(width, height);
  const preview = deps.previewSurface(small.width, small.height);
  const { fpsNum, fpsDen } = fpsToRational(roll.config.fps);
  let source: FrameSource | null = null;

  try {
    const frames = (source =
      (await threads)?.frames(timeline, pictures, small) ?? pageFrames(deps, timeline, pictures, roll));
    const begun = await deps.bridge.beginExport(
      outDir,
      basename,
      width,
      height,
      fpsNum,
      fpsDen,
      formats,
      timecode,
      total,
      scaled,
    );
    const session = begun.session;

    // Writes under way, oldest first; each settles, failed or not, before the render ends.
    const writing: Promise<WriteOutcome>[] = [];
    const settleWrites = async (keep: number): Promise<WriteOutcome> => {
      while (writing.length > keep) {
        const w = await writing.shift()!;
        if (w.failed) return w;
      }
      return { failed: false };
    };
    let pending: Blob | undefined;
    let lastConversion: Promise<void> | null = null;
    // A picture still converting holds the next one back (the last frame's
    // excepted), so that on a busy machine conversions never pile up beside
    // the frames and take their processor.
    let converting = false;
    let taken = 0;
    const takePending = () => {
      const p = pending;
      pending = undefined;
      return p;
    };
    // Frames asked for and not yet sent: the drawing runs ahead of the sending where it can.
    const asked: Promise<DrawnFrame>[] = [];
    let lastPreview = -Infinity;
    const wantPicture = (index: number) => () => {
      const last = index === total - 1;
      if (!onProgress || (!last && (converting || deps.now() - lastPreview <= previewEvery))) return false;
      lastPreview = deps.now();
      return true;
    };
    try {
      for (let i = 0, next = 0; i < total; i++) {
        for (; next < total && next <= i + frames.ahead; next++) {
          const drawn = frames.frame(next, wantPicture(next));
          drawn.catch(() => {});
          asked.push(drawn);
        }
        const { bytes, picture } = await asked.shift()!;
        if (isCancelled()) throw new RenderCancelled();
        if (picture) {
          preview.show(picture);
          const id = ++taken;
          converting = true;
          lastConversion = preview
            .png()
            .then(
              (png) => {
                pending = png;
              },
              () => {},
            )
            .finally(() => {
              if (id === taken) converting = false;
            });
        }
        const previous = await settleWrites(writesInFlight - 1);
        if (previous.failed) throw previous.error;
        writing.push(
          deps.bridge.writeFrame(session, i, bytes).then(
            () => ({ failed: false }) as WriteOutcome,
            (error: unknown) => ({ failed: true, error }) as WriteOutcome,
          ),
        );
        report({ frame: i, total, phase: "render", preview: takePending() });
      }
      const lastWrite = await settleWrites(0);
      if (lastWrite.failed) throw lastWrite.error;
      // The last frame's picture is always asked for; the closing record carries it.
      if (lastConversion) await lastConversion;
      report({ frame: total, total, phase: "render", preview: takePending() });
      report({ frame: total, total, phase: "finalize" });
      const paths = await deps.bridge.finishExport(session);
      return [
        ...formats.map((format, k) => ({ format, path: paths[k] })),
        ...scaled.map((_, k) => ({ format: "h264", path: paths[formats.length + k] })),
      ];
    } catch (e) {
      // Nothing is left in flight when the session is aborted.
      await Promise.all(writing.splice(0));
      await deps.bridge.abortExport(session).catch(() => {});
      throw e;
    }
  } finally {
    source?.close();
    preview.close?.();
  }
}

function offscreen(width: number, height: number): OffscreenCanvas | HTMLCanvasElement {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(width, height);
  const el = document.createElement("canvas");
  el.width = width;
  el.height = height;
  return el;
}

type Canvas2D = OffscreenCanvas | HTMLCanvasElement;

function context2d(canvas: Canvas2D, options?: CanvasRenderingContext2DSettings): DrawContext {
  const ctx = canvas.getContext("2d", options) as DrawContext | null;
  if (!ctx) throw new Error("render: no 2D canvas");
  return ctx;
}

function pageFrameSurface(width: number, height: number): FrameSurface {
  const canvas = offscreen(width, height);
  // Every frame is read back, so the pixels stay on the CPU.
  const context = context2d(canvas, { willReadFrequently: true });
  return { image: canvas, context, pixels: () => context.getImageData(0, 0, width, height).data };
}

// PNG encoding of a preview takes tens of milliseconds; a small worker does it
// so that the frames keep coming. Where no worker can be made, the page does it.
// It is handed the picture's pixels, never a bitmap: one drawn on the page's
// thread and used on another can take this web view's page down.
const previewWorkerSource = `
onmessage = async (e) => {
  const { id, width, height, bytes } = e.data;
  try {
    const canvas = new OffscreenCanvas(width, height);
    canvas.getContext("2d", { willReadFrequently: true }).putImageData(new ImageData(bytes, width, height), 0, 0);
    postMessage({ id, png: await canvas.convertToBlob({ type: "image/png" }) });
  } catch (err) {
    postMessage({ id, error: String(err) });
  }
};`;

function previewWorker(): Worker | null {
  if (
    typeof Worker === "undefined" ||
    typeof OffscreenCanvas === "undefined" ||
    typeof URL.createObjectURL !== "function"
  )
    return null;
  try {
    const url = URL.createObjectURL(new Blob([previewWorkerSource], { type: "text/javascript" }));
    const worker = new Worker(url);
    URL.revokeObjectURL(url);
    return worker;
  } catch {
    return null;
  }
}

function canvasPng(canvas: Canvas2D): Promise<Blob> {
  if ("convertToBlob" in canvas) return canvas.convertToBlob({ type: "image/png" });
  return new Promise((resolve, reject) =>
    canvas.toBlob((b) => (b ? resolve(b) : reject(new Error("render: no preview"))), "image/png"),
  );
}

function pagePreviewSurface(width: number, height: number): PreviewSurface {
  const canvas = offscreen(width, height);
  // Its pixels are read for every picture taken, so they stay on the processor.
  const ctx = context2d(canvas, { willReadFrequently: true });
  ctx.imageSmoothingQuality = "medium";
  const worker = typeof OffscreenCanvas !== "undefined" && canvas instanceof OffscreenCanvas ? previewWorker() : null;
  const waiting = new Map<number, { resolve: (b: Blob) => void; reject: (e: unknown) => void }>();
  let next = 0;
  if (worker) {
    worker.onmessage = (e: MessageEvent<{ id: number; png?: Blob; error?: string }>) => {
      const w = waiting.get(e.data.id);
      waiting.delete(e.data.id);
      if (e.data.png) w?.resolve(e.data.png);
      else w?.reject(new Error(e.data.error ?? "render: no preview"));
    };
  }
  return {
    show(frame) {
      if (typeof ImageData !== "undefined" && frame instanceof ImageData) {
        ctx.putImageData(frame, 0, 0);
        return;
      }
      ctx.clearRect(0, 0, width, height);
      ctx.drawImage(frame as CanvasImageSource, 0, 0, width, height);
    },
    png() {
      if (!worker) return canvasPng(canvas);
      const bytes = ctx.getImageData(0, 0, width, height).data;
      const id = next++;
      return new Promise<Blob>((resolve, reject) => {
        waiting.set(id, { resolve, reject });
        worker.postMessage({ id, width, height, bytes }, [bytes.buffer]);
      });
    },
    close() {
      worker?.terminate();
      for (const w of waiting.values()) w.reject(new Error("render: preview closed"));
      waiting.clear();
    },
  };
}

// Drawing and reading back a frame take the page's thread longer than sending
// it: workers draw, so that the page only sends. Where no worker can be made
// (the tests' Node and jsdom) the page draws too.
async function frameWorkersHere(): Promise<FrameThreads | null> {
  if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") return null;
  const [{ makeFrameWorker }, { startFrameWorkers }] = await Promise.all([
    import("./frameWorkerFactory"),
    import("./frameClient"),
  ]);
  return startFrameWorkers(makeFrameWorker, pageFaceSources);
}

/** Loads the roll's families and waits for the page's fonts to settle. */
export async function loadRollFonts(roll: Roll): Promise<void> {
  await ensureFonts(rollFontFamilies(roll));
  if (typeof document !== "undefined" && document.fonts) await document.fonts.ready;
}

export const pageRenderDeps: RenderDeps = {
  bridge: nativeBridge,
  now: () => performance.now(),
  every(ms, tick) {
    const id = setInterval(tick, ms);
    return () => clearInterval(id);
  },
  loadFonts: loadRollFonts,
  loadPictures: loadRollImages,
  timeline: (roll) => buildTimeline(roll),
  draw: (ctx, timeline, frame, pictures) => drawFrame(ctx, timeline, frame, pictures),
  frameSurface: pageFrameSurface,
  previewSurface: pagePreviewSurface,
  frameThreads: frameWorkersHere,
};

/**
 * Renders the roll into one session holding every requested format, then the
 * scaled H.264 copies of the same frames, in that order.
 */
export function createRenderRoll(deps: RenderDeps) {
  return async function renderRoll(
    roll: Roll,
    outDir: string,
    basename: string,
    formats: string[],
    onProgress?: (p: RenderProgress) => void,
    isCancelled: IsCancelled = () => false,
    timecode: string | null = null,
    scaled: readonly ScaledCopy[] = [],
  ): Promise<RenderedOutput[]> {
    const lower = renderCounter.raise();
    try {
      return await runBusy(() =>
        renderWith(deps, { roll, outDir, basename, formats, onProgress, isCancelled, timecode, scaled }),
      );
    } finally {
      lower();
    }
  };
}

export const renderRoll = createRenderRoll(pageRenderDeps);
