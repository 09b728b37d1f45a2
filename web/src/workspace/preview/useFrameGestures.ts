// The pointer, keys and files on the preview's frame: hovering, clicking a
// credit open for editing, moving and sizing pictures and logos, dropping
// image files, the player's keys, and pictures shown from a panel.
import { useCallback, useEffect, useRef } from "react";
import { pinAt } from "../../edit/pictureDrops";
import { scalePictureAction } from "../../edit/pictures";
import type { ActionOf } from "../../edit/actionTypes";
import {
  dropTarget,
  frameLogos,
  framePictures,
  frameSlots,
  inside,
  nearCorner,
  pictureAt,
  pinSpot,
  removeBadge,
  snapCentre,
  textHitAt,
  type FramePicture,
  type TextHit,
} from "../../layout/frameHits";
import { buildTimeline, type Timeline } from "../../layout/timeline";
import type { LogoItem, Roll } from "../../model/roll";
import { storeImage, storeImages } from "../../render/pictures";
import { commitEditsEvent } from "../../shell/edits";
import { keyboardOverlays, keyTargetOf } from "../editorModel";
import { openFinishRollEvent, showPictureEvent, type ShowPictureDetail } from "../events";
import { commitAction, isMultiline, refValue } from "./frameEdits";
import { refOf, type DropHint, type Editing, type Gesture, type Ghost } from "./frameOverlays";
import { imageFiles, pickImageFiles } from "./pickImages";
import type { PlayerCore } from "./playerCore";
import { endingBuilt, frameView, nextRateBackward, nextRateForward, stepStop } from "./playback";
import { placeholderRect } from "./overlays";
import type { PlaybackLoop } from "./usePlaybackLoop";

const cornerGrab = 7;
const snapDistance = 6;
const dragStart = 4;
const gestureStart = 2;

function logoOf(stored: { id: string; src: string; imgWidth: number; imgHeight: number; name?: string }): LogoItem {
  return {
    id: stored.id,
    src: stored.src,
    imgWidth: stored.imgWidth,
    imgHeight: stored.imgHeight,
    ...(stored.name ? { name: stored.name } : {}),
  };
}

/** Where a picture's image sits in the roll's time: mid-slide, mid-frame in a scroll, mid-hold on a card. */
function pictureTime(timeline: Timeline, d: ShowPictureDetail): number | null {
  for (const seg of timeline.segments) {
    const img = seg.layout.images.find(
      (im) =>
        im.blockId === d.blockId &&
        (d.pictureId !== undefined
          ? im.pictureId === d.pictureId
          : d.logoId !== undefined
            ? im.logoId === d.logoId
            : true),
    );
    if (!img) continue;
    const last = seg.start + seg.duration - 1 / timeline.fps;
    if (img.show) return Math.min(last, seg.start + (img.show.from + img.show.to) / 2);
    if (seg.kind === "scroll")
      return Math.min(last, Math.max(seg.start, seg.start + (img.y + img.height / 2 - timeline.height / 2) / seg.pps));
    return Math.min(last, seg.start + seg.gapBefore + seg.fadeIn + seg.hold / 2);
  }
  return null;
}

