// The editor's preview: the roll's timeline played on a canvas by the frame
// drawer at the output frame rate, with the scrub rail, timecode, stops, rates,
// zoom, full screen and guides; while paused, credits are edited on the frame,
// pictures moved, sized and dropped, and logos moved between cells.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { ActionOf, PictureRef, RollAction } from "../../edit/actionTypes";
import { pinAt } from "../../edit/pictureDrops";
import { scalePictureAction } from "../../edit/pictures";
import {
  dropTarget,
  frameLogos,
  framePictures,
  frameSlots,
  inside,
  markBox,
  nearCorner,
  pictureAt,
  pinSpot,
  removeBadge,
  snapCentre,
  textHitAt,
  type DropTarget,
  type FramePicture,
  type FrameLogo,
  type Rect,
  type TextHit,
} from "../../layout/frameHits";
import { buildTimeline, type Timeline } from "../../layout/timeline";
import type { LineRef } from "../../layout/types";
import { blockLabel } from "../../model/labels";
import { isPictureBlock, type LogoItem, type Roll } from "../../model/roll";
import { cssFontFamily, trackingPixels } from "../../model/styles";
import { drawFrame, type PictureMap } from "../../render/draw";
import { loadRollImages, rollImageKeys, storeImage, storeImages } from "../../render/pictures";
import { useRollFonts } from "../../render/useFonts";
import { commitEditsEvent } from "../../shell/edits";
import { shortcut } from "../../shell/wording";
import { keyboardOverlays, keyTargetOf, type Zoom } from "../editorModel";
import { openFinishRollEvent, showPictureEvent, type ShowPictureDetail } from "../events";
import { commitAction, isMultiline, refValue } from "./frameEdits";
import { PicturePopover, reshapingActions } from "./PicturePopover";
import { imageFiles, pickImageFiles } from "./pickImages";
import {
  backingSize,
  buildOnScreenIndex,
  carryTime,
  endingBuilt,
  firstTime,
  fitScale,
  frameText,
  frameView,
  nextRateBackward,
  nextRateForward,
  onScreenAt,
  rateBadge,
  sameOnScreen,
  stepStop,
  stopIndexAt,
  timecodeText,
  type OnScreen,
} from "./playback";
import { drawGuides, drawMark, drawPlaceholder, drawRemoveBadge, drawSelection, drawSlot, placeholderRect } from "./overlays";
import "./preview.css";

export interface PreviewPlayerProps {
  roll: Roll;
  timeline?: Timeline;
  markRef?: LineRef | null;
  showGuides?: boolean;
  autoplayAfter?: number;
  seekTo?: { time: number; n: number } | null;
  zoom?: Zoom;
  onViewInfo?: (info: { fit: number; dpr: number }) => void;
  focusId?: string | null;
  focusEnabled?: boolean;
  onPickElement?: (ref: LineRef) => void;
  fullscreen?: boolean;
  onToggleFullscreen?: () => void;
  leftControls?: ReactNode;
  dispatch?: (action: RollAction) => void;
  onPlaying?: (set: { blocks: string[]; rows: string[]; playing: boolean }) => void;
}

interface Editing extends TextHit {
  value: string;
}

type Gesture =
  | { kind: "none"; x: number; y: number; moved: boolean }
  | { kind: "picture"; pic: FramePicture; resize: boolean; x: number; y: number; fx: number; fy: number; moved: boolean }
  | { kind: "logo"; logo: FrameLogo; x: number; y: number; moved: boolean };

interface Ghost {
  rect: Rect;
  src: string;
  logo: boolean;
  snapV?: number;
  snapH?: number;
}

type DropHint = { target: DropTarget } | { slot: Rect };

const cornerGrab = 7;
const snapDistance = 6;
const dragStart = 4;
const gestureStart = 2;
const fullscreenKeys = shortcut("⌘F");

function logoOf(stored: { id: string; src: string; imgWidth: number; imgHeight: number; name?: string }): LogoItem {
  return { id: stored.id, src: stored.src, imgWidth: stored.imgWidth, imgHeight: stored.imgHeight, ...(stored.name ? { name: stored.name } : {}) };
}

