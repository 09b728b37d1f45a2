// What the preview draws over a frame, in frame pixels: the safe-area guides,
// the Finish-the-roll placeholder, empty logo slots with remove badges, the
// outline of the marked credit and the frame around a selected picture.
// Sizes meant in screen pixels are divided by the displayed scale `s`.
import type { Rect } from "../../layout/frameHits";
import { removeBadge } from "../../layout/frameHits";
import type { Timeline } from "../../layout/timeline";
import { contentBottom } from "../../layout/geometry";

export const selectionColour = "rgba(120, 170, 255, 0.95)";
const guideColour = "rgba(176, 186, 201, 0.3)";
const uiFont = `system-ui, "Cantarell", "DejaVu Sans", sans-serif`;

export function drawGuides(ctx: CanvasRenderingContext2D, W: number, H: number, s: number): void {
  ctx.save();
  ctx.strokeStyle = guideColour;
  ctx.fillStyle = guideColour;
  ctx.lineWidth = 2 / s;
  const band = ((0.9 - 0.8) / 2) * H * s;
  const labels = band >= 17.8 && W * s >= 300;
  ctx.font = `600 ${10.8 / s}px ${uiFont}`;
  ctx.textBaseline = "bottom";
  for (const [f, label] of [
    [0.9, "ACTION SAFE"],
    [0.8, "TITLE SAFE"],
  ] as const) {
    const x = ((1 - f) / 2) * W;
    const y = ((1 - f) / 2) * H;
    ctx.strokeRect(x, y, f * W, f * H);
    if (labels) ctx.fillText(label, x + 2 / s, y - 3 / s);
  }
  ctx.restore();
}

/** Where the Finish-the-roll box sits on this frame, or null while it is not shown. */
export function placeholderRect(timeline: Timeline, t: number, cardsOnly: boolean): Rect | null {
  const segs = timeline.segments;
  const last = segs.at(-1);
  if (!last || t < last.start - 1e-9) return null;
  const H = timeline.height;
  const W = timeline.width;
  const unit = H / 400;
  const w = 300 * unit;
  const h = (cardsOnly ? 200 : 230) * unit;
  const x = (W - w) / 2;
  const local = t - last.start;
  if (last.kind === "card") {
    const ph = last.phases;
    const fadedOut = (ph.before + ph.fadeIn + ph.hold + ph.fadeOut) / ph.fps;
    return local + 1e-9 >= fadedOut ? { x, y: (H - h) / 2, w, h } : null;
  }
  const offset = last.pps * local;
  const top = Math.max(contentBottom(last.layout) - offset + 0.1 * H, (H - h) / 2);
  return top >= 0 && top < H ? { x, y: top, w, h } : null;
}

function rounded(ctx: CanvasRenderingContext2D, r: Rect, radius: number): void {
  ctx.beginPath();
  ctx.roundRect(r.x, r.y, r.w, r.h, radius);
}

export function drawPlaceholder(
  ctx: CanvasRenderingContext2D,
  r: Rect,
  H: number,
  cardsOnly: boolean,
  hover: boolean,
): void {
  const u = H / 400;
  ctx.save();
  ctx.globalAlpha = hover ? 1 : 0.72;
  ctx.strokeStyle = "rgba(235, 235, 235, 0.55)";
  ctx.fillStyle = hover ? "rgba(255, 255, 255, 0.06)" : "rgba(255, 255, 255, 0.025)";
  ctx.setLineDash([4 * u, 3 * u]);
  ctx.lineWidth = 0.8 * u;
  rounded(ctx, r, 10 * u);
  ctx.fill();
  ctx.stroke();
  ctx.setLineDash([]);
  const cx = r.x + r.w / 2;
  let y = r.y + 24 * u;
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillStyle = "#ebebeb";
  ctx.font = `600 ${13 * u}px ${uiFont}`;
  ctx.fillText("Finish the roll", cx, y);
  y += 15 * u;
  ctx.fillStyle = "rgba(235, 235, 235, 0.6)";
  ctx.font = `${7 * u}px ${uiFont}`;
  ctx.fillText("The rights line, the logos and the legal lines", cx, y);
  y += 20 * u;
  const boxes = cardsOnly
    ? ["Network", "Studio", "SAG", "IATSE"]
    : ["Vendor", "Vendor", "Vendor", "SAG", "IATSE", "MPA"];
  const bw = 40 * u;
  const gap = 6 * u;
  const rowW = boxes.length * bw + (boxes.length - 1) * gap;
  ctx.font = `${6 * u}px ${uiFont}`;
  boxes.forEach((label, i) => {
    const bx = cx - rowW / 2 + i * (bw + gap);
    ctx.strokeStyle = "rgba(235, 235, 235, 0.35)";
    ctx.lineWidth = 0.6 * u;
    rounded(ctx, { x: bx, y, w: bw, h: 22 * u }, 3 * u);
    ctx.stroke();
    ctx.fillStyle = "rgba(235, 235, 235, 0.7)";
    ctx.fillText(label, bx + bw / 2, y + (label === "MPA" ? 8 : 11) * u);
    if (label === "MPA") ctx.fillText("No. _____", bx + bw / 2, y + 16 * u);
  });
  y += 36 * u;
  const widths = cardsOnly ? [88, 70, 0, 60, 34] : [88, 92, 70, 0, 84, 60, 34];
  ctx.fillStyle = "rgba(235, 235, 235, 0.18)";
  for (const pct of widths) {
    if (pct === 0) {
      y += 6 * u;
      continue;
    }
    const w = (pct / 100) * 264 * u;
    rounded(ctx, { x: cx - w / 2, y, w, h: 4 * u }, 2 * u);
    ctx.fill();
    y += 9 * u;
  }
  ctx.restore();
}

