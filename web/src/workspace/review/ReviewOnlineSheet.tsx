// The "Review online" sheet: what the team is looking at, the browser edits
// that are not in this roll yet (settled inline), and publishing the next
// review version with its progress.
import { useCallback, useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import type { BrowserEdits } from "../../cloud/useBrowserEdits";
import { getSiteBase, openUrl } from "../../cloud/client";
import { loadCloudLink, type CloudLink } from "../../cloud/links";
import { publishReviewVersion, type PublishProgress } from "../../cloud/publish";
import { useSession } from "../../cloud/session";
import { seasonEpisodeLabel } from "../../home/labels";
import type { Roll } from "../../model/roll";
import type { FindingSection } from "../../rules/compliance";
import { isRendering, subscribeRendering } from "../../shell/busy";
import { BrowserChangesReview } from "../../ui/review/BrowserChangesReview";
import { PublishProgressBar } from "../../ui/review/PublishProgressBar";
import { ReviewPageMock } from "../../ui/review/ReviewPageMock";
import { SheetFrame } from "../../ui/SheetFrame";
import { SignInForm } from "../../ui/signin/SignInForm";
import { useChecklist } from "../compliance/ComplianceSheet";
import "../../ui/review/review.css";

/** What the sheet needs of the season the production belongs to. */
export interface ReviewSeason {
  seriesName: string;
  number: number;
  episodes: { id: string; number: number | null }[];
}

export interface ReviewCloud extends BrowserEdits {
  status: { pending: number; projectId?: string | null };
  refresh?: () => void;
}

export interface ReviewOnlineSheetProps {
  project: { id: string; name: string };
  roll: Roll;
  cloud: ReviewCloud;
  season: ReviewSeason | null;
  onClose: () => void;
  noteFor?: (verificationId: string) => string | null | undefined;
  onOpenCompliance?: (section?: FindingSection) => void;
}

const edits = (n: number) => `${n} browser edit${n === 1 ? "" : "s"}`;

export function ReviewOnlineSheet({
  project,
  roll,
  cloud,
  season,
  onClose,
  noteFor,
  onOpenCompliance,
}: ReviewOnlineSheetProps) {
  const { session, loading } = useSession();
  const [link, setLink] = useState<CloudLink | null>(null);
  const [progress, setProgress] = useState<PublishProgress | null>(null);
  const [outcome, setOutcome] = useState<{ n: number } | { error: string } | null>(null);
  const [merged, setMerged] = useState<number | null>(null);
  const rendering = useSyncExternalStore(subscribeRendering, isRendering, isRendering);
  const openCompliance = useCallback((section: FindingSection) => onOpenCompliance?.(section), [onOpenCompliance]);
  const checklist = useChecklist(onOpenCompliance ? roll : null, "publish", openCompliance);

  // Edits may have come in since the sync state was last read.
  const refresh = cloud.refresh;
  useEffect(() => {
    refresh?.();
  }, [refresh]);

  useEffect(() => {
    let live = true;
    void loadCloudLink(project.id).then((l) => live && setLink(l));
    return () => {
      live = false;
    };
  }, [project.id, outcome]);

  const publishing = progress !== null;
  const settling = cloud.committing;
  const pending = cloud.status.pending;
  const close = () => {
    if (publishing || settling) return;
    cloud.closeReview();
    onClose();
  };

  const hostedId = link?.projectId ?? null;
  const pageUrl = hostedId ? `${getSiteBase().replace(/\/$/, "")}/p/${hostedId}` : null;
  const episode = season?.episodes.find((e) => e.id === hostedId)?.number ?? null;

  const publish = async () => {
    setOutcome(null);
    setProgress({ phase: "preparing", frame: 0, total: 0 });
    try {
      const out = await publishReviewVersion({ id: project.id, name: project.name, roll }, setProgress);
      setOutcome({ n: out.n });
      cloud.refresh?.();
    } catch (e) {
      setOutcome({ error: e instanceof Error ? e.message : String(e) });
    } finally {
      setProgress(null);
    }
  };

  const next = (link?.lastVersion ?? 0) + 1;
  const label = `Render and upload v${next}${checklist.anyway ? " anyway" : ""}`;

  let body: ReactNode;
  if (loading) body = null;
  else if (!session) body = <SignInForm onDone={() => {}} />;
  else if (cloud.preview) {
    body = (
      <section className="review-edits" aria-label="Changes from the browser">
        <h3>Changes from the browser</h3>
        <BrowserChangesReview
          inline
          preview={cloud.preview}
          roll={roll}
          mode="review"
          busy={settling}
          error={cloud.reviewError}
          noteFor={noteFor}
          onClose={cloud.closeReview}
          onAccept={(holdIds) => {
            setMerged(Math.max(0, pending - holdIds.length));
            void cloud.commit(holdIds);
          }}
        />
      </section>
    );
  } else {
    body = (
      <>
        <ReviewPageMock roll={roll} site={getSiteBase()} hostedId={hostedId} />
        <p className="review-status">
          {link?.lastVersion
            ? `Your team is currently looking at v${link.lastVersion}.`
            : hostedId
              ? "Nobody has anything to look at yet."
              : "Not online yet."}
        </p>
        {pageUrl && (
          <button type="button" className="btn-ghost" onClick={() => void openUrl(pageUrl).catch(() => {})}>
            Open in browser
          </button>
        )}
        {pending > 0 ? (
          <p className="review-waiting">
            {`${edits(pending)} ${pending === 1 ? "is" : "are"} not in this roll.`}{" "}
            <button type="button" className="btn-ghost" disabled={cloud.previewing} onClick={() => void cloud.review()}>
              {cloud.previewing ? "Opening" : `Review ${pending} edit${pending === 1 ? "" : "s"}`}
            </button>
          </p>
        ) : merged !== null && merged > 0 ? (
          <p className="review-merged">
            {`${edits(merged)} merged. The render will include ${merged === 1 ? "it" : "them"}.`}
          </p>
        ) : null}
        {cloud.reviewError && !cloud.preview ? <p className="review-error">{cloud.reviewError}</p> : null}
        {publishing ? (
          <PublishProgressBar progress={progress} />
        ) : (
          <>
            {onOpenCompliance ? checklist.card : null}
            <button
              type="button"
              className="btn-primary"
              disabled={rendering}
              title={rendering ? "A render is already running" : undefined}
              onClick={() => void publish()}
            >
              {label}
            </button>
            {!hostedId && (
              <p className="review-hint">
                Publishing puts this production online. Your team can open the sheet as soon as it is up.
              </p>
            )}
          </>
        )}
        {outcome && "n" in outcome && (
          <p className="review-done" role="status">
            {`v${outcome.n} is up.`} Everyone on the production can see it.
          </p>
        )}
        {outcome && "error" in outcome && (
          <p className="review-error" role="alert">
            {outcome.error}
          </p>
        )}
      </>
    );
  }

  return (
    <SheetFrame
      title="Review online"
      name={season?.seriesName ?? project.name}
      onClose={close}
      locked={publishing || settling}
      wide
    >
      <div className="review-sheet">
        {season && (
          <p className="review-season">{`Season ${season.number} · ${seasonEpisodeLabel(season.number, episode)}`}</p>
        )}
        {body}
      </div>
    </SheetFrame>
  );
}
