// The preview's frame canvas and its playback loop: one animation frame at a
// time it moves the playhead at the rate, draws the frame when it changed and
// writes the transport's readouts straight into their elements, so playing
// asks nothing of React; and the effects that keep the loop's timeline,
// pictures, position and canvas size current.
import { useCallback, useEffect, useLayoutEffect, useRef } from "react";
import { framePictures, frameLogos, frameSlots, markBox } from "../../layout/frameHits";
import type { Timeline } from "../../layout/timeline";
import { blockLabel } from "../../model/labels";
import { isPictureBlock } from "../../model/roll";
import { drawFrame } from "../../render/draw";
import { setLooseSprites } from "../../render/lineSprites";
import { loadRollImages, rollImageKeys } from "../../render/pictures";
import { samePicture } from "./frameOverlays";
import {
  drawGuides,
  drawMark,
  drawPlaceholder,
  drawRemoveBadge,
  drawSelection,
  drawSlot,
  placeholderRect,
} from "./overlays";
import type { PlayerCore } from "./playerCore";
import {
  buildOnScreenIndex,
  carryTime,
  endingBuilt,
  firstTime,
  frameText,
  frameView,
  onScreenAt,
  sameOnScreen,
  stopIndexAt,
  timecodeText,
  type OnScreen,
} from "./playback";

/** Frames drawn by every player since the page started, for the benchmark. */
export const frameCounter = { drawn: 0, drawMs: 0, tickMs: 0 };

// A readout written only when it changes: writing the same text or style again
// still makes the window lay out and paint the transport at the next frame.
function writeText(el: HTMLElement | null, text: string) {
  if (el && el.textContent !== text) el.textContent = text;
}

function writeStyle(el: HTMLElement | null, key: "width" | "left", value: string) {
  if (el && el.style[key] !== value) el.style[key] = value;
}

function writeAttribute(el: HTMLElement | null, name: string, value: string) {
  if (el && el.getAttribute(name) !== value) el.setAttribute(name, value);
}

