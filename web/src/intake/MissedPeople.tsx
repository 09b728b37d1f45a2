// People the reader found on lines it could not lay out: the band that says
// how many are not in the credits, and the review in which each is added,
// kept, merged with a near spelling or dismissed. A masked sample of the
// layout goes with a problem report only when the user sends it.
import { memo, useCallback, useEffect, useRef, useState } from "react";
import { standardDepartments } from "../model/departments";
import type { MissedDecision, MissedEntry } from "../reading/crew/missedPeople";
import { problemDraft, problemEvent } from "../ui/problemEntry";
import { useFocusTrap } from "../ui/useFocusTrap";
import { count, num, people } from "./intakeTexts";
import { WindowedList } from "../ui/windowed";

export const missedLede = "Each one was on a sheet, on a line the reader could not lay out.";
export const layoutMessage = "The Nettery could not read the people on this layout.";

export function missedBandText(
  entries: readonly MissedEntry[],
  decisions: Readonly<Record<string, MissedDecision>>,
): string | null {
  const undecided = entries.filter((e) => !decisions[e.key]);
  if (undecided.length === 0) return null;
  const listed = undecided.filter((e) => !e.added);
  const lead = listed.length
    ? `${people(listed.length)} on the sheets ${listed.length === 1 ? "is" : "are"} not in the credits.`
    : `${people(undecided.filter((e) => e.added).length)} added from lines the reader could not lay out.`;
  const names = undecided
    .slice(0, 5)
    .map((e) => e.name)
    .join(", ");
  const more = undecided.length > 5 ? ` and ${num(undecided.length - 5)} more` : "";
  return `${lead} ${names}${more}`;
}

export function MissedBand({
  entries,
  decisions,
  compact = false,
  onReview,
}: {
  entries: readonly MissedEntry[];
  decisions: Readonly<Record<string, MissedDecision>>;
  compact?: boolean;
  onReview: () => void;
}) {
  const text = missedBandText(entries, decisions);
  if (!text) return null;
  const undecided = entries.filter((e) => !decisions[e.key]).length;
  return (
    <div className={`mp-band${compact ? " compact" : ""}`} role="status">
      <span className="mp-warn" aria-hidden="true">
        !
      </span>
      <span className="mp-text">{text}</span>
      <button type="button" className="btn-ghost" onClick={onReview}>
        Review {num(undecided)}
      </button>
    </div>
  );
}

function outcome(d: MissedDecision, e: MissedEntry): string {
  if (d.kind === "add") return e.added ? "Kept" : "Added";
  if (d.kind === "two") return "Added as a second person";
  if (d.kind === "same") return `Same as ${e.missed.spelling ?? ""}`;
  return "Not a person";
}

function decisionOf(kind: MissedDecision["kind"], title: string, section: string): MissedDecision {
  return { kind, ...(title ? { title } : {}), ...(section ? { department: section } : {}) };
}

// A long list's rows keep one height: the name and its note, the fields and the buttons.
const missedRowHeight = 48;

/** One person's row, drawn again only when its own entry, decision or fields change. */
const MissedRow = memo(function MissedRow({
  entry: e,
  decision: d,
  title,
  section,
  onTitle,
  onSection,
  onDecide,
  onUndo,
}: {
  entry: MissedEntry;
  decision: MissedDecision | undefined;
  title: string;
  section: string;
  onTitle: (key: string, title: string) => void;
  onSection: (key: string, section: string) => void;
  onDecide: (key: string, decision: MissedDecision) => void;
  onUndo: (key: string) => void;
}) {
  const off = d && (d.kind === "not" || d.kind === "same");
  const decide = (kind: MissedDecision["kind"]) => onDecide(e.key, decisionOf(kind, title, section));
  return (
    <div className={`mp-row${off ? " off" : ""}`} role="row">
      <span>
        <b>{e.name}</b>
        {e.missed.spelling && <span className="mp-sub">Credited as {e.missed.spelling}</span>}
        {e.added && !d && <span className="mp-sub">Added from this line</span>}
      </span>
      <input
        className="ti"
        placeholder="Title"
        aria-label={`Title for ${e.name}`}
        disabled={!!d}
        value={title}
        onChange={(ev) => onTitle(e.key, ev.target.value)}
      />
      <select
        className="ti"
        aria-label={`Section for ${e.name}`}
        disabled={!!d}
        value={section}
        onChange={(ev) => onSection(e.key, ev.target.value)}
      >
        <option value="">Not sorted</option>
        {standardDepartments.map((dep) => (
          <option key={dep} value={dep}>
            {dep}
          </option>
        ))}
      </select>
      <span className="mp-where" title={e.missed.line}>
        {e.file}
        {e.missed.page ? ` · page ${e.missed.page}` : ""}
        {e.files > 1 ? ` · ${count(e.files - 1, "other file")}` : ""}
      </span>
      <span className="mp-actions">
        {d ? (
          <>
            <span className="mp-outcome">{outcome(d, e)}</span>
            <button type="button" className="btn-quiet" onClick={() => onUndo(e.key)}>
              Undo
            </button>
          </>
        ) : e.missed.spelling ? (
          <>
            <button type="button" className="btn-quiet" onClick={() => decide("two")}>
              Two people
            </button>
            <button type="button" className="btn-ghost" onClick={() => decide("same")}>
              Same person
            </button>
          </>
        ) : (
          <>
            <button type="button" className="btn-quiet" onClick={() => decide("not")}>
              Not a person
            </button>
            <button
              type="button"
              className="btn-ghost"
              disabled={!e.added && !title.trim()}
              onClick={() => decide("add")}
            >
              {e.added ? "Keep" : "Add"}
            </button>
          </>
        )}
      </span>
    </div>
  );
});

