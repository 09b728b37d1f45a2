// The preview's transport under the frame (or over it in full screen): the
// scrub rail with timecode and frame number, the step, play and full-screen
// buttons, the rate badge and what is on screen now. The playback loop writes
// the readouts through the refs, so nothing here renders per frame.
import type { ReactNode, RefObject } from "react";
import type { Timeline } from "../../layout/timeline";
import { shortcut } from "../../shell/wording";
import { rateBadge, stepStop, timecodeText } from "./playback";

const fullscreenKeys = shortcut("⌘F");

/** The elements the playback loop writes into. */
export interface Readouts {
  tcRef: RefObject<HTMLSpanElement | null>;
  frameRef: RefObject<HTMLSpanElement | null>;
  fillRef: RefObject<HTMLDivElement | null>;
  headRef: RefObject<HTMLDivElement | null>;
  railRef: RefObject<HTMLDivElement | null>;
  whereNameRef: RefObject<HTMLSpanElement | null>;
  wherePageRef: RefObject<HTMLSpanElement | null>;
}

export interface PreviewTransportProps {
  readouts: Readouts;
  transportRef: RefObject<HTMLDivElement | null>;
  timeline: Timeline;
  tlRef: RefObject<Timeline | null>;
  tRef: RefObject<number>;
  scrubbingRef: RefObject<boolean>;
  rate: number;
  fullscreen: boolean;
  onToggleFullscreen?: () => void;
  leftControls?: ReactNode;
  seek: (t: number) => void;
  pause: () => void;
  setRate: (r: number) => void;
}

export function PreviewTransport(props: PreviewTransportProps) {
  const { readouts, transportRef, timeline, tlRef, tRef, scrubbingRef, rate, fullscreen, seek, pause, setRate } = props;
  const { tcRef, frameRef, fillRef, headRef, railRef, whereNameRef, wherePageRef } = readouts;
  const playing = rate !== 0;
  const badge = rateBadge(rate);

  const railSeek = (clientX: number) => {
    const rail = railRef.current;
    const tl = tlRef.current;
    if (!rail || !tl) return;
    const r = rail.getBoundingClientRect();
    const frac = Math.min(1, Math.max(0, (clientX - r.left) / Math.max(1, r.width)));
    seek(Math.round(frac * tl.totalDuration * tl.fps) / tl.fps);
  };
  const onRailKey = (e: React.KeyboardEvent) => {
    const tl = tlRef.current;
    if (!tl) return;
    const step = e.shiftKey ? 1 : 1 / tl.fps;
    const to =
      e.key === "ArrowLeft"
        ? tRef.current - step
        : e.key === "ArrowRight"
          ? tRef.current + step
          : e.key === "Home"
            ? 0
            : e.key === "End"
              ? tl.totalDuration
              : null;
    if (to === null) return;
    e.preventDefault();
    e.stopPropagation();
    seek(to);
  };

  const controls = (
    <div className="pv-controls-row">
      <div className="pv-zone left">{props.leftControls}</div>
      <div className="pv-buttons">
        <button
          type="button"
          className="pv-step"
          title="Previous card or section (←)"
          aria-label="Previous card or section"
          onClick={() => {
            const tl = tlRef.current;
            const to = tl && stepStop(tl.stops, tRef.current, tl.fps, -1);
            if (to !== null && to !== undefined) seek(to);
          }}
        >
          {prevIcon}
        </button>
        <button
          type="button"
          className="pv-play"
          title={playing ? "Pause (space)" : "Play (space)"}
          aria-label={playing ? "Pause" : "Play"}
          onClick={() => setRate(playing ? 0 : 1)}
        >
          {playing ? pauseIcon : playIcon}
        </button>
        <button
          type="button"
          className="pv-step"
          title="Next card or section (→)"
          aria-label="Next card or section"
          onClick={() => {
            const tl = tlRef.current;
            const to = tl && stepStop(tl.stops, tRef.current, tl.fps, 1);
            if (to !== null && to !== undefined) seek(to);
          }}
        >
          {nextIcon}
        </button>
        {badge && <span className="pv-rate">{badge}</span>}
        {props.onToggleFullscreen && (
          <button
            type="button"
            className="pv-fs"
            title={fullscreen ? "Exit full screen (Esc)" : `Full screen (${fullscreenKeys})`}
            aria-label={fullscreen ? "Exit full screen" : "Full screen"}
            onClick={props.onToggleFullscreen}
          >
            {fullscreen ? exitFullIcon : fullIcon}
          </button>
        )}
      </div>
      <div className="pv-zone right">
        <span className="pv-where" title="What is on screen now">
          <span className="pv-where-name" ref={whereNameRef} />
          <span className="pv-where-page" ref={wherePageRef} />
        </span>
      </div>
    </div>
  );

  const scrub = (
    <div className="pv-scrub">
      <span className="pv-tc num" ref={tcRef} title="Timecode at the production's frame rate">
        {timecodeText(0, timeline.fps)}
      </span>
      <div
        className="pv-scrub-rail"
        ref={railRef}
        role="slider"
        tabIndex={0}
        aria-label="Position in the roll"
        aria-valuemin={0}
        aria-valuemax={Number(timeline.totalDuration.toFixed(2))}
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture(e.pointerId);
          pause();
          scrubbingRef.current = true;
          railSeek(e.clientX);
        }}
        onPointerMove={(e) => scrubbingRef.current && railSeek(e.clientX)}
        onPointerUp={() => (scrubbingRef.current = false)}
        onPointerCancel={() => (scrubbingRef.current = false)}
        onKeyDown={onRailKey}
      >
        <div className="pv-scrub-fill" ref={fillRef} />
        <div className="pv-scrub-head" ref={headRef} />
      </div>
      <span className="pv-frame num" ref={frameRef} title="Absolute frame">
        f0
      </span>
    </div>
  );

  return fullscreen ? (
    <div className="pv-controls">
      {scrub}
      {controls}
    </div>
  ) : (
    <div className="pv-transport" ref={transportRef}>
      {scrub}
      {controls}
    </div>
  );
}

// Drawn shapes: the system fonts lack the media symbols.
const filled = (d: string, size = 14) => (
  <svg width={size} height={size} viewBox="0 0 24 24" fill="currentColor" aria-hidden="true">
    <path d={d} />
  </svg>
);
const prevIcon = filled("M6 5h2.5v14H6zM20 5.5v13L9.5 12z");
const nextIcon = filled("M15.5 5H18v14h-2.5zM4 5.5v13L14.5 12z");
const playIcon = filled("M7 4.5v15L20 12z", 15);
const pauseIcon = filled("M6.5 4.5h4v15h-4zM13.5 4.5h4v15h-4z", 15);

const fullIcon = (
  <svg
    width="15"
    height="15"
    viewBox="0 0 24 24"
    fill="none"
    stroke="currentColor"
    strokeWidth="1.8"
    strokeLinecap="round"
    strokeLinejoin="round"
    aria-hidden="true"
  >
    <path d="M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5" />
  </svg>
);
const exitFullIcon = (
  <svg
    width="15"
    height="15"
    viewBox="0 0 24 24"
    fill="none"
    stroke="currentColor"
    strokeWidth="1.8"
    strokeLinecap="round"
    strokeLinejoin="round"
    aria-hidden="true"
  >
    <path d="M9 4v5H4M15 4v5h5M9 20v-5H4M15 20v-5h5" />
  </svg>
);