export function drawSlot(ctx: CanvasRenderingContext2D, r: Rect, name: string | undefined, highlight: boolean): void {
  const inset = Math.max(2, 0.03 * Math.min(r.w, r.h));
  const inner = { x: r.x + inset, y: r.y + inset, w: r.w - 2 * inset, h: r.h - 2 * inset };
  ctx.save();
  ctx.strokeStyle = highlight ? selectionColour : "rgba(235, 235, 235, 0.45)";
  ctx.fillStyle = highlight ? "rgba(120, 170, 255, 0.14)" : "rgba(255, 255, 255, 0.03)";
  ctx.lineWidth = Math.max(1, 0.012 * Math.min(inner.w, inner.h));
  ctx.setLineDash([3 * ctx.lineWidth, 2 * ctx.lineWidth]);
  rounded(ctx, inner, 0.06 * Math.min(inner.w, inner.h));
  ctx.fill();
  ctx.stroke();
  const texts = name ? [name, "Drop logo here"] : ["Drag & drop"];
  const longest = Math.max(...texts.map((t) => t.length));
  const size = Math.min((name ? 0.17 : 0.22) * inner.h, (0.82 * inner.w) / (0.5 * longest));
  if (size >= 9) {
    ctx.fillStyle = "rgba(235, 235, 235, 0.7)";
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.font = `${size}px ${uiFont}`;
    const cy = inner.y + inner.h / 2;
    texts.forEach((t, i) => ctx.fillText(t, inner.x + inner.w / 2, cy + (i - (texts.length - 1) / 2) * size * 1.3));
  }
  ctx.restore();
}

export function drawRemoveBadge(ctx: CanvasRenderingContext2D, logo: Rect, hover: boolean): void {
  const b = removeBadge(logo);
  ctx.save();
  ctx.fillStyle = hover ? "#d93a35" : "rgba(40, 40, 44, 0.92)";
  ctx.beginPath();
  ctx.arc(b.cx, b.cy, b.r, 0, 2 * Math.PI);
  ctx.fill();
  ctx.strokeStyle = "#ffffff";
  ctx.lineWidth = b.r * 0.14;
  ctx.lineCap = "round";
  const a = b.r * 0.38;
  ctx.beginPath();
  ctx.moveTo(b.cx - a, b.cy - a);
  ctx.lineTo(b.cx + a, b.cy + a);
  ctx.moveTo(b.cx + a, b.cy - a);
  ctx.lineTo(b.cx - a, b.cy + a);
  ctx.stroke();
  ctx.restore();
}

export function drawMark(ctx: CanvasRenderingContext2D, box: Rect, s: number): void {
  const out = Math.min(4 / s, 0.3 * box.h);
  ctx.save();
  ctx.strokeStyle = selectionColour;
  ctx.lineWidth = Math.min(1.5 / s, 0.1 * box.h);
  ctx.strokeRect(box.x - out, box.y - out, box.w + 2 * out, box.h + 2 * out);
  ctx.restore();
}

export function drawSelection(ctx: CanvasRenderingContext2D, r: Rect, s: number): void {
  ctx.save();
  ctx.strokeStyle = selectionColour;
  ctx.fillStyle = selectionColour;
  ctx.lineWidth = 1.5 / s;
  ctx.strokeRect(r.x, r.y, r.w, r.h);
  const k = 7 / s;
  for (const [x, y] of [
    [r.x, r.y],
    [r.x + r.w, r.y],
    [r.x, r.y + r.h],
    [r.x + r.w, r.y + r.h],
  ])
    ctx.fillRect(x - k / 2, y - k / 2, k, k);
  ctx.restore();
}
