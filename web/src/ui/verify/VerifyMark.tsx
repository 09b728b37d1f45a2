// The small mark beside a credit's name that says where its verification
// stands, the speech bubble that opens the person's reply, and the reply's
// pop-over.
import { createContext, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { showsVerifyMark, type VerificationState } from "../../cloud";
import { usePopoverDismiss } from "../usePopoverDismiss";
import { replyHint, type CreditVerificationView, type VerifyMarks } from "./verifyHandle";
import "./verify.css";

/** The marks of the open production's credits, for rows drawn deep inside the outline. */
export const VerifyMarksContext = createContext<VerifyMarks | null>(null);

const glyph: Partial<Record<VerificationState, string>> = {
  waiting: "…",
  overdue: "!",
  verified: "✓",
  settled: "✓",
  corrected: "✎",
};

/** The state's mark (nothing for states that show none) and the reply bubble when there is a reply. */
export function VerifyMark({
  view,
  onReply,
}: {
  view: CreditVerificationView | null;
  onReply?: (anchor: DOMRect) => void;
}) {
  if (!view) return null;
  const hint = replyHint(view);
  return (
    <>
      {showsVerifyMark(view.state) && (
        <span className={`vmark vm-${view.state}`} title={view.line} aria-label={view.line} role="img">
          {glyph[view.state]}
        </span>
      )}
      {hint && onReply && (
        <button
          type="button"
          className="vreply"
          title={hint}
          aria-label={hint}
          onMouseDown={(e) => e.stopPropagation()}
          onClick={(e) => {
            e.stopPropagation();
            onReply(e.currentTarget.getBoundingClientRect());
          }}
        >
          <svg width="13" height="12" viewBox="0 0 13 12" aria-hidden="true">
            <path
              d="M2 1h9a1.5 1.5 0 0 1 1.5 1.5v5A1.5 1.5 0 0 1 11 9H6l-3 2.5V9H2A1.5 1.5 0 0 1 .5 7.5v-5A1.5 1.5 0 0 1 2 1z"
              fill="currentColor"
            />
          </svg>
        </button>
      )}
    </>
  );
}

const width = 300;
const gap = 6;

/** Beside the anchor, inside the window, and above it when it would run off the bottom. */
export function replyPlace(
  anchor: { left: number; top: number; right: number; bottom: number },
  height: number,
  win: { width: number; height: number },
): { left: number; top: number } {
  const left = Math.max(gap, Math.min(anchor.right + gap, win.width - width - gap));
  const below = anchor.top;
  const top = below + height > win.height - gap ? anchor.bottom - height : below;
  return { left, top: Math.max(gap, top) };
}

function answerTime(at: string | null): string {
  if (!at) return "";
  const d = new Date(at);
  return Number.isNaN(d.getTime())
    ? ""
    : d.toLocaleString("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });
}

export function ReplyPopover({
  view,
  anchor,
  onClose,
}: {
  view: CreditVerificationView;
  anchor: { left: number; top: number; right: number; bottom: number };
  onClose: () => void;
}) {
  const pop = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  usePopoverDismiss(true, [pop], onClose, { escape: true });
  useLayoutEffect(() => {
    const h = pop.current?.offsetHeight ?? 0;
    setPlace(replyPlace(anchor, h, { width: window.innerWidth, height: window.innerHeight }));
  }, [anchor]);
  const a = view.answer;
  if (!a) return null;
  return createPortal(
    <div
      ref={pop}
      className="vreply-pop"
      role="dialog"
      aria-label={`${a.by}'s answer`}
      style={place ?? { left: 0, top: 0, visibility: "hidden" }}
    >
      <div className="vr-head">
        <strong>{a.by}</strong>
        <span className="vr-when">{answerTime(a.answeredAt)}</span>
      </div>
      <div className="vr-verdict">{a.verdict}</div>
      {a.change && (
        <div className="vr-change">
          <s>{a.change.from}</s> → {a.change.to}
        </div>
      )}
      {a.note && <p className="vr-note">{a.note}</p>}
    </div>,
    document.body,
  );
}