/** Where a picture's image sits in the roll's time: mid-slide, mid-frame in a scroll, mid-hold on a card. */
function pictureTime(timeline: Timeline, d: ShowPictureDetail): number | null {
  for (const seg of timeline.segments) {
    const img = seg.layout.images.find(
      (im) => im.blockId === d.blockId && (d.pictureId !== undefined ? im.pictureId === d.pictureId : d.logoId !== undefined ? im.logoId === d.logoId : true),
    );
    if (!img) continue;
    const last = seg.start + seg.duration - 1 / timeline.fps;
    if (img.show) return Math.min(last, seg.start + (img.show.from + img.show.to) / 2);
    if (seg.kind === "scroll") return Math.min(last, Math.max(seg.start, seg.start + (img.y + img.height / 2 - timeline.height / 2) / seg.pps));
    return Math.min(last, seg.start + seg.gapBefore + seg.fadeIn + seg.hold / 2);
  }
  return null;
}

export function PreviewPlayer(props: PreviewPlayerProps) {
  const { roll, dispatch, zoom = null, fullscreen = false } = props;
  const fonts = useRollFonts(roll);
  const given = props.timeline;
  // Faces that arrive change the measuring, so the timeline is laid out again.
  const [relaid, setRelaid] = useState<{ given: Timeline | undefined; roll: Roll; timeline: Timeline } | null>(null);
  const rollRef = useRef(roll);
  rollRef.current = roll;
  useEffect(() => {
    if (fonts > 0) setRelaid({ given, roll: rollRef.current, timeline: buildTimeline(rollRef.current) });
    // Only a font arriving asks for this.
  }, [fonts]);
  const timeline = useMemo(
    () => (relaid && relaid.given === given && relaid.roll === roll ? relaid.timeline : (given ?? buildTimeline(roll))),
    [relaid, given, roll],
  );

  const propsRef = useRef(props);
  propsRef.current = props;
  const tlRef = useRef<Timeline | null>(null);
  // Built once here and again only when the timeline changes, never per render.
  const indexRef = useRef<ReturnType<typeof buildOnScreenIndex> | null>(null);
  indexRef.current ??= buildOnScreenIndex(timeline);
  const tRef = useRef(0);
  const rateRef = useRef(0);
  const anchorRef = useRef({ t: 0, clock: 0 });
  const scrubbingRef = useRef(false);
  const picturesRef = useRef<PictureMap>(new Map());
  const dirtyRef = useRef(true);
  const lastFrameRef = useRef(-1);
  const rafRef = useRef(0);
  const shownRef = useRef<OnScreen | null>(null);
  const playedRef = useRef<boolean | null>(null);
  const movedPictureRef = useRef(false);
  const scaleRef = useRef(1);
  const hoverRef = useRef<{ badge: string | null; logo: string | null; placeholder: boolean }>({ badge: null, logo: null, placeholder: false });

  const stageRef = useRef<HTMLDivElement>(null);
  const viewportRef = useRef<HTMLDivElement>(null);
  const transportRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const tcRef = useRef<HTMLSpanElement>(null);
  const frameRef = useRef<HTMLSpanElement>(null);
  const fillRef = useRef<HTMLDivElement>(null);
  const headRef = useRef<HTMLDivElement>(null);
  const railRef = useRef<HTMLDivElement>(null);
  const whereNameRef = useRef<HTMLSpanElement>(null);
  const wherePageRef = useRef<HTMLSpanElement>(null);

  const [rate, setRateState] = useState(0);
  const [stage, setStage] = useState({ w: 0, h: 0, transport: 0 });
  const [dpr, setDpr] = useState(() => (typeof window === "undefined" ? 1 : window.devicePixelRatio || 1));
  const [focus, setFocus] = useState<string | null>(null);
  const [selected, setSelected] = useState<PictureRef | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [ghost, setGhost] = useState<Ghost | null>(null);
  const [dropHint, setDropHint] = useState<DropHint | null>(null);
  const [cursor, setCursor] = useState("default");
  const [pictures, setPictures] = useState<PictureMap>(new Map());

  const W = timeline.width;
  const H = timeline.height;
  const fit = stage.w > 0 ? fitScale({ w: stage.w, h: stage.h }, { w: W, h: H }, fullscreen, fullscreen ? 0 : stage.transport) : 0.25;
  const scale = zoom ?? fit;
  const panning = scale > fit + 1e-6;
  const backing = backingSize(dpr, scale, { w: W, h: H });
  scaleRef.current = scale;

  const focusBlock = focus ?? props.focusId ?? null;
  const stateRef = useRef({ focusBlock, selected, editing, backing, showGuides: props.showGuides, mark: props.markRef });
  stateRef.current = { focusBlock, selected, editing, backing, showGuides: props.showGuides, mark: props.markRef };

  // ------------------------------------------------------------ the loop

  const kick = useCallback(() => {
    if (!rafRef.current && typeof requestAnimationFrame !== "undefined") rafRef.current = requestAnimationFrame(tickRef.current);
  }, []);
  const dirty = useCallback(() => {
    dirtyRef.current = true;
    kick();
  }, [kick]);

  const draw = () => {
    const canvas = canvasRef.current;
    const tl = tlRef.current;
    if (!canvas || !tl) return;
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    const p = propsRef.current;
    const st = stateRef.current;
    const paused = rateRef.current === 0;
    const s = scaleRef.current;
    const f = Math.round(tRef.current * tl.fps);
    ctx.setTransform(canvas.width / tl.width, 0, 0, canvas.height / tl.height, 0, 0);
    drawFrame(ctx, tl, f, picturesRef.current, p.focusEnabled !== false && paused && st.focusBlock ? st.focusBlock : undefined);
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
        drawSlot(ctx, slot.rect, name, dropHintRef.current !== null && "slot" in dropHintRef.current && dropHintRef.current.slot === slot.rect);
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
      const pic = framePictures(view.segment.layout, view.offset, view.local, tl.height).find((q) => samePicture(q, st.selected!));
      if (pic) drawSelection(ctx, pic.rect, s);
    }
  };

  const writeReadouts = (tl: Timeline) => {
    const t = tRef.current;
    if (tcRef.current) tcRef.current.textContent = timecodeText(t, tl.fps);
    if (frameRef.current) frameRef.current.textContent = frameText(t, tl.fps);
    const pct = tl.totalDuration > 0 ? (100 * t) / tl.totalDuration : 0;
    if (fillRef.current) fillRef.current.style.width = `${pct}%`;
    if (headRef.current) headRef.current.style.left = `${pct}%`;
    railRef.current?.setAttribute("aria-valuenow", t.toFixed(2));
    railRef.current?.setAttribute("aria-valuetext", timecodeText(t, tl.fps));
  };

  const writeWhere = (tl: Timeline, shown: OnScreen) => {
    const r = rollRef.current;
    const block = shown.blocks.map((id) => r.blocks.find((b) => b.id === id)).find((b) => b && !isPictureBlock(b));
    const stop = tl.stops[stopIndexAt(tl.stops, tRef.current, tl.fps)];
    if (whereNameRef.current) whereNameRef.current.textContent = block ? blockLabel(block) : "";
    if (wherePageRef.current) wherePageRef.current.textContent = block && stop?.page && stop.blockId === block.id ? `${stop.page.index + 1}/${stop.page.count}` : "";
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
      dirtyRef.current = false;
      lastFrameRef.current = f;
      const t0 = performance.now();
      draw();
      drew = true;
      frameCounter.drawn++;
      frameCounter.drawMs += performance.now() - t0;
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

  useEffect(() => dirty(), [dirty, focusBlock, selected, props.showGuides, props.markRef, backing.w, backing.h, scale, props.focusEnabled, dispatch]);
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
    const measure = () => setStage({ w: el.clientWidth, h: el.clientHeight, transport: transportRef.current?.offsetHeight ?? 0 });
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
      dirty();
    }
  }, [backing.w, backing.h, dirty]);

  useLayoutEffect(() => {
    const v = viewportRef.current;
    if (!v) return;
    v.scrollLeft = (v.scrollWidth - v.clientWidth) / 2;
    v.scrollTop = (v.scrollHeight - v.clientHeight) / 2;
  }, [zoom]);

  // ------------------------------------------------------------ frame geometry at the playhead

  const toFrame = (clientX: number, clientY: number) => {
    const r = canvasRef.current!.getBoundingClientRect();
    const s = r.width / W;
    return { fx: (clientX - r.left) / s, fy: (clientY - r.top) / s, s };
  };
  const viewNow = () => frameView(tlRef.current ?? timeline, tRef.current);
  const picturesNow = () => {
    const v = viewNow();
    return v ? framePictures(v.segment.layout, v.offset, v.local, H) : [];
  };

  // ------------------------------------------------------------ inline editor

  const editingRef = useRef<Editing | null>(null);
  editingRef.current = editing;
  const commitEditor = useCallback(() => {
    const ed = editingRef.current;
    const d = propsRef.current.dispatch;
    editingRef.current = null;
    setEditing(null);
    if (!ed || !d) return;
    const action = commitAction(rollRef.current, ed.ref, ed.value);
    if (action) d(action);
  }, []);
  useEffect(() => {
    window.addEventListener(commitEditsEvent, commitEditor);
    return () => window.removeEventListener(commitEditsEvent, commitEditor);
  }, [commitEditor]);

  const openEditor = (hit: TextHit) => {
    pause();
    setFocus(hit.ref.block);
    setSelected(null);
    propsRef.current.onPickElement?.(hit.ref);
    setEditing({ ...hit, multiline: hit.multiline || isMultiline(hit.ref), value: refValue(rollRef.current, hit.ref) });
  };

  // ------------------------------------------------------------ pointer on the frame

  const gestureRef = useRef<Gesture | null>(null);
  const dropHintRef = useRef<DropHint | null>(null);
  dropHintRef.current = dropHint;

  const hoverAt = (fx: number, fy: number) => {
    const v = viewNow();
    const h = { badge: null as string | null, logo: null as string | null, placeholder: false };
    let c = "default";
    const d = propsRef.current.dispatch;
    if (v && d && rateRef.current === 0) {
      const pic = pictureAt(framePictures(v.segment.layout, v.offset, v.local, H), fx, fy);
      if (pic) c = nearCorner(pic.rect, fx, fy, cornerGrab / scaleRef.current) ? "nwse-resize" : "move";
      else {
        const logo = frameLogos(v.segment.layout, v.offset).find((l) => inside(l.rect, fx, fy));
        if (logo) {
          h.logo = logo.logoId;
          const b = removeBadge(logo.rect);
          if (Math.hypot(fx - b.cx, fy - b.cy) <= b.r) {
            h.badge = logo.logoId;
            c = "pointer";
          } else c = "grab";
        } else if (textHitAt(v.segment.layout, v.offset, fx, fy)) c = "text";
      }
    }
    if (d && !endingBuilt(rollRef.current)) {
      const box = placeholderRect(tlRef.current ?? timeline, Math.round(tRef.current * timeline.fps) / timeline.fps, !timeline.hasScroll);
      if (box && inside(box, fx, fy)) {
        h.placeholder = true;
        c = "pointer";
      }
    }
    const was = hoverRef.current;
    if (was.badge !== h.badge || was.logo !== h.logo || was.placeholder !== h.placeholder) {
      hoverRef.current = h;
      dirty();
    }
    setCursor(c);
  };

  const onPointerDown = (e: React.PointerEvent) => {
    if (e.button !== 0 || editingRef.current) return;
    kick();
    const { fx, fy } = toFrame(e.clientX, e.clientY);
    const d = propsRef.current.dispatch;
    (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
    if (d) {
      const pic = pictureAt(picturesNow(), fx, fy);
      if (pic) {
        pause();
        setSelected(refOf(pic));
        gestureRef.current = { kind: "picture", pic, resize: nearCorner(pic.rect, fx, fy, cornerGrab / scaleRef.current), x: e.clientX, y: e.clientY, fx, fy, moved: false };
        return;
      }
      const v = viewNow();
      if (v && rateRef.current === 0) {
        const logo = frameLogos(v.segment.layout, v.offset).find((l) => inside(l.rect, fx, fy));
        const b = logo && removeBadge(logo.rect);
        if (logo && b && Math.hypot(fx - b.cx, fy - b.cy) > b.r) {
          gestureRef.current = { kind: "logo", logo, x: e.clientX, y: e.clientY, moved: false };
          return;
        }
      }
    }
    gestureRef.current = { kind: "none", x: e.clientX, y: e.clientY, moved: false };
  };

  const onPointerMove = (e: React.PointerEvent) => {
    const g = gestureRef.current;
    const { fx, fy } = toFrame(e.clientX, e.clientY);
    if (!g) {
      hoverAt(fx, fy);
      return;
    }
    kick();
    const dist = Math.hypot(e.clientX - g.x, e.clientY - g.y);
    if (g.kind === "none") {
      if (!g.moved && dist < dragStart) return;
      g.moved = true;
      const v = viewportRef.current;
      if (panning && v) {
        v.scrollLeft -= e.movementX;
        v.scrollTop -= e.movementY;
      } else {
        pause();
        seek(tRef.current - e.movementY * 0.006);
      }
      return;
    }
    if (!g.moved && dist < gestureStart) return;
    g.moved = true;
    if (g.kind === "logo") {
      setGhost({ rect: { ...g.logo.rect, x: g.logo.rect.x + fx - toFrame(g.x, g.y).fx, y: g.logo.rect.y + fy - toFrame(g.x, g.y).fy }, src: g.logo.src, logo: true });
      return;
    }
    const r = g.pic.rect;
    if (g.resize) {
      const cx = r.x + r.w / 2;
      const cy = r.y + r.h / 2;
      const ratio = Math.max(0.05, Math.hypot(fx - cx, fy - cy) / Math.max(1e-6, Math.hypot(g.fx - cx, g.fy - cy)));
      setGhost({ rect: { x: cx - (r.w * ratio) / 2, y: cy - (r.h * ratio) / 2, w: r.w * ratio, h: r.h * ratio }, src: g.pic.src, logo: false });
      return;
    }
    let cx = r.x + r.w / 2 + fx - g.fx;
    let cy = r.y + r.h / 2 + fy - g.fy;
    let snapV: number | undefined;
    let snapH: number | undefined;
    if (g.pic.kind === "pinned" && !(e.ctrlKey || e.metaKey)) {
      const seg = viewNow()?.segment;
      const s = snapCentre(cx, cy, W, H, seg?.kind === "card", snapDistance / scaleRef.current);
      ({ cx, cy } = s);
      snapV = s.v;
      snapH = s.h;
    }
    setGhost({ rect: { x: cx - r.w / 2, y: cy - r.h / 2, w: r.w, h: r.h }, src: g.pic.src, logo: false, snapV, snapH });
  };

  const finishPicture = (g: Extract<Gesture, { kind: "picture" }>, shown: Ghost) => {
    const r = rollRef.current;
    const d = propsRef.current.dispatch!;
    const v = viewNow();
    if (!v) return;
    const ratio = shown.rect.w / Math.max(1e-6, g.pic.rect.w);
    if (g.resize) {
      const action = scalePictureAction(r, g.pic, ratio);
      if (action) d(action);
      return;
    }
    const cx = shown.rect.x + shown.rect.w / 2;
    const cy = shown.rect.y + shown.rect.h / 2;
    if (g.pic.kind === "pinned") {
      const pin = pinHere(r, g.pic, cx, cy);
      if (pin) {
        movedPictureRef.current = true;
        d(pin);
      }
      return;
    }
    const target = dropTarget({ layout: v.segment.layout, offset: v.offset, W, H, blocks: r.blocks, pictures: picturesNow() }, cx, cy, { exclude: g.pic.blockId });
    d({ type: "placePicture", id: g.pic.blockId, target, fx: cx });
  };

  /** Pins the picture with its centre at (cx, cy) on this frame. */
  const pinHere = (r: Roll, pic: FramePicture, cx: number, cy: number): ActionOf<"pinPicture"> | undefined => {
    const v = viewNow();
    if (!v || pic.pictureId === undefined) return undefined;
    const spot = pinSpot({ layout: v.segment.layout, offset: v.offset, W, H, blocks: r.blocks }, cx, cy);
    const drawnAt = (next: Roll) => {
      const nv = frameView(buildTimeline(next), tRef.current);
      const img = nv?.segment.layout.images.find((im) => im.pictureId === pic.pictureId);
      return nv && img ? { x: img.x + img.width / 2, y: img.y - nv.offset + img.height / 2 } : undefined;
    };
    return spot ? pinAt(r, { blockId: pic.blockId, pictureId: pic.pictureId }, spot, { x: cx, y: cy }, { W, H }, drawnAt) : undefined;
  };

  const clickAt = async (fx: number, fy: number) => {
    const d = propsRef.current.dispatch;
    const v = viewNow();
    const r = rollRef.current;
    if (d && v && rateRef.current === 0) {
      for (const logo of frameLogos(v.segment.layout, v.offset)) {
        const b = removeBadge(logo.rect);
        if (logo.logoId === hoverRef.current.logo && Math.hypot(fx - b.cx, fy - b.cy) <= b.r) {
          d({ type: "removeLogo", id: logo.blockId, logoId: logo.logoId });
          return;
        }
      }
      const slot = frameSlots(v.segment.layout, v.offset).find((s) => inside(s.rect, fx, fy));
      if (slot) {
        const stored = await storeImages(await pickImageFiles(true));
        if (stored.length > 0) d({ type: "addLogos", id: slot.blockId, logos: stored.map(logoOf), at: slot.cell });
        return;
      }
    }
    if (d && !endingBuilt(r)) {
      const box = placeholderRect(timeline, Math.round(tRef.current * timeline.fps) / timeline.fps, !timeline.hasScroll);
      if (box && inside(box, fx, fy)) {
        window.dispatchEvent(new CustomEvent(openFinishRollEvent));
        return;
      }
    }
    const hit = d && v ? textHitAt(v.segment.layout, v.offset, fx, fy) : null;
    if (hit) openEditor(hit);
    else {
      setFocus(null);
      setSelected(null);
    }
  };

  const onPointerUp = (e: React.PointerEvent) => {
    const g = gestureRef.current;
    gestureRef.current = null;
    const shown = ghost;
    setGhost(null);
    if (!g) return;
    const { fx, fy } = toFrame(e.clientX, e.clientY);
    if (g.kind === "none") {
      if (!g.moved) void clickAt(fx, fy);
      return;
    }
    if (!g.moved || !shown) return;
    if (g.kind === "picture") {
      finishPicture(g, shown);
      return;
    }
    const v = viewNow();
    const d = propsRef.current.dispatch;
    if (!v || !d) return;
    const onto = frameLogos(v.segment.layout, v.offset).find((l) => l.blockId === g.logo.blockId && l.logoId !== g.logo.logoId && inside(l.rect, fx, fy));
    const slot = frameSlots(v.segment.layout, v.offset).find((s) => s.blockId === g.logo.blockId && inside(s.rect, fx, fy));
    const to = onto?.index ?? slot?.cell;
    if (to !== undefined) d({ type: "moveLogo", id: g.logo.blockId, logoId: g.logo.logoId, to });
  };

  const onWheel = (e: React.WheelEvent) => {
    kick();
    if (panning) return;
    pause();
    seek(tRef.current + e.deltaY * 0.004);
  };

  // ------------------------------------------------------------ files dropped on the stage

  const dropAt = (clientX: number, clientY: number): DropHint | null => {
    if (!canvasRef.current) return null;
    const { fx, fy } = toFrame(clientX, clientY);
    const v = viewNow();
    if (!v) return null;
    const slot = frameSlots(v.segment.layout, v.offset).find((s) => inside(s.rect, fx, fy));
    if (slot) return { slot: slot.rect };
    return { target: dropTarget({ layout: v.segment.layout, offset: v.offset, W, H, blocks: rollRef.current.blocks, pictures: picturesNow() }, fx, fy) };
  };

  const onDragOver = (e: React.DragEvent) => {
    if (!dispatch || !e.dataTransfer.types.includes("Files")) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "copy";
    const hint = dropAt(e.clientX, e.clientY);
    if (JSON.stringify(hint) !== JSON.stringify(dropHintRef.current)) setDropHint(hint);
  };

  const onDrop = async (e: React.DragEvent) => {
    if (!dispatch) return;
    e.preventDefault();
    const files = imageFiles(e.dataTransfer.files);
    const v = viewNow();
    const { fx, fy } = toFrame(e.clientX, e.clientY);
    setDropHint(null);
    if (files.length === 0 || !v) return;
    const slot = frameSlots(v.segment.layout, v.offset).find((s) => inside(s.rect, fx, fy));
    if (slot) {
      const stored = await storeImages(files);
      if (stored.length > 0) dispatch({ type: "addLogos", id: slot.blockId, logos: stored.map(logoOf), at: slot.cell });
      return;
    }
    const target = dropTarget({ layout: v.segment.layout, offset: v.offset, W, H, blocks: rollRef.current.blocks, pictures: picturesNow() }, fx, fy);
    const stored = await storeImage(files[0]);
    if (!stored) return;
    dispatch({ type: "dropPictureFile", logo: logoOf(stored), target });
  };

  // ------------------------------------------------------------ keys

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const p = propsRef.current;
      if (!p.dispatch || document.querySelector(keyboardOverlays)) return;
      if (keyTargetOf(e.target) !== "other") return;
      kick();
      const plain = !e.ctrlKey && !e.metaKey && !e.altKey;
      const sel = selectedRef.current;
      if (sel && plain) {
        if (e.key === "Escape") {
          e.preventDefault();
          setSelected(null);
          return;
        }
        if (e.key === "Delete" || e.key === "Backspace") {
          e.preventDefault();
          setSelected(null);
          p.dispatch({ type: "removePicture", ref: sel });
          return;
        }
        const arrows: Record<string, [number, number]> = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
        if (sel.kind === "pinned" && arrows[e.key]) {
          e.preventDefault();
          const [dx, dy] = arrows[e.key].map((n) => n * (e.shiftKey ? 10 : 1));
          const r = rollRef.current;
          const block = r.blocks.find((b) => b.id === sel.blockId);
          const tl = tlRef.current!;
          const pictures = (block?.pictures ?? []).map((q) => (q.id === sel.pictureId ? { ...q, x: q.x + dx / tl.width, y: q.y + dy * (2160 / tl.height) } : q));
          if (block) p.dispatch({ type: "setBlockMeta", id: block.id, patch: { pictures } });
          return;
        }
      }
      if (!plain) return;
      const onButton = (e.target as HTMLElement | null)?.closest?.("button");
      const tl = tlRef.current;
      switch (e.key) {
        case "Escape":
          if (p.fullscreen) {
            e.preventDefault();
            p.onToggleFullscreen?.();
          }
          return;
        case " ":
          if (onButton) return;
          e.preventDefault();
          setRate(rateRef.current === 0 ? 1 : 0);
          return;
        case "k":
        case "K":
          setRate(0);
          return;
        case "l":
        case "L":
          setRate(nextRateForward(rateRef.current));
          return;
        case "j":
        case "J":
          setRate(nextRateBackward(rateRef.current));
          return;
        case "ArrowRight":
        case "ArrowLeft": {
          if (!tl) return;
          e.preventDefault();
          const to = stepStop(tl.stops, tRef.current, tl.fps, e.key === "ArrowRight" ? 1 : -1);
          if (to !== null) seek(to);
          return;
        }
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [kick, seek, setRate]);
  const selectedRef = useRef(selected);
  selectedRef.current = selected;

  // A picture shown from a panel: seek to it, pause, select it.
  useEffect(() => {
    const onShow = (e: Event) => {
      const d = (e as CustomEvent<ShowPictureDetail>).detail;
      const tl = tlRef.current;
      if (!d || !tl) return;
      const at = pictureTime(tl, d);
      if (at === null) return;
      seek(at);
      setSelected(d.pictureId !== undefined ? { kind: "pinned", blockId: d.blockId, pictureId: d.pictureId } : { kind: "picture", blockId: d.blockId, ...(d.logoId ? { logoId: d.logoId } : {}) });
    };
    window.addEventListener(showPictureEvent, onShow);
    return () => window.removeEventListener(showPictureEvent, onShow);
  }, [seek]);

  // A selected picture that left the roll is let go.
  useEffect(() => {
    if (selected && !roll.blocks.some((b) => b.id === selected.blockId)) setSelected(null);
  }, [roll, selected]);

  // ------------------------------------------------------------ scrub rail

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
    const to = e.key === "ArrowLeft" ? tRef.current - step : e.key === "ArrowRight" ? tRef.current + step : e.key === "Home" ? 0 : e.key === "End" ? tl.totalDuration : null;
    if (to === null) return;
    e.preventDefault();
    e.stopPropagation();
    seek(to);
  };

  // ------------------------------------------------------------ view

  const playing = rate !== 0;
  const badge = rateBadge(rate);
  const s = scale;
  // Drawn from this render's timeline, which the loop only takes after the commit.
  const shownView = selected && !ghost ? frameView(timeline, Math.min(tRef.current, timeline.totalDuration)) : null;
  const selectedOnFrame = shownView
    ? framePictures(shownView.segment.layout, shownView.offset, shownView.local, H).find((q) => samePicture(q, selected!))
    : undefined;
  const wrapRect = () => canvasRef.current?.getBoundingClientRect();

  const controls = (
    <div className="pv-controls-row">
      <div className="pv-zone left">{props.leftControls}</div>
      <div className="pv-buttons">
        <button type="button" className="pv-step" title="Previous card or section (←)" aria-label="Previous card or section" onClick={() => {
          const tl = tlRef.current;
          const to = tl && stepStop(tl.stops, tRef.current, tl.fps, -1);
          if (to !== null && to !== undefined) seek(to);
        }}>
          {prevIcon}
        </button>
        <button type="button" className="pv-play" title={playing ? "Pause (space)" : "Play (space)"} aria-label={playing ? "Pause" : "Play"} onClick={() => setRate(playing ? 0 : 1)}>
          {playing ? pauseIcon : playIcon}
        </button>
        <button type="button" className="pv-step" title="Next card or section (→)" aria-label="Next card or section" onClick={() => {
          const tl = tlRef.current;
          const to = tl && stepStop(tl.stops, tRef.current, tl.fps, 1);
          if (to !== null && to !== undefined) seek(to);
        }}>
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

  return (
    <div className={`pv-stage${fullscreen ? " fs pv-stage-full" : ""}`} ref={stageRef} onPointerMove={kick} onKeyDown={kick}>
      <div className="pv-col">
        <div className={`pv-viewport${panning ? " pan" : ""}`} ref={viewportRef}>
          <div
            className="pv-wrap"
            style={{ width: W * s, height: H * s, cursor }}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={onPointerUp}
            onPointerCancel={() => {
              gestureRef.current = null;
              setGhost(null);
            }}
            onPointerLeave={() => !gestureRef.current && hoverAt(-1, -1)}
            onWheel={onWheel}
            onDragOver={onDragOver}
            onDragLeave={() => setDropHint(null)}
            onDrop={(e) => void onDrop(e)}
          >
            <canvas className="pv-canvas" ref={canvasRef} style={{ width: W * s, height: H * s }} />
            {ghost && <GhostView ghost={ghost} s={s} pictures={pictures} />}
            {ghost?.snapV !== undefined && <div className="pv-snap-v" style={{ left: ghost.snapV * s }} />}
            {ghost?.snapH !== undefined && <div className="pv-snap-h" style={{ top: ghost.snapH * s }} />}
            {dropHint && <DropHintView hint={dropHint} s={s} W={W} />}
            {editing && <InlineEditor editing={editing} s={s} roll={roll} onChange={(value) => setEditing((ed) => ed && { ...ed, value })} onCommit={commitEditor} onCancel={() => setEditing(null)} />}
          </div>
        </div>
        {fullscreen ? (
          <div className="pv-controls">
            {scrub}
            {controls}
          </div>
        ) : (
          <div className="pv-transport" ref={transportRef}>
            {scrub}
            {controls}
          </div>
        )}
      </div>
      {selectedOnFrame && selected && dispatch && !editing && (
        <PicturePopover
          roll={roll}
          picture={selected}
          anchor={toScreen(selectedOnFrame.rect, wrapRect(), s)}
          frameRect={selectedOnFrame.rect}
          timeline={timeline}
          dispatch={(a) => {
            if (reshapingActions.has(a.type)) movedPictureRef.current = true;
            dispatch(a);
          }}
          pinHere={(own) => {
            const v = shownView;
            if (!v) return null;
            const { x, y, w, h } = selectedOnFrame.rect;
            return pinSpot({ layout: v.segment.layout, offset: v.offset, W, H, blocks: roll.blocks }, x + w / 2, y + h / 2, own);
          }}
          onSelect={setSelected}
          onClose={() => setSelected(null)}
        />
      )}
    </div>
  );
}

