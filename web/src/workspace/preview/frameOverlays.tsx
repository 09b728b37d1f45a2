// What is drawn over the preview's frame while a gesture runs: the ghost of a
// picture or logo being moved or sized, the drop hint of a file held over the
// frame, and the inline editor of a credit; with the records the gestures keep.
import { useLayoutEffect, useRef } from "react";
import type { PictureRef } from "../../edit/actionTypes";
import type { DropTarget, FrameLogo, FramePicture, Rect, TextHit } from "../../layout/frameHits";
import type { Roll } from "../../model/roll";
import { cssFontFamily, trackingPixels } from "../../model/styles";
import type { PictureMap } from "../../render/draw";

export interface Editing extends TextHit {
  value: string;
}

export type Gesture =
  | { kind: "none"; x: number; y: number; moved: boolean }
  | {
      kind: "picture";
      pic: FramePicture;
      resize: boolean;
      x: number;
      y: number;
      fx: number;
      fy: number;
      moved: boolean;
    }
  | { kind: "logo"; logo: FrameLogo; x: number; y: number; moved: boolean };

export interface Ghost {
  rect: Rect;
  src: string;
  logo: boolean;
  snapV?: number;
  snapH?: number;
}

export type DropHint = { target: DropTarget } | { slot: Rect };

export function samePicture(p: FramePicture, ref: PictureRef): boolean {
  if (p.kind !== ref.kind || p.blockId !== ref.blockId) return false;
  return ref.kind === "pinned" ? p.pictureId === ref.pictureId : ref.logoId === undefined || p.logoId === ref.logoId;
}

export function refOf(p: FramePicture): PictureRef {
  return p.kind === "pinned"
    ? { kind: "pinned", blockId: p.blockId, pictureId: p.pictureId }
    : { kind: "picture", blockId: p.blockId, ...(p.logoId ? { logoId: p.logoId } : {}) };
}

export function toScreen(r: Rect, wrap: DOMRect | undefined, s: number): Rect {
  const left = wrap?.left ?? 0;
  const top = wrap?.top ?? 0;
  return { x: left + r.x * s, y: top + r.y * s, w: r.w * s, h: r.h * s };
}

export function GhostView({ ghost, s, pictures }: { ghost: Ghost; s: number; pictures: PictureMap }) {
  const ref = useRef<HTMLCanvasElement>(null);
  const w = Math.max(1, Math.round(ghost.rect.w * s));
  const h = Math.max(1, Math.round(ghost.rect.h * s));
  useLayoutEffect(() => {
    const c = ref.current;
    const bmp = pictures.get(ghost.src);
    const ctx = c?.getContext("2d");
    if (!c || !ctx) return;
    ctx.clearRect(0, 0, c.width, c.height);
    if (bmp) ctx.drawImage(bmp as CanvasImageSource, 0, 0, c.width, c.height);
  }, [ghost.src, pictures, w, h]);
  return (
    <canvas
      ref={ref}
      width={w}
      height={h}
      className={ghost.logo ? "pv-logo-ghost" : "pv-pic-ghost"}
      style={{ left: ghost.rect.x * s, top: ghost.rect.y * s, width: w, height: h }}
    />
  );
}

export function DropHintView({ hint, s, W }: { hint: DropHint; s: number; W: number }) {
  if ("slot" in hint) {
    const r = hint.slot;
    return <div className="pv-logo-drop" style={{ left: r.x * s, top: r.y * s, width: r.w * s, height: r.h * s }} />;
  }
  const t = hint.target;
  if (t.kind === "between")
    return <div className="pv-drop-line" style={{ left: 0.1 * W * s, width: 0.8 * W * s, top: t.y * s }} />;
  if (t.kind === "pinned") return null;
  const r = t.rect;
  return <div className="pv-drop-room" style={{ left: r.x * s, top: r.y * s, width: r.w * s, height: r.h * s }} />;
}

export function InlineEditor({
  editing,
  s,
  roll,
  onChange,
  onCommit,
  onCancel,
}: {
  editing: Editing;
  s: number;
  roll: Roll;
  onChange: (v: string) => void;
  onCommit: () => void;
  onCancel: () => void;
}) {
  const ref = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  const cancelled = useRef(false);
  useLayoutEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const { rect, ts, align } = editing;
  const m = Math.max(2 * ts.fontSize, 0.25 * rect.w);
  const shift = align === "gutter-right" ? m : align === "center" ? m / 2 : 0;
  const bg =
    roll.config.background && roll.config.background !== "transparent" ? roll.config.background : "rgba(16,16,18,0.92)";
  const style: React.CSSProperties = {
    left: (rect.x - shift) * s,
    top: rect.y * s,
    width: (rect.w + m) * s,
    height: rect.h * s,
    fontFamily: cssFontFamily(ts.fontFamily),
    fontSize: ts.fontSize * s,
    fontWeight: ts.weight,
    fontStyle: ts.italic ? "italic" : "normal",
    textDecoration: ts.underline ? "underline" : "none",
    letterSpacing: `${trackingPixels(ts) * s}px`,
    color: ts.color,
    textAlign: align === "center" ? "center" : align === "gutter-right" ? "right" : "left",
    textTransform: ts.textCase === "upper" ? "uppercase" : ts.textCase === "lower" ? "lowercase" : "none",
    lineHeight: editing.multiline ? String(ts.leading) : `${rect.h * s}px`,
    background: bg,
  };
  const common = {
    ref,
    className: "pv-edit",
    style,
    value: editing.value,
    spellCheck: false,
    "aria-label": "Edit on the frame",
    onChange: (e: React.ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => onChange(e.target.value),
    onBlur: () => (cancelled.current ? undefined : onCommit()),
    onPointerDown: (e: React.PointerEvent) => e.stopPropagation(),
    onKeyDown: (e: React.KeyboardEvent) => {
      e.stopPropagation();
      if (e.key === "Escape") {
        e.preventDefault();
        cancelled.current = true;
        onCancel();
      } else if (e.key === "Enter" && (!editing.multiline || e.ctrlKey || e.metaKey)) {
        e.preventDefault();
        onCommit();
      }
    },
  };
  return editing.multiline ? <textarea {...common} /> : <input {...common} />;
}
