// The band's canvas: the production's preview frame once drawn (again when
// the element resizes), the name as a mark until then or when drawing fails.
// The frame is laid out and drawn off the page's thread; the page only shows
// the copy fitted to the canvas.
import { useEffect, useRef, useState } from "react";
import { canvasSize, paintFitted, PreviewCancelled, type PreviewTiming } from "./bandPreview";
import { bandFrames, type BandDrawing, type FittedFrame, type Size } from "./bandClient";

export interface BandPictureProps {
  id: string;
  updatedAt: number;
  name: string;
  onTiming: (timing: PreviewTiming) => void;
  /** Drawn or failed. */
  onDone: () => void;
}

/** The canvas's pixel size for its element now; null while it has no size. */
function sizeOf(el: HTMLCanvasElement | null): Size | null {
  if (!el) return null;
  const r = el.getBoundingClientRect();
  if (r.width < 1 || r.height < 1) return null;
  return canvasSize(r.width, r.height, window.devicePixelRatio);
}

const sameSize = (a: Size | null, b: Size | null) => a?.width === b?.width && a?.height === b?.height;

export function BandPicture({ id, updatedAt, name, onTiming, onDone }: BandPictureProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  // The drawing shown, the size its canvas was painted at and the latest size asked of it.
  const drawing = useRef<BandDrawing | null>(null);
  const painted = useRef<Size | null>(null);
  const asked = useRef<Size | null>(null);
  const [drawn, setDrawn] = useState(false);
  const callbacks = useRef({ onTiming, onDone });
  callbacks.current = { onTiming, onDone };

  const show = (size: Size, f: FittedFrame) => {
    const el = canvas.current;
    if (el) paintFitted(el, size, f.image, f.box);
    f.done();
    painted.current = size;
  };

  // Fits the drawn frame again when the canvas's size changed; a later size wins.
  const refit = () => {
    const d = drawing.current;
    const size = sizeOf(canvas.current);
    if (!d || !painted.current || !size || sameSize(size, asked.current)) return;
    asked.current = size;
    d.refit(size).then(
      (f) => (d === drawing.current && sameSize(size, asked.current) ? show(size, f) : f.done()),
      () => {},
    );
  };

  useEffect(() => {
    let cancelled = false;
    let mine: BandDrawing | null = null;
    painted.current = null;
    setDrawn(false);
    bandFrames()
      .then((frames) => {
        if (cancelled) throw new PreviewCancelled();
        // A canvas with no size yet gets a pixel; the resize fits it properly.
        const size = sizeOf(canvas.current) ?? { width: 1, height: 1 };
        asked.current = size;
        mine = frames.draw(id, size, (t) => !cancelled && callbacks.current.onTiming(t));
        drawing.current = mine;
        return mine.first.then((f) => ({ f, size }));
      })
      .then(
        ({ f, size }) => {
          if (cancelled) return f.done();
          show(size, f);
          setDrawn(true);
          if (typeof performance !== "undefined") performance.mark("band-preview");
          callbacks.current.onDone();
          refit();
        },
        (e: unknown) => {
          if (cancelled || e instanceof PreviewCancelled) return;
          callbacks.current.onDone();
        },
      );
    return () => {
      cancelled = true;
      mine?.close();
      if (drawing.current === mine) drawing.current = null;
    };
  }, [id, updatedAt]);

  useEffect(() => {
    const el = canvas.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(() => refit());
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
