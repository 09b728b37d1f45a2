// Pictures drawn at whole device pixels from copies resampled to exactly that
// size, halving first so that strongly reduced logos stay sharp.

import type { DrawContext } from "./context";

export type Bitmap = CanvasImageSource & { readonly width: number; readonly height: number };
export type Crop = [number, number, number, number];

type Surface = OffscreenCanvas | HTMLCanvasElement;

const cacheLimit = 4;
const cache = new WeakMap<object, Map<string, Surface>>();

export function offscreenAvailable(): boolean {
  return typeof OffscreenCanvas !== "undefined" || typeof document !== "undefined";
}

function surface(w: number, h: number): Surface | null {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(w, h);
  if (typeof document === "undefined") return null;
  const c = document.createElement("canvas");
  c.width = w;
  c.height = h;
  return c;
}

/** The sizes a picture passes through on its way to the target: halvings, then the target. */
export function halvingPlan(w: number, h: number, tw: number, th: number): [number, number][] {
  const plan: [number, number][] = [];
  while (w >= 2 * tw && h >= 2 * th) {
    w = Math.ceil(w / 2);
    h = Math.ceil(h / 2);
    plan.push([w, h]);
  }
  plan.push([tw, th]);
  return plan;
}

function cropRect(bmp: Bitmap, crop: Crop): [number, number, number, number] {
  const W = bmp.width;
  const H = bmp.height;
  const x = Math.min(W - 1, Math.max(0, Math.round(crop[0] * W)));
  const y = Math.min(H - 1, Math.max(0, Math.round(crop[1] * H)));
  const w = Math.max(1, Math.min(W - x, Math.round(crop[2] * W)));
  const h = Math.max(1, Math.min(H - y, Math.round(crop[3] * H)));
  return [x, y, w, h];
}

function smoothed(s: Surface): OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null {
  const c = s.getContext("2d") as OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null;
  if (!c) return null;
  c.imageSmoothingEnabled = true;
  c.imageSmoothingQuality = "high";
  return c;
}

function makeCopy(bmp: Bitmap, tw: number, th: number, crop: Crop | undefined): Surface | null {
  let src: CanvasImageSource = bmp;
  let w = bmp.width;
  let h = bmp.height;
  if (crop) {
    const [x, y, cw, ch] = cropRect(bmp, crop);
    const cut = surface(cw, ch);
    const c = cut && smoothed(cut);
    if (!cut || !c) return null;
    c.drawImage(bmp, x, y, cw, ch, 0, 0, cw, ch);
    src = cut;
    w = cw;
    h = ch;
  }
  let out: Surface | null = null;
  for (const [nw, nh] of halvingPlan(w, h, tw, th)) {
    const next = surface(nw, nh);
    const c = next && smoothed(next);
    if (!next || !c) return null;
    c.drawImage(src, 0, 0, w, h, 0, 0, nw, nh);
    src = next;
    out = next;
    w = nw;
    h = nh;
  }
  return out;
}

export function resampled(bmp: Bitmap, tw: number, th: number, crop?: Crop): CanvasImageSource | null {
  if (!crop && bmp.width === tw && bmp.height === th) return bmp;
  const key = `${tw}x${th}${crop ? ":" + crop.map((v) => v.toFixed(4)).join(",") : ""}`;
  let sizes = cache.get(bmp);
  const hit = sizes?.get(key);
  if (hit) return hit;
  const made = makeCopy(bmp, tw, th, crop);
  if (!made) return null;
  if (!sizes) {
    sizes = new Map();
    cache.set(bmp, sizes);
  }
  sizes.set(key, made);
  if (sizes.size > cacheLimit) sizes.delete(sizes.keys().next().value!);
  return made;
}

function clipRounded(ctx: DrawContext, x: number, y: number, w: number, h: number, r: number): void {
  if (r > 0 && typeof ctx.roundRect === "function") {
    ctx.beginPath();
    ctx.roundRect(x, y, w, h, r);
    ctx.clip();
  }
}

export function drawPicture(
  ctx: DrawContext,
  bmp: Bitmap,
  x: number,
  y: number,
  w: number,
  h: number,
  radius: number,
  crop: Crop | undefined,
): void {
  const m = typeof ctx.getTransform === "function" ? ctx.getTransform() : null;
  if (!m || m.b !== 0 || m.c !== 0 || !offscreenAvailable()) {
    ctx.save();
    clipRounded(ctx, x, y, w, h, radius);
    if (crop) {
      const [sx, sy, sw, sh] = cropRect(bmp, crop);
      ctx.drawImage(bmp, sx, sy, sw, sh, x, y, w, h);
    } else ctx.drawImage(bmp, x, y, w, h);
    ctx.restore();
    return;
  }
  const dx = Math.round(m.a * x + m.e);
  const dy = Math.round(m.d * y + m.f);
  const dw = Math.round(m.a * w);
  const dh = Math.round(m.d * h);
  if (dw < 1 || dh < 1) return;
  const copy = resampled(bmp, dw, dh, crop);
  if (!copy) return;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  clipRounded(ctx, dx, dy, dw, dh, Math.min(radius * m.a, dw / 2, dh / 2));
  ctx.drawImage(copy, dx, dy);
  ctx.restore();
}
