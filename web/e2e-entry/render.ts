// Test-only entry: the product's render driver with probes that the window
// tests and the render benchmark run inside the real web view.
import { buildNewRoll, newRollConfig, type Roll } from "../src/model";
import { measureContext, setMeasureContext, type MeasureContext } from "../src/layout/measure";
import { buildTimeline, timelineFrameCount, type Timeline } from "../src/layout/timeline";
import { drawFrame, type PictureMap } from "../src/render/draw";
import { loadRollImages } from "../src/render/pictures";
import type { FrameSource, FrameThreads } from "../src/render/frameWire";
import { isBusy, isRendering } from "../src/shell/busy";
import { frameSliceCount } from "../src/shell/nativeBridge";
import {
  pageRenderDeps,
  renderRoll,
  type RenderDeps,
  type RenderProgress,
  createRenderRoll,
  writesInFlight,
} from "../src/render/renderRoll";
import { gradientPicture } from "./gradientPicture";

type TemplateKind = "full" | "simple" | "episode" | "episodeSimple";

interface RollSpec {
  kind: TemplateKind;
  width: number;
  height: number;
  fps: number;
  seconds: number;
  /** A soft-edged picture pinned to the last card, so that pictures are compared too. */
  picture?: boolean;
}

let current: { roll: Roll; timeline: Timeline; pictures: PictureMap } | null = null;

function useCanvasMeasuring(): void {
  if (measureContext()) return;
  const c = new OffscreenCanvas(8, 8).getContext("2d");
  if (c) setMeasureContext(c as unknown as MeasureContext);
}

/** A starter-template roll whose speed is set so that it runs `seconds`. */
function templateRoll(spec: RollSpec): Roll {
  const config = {
    ...newRollConfig("film"),
    width: spec.width,
    height: spec.height,
    fps: spec.fps,
    background: "#000000",
  };
  const roll = buildNewRoll({ config, kind: spec.kind });
  roll.config = { ...roll.config, speed: { kind: "targetRuntime", seconds: spec.seconds } };
  return roll;
}

/** A picture whose alpha runs from clear to solid across it, as a data URL. */
const softPicture = () =>
  gradientPicture({ width: 96, height: 48, from: "rgba(255, 160, 40, 0)", to: "rgba(40, 200, 255, 1)" });

async function pinPicture(roll: Roll): Promise<void> {
  const card = roll.blocks.filter((b) => b.type === "card").at(-1);
  if (!card) return;
  card.pictures = [{ id: "soft", src: await softPicture(), imgWidth: 96, imgHeight: 48, height: 160, x: 0.5, y: 0 }];
}

async function prepare(spec: RollSpec) {
  useCanvasMeasuring();
  const roll = templateRoll(spec);
  if (spec.picture) await pinPicture(roll);
  const timeline = buildTimeline(roll);
  current = { roll, timeline, pictures: await loadRollImages(roll) };
  return { roll, timeline };
}

/** Frames worth comparing: the first, the last card before the scroll at full opacity and the scroll with its content mid-screen. */
function picks(t: Timeline) {
  const out: { label: string; frame: number }[] = [{ label: "first", frame: 0 }];
  const cards = t.segments.filter((s) => s.kind === "card");
  const card = cards[cards.length - 1];
  if (card && card.kind === "card") {
    const p = card.phases;
    out.push({ label: "card", frame: Math.round(card.start * t.fps) + p.before + p.fadeIn + Math.floor(p.hold / 2) });
  }
  const scroll = t.segments.find((s) => s.kind === "scroll");
  if (scroll && scroll.kind === "scroll" && scroll.layout.lines.length > 0) {
    const ys = scroll.layout.lines.map((l) => l.y);
    const middle = (Math.min(...ys) + Math.max(...ys)) / 2;
    const local = Math.max(0, middle - t.height / 2) / scroll.pps;
    out.push({
      label: "mid-scroll",
      frame:
        Math.round(scroll.start * t.fps) + Math.min(Math.round(local * t.fps), Math.round(scroll.duration * t.fps) - 1),
    });
  }
  return out;
}

async function plan(spec: RollSpec) {
  const { timeline } = await prepare(spec);
  return {
    total: timelineFrameCount(timeline),
    kinds: timeline.segments.map((s) => s.kind),
    runtime: timeline.runtime,
    picks: picks(timeline),
  };
}

interface RenderSpec extends RollSpec {
  outDir: string;
  basename: string;
  formats: string[];
  timecode?: string | null;
  /** Cancel once this many frames have been reported. */
  cancelAfter?: number;
  /** Render without a progress callback (and so without previews). */
  quiet?: boolean;
  /** Benchmarks: render only `frames` frames of the roll, starting at frame `from`. */
  window?: { from: number; frames: number };
}

