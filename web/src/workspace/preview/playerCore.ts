// The preview player's state in one place: the roll's timeline (laid out
// again when faces arrive), the refs the playback loop and the gestures share,
// the React state of what is selected, edited and shown, and the frame's
// scale and backing size.
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { PictureRef, RollAction } from "../../edit/actionTypes";
import { buildTimeline, type Timeline } from "../../layout/timeline";
import type { LineRef } from "../../layout/types";
import type { Roll } from "../../model/roll";
import type { PictureMap } from "../../render/draw";
import { useRollFonts } from "../../render/useFonts";
import type { Zoom } from "../editorModel";
import type { DropHint, Editing, Gesture, Ghost } from "./frameOverlays";
import { backingSize, buildOnScreenIndex, fitScale, playingBackingSize, type OnScreen } from "./playback";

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
  /** The open roll at the moment a gesture reads it, where `roll` may lag behind typing elsewhere. */
  liveRoll?: () => Roll;
  onPlaying?: (set: { blocks: string[]; rows: string[]; playing: boolean }) => void;
}

/** A ref whose value is the open roll when read: the live one where given, else the roll of the last render. */
function useLiveRoll(roll: Roll, live: (() => Roll) | undefined): { readonly current: Roll } {
  const last = useRef({ roll, live });
  last.current = { roll, live };
  return useMemo(
    () => ({
      get current() {
        return last.current.live?.() ?? last.current.roll;
      },
    }),
    [],
  );
}

export function usePlayerCore(props: PreviewPlayerProps) {
  const { roll, dispatch, zoom = null, fullscreen = false } = props;
  const fonts = useRollFonts(roll);
  const given = props.timeline;
  // Faces that arrive change the measuring, so the timeline is laid out again.
  const [relaid, setRelaid] = useState<{ given: Timeline | undefined; roll: Roll; timeline: Timeline } | null>(null);
  const rollRef = useLiveRoll(roll, props.liveRoll);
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
  const hoverRef = useRef<{ badge: string | null; logo: string | null; placeholder: boolean }>({
    badge: null,
    logo: null,
    placeholder: false,
  });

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
  const fit =
    stage.w > 0
      ? fitScale({ w: stage.w, h: stage.h }, { w: W, h: H }, fullscreen, fullscreen ? 0 : stage.transport)
      : 0.25;
  const scale = zoom ?? fit;
  const panning = scale > fit + 1e-6;
  const backing = (rate !== 0 ? playingBackingSize : backingSize)(dpr, scale, { w: W, h: H });
  scaleRef.current = scale;

  const focusBlock = focus ?? props.focusId ?? null;
  const stateRef = useRef({
    focusBlock,
    selected,
    editing,
    backing,
    showGuides: props.showGuides,
    mark: props.markRef,
  });
  stateRef.current = { focusBlock, selected, editing, backing, showGuides: props.showGuides, mark: props.markRef };
  const gestureRef = useRef<Gesture | null>(null);
  const dropHintRef = useRef<DropHint | null>(null);
  dropHintRef.current = dropHint;

  return {
    props,
    fullscreen,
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
    rate,
    setRateState,
    stage,
    setStage,
    dpr,
    setDpr,
    focus,
    setFocus,
    selected,
    setSelected,
    editing,
    setEditing,
    ghost,
    setGhost,
    dropHint,
    setDropHint,
    cursor,
    setCursor,
    pictures,
    setPictures,
    W,
    H,
    fit,
    scale,
    panning,
    backing,
    focusBlock,
    stateRef,
    gestureRef,
    dropHintRef,
  };
}

export type PlayerCore = ReturnType<typeof usePlayerCore>;
