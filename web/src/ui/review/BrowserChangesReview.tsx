// The list of browser edits to take or hold, section by section, with who made
// each and what it changes; in receipt mode the same list of what came in.
// Reviewers' texts are shown as text only, never as markup.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { BrowserEditsPreview } from "../../cloud/browserEdits";
import {
  effectiveHolds,
  holdCells,
  isTaken,
  reviewCounts,
  reviewLayout,
  reviewSummary,
  takeCells,
  type ReviewCell,
} from "../../cloud/reviewModel";
import { mergeStagedEdits } from "../../cloud/stagedMerge";
import { acceptButtonLabel, isEndingEdit, parseEndingAnswers, type StagedEdit } from "../../cloud/stagedEdits";
import { buildTimeline } from "../../layout/timeline";
import { summarizeEndingAnswers } from "../../model/ending";
import { formatRuntime } from "../../model/labels";
import { blockPhase, phaseFill, phaseForHeading, phaseInk } from "../../model/phases";
import type { Roll } from "../../model/roll";
import "./review.css";

export interface BrowserChangesReviewProps {
  preview: BrowserEditsPreview;
  roll: Roll;
  mode: "review" | "receipt";
  busy?: boolean;
  error?: string | null;
  onAccept?: (holdIds: string[]) => void;
  onClose: () => void;
  noteFor?: (verificationId: string) => string | null | undefined;
  inline?: boolean;
}

const marks: Record<string, string> = {
  added: "New",
  removed: "Removed",
  updated: "Changed",
  moved: "Moved",
  kept: "Kept",
};
const hovers: Record<string, string> = {
  added: "New",
  removed: "Removed",
  updated: "Changed",
  moved: "Moved",
  kept: "Kept yours",
  skipped: "Waiting",
  held: "Held",
};

// Toggles come in bursts; the merged roll's runtime is worked out once they pause.
const runtimeDelay = 250;

function runtimeOf(roll: Roll): number | null {
  try {
    return buildTimeline(roll).totalDuration;
  } catch {
    return null;
  }
}

function Toggle({
  checked,
  mixed = false,
  label,
  onChange,
}: {
  checked: boolean;
  mixed?: boolean;
  label: string;
  onChange: () => void;
}) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = mixed;
  }, [mixed]);
  return (
    <input
      ref={ref}
      type="checkbox"
      className="sync-toggle"
      checked={checked}
      aria-label={label}
      title={label}
      onChange={onChange}
    />
  );
}

const endingText = (v: string | null) => {
  const a = parseEndingAnswers(v);
  return a ? summarizeEndingAnswers(a) : "";
};

function CellValues({ cell, ending }: { cell: ReviewCell; ending: boolean }) {
  const f = cell.fields[0];
  let from: string | null = f.oldValue ?? f.localValue;
  let to: string | null = f.newValue;
  if (ending) {
    from = f.localValue ? summarizeEndingAnswers(JSON.parse(f.localValue)) : null;
    to = endingText(f.newValue);
  } else if (cell.kind === "added") from = null;
  else if (cell.kind === "removed") to = null;
  else if (cell.kind === "moved") {
    from = cell.rowLabel ?? f.localValue ?? f.oldValue;
    to = "Moved";
  }
  return (
    <span className="sync-change">
      {from ? <span className="sync-old">{from}</span> : null}
      {from && to ? <span className="sync-arrow"> → </span> : null}
      {to !== null ? <span className="sync-new">{to}</span> : null}
    </span>
  );
}

interface RowContext {
  byId: ReadonlyMap<string, StagedEdit>;
  authors: Record<string, string>;
  noteFor?: (verificationId: string) => string | null | undefined;
  receipt: boolean;
}

function whoChanged(cell: ReviewCell, { byId, authors }: RowContext): string {
  const names = new Set<string>();
  for (const id of cell.ids) {
    const e = byId.get(id);
    if (!e) continue;
    names.add(e.from_verification ? "The person the credit names" : (e.author_id && authors[e.author_id]) || "A guest");
  }
  return [...names].join(", ");
}

function verificationNote(cell: ReviewCell, { byId, noteFor }: RowContext): string | null {
  for (const id of cell.ids) {
    const v = byId.get(id)?.from_verification;
    const note = v ? noteFor?.(v) : null;
    if (note) return `“${note}”`;
  }
  return null;
}

