// The editor's notices about the hosted copy: what the last sync from the
// browser did, another computer's newer copy, and the last sync action's error.
import { useState } from "react";
import {
  staleText,
  staleTitle,
  syncedLine,
  syncedTitle,
  takeNewerButton,
  takingNewer,
  type CloudState,
  type PullCounts,
} from "./cloudTexts";
import "./cloud.css";

export function StaleNotice({ onTakeNewer }: { onTakeNewer: () => Promise<unknown> }) {
  const [busy, setBusy] = useState(false);
  const take = async () => {
    setBusy(true);
    try {
      await onTakeNewer();
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="cloud-notice cn-stale" role="alert">
      <div className="cn-title">{staleTitle}</div>
      <div className="cn-text">{staleText}</div>
      <div className="cn-actions">
        <button type="button" className="cn-btn primary" disabled={busy} onClick={() => void take()}>
          {busy ? takingNewer : takeNewerButton}
        </button>
      </div>
    </div>
  );
}

/** The parts of the sync hook the notices read. */
export interface NoticeSource {
  status: { state: CloudState };
  error: string | null;
  lastPull?: PullCounts | null;
  canUndoPull?: boolean;
  undoPull?: () => unknown;
  clearPull?: () => unknown;
}

export interface CloudNoticesProps {
  cloud: NoticeSource;
  backupBlocked: boolean;
  onTakeNewer: () => Promise<unknown>;
  onShowReceipt?: () => void;
}

export function CloudNotices({ cloud, backupBlocked, onTakeNewer, onShowReceipt }: CloudNoticesProps) {
  const pull = cloud.lastPull ?? null;
  return (
    <>
      {pull && (
        <div className="cloud-notice cn-synced" role="status">
          <div className="cn-title">{syncedTitle}</div>
          <div className="cn-text">{syncedLine(pull)}</div>
          <div className="cn-actions">
            {onShowReceipt && (
              <button type="button" className="cn-btn" onClick={onShowReceipt}>
                See what changed
              </button>
            )}
            {cloud.canUndoPull && cloud.undoPull && (
              <button type="button" className="cn-btn" onClick={() => void cloud.undoPull?.()}>
                Undo this sync
              </button>
            )}
            <button type="button" className="cn-btn" onClick={() => void cloud.clearPull?.()}>
              Got it
            </button>
          </div>
        </div>
      )}
      {(backupBlocked || cloud.status.state === "stale") && <StaleNotice onTakeNewer={onTakeNewer} />}
      {cloud.error && (
        <div className="cloud-notice cn-error" role="alert">
          <div className="cn-title">Cloud</div>
          <div className="cn-text">{cloud.error}</div>
        </div>
      )}
    </>
  );
}
