// The decoration beside the sign-in form: one invented film's end credits
// rolling endlessly over a film grain. Both change together on one clock at
// the grain's 12 frames a second (the roll in whole pixels), so the page is
// painted 12 times a second at most, even where it is painted in software;
// with reduced motion asked for, neither moves.
import { useEffect, useRef, useState } from "react";
import {
  crawlSpeed,
  lookFonts,
  nextFilmIndex,
  stageFilmKey,
  stageFilms,
  type StageCredit,
  type StageFilm,
} from "./stageFilms";

const fontWaitMs = 1500;
const grainFrames = 8;
const grainFps = 12;
const grainScale = 2.3;
const grainAlpha = 52;

function readStored(): string | null {
  try {
    return globalThis.localStorage?.getItem(stageFilmKey) ?? null;
  } catch {
    return null;
  }
}

function reducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

function Credit({ credit }: { credit: StageCredit }) {
  if ("note" in credit) return <p className="stage-note">{credit.note}</p>;
  if ("lead" in credit) {
    return (
      <div className="stage-lead">
        <div className="stage-label">{credit.label}</div>
        {credit.names.map((n) => (
          <div key={n} className="stage-name">
            {n}
          </div>
        ))}
      </div>
    );
  }
  return (
    <div className="stage-pairs">
      {credit.heading && <div className="stage-heading">{credit.heading}</div>}
      {credit.pairs.map(([role, name], i) => (
        <div key={i} className="stage-pair">
          <span className="stage-role">{role}</span>
          <span className="stage-name">{name}</span>
        </div>
      ))}
    </div>
  );
}

function Copy({ film, hidden }: { film: StageFilm; hidden?: boolean }) {
  return (
    <div className="stage-copy" aria-hidden={hidden || undefined}>
      <div className="stage-film-title">{film.title}</div>
      {film.credits.map((c, i) => (
        <Credit key={i} credit={c} />
      ))}
    </div>
  );
}

// Eight frames of grey noise made once, then only copied onto the canvas.
function makeGrain(el: HTMLCanvasElement, stage: HTMLElement, frameCount: number) {
  const ctx = el.getContext?.("2d");
  let frames: ImageData[] = [];
  let n = 0;
  const build = () => {
    if (!ctx) return;
    const w = Math.max(1, Math.round(stage.clientWidth / grainScale));
    const h = Math.max(1, Math.round(stage.clientHeight / grainScale));
    if (el.width === w && el.height === h && frames.length) return;
    el.width = w;
    el.height = h;
    frames = Array.from({ length: frameCount }, () => {
      const img = ctx.createImageData(w, h);
      for (let p = 0; p < img.data.length; p += 4) {
        const v = (Math.random() * 256) | 0;
        img.data[p] = img.data[p + 1] = img.data[p + 2] = v;
        img.data[p + 3] = grainAlpha;
      }
      return img;
    });
    ctx.putImageData(frames[0], 0, 0);
  };
  build();
  return {
    build,
    next() {
      if (!ctx || frames.length < 2) return;
      n = (n + 1) % frames.length;
      ctx.putImageData(frames[n], 0, 0);
    },
  };
}

// The roll: one copy's height, travelled at the crawl speed and drawn in whole
// pixels; a new height keeps the phase.
function makeCrawl(track: HTMLElement, copy: HTMLElement) {
  let height = 0;
  let speed = 0;
  let offset = 0;
  let drawn = -1;
  const measure = () => {
    const h = copy.offsetHeight;
    if (h === 0 || h === height) return;
    const name = copy.querySelector(".stage-name");
    speed = crawlSpeed(name ? parseFloat(getComputedStyle(name).fontSize) : null);
    offset = height ? (offset / height) * h : 0;
    height = h;
  };
  measure();
  return {
    measure,
    advance(seconds: number) {
      if (!height) return;
      offset = (offset + speed * seconds) % height;
      const px = Math.round(offset);
      if (px === drawn) return;
      drawn = px;
      track.style.transform = `translateY(${-px}px)`;
    },
  };
}

// One clock for both: each tick moves the roll and shows the next grain frame,
// so they cost one paint, not one each, and never one at the display's rate.
function useStageMotion(
  stage: React.RefObject<HTMLElement | null>,
  track: React.RefObject<HTMLDivElement | null>,
  grain: React.RefObject<HTMLCanvasElement | null>,
  ready: boolean,
  still: boolean,
) {
  useEffect(() => {
    const box = stage.current;
    const canvas = grain.current;
    const roll = track.current;
    const copy = roll?.firstElementChild as HTMLElement | null;
    if (!box || !canvas) return;
    const noise = makeGrain(canvas, box, still ? 1 : grainFrames);
    const crawl = ready && !still && roll && copy ? makeCrawl(roll, copy) : null;
    const resize =
      typeof ResizeObserver === "function" ? new ResizeObserver(() => (noise.build(), crawl?.measure())) : null;
    resize?.observe(box);
    if (copy) resize?.observe(copy);
    if (still) return () => resize?.disconnect();
    let last = performance.now();
    const timer = setInterval(() => {
      const now = performance.now();
      const seconds = Math.min((now - last) / 1000, 0.25);
      last = now;
      if (document.hidden) return;
      crawl?.advance(seconds);
      noise.next();
    }, 1000 / grainFps);
    return () => {
      clearInterval(timer);
      resize?.disconnect();
    };
  }, [stage, track, grain, ready, still]);
}

export function SignInStage() {
  const [index] = useState(() => nextFilmIndex(readStored(), stageFilms.length));
  const film = stageFilms[index];
  const [ready, setReady] = useState(false);
  const [still] = useState(reducedMotion);
  const track = useRef<HTMLDivElement | null>(null);
  const grain = useRef<HTMLCanvasElement | null>(null);
  const stage = useRef<HTMLElement | null>(null);

  useEffect(() => {
    try {
      localStorage.setItem(stageFilmKey, String(index));
    } catch {
      // a stage that cannot remember shows the first film again: no harm
    }
  }, [index]);

  useEffect(() => {
    let live = true;
    const fonts = typeof document !== "undefined" ? document.fonts : undefined;
    const loaded = fonts
      ? Promise.all(lookFonts[film.look].map((f) => fonts.load(f).catch(() => [])))
      : Promise.resolve();
    const timer = setTimeout(() => live && setReady(true), fontWaitMs);
    void loaded.then(() => live && setReady(true));
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [film.look]);

  useStageMotion(stage, track, grain, ready, still);

  return (
    <aside
      ref={stage}
      className={`signin-stage look-${film.look}${ready ? " ready" : ""}${still ? " still" : ""}`}
      aria-label={film.title}
    >
      <div className="stage-frame">
        <div ref={track} className="stage-track">
          <Copy film={film} />
          <Copy film={film} hidden />
        </div>
      </div>
      <canvas ref={grain} className="stage-grain" aria-hidden="true" />
      <footer className="stage-foot">
        <span className="stage-foot-title">
          {film.title} ({film.year})
        </span>
        <span className="stage-foot-note">No one listed is affiliated with or endorses Orvane.</span>
      </footer>
    </aside>
  );
}