/** Frames drawn by every player since the page started, for the benchmark. */
export const frameCounter = { drawn: 0, drawMs: 0, tickMs: 0 };

function samePicture(p: FramePicture, ref: PictureRef): boolean {
  if (p.kind !== ref.kind || p.blockId !== ref.blockId) return false;
  return ref.kind === "pinned" ? p.pictureId === ref.pictureId : ref.logoId === undefined || p.logoId === ref.logoId;
}

function refOf(p: FramePicture): PictureRef {
  return p.kind === "pinned" ? { kind: "pinned", blockId: p.blockId, pictureId: p.pictureId } : { kind: "picture", blockId: p.blockId, ...(p.logoId ? { logoId: p.logoId } : {}) };
}

function toScreen(r: Rect, wrap: DOMRect | undefined, s: number): Rect {
  const left = wrap?.left ?? 0;
  const top = wrap?.top ?? 0;
  return { x: left + r.x * s, y: top + r.y * s, w: r.w * s, h: r.h * s };
}

function GhostView({ ghost, s, pictures }: { ghost: Ghost; s: number; pictures: PictureMap }) {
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

function DropHintView({ hint, s, W }: { hint: DropHint; s: number; W: number }) {
  if ("slot" in hint) {
    const r = hint.slot;
    return <div className="pv-logo-drop" style={{ left: r.x * s, top: r.y * s, width: r.w * s, height: r.h * s }} />;
  }
  const t = hint.target;
  if (t.kind === "between") return <div className="pv-drop-line" style={{ left: 0.1 * W * s, width: 0.8 * W * s, top: t.y * s }} />;
  if (t.kind === "pinned") return null;
  const r = t.rect;
  return <div className="pv-drop-room" style={{ left: r.x * s, top: r.y * s, width: r.w * s, height: r.h * s }} />;
}

function InlineEditor({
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
  const bg = roll.config.background && roll.config.background !== "transparent" ? roll.config.background : "rgba(16,16,18,0.92)";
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
  <svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
    <path d="M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5" />
  </svg>
);
const exitFullIcon = (
  <svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
    <path d="M9 4v5H4M15 4v5h5M9 20v-5H4M15 20v-5h5" />
  </svg>
);
