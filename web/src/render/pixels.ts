// Pictures as their straight RGBA bytes. This is what crosses between the page
// and a worker, never a bitmap: this web view's canvases may sit on the
// graphics card, and a bitmap made on one thread and used on another can take
// the whole page down.
import type { Bitmap } from "./resample";

export interface Pixels {
  width: number;
  height: number;
  bytes: Uint8ClampedArray<ArrayBuffer>;
}

/** A picture's pixels, read through a canvas on the processor. */
export function pixelsOf(image: Bitmap): Pixels {
  const { width, height } = image;
  const ctx = new OffscreenCanvas(width, height).getContext("2d", { willReadFrequently: true })!;
  ctx.drawImage(image, 0, 0);
  return { width, height, bytes: ctx.getImageData(0, 0, width, height).data };
}

export function imageDataOf(p: Pixels): ImageData {
  return new ImageData(p.bytes, p.width, p.height);
}

/** The pixels on a canvas of this thread's own, kept on the processor. */
export function canvasOf(p: Pixels): OffscreenCanvas {
  const canvas = new OffscreenCanvas(p.width, p.height);
  canvas.getContext("2d", { willReadFrequently: true })!.putImageData(imageDataOf(p), 0, 0);
  return canvas;
}
