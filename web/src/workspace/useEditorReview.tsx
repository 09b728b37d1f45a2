// The editor's side of review online: the top bar's "Review" button, the
// review-online sheet, and the browser-changes sheet, in review mode while the
// sync handle holds an open preview and in receipt mode for the last settle.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { cloudConfigured } from "../cloud/client";
import type { Roll } from "../model/roll";
import type { FindingSection } from "../rules/compliance";
import { BrowserChangesSheet } from "../ui/review/BrowserChangesSheet";
import { ReviewOnlineSheet, type ReviewCloud, type ReviewSeason } from "./review/ReviewOnlineSheet";

export interface EditorReviewInput {
  project: { id: string; name: string };
  roll: Roll;
  /** The sync handle, with the review half composed in; null without the hosted service. */
  sync: (ReviewCloud & { status: { state?: string } }) | null;
  season?: ReviewSeason | null;
  reviewEdits?: boolean;
  noteFor?: (verificationId: string) => string | null | undefined;
  onOpenCompliance?: (section?: FindingSection) => void;
}

export interface EditorReview {
  button: ReactNode;
  sheets: ReactNode;
  /** Opens "What came in from the browser" over the roll before the last settle. */
  openReceipt: () => void;
  closeReview: () => void;
}

export function useEditorReview(input: EditorReviewInput): EditorReview {
  const { project, roll, sync, season = null, reviewEdits = false, noteFor, onOpenCompliance } = input;
  const [open, setOpen] = useState(false);
  const [receipt, setReceipt] = useState(false);

  // Opened with "review edits": the first time edits are seen waiting, the review opens, once.
  const askedOnce = useRef(false);
  const state = sync?.status.state;
  useEffect(() => {
    if (!reviewEdits || askedOnce.current || state !== "cloud-edits" || !sync) return;
    askedOnce.current = true;
    void sync.review();
  }, [reviewEdits, state, sync]);

  const closeReview = useCallback(() => setOpen(false), []);
  const openReceipt = useCallback(() => setReceipt(true), []);
  if (!cloudConfigured || !sync) return { button: null, sheets: null, openReceipt, closeReview };

  const button = (
    <button
      type="button"
      className="tb-btn"
      title="Publish a review copy for your team to comment on"
      onClick={() => setOpen(true)}
    >
      Review
    </button>
  );
  const pull = sync.lastPull;
  const sheets = (
    <>
      {open && (
        <ReviewOnlineSheet
          project={project}
          roll={roll}
          cloud={sync}
          season={season}
          noteFor={noteFor}
          onOpenCompliance={onOpenCompliance}
          onClose={() => setOpen(false)}
        />
      )}
      {!open && sync.preview && (
        <BrowserChangesSheet
          mode="review"
          preview={sync.preview}
          roll={roll}
          busy={sync.committing}
          error={sync.reviewError}
          noteFor={noteFor}
          onAccept={(holdIds) => void sync.commit(holdIds)}
          onClose={sync.closeReview}
        />
      )}
      {receipt && pull && (
        <BrowserChangesSheet
          mode="receipt"
          preview={pull.preview}
          roll={pull.previousRoll}
          noteFor={noteFor}
          onClose={() => setReceipt(false)}
        />
      )}
    </>
  );
  return { button, sheets, openReceipt, closeReview };
}