export function useFrameGestures(core: PlayerCore, loop: PlaybackLoop) {
  const {
    roll,
    dispatch,
    rollRef,
    timeline,
    propsRef,
    tlRef,
    tRef,
    rateRef,
    movedPictureRef,
    scaleRef,
    hoverRef,
    viewportRef,
    canvasRef,
    setFocus,
    selected,
    setSelected,
    editing,
    setEditing,
    ghost,
    setGhost,
    setDropHint,
    setCursor,
    W,
    H,
    panning,
    gestureRef,
    dropHintRef,
  } = core;
  const { kick, dirty, setRate, seek, pause } = loop;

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
      const box = placeholderRect(
        tlRef.current ?? timeline,
        Math.round(tRef.current * timeline.fps) / timeline.fps,
        !timeline.hasScroll,
      );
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
        gestureRef.current = {
          kind: "picture",
          pic,
          resize: nearCorner(pic.rect, fx, fy, cornerGrab / scaleRef.current),
          x: e.clientX,
          y: e.clientY,
          fx,
          fy,
          moved: false,
        };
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
      setGhost({
        rect: {
          ...g.logo.rect,
          x: g.logo.rect.x + fx - toFrame(g.x, g.y).fx,
          y: g.logo.rect.y + fy - toFrame(g.x, g.y).fy,
        },
        src: g.logo.src,
        logo: true,
      });
      return;
    }
    const r = g.pic.rect;
    if (g.resize) {
      const cx = r.x + r.w / 2;
      const cy = r.y + r.h / 2;
      const ratio = Math.max(0.05, Math.hypot(fx - cx, fy - cy) / Math.max(1e-6, Math.hypot(g.fx - cx, g.fy - cy)));
      setGhost({
        rect: { x: cx - (r.w * ratio) / 2, y: cy - (r.h * ratio) / 2, w: r.w * ratio, h: r.h * ratio },
        src: g.pic.src,
        logo: false,
      });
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
    const target = dropTarget(
      { layout: v.segment.layout, offset: v.offset, W, H, blocks: r.blocks, pictures: picturesNow() },
      cx,
      cy,
      { exclude: g.pic.blockId },
    );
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
    return spot
      ? pinAt(r, { blockId: pic.blockId, pictureId: pic.pictureId }, spot, { x: cx, y: cy }, { W, H }, drawnAt)
      : undefined;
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
      const box = placeholderRect(
        timeline,
        Math.round(tRef.current * timeline.fps) / timeline.fps,
        !timeline.hasScroll,
      );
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
    const onto = frameLogos(v.segment.layout, v.offset).find(
      (l) => l.blockId === g.logo.blockId && l.logoId !== g.logo.logoId && inside(l.rect, fx, fy),
    );
    const slot = frameSlots(v.segment.layout, v.offset).find(
      (s) => s.blockId === g.logo.blockId && inside(s.rect, fx, fy),
    );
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
    return {
      target: dropTarget(
        { layout: v.segment.layout, offset: v.offset, W, H, blocks: rollRef.current.blocks, pictures: picturesNow() },
        fx,
        fy,
      ),
    };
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
    const target = dropTarget(
      { layout: v.segment.layout, offset: v.offset, W, H, blocks: rollRef.current.blocks, pictures: picturesNow() },
      fx,
      fy,
    );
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
        const arrows: Record<string, [number, number]> = {
          ArrowLeft: [-1, 0],
          ArrowRight: [1, 0],
          ArrowUp: [0, -1],
          ArrowDown: [0, 1],
        };
        if (sel.kind === "pinned" && arrows[e.key]) {
          e.preventDefault();
          const [dx, dy] = arrows[e.key].map((n) => n * (e.shiftKey ? 10 : 1));
          const r = rollRef.current;
          const block = r.blocks.find((b) => b.id === sel.blockId);
          const tl = tlRef.current!;
          const pictures = (block?.pictures ?? []).map((q) =>
            q.id === sel.pictureId ? { ...q, x: q.x + dx / tl.width, y: q.y + dy * (2160 / tl.height) } : q,
          );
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
      setSelected(
        d.pictureId !== undefined
          ? { kind: "pinned", blockId: d.blockId, pictureId: d.pictureId }
          : { kind: "picture", blockId: d.blockId, ...(d.logoId ? { logoId: d.logoId } : {}) },
      );
    };
    window.addEventListener(showPictureEvent, onShow);
    return () => window.removeEventListener(showPictureEvent, onShow);
  }, [seek]);

  // A selected picture that left the roll is let go.
  useEffect(() => {
    if (selected && !roll.blocks.some((b) => b.id === selected.blockId)) setSelected(null);
  }, [roll, selected]);

  return {
    commitEditor,
    hoverAt,
    onPointerDown,
    onPointerMove,
    onPointerUp,
    onWheel,
    onDragOver,
    onDrop,
  };
}
