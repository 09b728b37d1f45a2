// The editor's centre column: the preview player over the runtime bar, with
// the guides and zoom controls in the transport's left zone and the playing
// marks in the outline.
import { useEffect, useState } from "react";
import type { LineRef } from "../../layout/types";
import { cardSettingsFor } from "../../model/cards";
import type { CentreView } from "../editorProps";
import { zoomText } from "../editorModel";
import { PreviewPlayer } from "./PreviewPlayer";
import { markPlaying, reapplyPlayingMarks } from "./playingMarks";
import { RuntimeBar } from "./RuntimeBar";

const guidesIcon = (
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
    <rect x="3" y="5" width="18" height="14" rx="1.5" />
    <rect x="6.5" y="8" width="11" height="8" rx="1" strokeDasharray="2 2" />
  </svg>
);

export function PreviewCentre(view: CentreView) {
  const { roll, derived, dispatch, selectedBlockId } = view;
  const [guides, setGuides] = useState(false);
  const block = roll.blocks.find((b) => b.id === selectedBlockId);
  const card = block && block.card !== undefined ? block : undefined;
  const hold = card ? cardSettingsFor(roll, card).hold : 0;

  useEffect(() => reapplyPlayingMarks());

  const left = (
    <>
      <button
        type="button"
        className={`pv-tool${guides ? " on" : ""}`}
        title={guides ? "Hide safe areas" : "Show safe areas"}
        aria-pressed={guides}
        onClick={() => setGuides((g) => !g)}
      >
        {guidesIcon}
      </button>
      <button
        type="button"
        className="pv-tool pv-zoom num"
        title="Fit to the window (Ctrl+0)"
        disabled={view.zoom === null}
        onClick={() => view.setZoom(null)}
      >
        {zoomText(view.zoom)}
      </button>
    </>
  );

  return (
    <div className="pv-centre">
      <PreviewPlayer
        roll={roll}
        liveRoll={view.liveRoll}
        timeline={derived.timeline}
        markRef={(view.mark as LineRef | null) ?? null}
        showGuides={guides}
        seekTo={view.seek}
        zoom={view.zoom}
        onViewInfo={view.onViewInfo}
        focusId={null}
        focusEnabled
        onPickElement={(ref) => view.selectBlock(ref.block)}
        fullscreen={view.fullscreen}
        onToggleFullscreen={view.toggleFullscreen}
        leftControls={left}
        dispatch={dispatch}
        onPlaying={markPlaying}
      />
      {!view.fullscreen && (
        <RuntimeBar
          config={roll.config}
          hold={hold}
          cardSelected={card !== undefined}
          cardId={card?.id ?? null}
          onCardHold={(seconds) =>
            card && dispatch({ type: "setBlockMeta", id: card.id, patch: { card: { ...card.card, hold: seconds } } })
          }
          dispatch={dispatch}
          metrics={derived.runtime}
          fit={derived.runtime.fit}
        />
      )}
    </div>
  );
}
