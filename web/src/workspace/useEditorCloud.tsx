// The editor's side of the hosted copy: the chip and the notices, taking
// another computer's newer copy, the hosted name following the name field,
// the backup resuming when the connection comes back, and the offer to fix a
// renamed person in the season's other episodes.
import { useCallback, useEffect, useMemo, useRef, type ReactNode } from "react";
import { cloudConfigured, renameCloudProduction } from "../cloud";
import type { HistoryAction } from "../edit/history";
import type { Roll } from "../model/roll";
import type { EpisodeOf } from "./outline/finishRow";
import { CloudChip } from "../ui/cloud/CloudChip";
import { CloudNotices } from "../ui/cloud/CloudNotices";
import { beforeTakingLabel, newerTakenNotice } from "../ui/cloud/cloudTexts";
import { useCloudSync, type CloudSync } from "../ui/cloud/useCloudSync";
import { checkStale, pushRollToCloud } from "../cloud";
import { useBrowserEdits, type BrowserEdits } from "../cloud/useBrowserEdits";
import {
  fixButtonText,
  fixOfferLine,
  fixOfferTitle,
  useFixOtherEpisodes,
  useHostedSeason,
} from "../ui/cloud/useFixOtherEpisodes";
import type { AutosaveHandle } from "./useAutosave";

export interface EditorCloudInput {
  project: { id: string };
  roll: Roll;
  dispatch: (action: HistoryAction) => void;
  autosave: AutosaveHandle;
  /** Takes a name that came with the newer copy. */
  adoptName: (name: string) => void;
  showToast: (text: string) => void;
  /** Opens "What came in from the browser" for the last settle. */
  onShowReceipt?: () => void;
}

export interface EditorCloud {
  sync: CloudSync & BrowserEdits;
  chip: ReactNode;
  notices: ReactNode;
  onNameBlur: (name: string) => void;
  /** The hosted episode and its season, when this production is one. */
  episodeOf: EpisodeOf | null;
}

// States in which a push cannot have reached the hosted copy.
const unreachable = new Set(["offline", "signed-out"]);

export function useEditorCloud({
  project,
  roll,
  dispatch,
  autosave,
  adoptName,
  showToast,
  onShowReceipt,
}: EditorCloudInput): EditorCloud {
  const base = useCloudSync(project, roll, dispatch);
  const edits = useBrowserEdits(project.id, roll, {
    replaceRoll: (r) => dispatch({ type: "replaceRoll", roll: r }),
    pushRoll: (r) => pushRollToCloud(project.id, r),
    refresh: () => void base.refresh(),
    checkStale: () => checkStale(project.id),
  });
  const sync = { ...base, ...edits };
  const { status } = sync;
  const { retryBackup, resumeBackup, snapshot } = autosave;

  // Back online (or signed in again): the save the hosted copy missed goes out now.
  const lastState = useRef(status.state);
  useEffect(() => {
    const was = lastState.current;
    lastState.current = status.state;
    if (unreachable.has(was) && !unreachable.has(status.state) && status.state !== "local-only") retryBackup();
  }, [status.state, retryBackup]);

  const takeNewer = useCallback(async () => {
    const taken = await sync.takeNewer(() => snapshot(beforeTakingLabel));
    if (!taken) return;
    if (taken.name) adoptName(taken.name);
    resumeBackup(taken.roll);
    showToast(newerTakenNotice);
  }, [sync, snapshot, resumeBackup, adoptName, showToast]);

  const onNameBlur = useCallback(
    (name: string) => {
      if (!cloudConfigured) return;
      renameCloudProduction(project.id, name.trim() || "Untitled").catch(() => undefined);
    },
    [project.id],
  );

  const hostedId = status.projectId;
  const season = useHostedSeason(hostedId);
  const fix = useFixOtherEpisodes(roll, season, hostedId);

  const episodeOf = useMemo(() => (season && hostedId ? { seasonId: season, hostedId } : null), [season, hostedId]);
  if (!cloudConfigured) return { sync, chip: null, notices: null, onNameBlur, episodeOf: null };
  const notices = (
    <>
      <CloudNotices
        cloud={{ ...sync, lastPull: sync.lastPull?.summary ?? null }}
        backupBlocked={autosave.backupBlocked}
        onTakeNewer={takeNewer}
        onShowReceipt={onShowReceipt}
      />
      {fix.offer && (
        <div className="fix-offer" role="status">
          <div className="fo-text">
            <div>{fixOfferTitle(fix.offer)}</div>
            <div className="fo-line">{fixOfferLine(fix.offer)}</div>
            {fix.error && <div className="fo-error">{fix.error}</div>}
          </div>
          <button type="button" className="cn-btn" disabled={fix.fixing} onClick={fix.dismiss}>
            Not now
          </button>
          <button type="button" className="cn-btn primary" disabled={fix.fixing} onClick={() => void fix.accept()}>
            {fixButtonText(fix.offer, fix.fixing)}
          </button>
        </div>
      )}
    </>
  );
  return {
    sync,
    chip: <CloudChip status={status} previewing={sync.previewing} onReview={() => void sync.review()} />,
    notices,
    onNameBlur,
    episodeOf,
  };
}
