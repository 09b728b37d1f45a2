// Frame drawing: one frame of a timeline, or one laid-out document at an offset,
// painted on a 2D context with the background, pictures and styled text lines.

import {
  applyTextCase,
  defaultShadowBlur,
  defaultShadowOpacity,
  hasShadow,
  hasStroke,
  shadowOffset,
  trackingPixels,
  type TextStyle,
} from "../model";
import { textMeasurer } from "../layout/measurer";
import { windowAlpha } from "../layout/slides";
import { cardAlpha, frameAt, segmentAt, type Timeline, type TimelineSegment } from "../layout/timeline";
import type { LayoutDoc, LayoutImage, LayoutLine, LayoutResult } from "../layout/types";
import type { DrawContext } from "./context";
import { fontString } from "../layout/measure";
import { drawPicture, type Bitmap } from "./resample";
import { drawLineSprite } from "./lineSprites";

export type PictureMap = ReadonlyMap<string, Bitmap>;

/** Opacity of everything outside the focused block. */
export const unfocusedOpacity = 0.16;
/** How far left the shadow-casting copy of a line is drawn, in device pixels. */
const offCanvasShift = 20000;

export function scrollOffset(segment: TimelineSegment, local: number, frameHeight: number): number {
  if (segment.kind === "card") {
    if (segment.doc.layout.cardAnchor === "bottom") return segment.contentBottom - 0.9 * frameHeight;
    return (segment.contentHeight - frameHeight) / 2;
  }
  const v = segment.pps * local;
  const r = Math.round(v);
  return Math.abs(v - r) < 1e-6 ? r : v;
}

export function drawFrame(
  ctx: DrawContext,
  timeline: Timeline,
  frame: number,
  pictures?: PictureMap,
  focus?: string,
): void {
  const hit = segmentAt(timeline, frame / timeline.fps);
  if (!hit) {
    ctx.clearRect(0, 0, timeline.width, timeline.height);
    return;
  }
  const { segment, local } = hit;
  const offset = scrollOffset(segment, local, timeline.height);
  if (segment.kind === "card") {
    ctx.save();
    ctx.globalAlpha = cardAlpha(segment, local);
    drawLayout(ctx, segment.layout, segment.doc, offset, pictures, focus, frameAt(local, timeline.fps) / timeline.fps);
    ctx.restore();
  } else drawLayout(ctx, segment.layout, segment.doc, offset, pictures, focus, local);
}

export function drawLayout(
  ctx: DrawContext,
  layout: LayoutResult,
  doc: LayoutDoc,
  offset: number,
  pictures?: PictureMap,
  focus?: string,
  local?: number,
): void {
  const p = ctx.globalAlpha;
  const { width: W, height: H, background } = doc.config;
  ctx.clearRect(0, 0, W, H);
  if (background) {
    // A card's fade never fades the background.
    ctx.globalAlpha = 1;
    ctx.fillStyle = background;
    ctx.fillRect(0, 0, W, H);
  }
  const focusAlpha = (blockId: string | undefined) =>
    focus !== undefined && blockId !== focus ? p * unfocusedOpacity : p;

  if (pictures) {
    for (const img of layout.images) {
      const y = img.y - offset;
      if (y + img.height < 0 || y > H) continue;
      const bmp = pictures.get(img.src);
      if (!bmp) continue;
      const slide = slideAlpha(img, local);
      if (slide <= 0) continue;
      ctx.globalAlpha = focusAlpha(img.blockId) * (slide < 1 ? slide : 1);
      drawPicture(ctx, bmp, img.x, y, img.width, img.height, img.radius ?? 0, img.crop);
    }
  }

  ctx.textBaseline = "alphabetic";
  const device = deviceScale(ctx);
  for (const line of layout.lines) {
    const y = line.y - offset;
    const ts = line.ts;
    let over = ts.fontSize;
    if (hasStroke(ts)) over += ts.strokeWidth ?? 0;
    if (hasShadow(ts)) over += Math.abs(shadowOffset(ts).y) + 2 * (ts.shadowBlur ?? defaultShadowBlur);
    if (y + line.lineHeight + over < 0 || y - over > H) continue;
    ctx.globalAlpha = focusAlpha(line.blockId);
    if (!drawLineSprite(ctx, line, y, (target) => drawLine(target, line, y, device))) drawLine(ctx, line, y, device);
  }
  if ("letterSpacing" in ctx) ctx.letterSpacing = "0px";
  ctx.globalAlpha = p;
}

function slideAlpha(img: LayoutImage, local: number | undefined): number {
  if (!img.slide) return 1;
  if (img.show && local !== undefined) return windowAlpha(img.show, local);
  return img.slide.index === 0 ? 1 : 0;
}

interface DeviceScale {
  /** Square root of the transform's area scale. */
  c: number;
  /** Horizontal scale. */
  sx: number;
}