export function MissedDialog({
  entries,
  decisions,
  samples,
  onDecide,
  onUndo,
  onClose,
}: {
  entries: readonly MissedEntry[];
  decisions: Readonly<Record<string, MissedDecision>>;
  /** Masked layout samples by read id. */
  samples: Readonly<Record<string, string>>;
  /** Decisions made at once, by key. */
  onDecide: (changes: Record<string, MissedDecision>) => void;
  onUndo: (key: string) => void;
  onClose: () => void;
}) {
  const trap = useFocusTrap(onClose, true);
  const [titles, setTitles] = useState<Record<string, string>>(() =>
    Object.fromEntries(entries.map((e) => [e.key, e.missed.title ?? ""])),
  );
  const [sections, setSections] = useState<Record<string, string>>(() =>
    Object.fromEntries(entries.map((e) => [e.key, e.missed.department ?? ""])),
  );
  useEffect(() => {
    setTitles((t) => ({ ...Object.fromEntries(entries.map((e) => [e.key, e.missed.title ?? ""])), ...t }));
  }, [entries]);
  const decided = entries.filter((e) => decisions[e.key]).length;
  // Stable for the rows, whatever the caller hands in.
  const calls = useRef({ onDecide, onUndo });
  calls.current = { onDecide, onUndo };
  const setTitle = useCallback((key: string, v: string) => setTitles((t) => ({ ...t, [key]: v })), []);
  const setSection = useCallback((key: string, v: string) => setSections((s) => ({ ...s, [key]: v })), []);
  const decideOne = useCallback((key: string, d: MissedDecision) => calls.current.onDecide({ [key]: d }), []);
  const undo = useCallback((key: string) => calls.current.onUndo(key), []);
  const addable = entries.filter((e) => !decisions[e.key] && !e.missed.spelling);
  const withTitle = addable.filter((e) => titles[e.key]?.trim());
  const sample = entries.find((e) => !decisions[e.key] && samples[e.fileId]);
  const send = () => {
    if (!sample) return;
    if (!problemDraft.message.trim()) problemDraft.message = layoutMessage;
    window.dispatchEvent(
      new CustomEvent(problemEvent, {
        detail: { attach: `Layout, names removed (${sample.file}):\n${samples[sample.fileId]}` },
      }),
    );
  };

  return (
    <div className="intake-overlay">
      <div {...trap} className="intake mp-review" aria-label="Not in the credits">
        <header className="intake-head">
          <div className="intake-titles">
            <div className="intake-eyebrow">
              {count(entries.length, "name")}
              {decided > 0 ? ` · ${num(decided)} settled` : ""}
            </div>
            <h2 className="intake-heading">Not in the credits</h2>
            <p className="intake-lede">{missedLede}</p>
          </div>
        </header>
        <div className="intake-body">
          <div className="mp-grid" role="table">
            <div className="mp-row mp-headrow" role="row">
              <span role="columnheader">Name</span>
              <span role="columnheader">Title</span>
              <span role="columnheader">Section</span>
              <span role="columnheader">On the sheet</span>
              <span />
            </div>
            <WindowedList
              items={entries}
              rowHeight={missedRowHeight}
              keyOf={(e) => e.key}
              render={(e) => (
                <MissedRow
                  key={e.key}
                  entry={e}
                  decision={decisions[e.key]}
                  title={titles[e.key] ?? ""}
                  section={sections[e.key] ?? ""}
                  onTitle={setTitle}
                  onSection={setSection}
                  onDecide={decideOne}
                  onUndo={undo}
                />
              )}
            />
          </div>
        </div>
        <footer className="intake-foot">
          {sample && (
            <button type="button" className="btn-quiet mp-send" onClick={send}>
              Send this layout to Orvane
            </button>
          )}
          <span className="wiz-push" />
          <button type="button" className="btn-ghost" onClick={onClose}>
            Done
          </button>
          <button
            type="button"
            className="btn-primary"
            disabled={withTitle.length === 0}
            onClick={() =>
              onDecide(
                Object.fromEntries(
                  withTitle.map((e) => [e.key, decisionOf("add", titles[e.key] ?? "", sections[e.key] ?? "")]),
                ),
              )
            }
          >
            {addable.length ? `Add ${num(withTitle.length)}` : "Add"}
          </button>
        </footer>
      </div>
    </div>
  );
}
