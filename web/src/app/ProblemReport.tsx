// The problem report's dialog and its host: the host opens a fresh dialog on
// every "ov:problem" with diagnostics built at that moment; the dialog asks
// what happened, shows the attachment for editing and sends both.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { appendAttachment, buildDiagnostics, problemAttachedLimit } from "./diagnostics";
import { isSignedIn, submitProblemReport } from "./problemSession";
import { problemDraft, problemEvent, problemReportText as T } from "../ui/problemEntry";
import { problemMessageLimit, problemReportProblem, type ProblemReport } from "./problemReport";

type Send = (report: ProblemReport) => Promise<string | null>;

export interface ProblemReportDialogProps {
  attached: string;
  needsEmail: boolean;
  classes: { primary: string; quiet: string };
  send: Send;
  onClose: () => void;
}

export function ProblemReportDialog({
  attached: initial,
  needsEmail,
  classes,
  send,
  onClose,
}: ProblemReportDialogProps) {
  const [message, setMessage] = useState(problemDraft.message);
  const [email, setEmail] = useState(problemDraft.email);
  const [attached, setAttached] = useState(initial);
  const [phase, setPhase] = useState<"editing" | "sending" | "sent">("editing");
  const [warn, setWarn] = useState("");
  const [startedAt] = useState(() => Date.now());
  const what = useRef<HTMLTextAreaElement>(null);
  const phaseRef = useRef(phase);
  phaseRef.current = phase;
  const problem = problemReportProblem(message, email, needsEmail);

  useEffect(() => what.current?.focus(), []);

  // Heard in the bubbling phase, so an overlay beneath that takes Escape first keeps it.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || phaseRef.current === "sending") return;
      onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const editMessage = (v: string) => {
    setMessage(v);
    problemDraft.message = v;
  };
  const editEmail = (v: string) => {
    setEmail(v);
    problemDraft.email = v;
  };

  const submit = async (e?: FormEvent) => {
    e?.preventDefault();
    if (problem !== null || phaseRef.current !== "editing") return;
    setWarn("");
    setPhase((phaseRef.current = "sending"));
    const failed = await send({ message, attached, email, startedAt });
    if (failed === null) {
      problemDraft.message = "";
      problemDraft.email = "";
      setPhase("sent");
    } else {
      setWarn(failed);
      setPhase("editing");
    }
  };

  const sending = phase === "sending";
  return (
    <div className="pr-overlay">
      <form
        className="pr-sheet"
        role="dialog"
        aria-modal="true"
        aria-labelledby="pr-title"
        onSubmit={submit}
        onMouseDown={(e) => e.stopPropagation()}
      >
        <h2 id="pr-title" className="pr-title">
          {T.title}
        </h2>
        {phase === "sent" ? (
          <>
            <p className="pr-done" role="status">
              {T.sent}
            </p>
            <div className="pr-foot">
              <span className="pr-push" />
              <button type="button" className={classes.primary} onClick={onClose}>
                {T.close}
              </button>
            </div>
          </>
        ) : (
          <>
            <label className="pr-label" htmlFor="pr-what">
              {T.what}
            </label>
            <textarea
              id="pr-what"
              className="pr-what"
              ref={what}
              rows={5}
              maxLength={problemMessageLimit}
              value={message}
              disabled={sending}
              onChange={(e) => editMessage(e.target.value)}
            />
            {needsEmail && (
              <>
                <label className="pr-label" htmlFor="pr-email">
                  {T.email}
                </label>
                <input
                  id="pr-email"
                  className="pr-email"
                  type="email"
                  autoComplete="email"
                  value={email}
                  disabled={sending}
                  onChange={(e) => editEmail(e.target.value)}
                />
              </>
            )}
            <label className="pr-label" htmlFor="pr-attached">
              {T.attached}
            </label>
            <textarea
              id="pr-attached"
              className="pr-attached"
              rows={7}
              maxLength={problemAttachedLimit}
              spellCheck={false}
              value={attached}
              disabled={sending}
              onChange={(e) => setAttached(e.target.value)}
            />
            <p className="pr-note">{T.attachedNote}</p>
            {warn && (
              <p className="pr-warn" role="status">
                {warn}
              </p>
            )}
            <div className="pr-foot">
              <span className="pr-push" />
              <button type="button" className={classes.quiet} disabled={sending} onClick={onClose}>
                {T.cancel}
              </button>
              <button
                type="submit"
                className={classes.primary}
                disabled={sending || problem !== null}
                title={problem ?? undefined}
              >
                {sending ? T.sending : T.send}
              </button>
            </div>
          </>
        )}
      </form>
    </div>
  );
}

export interface ProblemReportHostDeps {
  buildDiagnostics(): Promise<string>;
  isSignedIn(): Promise<boolean>;
  send: Send;
}

const shippedDeps: ProblemReportHostDeps = { buildDiagnostics, isSignedIn, send: submitProblemReport };

export function ProblemReportHost({ deps = shippedDeps }: { deps?: ProblemReportHostDeps }) {
  const [open, setOpen] = useState<{ attached: string; opening: number } | null>(null);
  const [needsEmail, setNeedsEmail] = useState(true);
  const openRef = useRef(open);
  openRef.current = open;
  const { buildDiagnostics: build, isSignedIn } = deps;

  useEffect(() => {
    let asked = 0;
    const onProblem = (e: Event) => {
      const extra = (e as CustomEvent<{ attach?: string } | undefined>).detail?.attach;
      const question = ++asked;
      void Promise.all([build(), isSignedIn().catch(() => false)]).then(([diagnostics, signedIn]) => {
        if (question !== asked) return;
        setNeedsEmail(!signedIn);
        if (!openRef.current) setOpen({ attached: appendAttachment(diagnostics, extra), opening: question });
      });
    };
    window.addEventListener(problemEvent, onProblem);
    return () => window.removeEventListener(problemEvent, onProblem);
  }, [build, isSignedIn]);

  if (!open) return null;
  return (
    <ProblemReportDialog
      key={open.opening}
      attached={open.attached}
      needsEmail={needsEmail}
      classes={{ primary: "btn-primary", quiet: "btn-ghost" }}
      send={deps.send}
      onClose={() => setOpen(null)}
    />
  );
}
