// The decoration beside the sign-in form: one invented film's end credits
// rolling endlessly over a film grain. The roll is a compositor animation of
// one transform and the grain a small canvas redrawn 12 times a second, so
// the stage costs little; with reduced motion asked for, neither moves.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { crawlSpeed, lookFonts, nextFilmIndex, stageFilmKey, stageFilms, type StageCredit, type StageFilm } from "./stageFilms";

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
function useGrain(canvas: React.RefObject<HTMLCanvasElement | null>, still: boolean) {
  useEffect(() => {
    const el = canvas.current;
    const stage = el?.parentElement;
    const ctx = el?.getContext?.("2d");
    if (!el || !stage || !ctx) return;
    let frames: ImageData[] = [];
    const build = () => {
      const w = Math.max(1, Math.round(stage.clientWidth / grainScale));
      const h = Math.max(1, Math.round(stage.clientHeight / grainScale));
      if (el.width === w && el.height === h && frames.length) return;
      el.width = w;
      el.height = h;
      frames = Array.from({ length: still ? 1 : grainFrames }, () => {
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
    const resize = typeof ResizeObserver === "function" ? new ResizeObserver(build) : null;
    resize?.observe(stage);
    let n = 0;
    const timer = still
      ? undefined
      : setInterval(() => {
          if (document.hidden || frames.length === 0) return;
          n = (n + 1) % frames.length;
          ctx.putImageData(frames[n], 0, 0);
        }, 1000 / grainFps);
    return () => {
      clearInterval(timer);
      resize?.disconnect();
    };
  }, [canvas, still]);
}

// The roll moves up by one copy's height, endlessly; a new height keeps the phase.
function useCrawl(track: React.RefObject<HTMLDivElement | null>, ready: boolean, still: boolean) {
  useLayoutEffect(() => {
    const el = track.current;
    const copy = el?.firstElementChild as HTMLElement | null;
    if (!el || !copy || !ready || still || typeof el.animate !== "function") return;
    let anim: Animation | null = null;
    let height = 0;
    let duration = 0;
    const run = () => {
      const h = copy.offsetHeight;
      if (h === 0 || h === height) return;
      const name = copy.querySelector(".stage-name");
      const px = name ? parseFloat(getComputedStyle(name).fontSize) : null;
      const phase = anim && duration ? ((Number(anim.currentTime) || 0) % duration) / duration : 0;
      duration = (h / crawlSpeed(px)) * 1000;
      anim?.cancel();
      height = h;
      anim = el.animate([{ transform: "translateY(0)" }, { transform: `translateY(${-h}px)` }], {
        duration,
        iterations: Infinity,
        easing: "linear",
      });
      anim.currentTime = phase * duration;
    };
    run();
    const resize = typeof ResizeObserver === "function" ? new ResizeObserver(run) : null;
    resize?.observe(copy);
    return () => {
      resize?.disconnect();
      anim?.cancel();
    };
  }, [track, ready, still]);
}

export function SignInStage() {
  const [index] = useState(() => nextFilmIndex(readStored(), stageFilms.length));
  const film = stageFilms[index];
  const [ready, setReady] = useState(false);
  const [still] = useState(reducedMotion);
  const track = useRef<HTMLDivElement | null>(null);
  const grain = useRef<HTMLCanvasElement | null>(null);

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
    const loaded = fonts ? Promise.all(lookFonts[film.look].map((f) => fonts.load(f).catch(() => []))) : Promise.resolve();
    const timer = setTimeout(() => live && setReady(true), fontWaitMs);
    void loaded.then(() => live && setReady(true));
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [film.look]);

  useCrawl(track, ready, still);
  useGrain(grain, still);

  return (
    <aside className={`signin-stage look-${film.look}${ready ? " ready" : ""}${still ? " still" : ""}`} aria-label={film.title}>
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
