// Scroll speed in whole pixels per frame of the output height. Tall even
// heights move in steps of two pixels so that interlaced and halved proxies
// keep whole-pixel steps.

export type PictureKind = "animated" | "documentary";

export const maxRescaledSpeed = 12;

// Float products like 0.1 × 2160 / 24 land a hair off the exact value.
const EPS = 1e-9;

export function scrollSpeedStep(height: number): 1 | 2 {
  return height >= 1440 && height % 2 === 0 ? 2 : 1;
}

export function maxScrollSpeed(height: number): number {
  return Math.max(2, Math.round((5 * height) / 1080));
}

export function scrollSpeedFactor(pictureKind?: string): number {
  return pictureKind === "documentary" ? 0.081 : 0.095;
}

function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

export function defaultScrollSpeed(height: number, fps: number, pictureKind?: string): number {
  const max = maxScrollSpeed(height);
  if (scrollSpeedStep(height) === 1) {
    const v = (scrollSpeedFactor(pictureKind) * height) / Math.max(1, fps);
    // Halves round down here.
    return clamp(Math.ceil(v - 0.5 - EPS), 1, max);
  }
  const factor = pictureKind === "documentary" ? 0.081 : 0.1;
  const r = (factor * height) / Math.max(1, Math.round(fps));
  const lower = Math.max(2, 2 * Math.floor(r / 2 + EPS));
  const upper = lower + 2;
  const pick = upper - r < r - lower - EPS ? upper : lower;
  return clamp(pick, 2, 2 * Math.floor(max / 2));
}

export function nudgeScrollSpeed(speed: number, direction: number, height: number): number {
  if (scrollSpeedStep(height) === 1) return Math.max(1, speed + direction);
  const next = direction > 0 ? (Math.floor(speed / 2) + 1) * 2 : (Math.ceil(speed / 2) - 1) * 2;
  return Math.max(2, next);
}

export function rescaleScrollSpeed(speed: number, fromHeight: number, toHeight: number): number {
  const step = scrollSpeedStep(toHeight);
  if (!(fromHeight > 0)) return clamp(speed, step, maxRescaledSpeed);
  const scaled = step * Math.round((speed * toHeight) / fromHeight / step);
  return clamp(scaled, step, maxRescaledSpeed);
}