function deviceScale(ctx: DrawContext): DeviceScale {
  if (typeof ctx.getTransform !== "function") return { c: 1, sx: 1 };
  const m = ctx.getTransform();
  return { c: Math.sqrt(Math.abs(m.a * m.d - m.b * m.c)) || 1, sx: Math.hypot(m.a, m.b) || 1 };
}

/** "#rgb" or "#rrggbb" as rgba at an opacity in percent; digits that are not hex count 0. */
export function shadowRgba(color: string, opacityPercent: number): string {
  let hex = color.trim().replace(/^#/, "");
  if (hex.length === 3) hex = [...hex].map((d) => d + d).join("");
  const channel = (i: number) => {
    const pair = hex.slice(i, i + 2);
    return [...pair].reduce((v, d) => v * 16 + (/[0-9a-f]/i.test(d) ? parseInt(d, 16) : 0), 0);
  };
  const a = Math.min(1, Math.max(0, opacityPercent / 100));
  return `rgba(${channel(0)}, ${channel(2)}, ${channel(4)}, ${a})`;
}

const alignOf = { center: "center", "gutter-left": "left", "gutter-right": "right" } as const;

function drawLine(ctx: DrawContext, line: LayoutLine, y0: number, device: DeviceScale): void {
  const ts = line.ts;
  const spacingSupported = "letterSpacing" in ctx;
  const spacing = trackingPixels(ts);
  ctx.font = fontString(ts);
  ctx.fillStyle = ts.color;
  ctx.shadowColor = "transparent";
  ctx.shadowBlur = 0;
  ctx.shadowOffsetX = 0;
  ctx.shadowOffsetY = 0;
  if (spacingSupported) ctx.letterSpacing = `${spacing}px`;
  ctx.textAlign = alignOf[line.align];

  const text = applyTextCase(line.text, ts.textCase);
  const baseline = y0 + (line.lineHeight - ts.fontSize) / 2 + textMeasurer.styleAscent(ts);
  // The canvas counts a spacing after the last character; measurement does not.
  let x = line.anchorX;
  if (text !== "" && spacingSupported) {
    if (line.align === "center") x += spacing / 2;
    else if (line.align === "gutter-right") x += spacing;
  }

  const stroked = hasStroke(ts);
  const shadowed = hasShadow(ts);
  const box = ts.underline ? underlineBox(line, ts, baseline) : null;

  const stroke = () => {
    if (!stroked) return;
    ctx.lineWidth = 2 * (ts.strokeWidth ?? 0);
    ctx.strokeStyle = ts.strokeColor ?? "#000000";
    ctx.lineJoin = "round";
    ctx.miterLimit = 2;
    ctx.strokeText(text, x, baseline);
    if (box) ctx.strokeRect(box.x, box.y, box.w, box.h);
  };
  const fillBox = (dx = 0) => {
    if (box) ctx.fillRect(box.x + dx, box.y, box.w, box.h);
  };
  const clearShadow = () => {
    ctx.shadowColor = "transparent";
    ctx.shadowBlur = 0;
    ctx.shadowOffsetX = 0;
    ctx.shadowOffsetY = 0;
  };

  if (shadowed && (stroked || box)) {
    setShadow(ctx, ts, device);
    // Only the shadow of a copy drawn off the canvas lands on the frame, so it is
    // cast by the fill alone and never covers the stroke.
    ctx.shadowOffsetX += offCanvasShift;
    const away = -offCanvasShift / device.sx;
    ctx.fillText(text, x + away, baseline);
    fillBox(away);
    clearShadow();
    stroke();
    ctx.fillText(text, x, baseline);
    fillBox();
  } else if (shadowed) {
    setShadow(ctx, ts, device);
    ctx.fillText(text, x, baseline);
    clearShadow();
    fillBox();
  } else {
    stroke();
    ctx.fillText(text, x, baseline);
    fillBox();
  }
}

function setShadow(ctx: DrawContext, ts: TextStyle, device: DeviceScale): void {
  const off = shadowOffset(ts);
  ctx.shadowColor = shadowRgba(ts.shadowColor ?? "#000000", ts.shadowOpacity ?? defaultShadowOpacity);
  ctx.shadowBlur = (ts.shadowBlur ?? defaultShadowBlur) * device.c;
  ctx.shadowOffsetX = off.x * device.c;
  ctx.shadowOffsetY = off.y * device.c;
}

function underlineBox(line: LayoutLine, ts: TextStyle, baseline: number) {
  const extra = hasStroke(ts) ? 2 * (ts.strokeWidth ?? 0) : 0;
  const w = Math.max(0, textMeasurer.measureText(line.text, ts) - extra);
  if (w === 0) return null;
  const left =
    line.align === "center" ? line.anchorX - w / 2 : line.align === "gutter-right" ? line.anchorX - w : line.anchorX;
  return { x: left, y: baseline + 0.09 * ts.fontSize, w, h: Math.max(1, 0.07 * ts.fontSize) };
}