export function usePlaybackLoop(core: PlayerCore) {
  const {
    roll,
    dispatch,
    zoom,
    rollRef,
    timeline,
    propsRef,
    tlRef,
    indexRef,
    tRef,
    rateRef,
    anchorRef,
    scrubbingRef,
    picturesRef,
    dirtyRef,
    lastFrameRef,
    rafRef,
    shownRef,
    playedRef,
    movedPictureRef,
    scaleRef,
    hoverRef,
    stageRef,
    viewportRef,
    transportRef,
    canvasRef,
    tcRef,
    frameRef,
    fillRef,
    headRef,
    railRef,
    whereNameRef,
    wherePageRef,
    setRateState,
    stage,
    setStage,
    dpr,
    setDpr,
    setFocus,
    selected,
    pictures,
    setPictures,
    fit,
    scale,
    backing,
    focusBlock,
    stateRef,
    dropHintRef,
    fullscreen,
    props,
  } = core;

  // ------------------------------------------------------------ the loop

  const kick = useCallback(() => {
    if (!rafRef.current && typeof requestAnimationFrame !== "undefined")
      rafRef.current = requestAnimationFrame(tickRef.current);
  }, []);
  const dirty = useCallback(() => {
    dirtyRef.current = true;
    kick();
  }, [kick]);

  const draw = () => {
    const canvas = canvasRef.current;
    const tl = tlRef.current;
    if (!canvas || !tl) return;
    // Kept on the processor: where the web view draws in software, a canvas
    // drawn through GL costs several times more to show each frame, and this
    // draws exactly as the render's read-back canvas does.
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    if (!ctx) return;
    const p = propsRef.current;
    const st = stateRef.current;
    const paused = rateRef.current === 0;
    // A still is drawn exactly as the render draws it; while playing, the
    // canvas's scale is seldom whole and exact places would need new sprites
    // on every frame.
    setLooseSprites(ctx, !paused);
    const s = scaleRef.current;
    const f = Math.round(tRef.current * tl.fps);
    ctx.setTransform(canvas.width / tl.width, 0, 0, canvas.height / tl.height, 0, 0);
    drawFrame(
      ctx,
      tl,
      f,
      picturesRef.current,
      p.focusEnabled !== false && paused && st.focusBlock ? st.focusBlock : undefined,
    );
    if (st.showGuides) drawGuides(ctx, tl.width, tl.height, s);
    const view = frameView(tl, f / tl.fps);
    const r = rollRef.current;
    if (p.dispatch && !endingBuilt(r)) {
      const box = placeholderRect(tl, f / tl.fps, !tl.hasScroll);
      if (box) drawPlaceholder(ctx, box, tl.height, !tl.hasScroll, hoverRef.current.placeholder);
    }
    if (!view) return;
    if (paused && p.dispatch) {
      for (const slot of frameSlots(view.segment.layout, view.offset)) {
        const block = r.blocks.find((b) => b.id === slot.blockId);
        const name = block?.type === "logo" ? block.slotNames?.[String(slot.cell)] : undefined;
        drawSlot(
          ctx,
          slot.rect,
          name,
          dropHintRef.current !== null && "slot" in dropHintRef.current && dropHintRef.current.slot === slot.rect,
        );
      }
      const hovered = hoverRef.current.logo;
      for (const logo of frameLogos(view.segment.layout, view.offset)) {
        if (logo.logoId === hovered) drawRemoveBadge(ctx, logo.rect, hoverRef.current.badge === logo.logoId);
      }
    }
    if (st.mark) {
      const box = markBox(view.segment.layout, view.offset, st.mark);
      if (box) drawMark(ctx, box, s);
    }
    if (st.selected) {
      const pic = framePictures(view.segment.layout, view.offset, view.local, tl.height).find((q) =>
        samePicture(q, st.selected!),
      );
      if (pic) drawSelection(ctx, pic.rect, s);
    }
  };

  const drawCounted = (f: number) => {
    dirtyRef.current = false;
    lastFrameRef.current = f;
    const t0 = performance.now();
    draw();
    frameCounter.drawn++;
    frameCounter.drawMs += performance.now() - t0;
  };

  // The rail's place in thousandths last written: playing moves it a pixel every few frames, and
  // writing it only then spares the window painting it again on every frame.
  const railAt = useRef(-1);
  const writeReadouts = (tl: Timeline) => {
    const t = tRef.current;
    writeText(tcRef.current, timecodeText(t, tl.fps));
    writeText(frameRef.current, frameText(t, tl.fps));
    const pct = tl.totalDuration > 0 ? (100 * t) / tl.totalDuration : 0;
    const at = Math.round(pct * 10);
    if (at === railAt.current && rateRef.current !== 0) return;
    railAt.current = at;
    writeStyle(fillRef.current, "width", `${pct}%`);
    writeStyle(headRef.current, "left", `${pct}%`);
    writeAttribute(railRef.current, "aria-valuenow", t.toFixed(2));
    writeAttribute(railRef.current, "aria-valuetext", timecodeText(t, tl.fps));
  };

  const writeWhere = (tl: Timeline, shown: OnScreen) => {
    const r = rollRef.current;
    const block = shown.blocks.map((id) => r.blocks.find((b) => b.id === id)).find((b) => b && !isPictureBlock(b));
    const stop = tl.stops[stopIndexAt(tl.stops, tRef.current, tl.fps)];
    writeText(whereNameRef.current, block ? blockLabel(block) : "");
    writeText(
      wherePageRef.current,
      block && stop?.page && stop.blockId === block.id ? `${stop.page.index + 1}/${stop.page.count}` : "",
    );
  };

  const setRate = useCallback(
    (r: number) => {
      anchorRef.current = { t: tRef.current, clock: performance.now() };
      rateRef.current = r;
      setRateState(r);
      if (r !== 0) setFocus(null);
      dirty();
    },
    [dirty],
  );

  const tick = (now: number) => {
    const tickStart = performance.now();
    try {
      tickBody(now);
    } finally {
      frameCounter.tickMs += performance.now() - tickStart;
    }
  };
  const tickBody = (now: number) => {
    rafRef.current = 0;
    const tl = tlRef.current;
    if (!tl) return;
    const rate = rateRef.current;
    if (rate !== 0 && !scrubbingRef.current) {
      let t = anchorRef.current.t + ((now - anchorRef.current.clock) / 1000) * rate;
      if (t >= tl.totalDuration) {
        t = tl.totalDuration;
        tRef.current = t;
        setRate(0);
      } else if (t <= 0) {
        t = 0;
        tRef.current = t;
        setRate(0);
      } else tRef.current = t;
    }
    const shown = onScreenAt(indexRef.current ?? buildOnScreenIndex(tl), tRef.current, tl.fps);
    const playing = rateRef.current !== 0;
    if (!sameOnScreen(shownRef.current, shown) || playedRef.current !== playing) {
      shownRef.current = shown;
      playedRef.current = playing;
      writeWhere(tl, shown);
      propsRef.current.onPlaying?.({ blocks: shown.blocks, rows: shown.rows, playing });
    }
    // A roll whose timing cannot be worked out still draws once, not on every frame.
    const exact = Math.round(tRef.current * tl.fps);
    const f = Number.isFinite(exact) ? exact : 0;
    let drew = false;
    if (dirtyRef.current || f !== lastFrameRef.current) {
      drawCounted(f);
      drew = true;
    }
    writeReadouts(tl);
    if (rateRef.current !== 0 || drew) kick();
  };
  const tickRef = useRef(tick);
  tickRef.current = tick;

  const seek = useCallback(
    (t: number, pause = true) => {
      const tl = tlRef.current;
      if (!tl) return;
      tRef.current = Math.min(Math.max(0, t), tl.totalDuration);
      anchorRef.current = { t: tRef.current, clock: performance.now() };
      if (pause && rateRef.current !== 0) setRate(0);
      dirty();
    },
    [dirty, setRate],
  );
  const pause = useCallback(() => {
    if (rateRef.current !== 0) setRate(0);
  }, [setRate]);

  // ------------------------------------------------------------ timeline, pictures, position

  useLayoutEffect(() => {
    const prev = tlRef.current;
    tlRef.current = timeline;
    indexRef.current = buildOnScreenIndex(timeline);
    shownRef.current = null;
    if (!prev) tRef.current = firstTime(timeline, props.autoplayAfter !== undefined);
    else if (movedPictureRef.current) tRef.current = Math.min(tRef.current, timeline.totalDuration);
    else tRef.current = carryTime(prev, timeline, tRef.current);
    movedPictureRef.current = false;
    if (!Number.isFinite(tRef.current)) tRef.current = 0;
    anchorRef.current = { t: tRef.current, clock: performance.now() };
    dirty();
    // The first build alone decides about autoplay.
  }, [timeline, dirty]);

  useEffect(() => {
    const after = propsRef.current.autoplayAfter;
    if (after === undefined) return;
    const timer = setTimeout(() => {
      if (rateRef.current === 0 && tRef.current === 0) setRate(1);
    }, after);
    return () => clearTimeout(timer);
  }, [setRate]);

  const imageKey = rollImageKeys(roll).join("\n");
  useEffect(() => {
    let live = true;
    const load = () =>
      void loadRollImages(rollRef.current)
        .then((m) => live && setPictures(m))
        .catch(() => undefined);
    load();
    window.addEventListener("ov-pictures-arrived", load);
    return () => {
      live = false;
      window.removeEventListener("ov-pictures-arrived", load);
    };
  }, [imageKey]);
  useEffect(() => {
    picturesRef.current = pictures;
    dirty();
  }, [pictures, dirty]);

  useEffect(
    () => dirty(),
    [
      dirty,
      focusBlock,
      selected,
      props.showGuides,
      props.markRef,
      backing.w,
      backing.h,
      scale,
      props.focusEnabled,
      dispatch,
    ],
  );
  useEffect(() => () => cancelAnimationFrame(rafRef.current), []);

  const seekN = props.seekTo?.n;
  useEffect(() => {
    if (props.seekTo) seek(props.seekTo.time);
    // Acted on only when the request's counter moves.
  }, [seekN, seek]);

  // ------------------------------------------------------------ sizes

  useLayoutEffect(() => {
    const el = stageRef.current;
    if (!el) return;
    const measure = () =>
      setStage({ w: el.clientWidth, h: el.clientHeight, transport: transportRef.current?.offsetHeight ?? 0 });
    measure();
    // Pages without the observer (tests in a plain DOM) keep the first size.
    if (typeof ResizeObserver === "undefined") return;
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    if (transportRef.current) ro.observe(transportRef.current);
    return () => ro.disconnect();
  }, [fullscreen]);

  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const mq = window.matchMedia(`(resolution: ${dpr}dppx)`);
    const onChange = () => setDpr(window.devicePixelRatio || 1);
    mq.addEventListener("change", onChange);
    return () => mq.removeEventListener("change", onChange);
  }, [dpr]);

  const lastInfo = useRef("");
  useEffect(() => {
    const key = `${fit}|${dpr}`;
    if (stage.w === 0 || key === lastInfo.current) return;
    lastInfo.current = key;
    propsRef.current.onViewInfo?.({ fit, dpr });
  }, [fit, dpr, stage.w]);

  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    if (canvas.width !== backing.w || canvas.height !== backing.h) {
      canvas.width = backing.w;
      canvas.height = backing.h;
      // Drawn before the page is shown again: a resized canvas is blank, and
      // the backing changes on every play and pause.
      const tl = tlRef.current;
      const f = tl ? Math.round(tRef.current * tl.fps) : NaN;
      if (Number.isFinite(f)) drawCounted(f);
      else dirty();
    }
  }, [backing.w, backing.h, dirty]);

  useLayoutEffect(() => {
    const v = viewportRef.current;
    if (!v) return;
    v.scrollLeft = (v.scrollWidth - v.clientWidth) / 2;
    v.scrollTop = (v.scrollHeight - v.clientHeight) / 2;
  }, [zoom]);

  return { kick, dirty, setRate, seek, pause };
}

export type PlaybackLoop = ReturnType<typeof usePlaybackLoop>;