function cellHint(cell: ReviewCell, taken: boolean, { byId, receipt }: RowContext): string | null {
  if (receipt || cell.kind === "skipped") return null;
  const movedOn = cell.ids.some((id) => {
    const e = byId.get(id);
    return !!e && e.held_value !== null && e.held_value !== e.new_value;
  });
  if (!taken && movedOn) return "Changed in the browser since you held it.";
  if (cell.conflict) return taken ? "Changed here too. Untick it to keep yours." : "Changed here too. Yours stays.";
  return null;
}

interface ReviewRowProps {
  cell: ReviewCell;
  taken: boolean;
  context: RowContext;
  onToggle: (cell: ReviewCell, take: boolean) => void;
}

// One cell of the review; drawn again only when its own state changes, so a toggle stays quick in a long list.
const ReviewRow = memo(function ReviewRow({ cell, taken, context, onToggle }: ReviewRowProps) {
  const { byId, receipt } = context;
  const waiting = cell.kind === "skipped";
  const ending = cell.ids.some((id) => {
    const e = byId.get(id);
    return !!e && isEndingEdit(e);
  });
  const kind = !waiting && !taken ? "held" : cell.kind;
  const label = waiting
    ? taken
      ? "Dismiss this change"
      : "Keep it waiting"
    : taken
      ? "Hold this change"
      : "Take this change";
  const credit = ending ? "Finish the roll" : (cell.rowLabel ?? cell.fields[0].localValue ?? cell.section ?? "");
  const note = verificationNote(cell, context);
  const why = cellHint(cell, taken, context);
  return (
    <li
      className={["sync-row", cell.kind, cell.conflict ? "conflict" : "", taken ? "" : "off"].filter(Boolean).join(" ")}
    >
      <span className="sync-choice">
        {receipt ? (
          taken ? null : (
            <span className="sync-held">{waiting ? "Dismissed" : "Held"}</span>
          )
        ) : (
          <Toggle checked={taken} label={label} onChange={() => onToggle(cell, !taken)} />
        )}
      </span>
      <span className="sync-mark" title={hovers[kind]}>
        {kind === "skipped" || kind === "held" ? "" : marks[kind]}
      </span>
      <span className="sync-credit">{credit}</span>
      <CellValues cell={cell} ending={ending} />
      <span className="sync-who">
        {whoChanged(cell, context)}
        {note ? <span className="sync-note"> {note}</span> : null}
      </span>
      {why ? <span className="sync-hint">{why}</span> : null}
    </li>
  );
});