/** The page's render road, limited to a window of the roll's frames when asked. */
function windowed(base: RenderDeps, window: RenderSpec["window"]): RenderDeps {
  if (!window) return base;
  return {
    ...base,
    timeline: (roll) => ({ ...base.timeline(roll), totalDuration: window.frames / roll.config.fps }),
    draw: (ctx, t, f, p) => base.draw(ctx, t, f + window.from, p),
    frameThreads: async () =>
      wrapFrames(await base.frameThreads?.(), (source) => ({
        ...source,
        frame: (i, want) => source.frame(i, want, i + window.from),
      })),
  };
}

/** The same threads, their frames seen through `wrap`. */
function wrapFrames(threads: FrameThreads | null | undefined, wrap: (s: FrameSource) => FrameSource) {
  if (!threads) return null;
  return {
    close: () => threads.close(),
    frames: (...a: Parameters<FrameThreads["frames"]>) => {
      const source = threads.frames(...a);
      return source && wrap(source);
    },
  };
}

async function blobSize(b: Blob): Promise<[number, number]> {
  const bmp = await createImageBitmap(b);
  const size: [number, number] = [bmp.width, bmp.height];
  bmp.close();
  return size;
}

async function runRender(
  spec: RenderSpec,
  render = spec.window ? createRenderRoll(windowed(pageRenderDeps, spec.window)) : renderRoll,
) {
  await prepare(spec);
  const { roll } = current!;
  const phases: string[] = [];
  let reports = 0;
  let previews = 0;
  let lastPreview: Blob | undefined;
  let lastPreviewAt = -1;
  let lastRender: RenderProgress | undefined;
  let busyDuring = false;
  const onProgress = (p: RenderProgress) => {
    if (phases[phases.length - 1] !== p.phase) phases.push(p.phase);
    if (p.phase === "render") {
      reports++;
      lastRender = p;
      busyDuring ||= isBusy() && isRendering();
    }
    if (p.preview) {
      previews++;
      lastPreview = p.preview;
      lastPreviewAt = p.frame;
    }
  };
  const cancelAfter = spec.cancelAfter;
  const started = performance.now();
  try {
    const outputs = await render(
      roll,
      spec.outDir,
      spec.basename,
      spec.formats,
      spec.quiet ? undefined : onProgress,
      () => cancelAfter !== undefined && reports >= cancelAfter,
      spec.timecode ?? null,
    );
    const ms = performance.now() - started;
    return {
      outputs,
      ms,
      phases,
      reports,
      previews,
      lastPreviewSize: lastPreview ? await blobSize(lastPreview) : null,
      lastPreviewAt,
      lastReport: lastRender
        ? { frame: lastRender.frame, total: lastRender.total, preview: !!lastRender.preview }
        : null,
      busyDuring,
      busyAfter: isBusy() || isRendering(),
    };
  } catch (e) {
    return {
      error: e instanceof Error ? e.message : String(e),
      name: e instanceof Error ? e.name : null,
      reports,
      busyAfter: isBusy() || isRendering(),
    };
  }
}

function frameCanvas(width: number, height: number) {
  const canvas = new OffscreenCanvas(width, height);
  return { canvas, ctx: canvas.getContext("2d", { willReadFrequently: true })! };
}

/** One frame of the last prepared roll drawn as the preview draws it, as PNG (base64). */
async function framePng(frame: number): Promise<string> {
  const { timeline, pictures } = current!;
  const { canvas, ctx } = frameCanvas(timeline.width, timeline.height);
  drawFrame(ctx, timeline, frame, pictures);
  const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: "image/png" })).arrayBuffer());
  let binary = "";
  for (let i = 0; i < bytes.length; i += 32768) binary += String.fromCharCode(...bytes.subarray(i, i + 32768));
  return btoa(binary);
}

/** Frames per second of drawing plus read-back alone, over a window of the roll's frames. */
async function drawAlone(spec: RollSpec, window: { from: number; frames: number }) {
  const { timeline } = await prepare(spec);
  const { ctx } = frameCanvas(timeline.width, timeline.height);
  const n = window.frames;
  let sink = 0;
  const started = performance.now();
  for (let i = 0; i < n; i++) {
    drawFrame(ctx, timeline, i + window.from, current!.pictures);
    sink += ctx.getImageData(0, 0, timeline.width, timeline.height).data[0];
  }
  const ms = performance.now() - started;
  return { frames: n, fps: (n * 1000) / ms, sink };
}

