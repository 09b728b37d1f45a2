// Logo treatment on plain RGBA pixels: key the logo out of a flat background,
// recolour it to a tone, find its visible ink, and even the sizes of a row of
// logos. No canvas here; the picture store feeds and reads the pixels. The
// image keys that name a treatment are model arithmetic (model/logoKeys).
import { defaultToneColor, hexColor, type LogoTreatment } from "../model";

export {
  defaultToneColor,
  evenSizeFactors,
  logoTreatment,
  parseTreatedKey,
  treatedImageKey,
  treatedKeyMark,
} from "../model";
export type { LogoTreatment, TreatmentTone } from "../model";

// ------------------------------------------------------------ keying

type RGB = [number, number, number];

function borderIndices(width: number, height: number): number[] {
  const out: number[] = [];
  if (width <= 0 || height <= 0) return out;
  for (let x = 0; x < width; x++) out.push(x);
  if (height > 1) for (let x = 0; x < width; x++) out.push((height - 1) * width + x);
  for (let y = 1; y < height - 1; y++) {
    out.push(y * width);
    if (width > 1) out.push(y * width + width - 1);
  }
  return out;
}

function distanceTo(px: Uint8ClampedArray | Uint8Array, i: number, bg: RGB): number {
  const r = px[i * 4] - bg[0];
  const g = px[i * 4 + 1] - bg[1];
  const b = px[i * 4 + 2] - bg[2];
  return Math.sqrt(r * r + g * g + b * b);
}

/** The flat background colour of the picture's border, or null when there is none to key. */
export function findBackground(px: Uint8ClampedArray | Uint8Array, width: number, height: number): RGB | null {
  const border = borderIndices(width, height);
  if (border.length === 0) return null;
  let clear = 0;
  for (const i of border) if (px[i * 4 + 3] < 250) clear++;
  if (clear > border.length / 2) return null;
  const bg: number[] = [];
  for (let c = 0; c < 3; c++) {
    const channel = border.map((i) => px[i * 4 + c]).sort((a, b) => a - b);
    bg.push(channel[Math.floor(channel.length / 2)]);
  }
  const colour = bg as RGB;
  let near = 0;
  for (const i of border) if (distanceTo(px, i, colour) <= 48) near++;
  return near >= 0.85 * border.length ? colour : null;
}

/** Marks pixels with a background pixel within `r` in each direction (a (2r+1)² square). */
function nearMask(bg: Uint8Array, width: number, height: number, r: number): Uint8Array {
  const rows = new Uint8Array(bg.length);
  for (let y = 0; y < height; y++) {
    const row = y * width;
    let count = 0;
    for (let x = 0; x < Math.min(width, r); x++) count += bg[row + x];
    for (let x = 0; x < width; x++) {
      if (x + r < width) count += bg[row + x + r];
      if (x - r - 1 >= 0) count -= bg[row + x - r - 1];
      rows[row + x] = count > 0 ? 1 : 0;
    }
  }
  const out = new Uint8Array(bg.length);
  for (let x = 0; x < width; x++) {
    let count = 0;
    for (let y = 0; y < Math.min(height, r); y++) count += rows[y * width + x];
    for (let y = 0; y < height; y++) {
      if (y + r < height) count += rows[(y + r) * width + x];
      if (y - r - 1 >= 0) count -= rows[(y - r - 1) * width + x];
      out[y * width + x] = count > 0 ? 1 : 0;
    }
  }
  return out;
}

