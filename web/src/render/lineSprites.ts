// Shadowed text lines drawn once into a sprite and copied from it afterwards.
// A blurred shadow costs the canvas far more than a copy, and a scrolling roll
// shows each line in hundreds of frames at the same place within a pixel: the
// copy lands on whole device pixels, so it gives the pixels of drawing again.
import { defaultShadowBlur, hasShadow, hasStroke, shadowOffset, type TextStyle } from "../model";
import { fontsGeneration } from "../layout/measure";
import { textMeasurer } from "../layout/measurer";
import type { LayoutLine } from "../layout/types";
import type { DrawContext } from "./context";

/** Whether the frame's canvas is drawn by the processor (read back for renders), as far as it says. */
function readBack(ctx: DrawContext): boolean {
  const attrs = (ctx as { getContextAttributes?: () => { willReadFrequently?: boolean } }).getContextAttributes?.();
  return attrs?.willReadFrequently !== false;
}

interface Sprite {
  canvas: OffscreenCanvas;
  /** Device pixels from the whole pixel of the line's anchor to the sprite's corner. */
  dx: number;
  dy: number;
  bytes: number;
}

/** Memory the sprites may hold; the least recently drawn go first past it. */
const budgetBytes = 192 * 1024 * 1024;
/** Larger lines are drawn directly. */
const maxSide = 8192;
const maxArea = 16 * 1024 * 1024;

const sprites = new Map<string, Sprite>();
/** Sprites made since the page started, for tests and benchmarks. */
export const spriteCounter = { made: 0 };
let heldBytes = 0;
let generation = -1;
let enabled = true;
const styleKeys = new WeakMap<TextStyle, string>();

/** Benchmarks and tests: draw every shadowed line directly when off. */
export function setLineSprites(on: boolean): void {
  enabled = on;
  forgetLineSprites();
}

/** Contexts whose lines may land within an eighth of a device pixel of their place. */
const loose = new WeakSet<object>();
/** Sprites a line has at most on a loose context, at its quarters of a pixel. */
const looseSteps = 4;

/**
 * Playback: a scroll at a scale that is not whole puts a line at a new
 * fraction of a pixel on every frame, so exact places would make a sprite a
 * line a frame; loose places reuse four.
 */
export function setLooseSprites(ctx: DrawContext, on: boolean): void {
  if (on) loose.add(ctx);
  else loose.delete(ctx);
}

export function forgetLineSprites(): void {
  sprites.clear();
  heldBytes = 0;
}

function styleKey(ts: TextStyle): string {
  let key = styleKeys.get(ts);
  if (key === undefined) {
    key = JSON.stringify(ts, Object.keys(ts).sort());
    styleKeys.set(ts, key);
  }
  return key;
}

/**
 * A device coordinate as its whole pixel and the fraction within it: exact
 * but for float noise, which must not split one place into two sprites; or
 * loose, to the nearest quarter.
 */
function place(v: number, isLoose: boolean): [number, number] {
  const whole = Math.floor(v);
  const steps = isLoose ? looseSteps : 1e6;
  const f = Math.round((v - whole) * steps) / steps;
  return f >= 1 ? [whole + 1, 0] : [whole, f];
}

/**
 * Draws a shadowed line through its sprite; false when it cannot (no
 * off-screen canvas, a rotated or skewed transform, a line too large), and the
 * caller then draws it directly.
 */
export function drawLineSprite(
  ctx: DrawContext,
  line: LayoutLine,
  y: number,
  draw: (target: DrawContext) => void,
): boolean {
  if (!enabled || typeof OffscreenCanvas !== "function" || typeof ctx.getTransform !== "function") return false;
  const ts = line.ts;
  if (!hasShadow(ts)) return false;
  const m = ctx.getTransform();
  if (m.b !== 0 || m.c !== 0 || m.a <= 0 || m.d <= 0) return false;
  if (generation !== fontsGeneration()) {
    forgetLineSprites();
    generation = fontsGeneration();
  }
  const [ix, fx] = place(m.a * line.anchorX + m.e, loose.has(ctx));
  const [iy, fy] = place(m.d * y + m.f, loose.has(ctx));
  const key = `${readBack(ctx) ? "c" : "g"}\u0000${styleKey(ts)}\u0000${line.text}\u0000${line.align}\u0000${line.lineHeight}\u0000${m.a}\u0000${m.d}\u0000${fx}\u0000${fy}`;
  let sprite = sprites.get(key);
  if (sprite) {
    // Most recently drawn last, so the oldest go first.
    sprites.delete(key);
    sprites.set(key, sprite);
  } else {
    const made = makeSprite(line, y, ts, m.a, m.d, fx, fy, readBack(ctx), draw);
    if (!made) return false;
    sprite = made;
    spriteCounter.made++;
    sprites.set(key, sprite);
    heldBytes += sprite.bytes;
    for (const [k, s] of sprites) {
      if (heldBytes <= budgetBytes || s === sprite) break;
      sprites.delete(k);
      heldBytes -= s.bytes;
    }
  }
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(sprite.canvas, ix + sprite.dx, iy + sprite.dy);
  ctx.restore();
  return true;
}

function makeSprite(
  line: LayoutLine,
  y: number,
  ts: TextStyle,
  sx: number,
  sy: number,
  fx: number,
  fy: number,
  cpu: boolean,
  draw: (target: DrawContext) => void,
): Sprite | null {
  const blur = ts.shadowBlur ?? defaultShadowBlur;
  const off = shadowOffset(ts);
  const stroke = hasStroke(ts) ? 2 * (ts.strokeWidth ?? 0) : 0;
  // Room for overhanging glyphs, the stroke, the shadow's offset and its blur.
  const reach = ts.fontSize + stroke + 3 * blur;
  const w = textMeasurer.measureText(line.text, ts);
  const left = line.align === "center" ? -w / 2 : line.align === "gutter-right" ? -w : 0;
  const x0 = Math.floor(fx + sx * (left - reach - Math.max(0, -off.x))) - 1;
  const x1 = Math.ceil(fx + sx * (left + w + reach + Math.max(0, off.x))) + 1;
  const y0 = Math.floor(fy + sy * (-reach - Math.max(0, -off.y))) - 1;
  const y1 = Math.ceil(fy + sy * (line.lineHeight + reach + Math.max(0, off.y))) + 1;
  const width = x1 - x0;
  const height = y1 - y0;
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || width * height > maxArea) return null;
  const canvas = new OffscreenCanvas(width, height);
  // Drawn where the frame is: a copy between the processor and the graphics card costs more than it saves.
  const sctx = canvas.getContext("2d", { willReadFrequently: cpu }) as OffscreenCanvasRenderingContext2D | null;
  if (!sctx) return null;
  // The line's anchor at the same place within its device pixel as on the frame.
  sctx.setTransform(sx, 0, 0, sy, fx - x0 - sx * line.anchorX, fy - y0 - sy * y);
  sctx.textBaseline = "alphabetic";
  draw(sctx);
  return { canvas, dx: x0, dy: y0, bytes: width * height * 4 };
}
