// Test-only entry: mounts the product's preview player alone in the real web
// view on the large benchmark roll (5,000 names), at a chosen frame size, with
// or without shadows, and measures playback: frames drawn and animation frames
// missed; and a bare canvas page of the same sizes as the limit to set beside it.
import { setLineSprites } from "../src/render/lineSprites";
import { createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { measureContext, setMeasureContext, type MeasureContext } from "../src/layout/measure";
import type { Roll } from "../src/model";
import { installAssetReader } from "../src/render/pictures";
import { frameCounter, PreviewPlayer } from "../src/workspace/preview/PreviewPlayer";
import { buildTimeline } from "../src/layout/timeline";
import { drawFrame } from "../src/render/draw";
import { largeRoll } from "./largeRoll";
import tokens from "../src/ui/styles/tokens.css?inline";
import base from "../src/ui/styles/base.css?inline";
import controls from "../src/ui/styles/controls.css?inline";
import previewSheet from "../src/workspace/preview/preview.css?inline";

function rollAt(width: number, height: number, fps: number, shadows: boolean): Roll {
  const roll = largeRoll();
  const styles = Object.fromEntries(
    Object.entries(roll.styles).map(([k, s]) => [
      k,
      shadows
        ? { ...s, shadowColor: "#000000", shadowOpacity: 75, shadowDistance: 7, shadowBlur: 16 }
        : { ...s, shadowColor: undefined },
    ]),
  ) as Roll["styles"];
  return { ...roll, styles, config: { ...roll.config, width, height, fps } };
}

const nextFrame = () => new Promise<number>((r) => requestAnimationFrame(r));

/** What is on the page now: `each` runs before every animation frame counted, `end` takes it away. */
let scene: { each?: () => void; end: () => void } | null = null;

/** Animation frames over `seconds` of the scene on the page, those missed at 60 a second, and the player's frames drawn meanwhile. */
async function count(seconds: number) {
  const each = scene?.each;
  const drawn0 = frameCounter.drawn;
  const ms0 = frameCounter.drawMs;
  const tick0 = frameCounter.tickMs;
  const start = await nextFrame();
  let last = start;
  let frames = 0;
  let missed = 0;
  const period = 1000 / 60;
  while (last - start < seconds * 1000) {
    each?.();
    const now = await nextFrame();
    frames++;
    missed += Math.max(0, Math.round((now - last) / period) - 1);
    last = now;
  }
  const drawn = frameCounter.drawn - drawn0;
  const elapsed = (last - start) / 1000;
  return {
    frames,
    missed,
    elapsed,
    expected: Math.round(elapsed * 60),
    drawn,
    drawMs: (frameCounter.drawMs - ms0) / Math.max(1, drawn),
    tickMs: (frameCounter.tickMs - tick0) / Math.max(1, drawn),
  };
}

function end() {
  scene?.end();
  scene = null;
}

/**
 * Mounts the player on the roll's long scroll and starts it playing; `count`
 * then measures it and `end` pauses and unmounts it. Answers the canvas's
 * backing and shown size and the animation frames a second while paused.
 */
async function playStart(width: number, height: number, fps: number, shadows: boolean, sprites = true) {
  end();
  setLineSprites(sprites);
  if (!measureContext()) setMeasureContext(new OffscreenCanvas(8, 8).getContext("2d") as unknown as MeasureContext);
  installAssetReader();
  if (!document.getElementById("e2e-preview-style")) {
    const el = document.createElement("style");
    el.id = "e2e-preview-style";
    el.textContent = [tokens, base, controls, previewSheet].join("\n");
    document.head.appendChild(el);
  }
  document.getElementById("root")!.style.display = "none";
  let host = document.getElementById("e2e-preview");
  if (!host) {
    host = document.createElement("div");
    host.id = "e2e-preview";
    host.style.cssText = "position:fixed;inset:0;display:flex;";
    document.body.appendChild(host);
  }
  const roll = rollAt(width, height, fps, shadows);
  const t0 = performance.now();
  const timeline = buildTimeline(roll);
  const buildMs = performance.now() - t0;
  const scroll = timeline.segments.find((s) => s.kind === "scroll")!;
  const root: Root = createRoot(host);
  root.render(
    createElement(PreviewPlayer, { roll, timeline, dispatch: () => {}, seekTo: { time: scroll.start + 5, n: 1 } }),
  );
  scene = { end: () => root.unmount() };
  for (let i = 0; i < 30; i++) await nextFrame();
  const canvas = document.querySelector<HTMLCanvasElement>(".pv-canvas")!;
  const box = canvas.getBoundingClientRect();
  const paused = `${canvas.width}x${canvas.height}`;
  const idle0 = await nextFrame();
  let idleFrames = 0;
  while ((await nextFrame()) - idle0 < 1000) idleFrames++;
  window.dispatchEvent(new KeyboardEvent("keydown", { key: " " }));
  for (let i = 0; i < 10; i++) await nextFrame();
  scene.end = () => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "k" }));
    root.unmount();
  };
  return {
    canvas: paused,
    playing: `${canvas.width}x${canvas.height}`,
    shown: `${Math.round(box.width)}x${Math.round(box.height)}`,
    buildMs,
    idleFrames,
  };
}

