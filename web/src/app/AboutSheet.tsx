// The About sheet: the icon with its lighting strip, the name and version,
// the update status in words, the one update action that fits it, and the
// two legal documents, each opened over the sheet.
import { useState } from "react";
import { appVersion, checkForUpdates, restartToUpdate, useUpdateState, type UpdateState } from "../store/updates";
import { busyRestartTip, useBusy } from "../ui/useBusy";
import { useFocusTrap } from "../ui/useFocusTrap";
import { LegalLinks } from "../ui/signin/LegalLinks";
import { LegalSheet } from "../ui/signin/LegalSheet";
import type { LegalWhich } from "../ui/signin/legalDocs";
import { updateStatusText } from "./updateTexts";

// "Restart now", usable only while nothing holds the busy gate.
export function RestartNowButton() {
  const busy = useBusy();
  return (
    <button
      type="button"
      className="btn-primary"
      disabled={busy}
      title={busy ? busyRestartTip : undefined}
      onClick={() => void restartToUpdate()}
    >
      Restart now
    </button>
  );
}

function UpdateAction({ state }: { state: UpdateState }) {
  switch (state.kind) {
    case "ready":
      return <RestartNowButton />;
    case "current":
    case "idle":
    case "failed":
      return (
        <button type="button" className="btn-ghost" onClick={() => void checkForUpdates()}>
          {state.kind === "failed" ? "Try again" : "Check for Updates"}
        </button>
      );
    default:
      return null;
  }
}

export function AboutSheet({ onClose }: { onClose: () => void }) {
  const [legal, setLegal] = useState<LegalWhich | null>(null);
  if (legal) return <LegalSheet which={legal} onClose={() => setLegal(null)} />;
  return <AboutCard onClose={onClose} onLegal={setLegal} />;
}

function AboutCard({ onClose, onLegal }: { onClose: () => void; onLegal: (which: LegalWhich) => void }) {
  const state = useUpdateState();
  const trap = useFocusTrap(onClose);
  return (
    <div className="lib-overlay">
      <div {...trap} className="sheet about-sheet" aria-label="About Orvane" onMouseDown={(e) => e.stopPropagation()}>
        <button type="button" className="collapse-btn about-close" title="Close" aria-label="Close" onClick={onClose}>
          ✕
        </button>
        <div className="about-icon" aria-hidden="true">
          <img src="/splash/icon-unlit.png" alt="" draggable={false} />
          {Array.from({ length: 8 }, (_, i) => (
            <span key={i} className="about-bar" />
          ))}
        </div>
        <h2 className="about-mark">Orvane</h2>
        <div className="about-version">Version {appVersion() || "unknown"}</div>
        <div className={state.kind === "ready" ? "about-status ready" : "about-status"} aria-live="polite">
          {updateStatusText(state)}
        </div>
        <div className="about-action">
          <UpdateAction state={state} />
        </div>
        <div className="about-links">
          <LegalLinks onOpen={onLegal} />
        </div>
      </div>
    </div>
  );
}
