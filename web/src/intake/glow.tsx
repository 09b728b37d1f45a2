// The glowing frame of the intake card and drop prompt: a trace that runs
// round the rounded border (a blurred glow, a dashed line and a bright core,
// each fading along its trail), faster while files are read, settling when
// idle, and standing still under reduced motion. Also the window's glowing
// edge and the ring around a glowing button, which the style sheet draws.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import "./intake.css";

const prefersReducedMotion = () =>
  typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

export const lapBusyMs = 6000;
export const lapIdleMs = 14000;
const speedTauMs = 250;
const settleTauMs = 300;
const pulseMs = 2600;

interface Layer {
  name: string;
  dashes: number;
  /** Share of the path the layer's trail covers. */
  span: number;
}

const layers: readonly Layer[] = [
  { name: "glow", dashes: 14, span: 0.16 },
  { name: "line", dashes: 28, span: 0.32 },
  { name: "core", dashes: 1, span: 0.016 },
];

/** The perimeter of a rounded rectangle. */
export function roundedPerimeter(w: number, h: number, r: number): number {
  const rr = Math.max(0, Math.min(r, w / 2, h / 2));
  return 2 * (w + h) - (8 - 2 * Math.PI) * rr;
}

/** One step of the trace: the new position (share of a lap), speed (laps per ms) and settle factor. */
export function traceStep(
  at: { pos: number; speed: number; settle: number },
  dt: number,
  busy: boolean,
  reduced: boolean,
): { pos: number; speed: number; settle: number } {
  if (reduced) return { pos: at.pos, speed: 0, settle: 0 };
  const target = 1 / (busy ? lapBusyMs : lapIdleMs);
  const speed = target + (at.speed - target) * Math.exp(-dt / speedTauMs);
  const settleTo = busy ? 0 : 1;
  const settle = settleTo + (at.settle - settleTo) * Math.exp(-dt / settleTauMs);
  return { pos: (at.pos + speed * dt) % 1, speed, settle };
}

export function GlowFrame({
  busy = false,
  settleKey,
  radius = 18,
  className = "",
  children,
}: {
  busy?: boolean;
  settleKey?: string | number;
  radius?: number;
  className?: string;
  children: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  const svg = useRef<SVGSVGElement>(null);
  const [size, setSize] = useState({ w: 0, h: 0 });
  const [flash, setFlash] = useState<"" | " flash" | " settle">("");
  const busyRef = useRef(busy);
  busyRef.current = busy;

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setSize({ w: el.clientWidth, h: el.clientHeight });
    measure();
    if (typeof ResizeObserver !== "function") return;
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);

  // A new settle key flashes the frame, then lets it settle.
  const firstKey = useRef(settleKey);
  useEffect(() => {
    if (settleKey === firstKey.current) return;
    setFlash(" flash");
    const id = requestAnimationFrame(() => requestAnimationFrame(() => setFlash(" settle")));
    return () => cancelAnimationFrame(id);
  }, [settleKey]);

  const perimeter = roundedPerimeter(Math.max(0, size.w - 2), Math.max(0, size.h - 2), radius);

  useEffect(() => {
    if (perimeter <= 0) return;
    let at = { pos: 0, speed: 1 / lapIdleMs, settle: 1 };
    let last = performance.now();
    let frame = 0;
    const draw = (t: number) => {
      const reduced = prefersReducedMotion();
      at = traceStep(at, Math.min(100, t - last), busyRef.current, reduced);
      last = t;
      const p = reduced ? 1 : 0.5 - 0.5 * Math.cos((2 * Math.PI * t) / pulseMs);
      box.current?.style.setProperty("--mg-pulse", String(1 - at.settle * 0.9 * (1 - p)));
      const head = at.pos * perimeter;
      svg.current?.querySelectorAll<SVGRectElement>("rect[data-lead]").forEach((r) => {
        r.style.strokeDashoffset = String(-(head - Number(r.dataset.lead) * perimeter));
      });
      if (!reduced) frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, [perimeter]);

  const rect = (key: string, cls: string, dash: number, lead: number, opacity: number) => (
    <rect
      key={key}
      className={cls}
      x={1}
      y={1}
      width={Math.max(0, size.w - 2)}
      height={Math.max(0, size.h - 2)}
      rx={radius}
      strokeDasharray={`${dash} ${Math.max(0, perimeter - dash)}`}
      data-lead={lead}
      style={{ opacity }}
    />
  );

  return (
    <div ref={box} className={`mg-card${busy ? " busy" : ""}${flash} ${className}`.trim()}>
      {perimeter > 0 && (
        <svg ref={svg} className="mg-trace" width={size.w} height={size.h} aria-hidden="true">
          <defs>
            <linearGradient id="mg-grad" x1="0" y1="0" x2="1" y2="1">
              <stop offset="0" stopColor="var(--accent)" />
              <stop offset="0.55" stopColor="var(--phase-production-ink, var(--accent))" />
              <stop offset="1" stopColor="var(--phase-post-ink, var(--accent))" />
            </linearGradient>
          </defs>
          {layers.flatMap((l) => {
            const piece = (l.span * perimeter) / l.dashes;
            return Array.from({ length: l.dashes }, (_, i) =>
              rect(
                `${l.name}${i}`,
                `mg-${l.name}`,
                piece,
                (i * l.span) / l.dashes,
                l.dashes === 1 ? 1 : 1 - i / l.dashes,
              ),
            );
          })}
        </svg>
      )}
      {children}
    </div>
  );
}

/** The glowing edge round the window: on while files are dragged over, turning while they land. */
export function GlowEdge({ on, turning = false, run = false }: { on: boolean; turning?: boolean; run?: boolean }) {
  return (
    <div className={`mg-edge${on ? " on" : ""}${turning ? " turning" : ""}${run ? " run" : ""}`} aria-hidden="true" />
  );
}

export function GlowButtonRing({ children }: { children: ReactNode }) {
  return <span className="mg-ring">{children}</span>;
}
