// The settings of the picture selected on the frame, beside it: replace it,
// place it between, beside or anywhere, its side in a split, the photos of a
// slideshow and their transition, framing and holds, size, alignment, corners,
// and delete.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { PictureDrop, PicturePlacement, PictureRef, RollAction } from "../../edit/actionTypes";
import { findPicture, maxPictureHeight, movePicture, sizePictureAction } from "../../edit/pictures";
import type { Rect } from "../../layout/frameHits";
import type { Timeline } from "../../layout/timeline";
import { newId } from "../../model/ids";
import { isPictureBlock, type LogoBlock, type LogoItem, type PinnedPicture, type Roll } from "../../model/roll";
import { storeImage, storeImages } from "../../render/pictures";
import { useImageUrl } from "../../render/useImageUrl";
import { pickImageFiles } from "./pickImages";

export interface PicturePopoverProps {
  roll: Roll;
  picture: PictureRef;
  /** The picture on screen, in window pixels. */
  anchor: Rect;
  frameRect: Rect;
  timeline: Timeline;
  dispatch: (a: RollAction) => void;
  /** Where pinning the picture as it sits on the frame would put it, leaving out its own block. */
  pinHere: (own: string) => PictureDrop | null;
  onSelect: (ref: PictureRef | null) => void;
  onClose: () => void;
}

/** The popover's actions that rebuild the roll around the picture; the player keeps its time through them. */
export const reshapingActions: ReadonlySet<RollAction["type"]> = new Set([
  "movePicture",
  "replacePicture",
  "addPictures",
  "removePicture",
]);

const width = 320;
const margin = 8;
const reference = 2160;

/** 14 px right of the picture when the popover fits there, else to its left; centred on it vertically. */
export function popoverPlace(
  anchor: Rect,
  height: number,
  win: { w: number; h: number },
): { left: number; top: number } {
  const right = anchor.x + anchor.w + 14;
  const left = right + width <= win.w - margin ? right : Math.max(margin, anchor.x - 14 - width);
  const top = Math.min(
    Math.max(margin, anchor.y + anchor.h / 2 - height / 2),
    Math.max(margin, win.h - margin - height),
  );
  return { left, top };
}

const plainSrc = (src: string) => src.split("#")[0];

