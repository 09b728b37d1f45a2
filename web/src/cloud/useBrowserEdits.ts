// The review half of the sync handle: reading the browser edits that wait,
// settling the user's choice into the roll, and undoing the last settle while
// the roll is still what it made.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Roll } from "../model/roll";
import {
  previewBrowserEdits,
  settleBrowserEdits,
  unsettleBrowserEdits,
  type BrowserEditsPreview,
} from "./browserEdits";
import { errorText, isStaleDocument, StaleDocument } from "./errors";
import type { StagedSummary } from "./stagedMerge";

export interface LastPull {
  preview: BrowserEditsPreview;
  summary: StagedSummary;
  appliedIds: string[];
  previousRoll: Roll;
  mergedRoll: Roll;
}

export interface BrowserEditsDeps {
  replaceRoll(roll: Roll): void;
  pushRoll(roll: Roll): Promise<unknown>;
  refresh(): void;
  checkStale(): Promise<boolean>;
}

export interface BrowserEdits {
  preview: BrowserEditsPreview | null;
  previewing: boolean;
  committing: boolean;
  reviewError: string | null;
  undoMessage: string | null;
  lastPull: LastPull | null;
  canUndoPull: boolean;
  review(): Promise<void>;
  closeReview(): void;
  commit(holdIds: readonly string[]): Promise<void>;
  undoPull(): Promise<void>;
  clearPull(): void;
}

export function undoneText(skipped: number): string {
  const kept =
    skipped === 1
      ? "1 cell edited again in the browser keeps its"
      : `${skipped} cells edited again in the browser keep their`;
  return `Undone. ${kept} newer edit.`;
}

export function useBrowserEdits(localId: string, roll: Roll, deps: BrowserEditsDeps): BrowserEdits {
  const [preview, setPreview] = useState<BrowserEditsPreview | null>(null);
  const [previewing, setPreviewing] = useState(false);
  const [committing, setCommitting] = useState(false);
  const [reviewError, setError] = useState<string | null>(null);
  const [undoMessage, setUndoMessage] = useState<string | null>(null);
  const [lastPull, setLastPull] = useState<LastPull | null>(null);
  const rollRef = useRef(roll);
  const depsRef = useRef(deps);
  useEffect(() => {
    rollRef.current = roll;
    depsRef.current = deps;
  });

  const read = useCallback(async () => {
    if (await depsRef.current.checkStale()) throw new StaleDocument();
    setPreview(await previewBrowserEdits(localId, rollRef.current));
  }, [localId]);

  const review = useCallback(async () => {
    setError(null);
    setPreviewing(true);
    try {
      await read();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setPreviewing(false);
    }
  }, [read]);

  const closeReview = useCallback(() => {
    setPreview(null);
    setError(null);
  }, []);

  const commit = useCallback(
    async (holdIds: readonly string[]) => {
      if (!preview) return;
      const before = rollRef.current;
      setCommitting(true);
      setError(null);
      try {
        const r = await settleBrowserEdits(localId, before, preview.edits, holdIds);
        if (!r.empty) {
          depsRef.current.replaceRoll(r.roll);
          rollRef.current = r.roll;
          setLastPull({
            preview,
            summary: r.summary,
            appliedIds: r.appliedIds,
            previousRoll: before,
            mergedRoll: r.roll,
          });
          if (r.roll !== before) depsRef.current.pushRoll(r.roll).catch(() => {});
        }
        setPreview(null);
        depsRef.current.refresh();
      } catch (e) {
        setError(errorText(e));
        if (isStaleDocument(e)) setPreview(null);
        else if (e instanceof Error && e.name === "ChangedWhileReviewing") {
          await read().catch((again: unknown) => setError(errorText(again)));
        }
      } finally {
        setCommitting(false);
      }
    },
    [localId, preview, read],
  );

  const undoPull = useCallback(async () => {
    const pull = lastPull;
    if (!pull) return;
    setError(null);
    try {
      const { skipped } = await unsettleBrowserEdits(localId, pull.appliedIds);
      depsRef.current.replaceRoll(pull.previousRoll);
      setLastPull(null);
      setUndoMessage(skipped > 0 ? undoneText(skipped) : null);
      depsRef.current.refresh();
    } catch (e) {
      setError(errorText(e));
    }
  }, [localId, lastPull]);

  const clearPull = useCallback(() => {
    setLastPull(null);
    setUndoMessage(null);
  }, []);

  return {
    preview,
    previewing,
    committing,
    reviewError,
    undoMessage,
    lastPull,
    canUndoPull: !!lastPull && roll === lastPull.mergedRoll,
    review,
    closeReview,
    commit,
    undoPull,
    clearPull,
  };
}