/** The frame drawer alone on a canvas of the frame's size, for comparison with playback. */
async function drawOnly(width: number, height: number, shadows: boolean, frames: number) {
  if (!measureContext()) setMeasureContext(new OffscreenCanvas(8, 8).getContext("2d") as unknown as MeasureContext);
  const timeline = buildTimeline(rollAt(width, height, 60, shadows));
  const scroll = timeline.segments.find((s) => s.kind === "scroll")!;
  const c = document.createElement("canvas");
  c.width = width;
  c.height = height;
  const ctx = c.getContext("2d")!;
  const f0 = Math.round((scroll.start + 5) * 60);
  const t0 = performance.now();
  for (let i = 0; i < frames; i++) drawFrame(ctx, timeline, f0 + i);
  ctx.getImageData(0, 0, 1, 1);
  return (performance.now() - t0) / frames;
}

interface BareOptions {
  /** The 2D context's read-back hint: true keeps the canvas on the processor. */
  willReadFrequently?: boolean;
}

/**
 * The limit playback is held to: a bare canvas of the given backing and shown
 * size, alone on the page, whose every pixel changes on every animation frame
 * at almost no drawing cost; `count` measures it, `end` takes it away.
 */
async function bareStart(bw: number, bh: number, sw: number, sh: number, options: BareOptions = {}) {
  end();
  document.getElementById("root")!.style.display = "none";
  const host = document.createElement("div");
  host.style.cssText = "position:fixed;inset:0;display:flex;align-items:center;justify-content:center;background:#111;";
  const canvas = document.createElement("canvas");
  canvas.width = bw;
  canvas.height = bh;
  canvas.style.cssText = `display:block;width:${sw}px;height:${sh}px;`;
  host.appendChild(canvas);
  document.body.appendChild(host);
  const ctx = canvas.getContext("2d", { willReadFrequently: options.willReadFrequently ?? false })!;
  let n = 0;
  const paint = () => {
    n++;
    ctx.fillStyle = n % 2 ? "#000000" : "#010101";
    ctx.fillRect(0, 0, bw, bh);
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(bw / 4, (n * 7) % bh, bw / 2, bh / 40);
  };
  scene = {
    each: paint,
    end: () => {
      host.remove();
      // Its pixels go now, not when the collector finds it.
      canvas.width = canvas.height = 0;
    },
  };
  for (let i = 0; i < 30; i++) {
    paint();
    await nextFrame();
  }
  return { canvas: `${bw}x${bh}` };
}

Object.assign(globalThis, { orvanePreview: { playStart, bareStart, count, end, drawOnly } });
