// The editor's intake panel (the drop prompt in its glowing frame) and the
// veil shown while files are dragged over a window that will take them.
import { useFocusTrap } from "../ui/useFocusTrap";
import { GlowEdge, GlowFrame } from "./glow";
import { IntakeDropPrompt } from "./IntakeCard";

export const veilText = "Drop call sheets, crew lists, Wrapbook exports or cue sheets";

export function IntakeVeil() {
  return (
    <>
      <GlowEdge on />
      <div className="intake-veil" aria-live="polite">
        <span className="intake-veil-text">{veilText}</span>
      </div>
    </>
  );
}

export function IntakePanel({ onChoose, onClose }: { onChoose: () => void; onClose: () => void }) {
  const trap = useFocusTrap(onClose, true);
  return (
    <div className="as-overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div {...trap} className="as-panel" aria-label="The Nettery">
        <header className="as-head">
          <h2 className="as-title">The Nettery</h2>
          <button type="button" className="btn-quiet" onClick={onClose}>
            Close
          </button>
        </header>
        <GlowFrame>
          <IntakeDropPrompt onChoose={onChoose} />
        </GlowFrame>
      </div>
    </div>
  );
}
