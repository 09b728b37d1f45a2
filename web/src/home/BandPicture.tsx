// The band's canvas: the production's preview frame once drawn (again when
// the element resizes), the name as a mark until then or when drawing fails.
import { useEffect, useRef, useState } from "react";
import type { Bitmap } from "../render/resample";
import {
  drawPreviewFrame,
  pagePreviewDeps,
  PreviewCancelled,
  showPreviewFrame,
  type PreviewTiming,
} from "./bandPreview";

export interface BandPictureProps {
  id: string;
  updatedAt: number;
  name: string;
  onTiming: (timing: PreviewTiming) => void;
  /** Drawn or failed. */
  onDone: () => void;
}

function afterPaint(): Promise<void> {
  if (typeof requestAnimationFrame !== "function") return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

export function BandPicture({ id, updatedAt, name, onTiming, onDone }: BandPictureProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const frame = useRef<Bitmap | null>(null);
  const [drawn, setDrawn] = useState(false);
  const callbacks = useRef({ onTiming, onDone });
  callbacks.current = { onTiming, onDone };

  const paint = () => {
    const el = canvas.current;
    if (!el || !frame.current) return;
    const r = el.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) return;
    showPreviewFrame(el, frame.current, r.width, r.height, window.devicePixelRatio);
  };

  useEffect(() => {
    let cancelled = false;
    frame.current = null;
    setDrawn(false);
    // The list paints first; laying out a large roll holds the page for a while.
    afterPaint()
      .then(() =>
        drawPreviewFrame(
          pagePreviewDeps,
          id,
          () => cancelled,
          (t) => !cancelled && callbacks.current.onTiming(t),
        ),
      )
      .then(
        (bitmap) => {
          if (cancelled) return;
          frame.current = bitmap;
          paint();
          setDrawn(true);
          if (typeof performance !== "undefined") performance.mark("band-preview");
          callbacks.current.onDone();
        },
        (e: unknown) => {
          if (cancelled || e instanceof PreviewCancelled) return;
          callbacks.current.onDone();
        },
      );
    return () => {
      cancelled = true;
    };
  }, [id, updatedAt]);

  useEffect(() => {
    const el = canvas.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(() => paint());
    watch.observe(el);
    return () => watch.disconnect();
  }, []);

  return (
    <>
      <canvas ref={canvas} className={`band-canvas${drawn ? " drawn" : ""}`} aria-label={`A frame of ${name}`} />
      {!drawn && <div className="band-mark">{name}</div>}
    </>
  );
}