export function PicturePopover({
  roll,
  picture,
  anchor,
  timeline,
  dispatch,
  pinHere,
  onSelect,
  onClose,
}: PicturePopoverProps) {
  const found = findPicture(roll, picture);
  const box = useRef<HTMLDivElement>(null);
  const [moved, setMoved] = useState<{ left: number; top: number } | null>(null);
  const [height, setHeight] = useState(360);
  const drag = useRef<{ x: number; y: number; left: number; top: number } | null>(null);
  const item = found?.item;
  const url = useImageUrl(item ? plainSrc(item.src) : "");

  useLayoutEffect(() => {
    if (box.current) setHeight(box.current.offsetHeight);
  });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  if (!found || !item) return null;

  const place = moved ?? popoverPlace(anchor, height, { w: window.innerWidth, h: window.innerHeight });
  const block = found.block;
  const pictureBlock = isPictureBlock(block) ? (block as LogoBlock) : null;
  const photos = pictureBlock?.logos ?? [];
  const slideshow = photos.length > 1;
  const photoIndex = pictureBlock
    ? Math.max(
        0,
        photos.findIndex((l) => l.id === item.id),
      )
    : 0;
  const unit = timeline.height / reference;

  const setPinned = (patch: Partial<PinnedPicture>) => {
    const pictures = (block.pictures ?? []).map((p) => (p.id === item.id ? { ...p, ...patch } : p));
    dispatch({ type: "setBlockMeta", id: block.id, patch: { pictures } });
  };

  const onReplace = async () => {
    const [file] = await pickImageFiles(false);
    const stored = file && (await storeImage(file));
    if (!stored) return;
    if (found.placement === "pinned")
      setPinned({
        src: stored.src,
        imgWidth: stored.imgWidth,
        imgHeight: stored.imgHeight,
        ...(stored.name ? { name: stored.name } : {}),
      });
    else {
      const logo: LogoItem = {
        id: stored.id,
        src: stored.src,
        imgWidth: stored.imgWidth,
        imgHeight: stored.imgHeight,
        ...(stored.name ? { name: stored.name } : {}),
      };
      dispatch({ type: "replacePicture", id: block.id, logoId: item.id, logo });
      onSelect({ kind: "picture", blockId: block.id, logoId: logo.id });
    }
  };

  const drop = slideshow ? null : pinHere(block.id);
  const moves = {
    row: movePicture(roll, picture, "row"),
    split: movePicture(roll, picture, "split"),
    pinned: drop ? movePicture(roll, picture, "pinned", drop) : undefined,
  };
  const placeTo = (target: PicturePlacement) => {
    // The id of a block the move makes is chosen here, so that the selection can follow the picture into it.
    const blockId = newId("b");
    const there = target === "pinned" && drop ? drop : undefined;
    const next = movePicture(roll, picture, target, there, blockId);
    if (!next) return;
    dispatch({ type: "movePicture", ref: picture, target, ...(there ? { drop: there } : {}), blockId });
    const placed =
      target === "pinned"
        ? { kind: "pinned" as const, blockId: "", pictureId: item.id }
        : { kind: "picture" as const, blockId: "", logoId: item.id };
    const owner = next.blocks.find((b) =>
      target === "pinned"
        ? b.pictures?.some((p) => p.id === item.id)
        : b.type === "logo" && b.logos.some((l) => l.id === item.id),
    );
    onSelect(owner ? { ...placed, blockId: owner.id } : null);
  };

  const maxPct = Math.max(5, Math.floor((100 * maxPictureHeight(roll, picture)) / reference));
  const sizePct = Math.round((100 * found.height) / reference);
  const onSize = (pct: number) => {
    const h = (pct / 100) * reference;
    if (found.placement === "pinned") setPinned({ height: Math.round(h) });
    else {
      const a = sizePictureAction(roll, block.id, Math.round(h));
      if (a) dispatch(a);
    }
  };
  const onCorner = (v: number) => {
    if (found.placement === "pinned") {
      const pictures = (block.pictures ?? []).map((p) => {
        if (p.id !== item.id) return p;
        const { corner: _c, ...rest } = p;
        return v > 0 ? { ...rest, corner: v } : rest;
      });
      dispatch({ type: "setBlockMeta", id: block.id, patch: { pictures } });
    } else dispatch({ type: "setBlockMeta", id: block.id, patch: { corner: v > 0 ? v : undefined } });
  };
  const hold = (photos[photoIndex]?.hold ?? 3) as number;
  const setHold = (v: number) => {
    const logo = { ...photos[photoIndex], hold: Math.max(0.5, Math.round(v * 10) / 10) };
    dispatch({ type: "replaceLogo", id: block.id, logoId: logo.id, logo });
  };

  const seg = <T extends string>(value: T | undefined, options: [T, string][], onPick: (v: T) => void) => (
    <div className="segbar pp-seg">
      {options.map(([v, label]) => (
        <button key={v} type="button" className={`seg-b${value === v ? " on" : ""}`} onClick={() => onPick(v)}>
          {label}
        </button>
      ))}
    </div>
  );

  return (
    <div
      className="pic-popup"
      role="dialog"
      aria-label="Picture"
      ref={box}
      style={{ left: place.left, top: place.top, width }}
      onPointerDown={(e) => e.stopPropagation()}
    >
      <div
        className="pp-head"
        title="Drag to move"
        onPointerDown={(e) => {
          if ((e.target as HTMLElement).closest("button")) return;
          e.currentTarget.setPointerCapture(e.pointerId);
          drag.current = { x: e.clientX, y: e.clientY, left: place.left, top: place.top };
        }}
        onPointerMove={(e) => {
          const d = drag.current;
          if (d) setMoved({ left: d.left + e.clientX - d.x, top: d.top + e.clientY - d.y });
        }}
        onPointerUp={() => (drag.current = null)}
      >
        <div className="pp-thumb">{url && <img src={url} alt="" />}</div>
        <div className="pp-name">
          <span className="pp-file">{item.name ?? "Picture"}</span>
          <span className="pp-dim num">
            {item.imgWidth} × {item.imgHeight}
            {slideshow ? ` · ${photoIndex + 1} of ${photos.length}` : ""}
          </span>
        </div>
        <button type="button" className="mini" onClick={() => void onReplace()}>
          Replace
        </button>
      </div>

      <div className="pp-block">
        <div className="pp-field">
          <span className="pp-lbl">Placement</span>
          <div className="segbar pp-seg">
            {(
              [
                ["row", "Between"],
                ["split", "Beside"],
                ["pinned", "Anywhere"],
              ] as const
            ).map(([target, label]) => (
              <button
                key={target}
                type="button"
                className={`seg-b${found.placement === target ? " on" : ""}`}
                disabled={found.placement !== target && !moves[target]}
                title={target === "pinned" && slideshow ? "A slideshow stays between or beside the credits" : undefined}
                onClick={() => placeTo(target)}
              >
                {label}
              </button>
            ))}
          </div>
        </div>

        {found.placement === "split" && found.splitId && (
          <div className="pp-field pp-split">
            <span className="pp-lbl">Side</span>
            {seg(
              found.lane,
              [
                ["left", "Left"],
                ["right", "Right"],
              ],
              (lane) => lane !== found.lane && dispatch({ type: "mirrorSplit", id: found.splitId! }),
            )}
          </div>
        )}

        {pictureBlock && (
          <>
            <div className="pp-field">
              <span className="pp-lbl">Photos</span>
              <div className="pp-row">
                <span className="pp-span num">{photos.length}</span>
                <button
                  type="button"
                  className="mini"
                  onClick={async () => {
                    const stored = await storeImages(await pickImageFiles(true));
                    if (stored.length === 0) return;
                    const logos = stored.map((s) => ({
                      id: s.id,
                      src: s.src,
                      imgWidth: s.imgWidth,
                      imgHeight: s.imgHeight,
                      ...(s.name ? { name: s.name } : {}),
                    }));
                    dispatch({ type: "addPictures", id: block.id, logos });
                  }}
                >
                  Add photo
                </button>
              </div>
            </div>
            {slideshow && (
              <>
                <div className="pp-field">
                  <span className="pp-lbl">Transition</span>
                  {seg(
                    pictureBlock.transition ?? "dissolve",
                    [
                      ["cut", "Cut"],
                      ["dissolve", "Dissolve"],
                    ],
                    (v) => dispatch({ type: "setBlockMeta", id: block.id, patch: { transition: v } }),
                  )}
                </div>
                {(pictureBlock.transition ?? "dissolve") !== "cut" && (
                  <label className="pp-field">
                    <span className="pp-lbl">Duration</span>
                    <div className="pp-row">
                      <input
                        type="range"
                        min={0.2}
                        max={2}
                        step={0.1}
                        value={pictureBlock.transitionSec ?? 0.5}
                        onChange={(e) =>
                          dispatch({
                            type: "setBlockMeta",
                            id: block.id,
                            patch: { transitionSec: Number(e.target.value) },
                          })
                        }
                      />
                      <span className="pp-val num">{(pictureBlock.transitionSec ?? 0.5).toFixed(1)} s</span>
                    </div>
                  </label>
                )}
                <div className="pp-field">
                  <span className="pp-lbl">Framing</span>
                  {seg(
                    pictureBlock.fit ?? "fit",
                    [
                      ["fill", "Fill"],
                      ["fit", "Fit"],
                    ],
                    (v) => dispatch({ type: "setBlockMeta", id: block.id, patch: { fit: v } }),
                  )}
                </div>
                <div className="pp-field">
                  <span className="pp-lbl">This photo</span>
                  <div className="pp-row">
                    <button
                      type="button"
                      className="mini pp-step"
                      aria-label="Shorter"
                      disabled={hold <= 0.5}
                      onClick={() => setHold(hold - 0.5)}
                    >
                      −
                    </button>
                    <span className="pp-val num">{hold} s</span>
                    <button
                      type="button"
                      className="mini pp-step"
                      aria-label="Longer"
                      onClick={() => setHold(hold + 0.5)}
                    >
                      +
                    </button>
                  </div>
                </div>
              </>
            )}
          </>
        )}

        <label className="pp-field">
          <span className="pp-lbl">Size</span>
          <div className="pp-row">
            <input
              type="range"
              min={5}
              max={maxPct}
              step={1}
              value={Math.min(maxPct, Math.max(5, sizePct))}
              onChange={(e) => onSize(Number(e.target.value))}
            />
            <span className="pp-val num">{sizePct}%</span>
          </div>
        </label>

        {pictureBlock && found.placement === "row" && (
          <div className="pp-field">
            <span className="pp-lbl">Align</span>
            {seg(
              pictureBlock.align ?? "center",
              [
                ["left", "Left"],
                ["center", "Center"],
                ["right", "Right"],
              ],
              (v) => dispatch({ type: "setBlockMeta", id: block.id, patch: { align: v } }),
            )}
          </div>
        )}

        <label className="pp-field">
          <span className="pp-lbl">Corners</span>
          <div className="pp-row">
            <input
              type="range"
              min={0}
              max={160}
              step={2}
              value={found.corner}
              onChange={(e) => onCorner(Number(e.target.value))}
            />
            <span className="pp-val num">{Math.round(found.corner * unit)} px</span>
          </div>
        </label>
      </div>

      <div className="pp-foot">
        <button
          type="button"
          className="linkbtn pp-delete"
          onClick={() => {
            dispatch({ type: "removePicture", ref: picture });
            onClose();
          }}
        >
          {slideshow ? "Delete photo" : "Delete picture"}
        </button>
      </div>
    </div>
  );
}