export function BrowserChangesReview(props: BrowserChangesReviewProps) {
  const { preview, roll, mode, busy = false, error, onAccept, onClose, noteFor, inline = false } = props;
  const receipt = mode === "receipt";
  const edits = preview.edits;
  const byId = useMemo(() => new Map(edits.map((e) => [e.id, e])), [edits]);
  const layout = useMemo(() => reviewLayout(roll, edits), [roll, edits]);
  const [holds, setHolds] = useState<Set<string>>(() => new Set(preview.held));
  const held = useMemo(() => effectiveHolds(roll, edits, layout.cells, holds), [roll, edits, layout, holds]);
  const startHeld = useMemo(
    () => effectiveHolds(roll, edits, layout.cells, preview.held),
    [roll, edits, layout, preview.held],
  );

  // The runtime of the roll as it is does not change while toggling; the merged one follows the holds lazily.
  const baseRuntime = useMemo(() => runtimeOf(roll), [roll]);
  const [mergedRuntime, setMergedRuntime] = useState<number | null>(null);
  useEffect(() => {
    const t = setTimeout(
      () => setMergedRuntime(runtimeOf(mergeStagedEdits(roll, edits, { hold: held }).roll)),
      runtimeDelay,
    );
    return () => clearTimeout(t);
  }, [roll, edits, held]);
  const runtime =
    baseRuntime !== null && mergedRuntime !== null && Math.round(baseRuntime) !== Math.round(mergedRuntime)
      ? { from: formatRuntime(baseRuntime), to: formatRuntime(mergedRuntime) }
      : null;

  const counts = reviewCounts(layout, held);
  const summary = reviewSummary(layout, held, receipt, runtime);
  const waitingChanged = layout.waiting.some((c) => isTaken(c, held) !== isTaken(c, startHeld));
  const applicable = layout.sections.some((s) => s.cells.length > 0);
  const anyHeld = counts.held > 0 || counts.dismissed > 0;

  const toggle = (cells: readonly ReviewCell[], take: boolean) =>
    setHolds(take ? takeCells(roll, edits, held, cells) : holdCells(held, cells));

  const rowContext = useMemo<RowContext>(
    () => ({ byId, authors: preview.authors, noteFor, receipt }),
    [byId, preview.authors, noteFor, receipt],
  );
  const heldRef = useRef(held);
  heldRef.current = held;
  const onToggle = useCallback(
    (cell: ReviewCell, take: boolean) =>
      setHolds(take ? takeCells(roll, edits, heldRef.current, [cell]) : holdCells(heldRef.current, [cell])),
    [roll, edits],
  );
  const row = (cell: ReviewCell) => (
    <ReviewRow key={cell.key} cell={cell} taken={isTaken(cell, held)} context={rowContext} onToggle={onToggle} />
  );

  const phaseOf = (blockId: string, name: string) => {
    const block = roll.blocks.find((b) => b.id === blockId);
    return block ? blockPhase(block) : phaseForHeading(name);
  };

  return (
    <div className={`sync-review${inline ? " inline" : ""}`}>
      <p className="sync-summary">{summary.join(" · ")}</p>
      <div className="sync-columns" aria-hidden="true">
        <span>Credit</span>
        <span>Change</span>
        <span>Changed by</span>
      </div>
      {layout.sections.map((s) => {
        const taken = s.cells.filter((c) => isTaken(c, held)).length;
        const all = taken === s.cells.length;
        const phase = phaseOf(s.blockId, s.name);
        return (
          <section key={s.blockId} className="sync-section" aria-label={s.name || "Untitled section"}>
            <header
              className="sync-section-head"
              style={{ borderColor: phaseInk(phase), background: phaseFill(phase) }}
            >
              {!receipt && (
                <Toggle
                  checked={all}
                  mixed={taken > 0 && !all}
                  label={all ? "Hold every change in this section" : "Take every change in this section"}
                  onChange={() => toggle(s.cells, !all)}
                />
              )}
              <span className="sync-section-name">{s.name || "Untitled section"}</span>
            </header>
            <ul className="sync-rows">{s.cells.map(row)}</ul>
          </section>
        );
      })}
      {layout.waiting.length > 0 && (
        <section className="sync-section waiting" aria-label="Waiting">
          <header className="sync-section-head">
            {!receipt &&
              (() => {
                const none = layout.waiting.every((c) => isTaken(c, held));
                return (
                  <Toggle
                    checked={none}
                    mixed={!none && layout.waiting.some((c) => isTaken(c, held))}
                    label={none ? "Dismiss every waiting change" : "Keep every waiting change"}
                    onChange={() => toggle(layout.waiting, !none)}
                  />
                );
              })()}
            <span className="sync-section-name">Waiting</span>
            <span className="sync-section-note">Nothing here to apply these to yet</span>
          </header>
          <ul className="sync-rows">{layout.waiting.map(row)}</ul>
        </section>
      )}
      {error ? (
        <p className="sync-error" role="alert">
          {error}
        </p>
      ) : null}
      <footer className="sync-foot">
        {receipt ? (
          <button type="button" className="btn-ghost" onClick={onClose}>
            Close
          </button>
        ) : (
          <>
            <span className="sync-foot-note">
              {anyHeld
                ? "Held changes stay out of every render. The next published version declines them."
                : "Nothing is applied until you accept."}
            </span>
            <button type="button" className="btn-ghost" disabled={busy} onClick={onClose}>
              {inline ? "Cancel" : "Not now"}
            </button>
            <button
              type="button"
              className="btn-primary"
              disabled={busy || (!applicable && !waitingChanged)}
              onClick={() => onAccept?.([...held])}
            >
              {busy ? "Saving" : acceptButtonLabel(counts.taken, counts.held, counts.dismissed)}
            </button>
          </>
        )}
      </footer>
    </div>
  );
}