/** Keys the border's flat background out of the pixels, in place. False when there was none. */
export function keyBackground(px: Uint8ClampedArray | Uint8Array, width: number, height: number): boolean {
  const bgColour = findBackground(px, width, height);
  if (!bgColour) return false;
  const [br, bgg, bb] = bgColour;
  const n = width * height;

  const border = borderIndices(width, height);
  const borderDist = border.map((i) => distanceTo(px, i, bgColour)).sort((a, b) => a - b);
  const d95 = borderDist.length ? borderDist[Math.min(borderDist.length - 1, Math.floor(0.95 * borderDist.length))] : 0;
  const threshold = Math.min(32, Math.max(3, 1.5 * d95 + 2));
  const threshold2 = threshold * threshold;

  const bg = new Uint8Array(n);
  const bins = new Uint32Array(443);
  let ink = 0;
  for (let i = 0, o = 0; i < n; i++, o += 4) {
    const r = px[o] - br;
    const g = px[o + 1] - bgg;
    const b = px[o + 2] - bb;
    const d2 = r * r + g * g + b * b;
    if (d2 < threshold2) {
      bg[i] = 1;
    } else {
      const d = Math.sqrt(d2);
      bins[d >= 441.5 ? 442 : Math.round(d)]++;
      ink++;
    }
  }
  let level = 442;
  for (let b = 442, sum = 0; b >= 0; b--) {
    sum += bins[b];
    if (sum >= 0.05 * ink) {
      level = b;
      break;
    }
  }
  const inkLevel = Math.max(64, level);
  const softFloor = inkLevel / 2;

  // Distances are worked out again only around the edge; a background pixel
  // counts as 0, as no edge search can pick it (every other pixel is farther).
  const dist = (j: number) => {
    if (bg[j]) return 0;
    const o = j * 4;
    const r = px[o] - br;
    const g = px[o + 1] - bgg;
    const b = px[o + 2] - bb;
    return Math.sqrt(r * r + g * g + b * b);
  };
  // Edge pixels read the picture as it was: their results are applied last.
  const near = nearMask(bg, width, height, 2);
  const edges: number[] = [];
  const values: number[] = [];
  for (let i = 0; i < n; i++) {
    if (bg[i] || !near[i]) continue;
    const x = i % width;
    const y = (i - x) / width;
    let best = i;
    let bestD = dist(i);
    for (let yy = Math.max(0, y - 3); yy <= Math.min(height - 1, y + 3); yy++) {
      for (let xx = Math.max(0, x - 3); xx <= Math.min(width - 1, x + 3); xx++) {
        const j = yy * width + xx;
        if (j === i) continue;
        const d = dist(j);
        if (d > bestD) {
          best = j;
          bestD = d;
        }
      }
    }
    edges.push(i);
    if (bestD < 0.3 * inkLevel) {
      values.push(px[i * 4], px[i * 4 + 1], px[i * 4 + 2], 0);
      continue;
    }
    let dot = 0;
    for (let c = 0; c < 3; c++) dot += (px[i * 4 + c] - bgColour[c]) * (px[best * 4 + c] - bgColour[c]);
    const coverage = Math.min(1, Math.max(0, dot / (Math.max(bestD, 1) * Math.max(bestD, softFloor))));
    for (let c = 0; c < 3; c++) {
      values.push(
        coverage >= 0.4
          ? Math.round(Math.min(255, Math.max(0, bgColour[c] + (px[i * 4 + c] - bgColour[c]) / coverage)))
          : px[best * 4 + c],
      );
    }
    values.push(Math.round(px[i * 4 + 3] * coverage));
  }
  for (let i = 0; i < n; i++) if (bg[i]) px[i * 4 + 3] = 0;
  for (let k = 0; k < edges.length; k++) px.set(values.slice(k * 4, k * 4 + 4), edges[k] * 4);
  return true;
}

// ------------------------------------------------------------ tones

function smoothstep(a: number, b: number, x: number): number {
  const s = Math.min(1, Math.max(0, (x - a) / (b - a)));
  return s * s * (3 - 2 * s);
}

export function whiteness(r: number, g: number, b: number): number {
  const luminance = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  const max = Math.max(r, g, b);
  const saturation = max === 0 ? 0 : (max - Math.min(r, g, b)) / max;
  return smoothstep(0.72, 0.9, luminance) * (1 - smoothstep(0.12, 0.3, saturation));
}

function toneColour(t: LogoTreatment): RGB {
  if (t.tone === "black") return [0, 0, 0];
  const hex = t.tone === "text" && t.color && hexColor.test(t.color) ? t.color : defaultToneColor;
  return [parseInt(hex.slice(1, 3), 16), parseInt(hex.slice(3, 5), 16), parseInt(hex.slice(5, 7), 16)];
}

export function applyTone(px: Uint8ClampedArray | Uint8Array, t: LogoTreatment): void {
  const n = px.length / 4;
  if (t.tone === "gray") {
    for (let i = 0; i < n; i++) {
      const v = Math.round((0.2126 * px[i * 4] + 0.7152 * px[i * 4 + 1] + 0.0722 * px[i * 4 + 2]) * (235 / 255));
      px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = v;
    }
    return;
  }
  if (!t.tone) return;
  // White details inside a coloured logo drop out; an all-white logo keeps them.
  let solid = 0;
  let whitish = 0;
  for (let i = 0; i < n; i++) {
    if (px[i * 4 + 3] >= 128) {
      solid++;
      if (whiteness(px[i * 4], px[i * 4 + 1], px[i * 4 + 2]) > 0.5) whitish++;
    }
  }
  const dropWhite = solid > 0 && whitish < solid / 2;
  const [r, g, b] = toneColour(t);
  for (let i = 0; i < n; i++) {
    // A clear pixel stays clear whatever its whiteness.
    if (dropWhite && px[i * 4 + 3] > 0) {
      px[i * 4 + 3] = Math.round(px[i * 4 + 3] * (1 - whiteness(px[i * 4], px[i * 4 + 1], px[i * 4 + 2])));
    }
    px[i * 4] = r;
    px[i * 4 + 1] = g;
    px[i * 4 + 2] = b;
  }
}

export function applyLogoTreatment(
  px: Uint8ClampedArray | Uint8Array,
  width: number,
  height: number,
  t: LogoTreatment | null | undefined,
): void {
  if (!t) return;
  if (t.key || t.tone) keyBackground(px, width, height);
  if (t.tone) applyTone(px, t);
}

// ------------------------------------------------------------ ink and sizes

/** Bounds of the pixels with alpha above 10 as fractions; the whole picture when there are none. */
export function inkBounds(
  px: Uint8ClampedArray | Uint8Array,
  width: number,
  height: number,
): [number, number, number, number] {
  let left = width;
  let right = -1;
  let top = height;
  let bottom = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (px[(y * width + x) * 4 + 3] > 10) {
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        bottom = y;
      }
    }
  }
  if (right < 0) return [0, 0, 1, 1];
  return [left / width, top / height, (right - left + 1) / width, (bottom - top + 1) / height];
}
