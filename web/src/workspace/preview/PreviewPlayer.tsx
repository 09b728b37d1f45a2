// The editor's preview: the roll's timeline played on a canvas by the frame
// drawer at the output frame rate, with the scrub rail, timecode, stops, rates,
// zoom, full screen and guides; while paused, credits are edited on the frame,
// pictures moved, sized and dropped, and logos moved between cells.
import { framePictures, pinSpot } from "../../layout/frameHits";
import { DropHintView, GhostView, InlineEditor, samePicture, toScreen } from "./frameOverlays";
import { PicturePopover, reshapingActions } from "./PicturePopover";
import { frameView } from "./playback";
import { usePlayerCore, type PreviewPlayerProps } from "./playerCore";
import { PreviewTransport } from "./PreviewTransport";
import { useFrameGestures } from "./useFrameGestures";
import { usePlaybackLoop } from "./usePlaybackLoop";
import "./preview.css";

export { frameCounter } from "./usePlaybackLoop";
export type { PreviewPlayerProps } from "./playerCore";

const shadeSides = ["top", "right", "bottom", "left"] as const;

export function PreviewPlayer(props: PreviewPlayerProps) {
  const core = usePlayerCore(props);
  const loop = usePlaybackLoop(core);
  const { commitEditor, hoverAt, onPointerDown, onPointerMove, onPointerUp, onWheel, onDragOver, onDrop } =
    useFrameGestures(core, loop);
  const { kick, setRate, seek, pause } = loop;
  const {
    roll,
    dispatch,
    fullscreen,
    timeline,
    W,
    H,
    scale,
    panning,
    rate,
    selected,
    setSelected,
    editing,
    setEditing,
    ghost,
    setGhost,
    dropHint,
    setDropHint,
    cursor,
    pictures,
  } = core;
  const { stageRef, viewportRef, transportRef, canvasRef, gestureRef, movedPictureRef, tRef, tlRef, scrubbingRef } =
    core;
  const { tcRef, frameRef, fillRef, headRef, railRef, whereNameRef, wherePageRef } = core;

  // ------------------------------------------------------------ view

  const playing = rate !== 0;
  const s = scale;
  // Drawn from this render's timeline, which the loop only takes after the commit.
  const shownView = selected && !ghost ? frameView(timeline, Math.min(tRef.current, timeline.totalDuration)) : null;
  const selectedOnFrame = shownView
    ? framePictures(shownView.segment.layout, shownView.offset, shownView.local, H).find((q) =>
        samePicture(q, selected!),
      )
    : undefined;
  const wrapRect = () => canvasRef.current?.getBoundingClientRect();

  return (
    <div
      className={`pv-stage${fullscreen ? " fs pv-stage-full" : ""}`}
      ref={stageRef}
      onPointerMove={kick}
      onKeyDown={kick}
    >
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
            {shadeSides.map((side) => (
              <span key={side} className={`pv-shade ${side}`} aria-hidden="true" />
            ))}
            <canvas
              className={`pv-canvas${playing ? " playing" : ""}`}
              ref={canvasRef}
              style={{ width: W * s, height: H * s }}
            />
            {ghost && <GhostView ghost={ghost} s={s} pictures={pictures} />}
            {ghost?.snapV !== undefined && <div className="pv-snap-v" style={{ left: ghost.snapV * s }} />}
            {ghost?.snapH !== undefined && <div className="pv-snap-h" style={{ top: ghost.snapH * s }} />}
            {dropHint && <DropHintView hint={dropHint} s={s} W={W} />}
            {editing && (
              <InlineEditor
                editing={editing}
                s={s}
                roll={roll}
                onChange={(value) => setEditing((ed) => ed && { ...ed, value })}
                onCommit={commitEditor}
                onCancel={() => setEditing(null)}
              />
            )}
          </div>
        </div>
        <PreviewTransport
          readouts={{ tcRef, frameRef, fillRef, headRef, railRef, whereNameRef, wherePageRef }}
          transportRef={transportRef}
          timeline={timeline}
          tlRef={tlRef}
          tRef={tRef}
          scrubbingRef={scrubbingRef}
          rate={rate}
          fullscreen={fullscreen}
          onToggleFullscreen={props.onToggleFullscreen}
          leftControls={props.leftControls}
          seek={seek}
          pause={pause}
          setRate={setRate}
        />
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
            return pinSpot(
              { layout: v.segment.layout, offset: v.offset, W, H, blocks: roll.blocks },
              x + w / 2,
              y + h / 2,
              own,
            );
          }}
          onSelect={setSelected}
          onClose={() => setSelected(null)}
        />
      )}
    </div>
  );
}