/**
 * Frames per second of the page-to-host channel alone: frame-sized raw bodies
 * to the frame command under a session that is not running, so the host reads
 * each body on its task threads as it reads frames and then drops it; one
 * frame at a time, as one request or as `slices` requests sent together (as
 * the bridge sends frames), with `inFlight` frames outstanding.
 */
async function channelAlone(width: number, height: number, frames: number, slices = 1, inFlight = 1) {
  const body = new Uint8Array(width * height * 4).fill(7);
  const step = Math.ceil(body.length / slices);
  const headers = (k: number): Record<string, string> => ({
    "Content-Type": "application/octet-stream",
    index: "0",
    session: "0",
    ...(slices > 1 ? { slice: String(k), slices: String(slices) } : {}),
  });
  let posting = 0;
  const post = (part: Uint8Array<ArrayBuffer>, k: number) => {
    const t0 = performance.now();
    const sent = fetch("/ipc/write_frame", { method: "POST", headers: headers(k), body: part });
    posting += performance.now() - t0;
    return sent;
  };
  const send = () =>
    Promise.all(Array.from({ length: slices }, (_, k) => post(body.subarray(k * step, (k + 1) * step), k)));
  await send();
  posting = 0;
  const started = performance.now();
  const outstanding: Promise<unknown>[] = [];
  for (let i = 0; i < frames; i++) {
    if (outstanding.length >= inFlight) await outstanding.shift();
    outstanding.push(send());
  }
  await Promise.all(outstanding);
  const fps = (frames * 1000) / (performance.now() - started);
  return { fps, gbps: (fps * body.length) / 1e9, postMs: posting / frames };
}

/** Milliseconds a frame of each page-side step before the channel: read-back and a copy of its bytes. */
function pageStages(width: number, height: number, frames: number) {
  const { ctx } = frameCanvas(width, height);
  ctx.fillStyle = "#336699";
  ctx.fillRect(0, 0, width, height);
  let sink = 0;
  let t0 = performance.now();
  const read: Uint8ClampedArray[] = [];
  for (let i = 0; i < frames; i++) read.push(ctx.getImageData(0, 0, width, height).data);
  const readMs = (performance.now() - t0) / frames;
  t0 = performance.now();
  for (const px of read) sink += new Uint8Array(px).length;
  const copyMs = (performance.now() - t0) / frames;
  return { readMs, copyMs, sink };
}

/**
 * The whole road with each stage timed: milliseconds summed over the frames,
 * and `startMs`, from the call to the first frame sent.
 */
async function timedRender(spec: RenderSpec) {
  const spent = { draw: 0, pixels: 0, write: 0, writes: 0, waited: 0, worker: false, startMs: 0 };
  let firstSent = NaN;
  const base = pageRenderDeps;
  const deps: RenderDeps = {
    ...base,
    // Drawn on workers: the page's share is the wait for each frame to come.
    frameThreads: async () =>
      wrapFrames(await base.frameThreads?.(), (source) => {
        spent.worker = true;
        return {
          ...source,
          async frame(i, want, drawn) {
            const t0 = performance.now();
            try {
              return await source.frame(i, want, drawn);
            } finally {
              spent.waited += performance.now() - t0;
            }
          },
        };
      }),
    draw(ctx, t, f, p) {
      const t0 = performance.now();
      base.draw(ctx, t, f, p);
      spent.draw += performance.now() - t0;
    },
    frameSurface(w, h) {
      const s = base.frameSurface(w, h);
      return {
        ...s,
        pixels() {
          const t0 = performance.now();
          const px = s.pixels();
          spent.pixels += performance.now() - t0;
          return px;
        },
      };
    },
    bridge: {
      ...base.bridge,
      async writeFrame(session, index, bytes) {
        const t0 = performance.now();
        if (Number.isNaN(firstSent)) firstSent = t0;
        try {
          return await base.bridge.writeFrame(session, index, bytes);
        } finally {
          spent.write += performance.now() - t0;
          spent.writes++;
        }
      },
    },
  };
  const r = await runRender(spec, createRenderRoll(windowed(deps, spec.window)));
  if (r.ms !== undefined) spent.startMs = r.ms - (performance.now() - firstSent);
  return { ...r, spent };
}

(globalThis as Record<string, unknown>).orvaneRender = {
  timedRender,
  plan,
  render: (spec: RenderSpec) => runRender(spec),
  framePng,
  drawAlone,
  channelAlone,
  pageStages,
  sliceCount: (bytes: number) => frameSliceCount(bytes),
  writesInFlight: () => writesInFlight,
};
