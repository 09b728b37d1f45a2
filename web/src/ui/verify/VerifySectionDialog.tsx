// Asking a whole section (or the roll) to confirm their credits: a row per
// credit with its address, the Contacts lookup for those without one, and one
// Send that asks each address once, two at a time.
import { useEffect, useMemo, useRef, useState } from "react";
import {
  askableCredits,
  backendClient,
  contactsFoundText,
  contactsHoverText,
  contactsLookup as hostContacts,
  distinctAddresses,
  isEmailLike,
  overLimitText,
  replyByRange,
  sendAsks,
  sendButtonLabel,
  sendVerification,
  sentHeadline,
  unsentText,
  verifiableCredits,
  verifyLimits,
  waitingText,
  type AskResult,
  type ContactsLookup,
  type CreditVerification,
  type VerificationRequest,
} from "../../cloud";
import type { Roll } from "../../model/roll";
import { DatePicker } from "../DatePicker";
import { focusableIn } from "../useFocusTrap";
import { SheetFrame } from "../SheetFrame";
import { NoteField } from "./NoteField";
import "./verify.css";

export interface VerifySectionDeps {
  send: (body: VerificationRequest) => Promise<{ mailed: boolean; url: string }>;
  contacts: ContactsLookup | null;
  inSeason: (hostedId: string) => Promise<boolean>;
}

async function hostedInSeason(hostedId: string): Promise<boolean> {
  const { data } = (await backendClient()?.from("projects").select("season_id").eq("id", hostedId).maybeSingle()) ?? {};
  return !!data?.season_id;
}

const defaultDeps: VerifySectionDeps = { send: sendVerification, contacts: hostContacts, inSeason: hostedInSeason };

export interface VerifySectionDialogProps {
  projectId: string;
  cloudProjectId: string;
  roll: Roll;
  blockId: string | null;
  verifications: readonly CreditVerification[];
  onSent: () => void;
  onClose: () => void;
  deps?: VerifySectionDeps;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function VerifySectionDialog(props: VerifySectionDialogProps) {
  const { cloudProjectId, roll, verifications, onSent, onClose } = props;
  const deps = props.deps ?? defaultDeps;
  const [scope, setScope] = useState<string | null>(props.blockId);
  const [season, setSeason] = useState(false);
  const [ticks, setTicks] = useState<Record<string, boolean>>({});
  const [typed, setTyped] = useState<Record<string, string>>({});
  const [found, setFound] = useState<Record<string, string[]>>({});
  const [looked, setLooked] = useState(false);
  const [contactsOff, setContactsOff] = useState(deps.contacts === null);
  const [looking, setLooking] = useState(false);
  const [report, setReport] = useState<string | null>(null);
  const [note, setNote] = useState("");
  const [replyBy, setReplyBy] = useState("");
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [done, setDone] = useState<{ results: AskResult[]; waiting: number } | null>(null);
  const body = useRef<HTMLParagraphElement>(null);

  // On open and when the results show, the first address to fill in takes the focus.
  const showing = done !== null;
  // (After the sheet's own focus trap, which takes the first control of the sheet.)
  useEffect(() => {
    const inside = body.current?.closest<HTMLElement>(".sheet-body");
    if (!inside) return;
    const first = inside.querySelector<HTMLElement>("input.verify-addr:not(:disabled)") ?? focusableIn(inside)[0];
    first?.focus();
  }, [showing]);

  useEffect(() => {
    let live = true;
    deps.inSeason(cloudProjectId).then(
      (s) => live && setSeason(s),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [deps, cloudProjectId]);

  const credits = useMemo(
    () => verifiableCredits(roll, cloudProjectId, verifications, new Date()),
    [roll, cloudProjectId, verifications],
  );
  const { items, verified } = askableCredits(credits, scope);
  const rows = items.map((c) => {
    const known = [...c.addresses, ...(found[c.rowId] ?? [])];
    const email = typed[c.rowId] ?? known[0] ?? "";
    const fromContacts = typed[c.rowId] === undefined && c.addresses.length === 0 && known.length > 0;
    const byDefault = c.held === null || (c.held === "no-address" && known.length > 0);
    const ticked = c.held !== "not-them" && (ticks[c.rowId] ?? byDefault);
    return { c, known, email, fromContacts, ticked };
  });
  const missing = rows.filter((r) => r.known.length === 0);

  const lookUp = async () => {
    if (!deps.contacts || missing.length === 0) return;
    setLooking(true);
    try {
      const lists = await deps.contacts.addresses(missing.map((r) => r.c.name));
      const next: Record<string, string[]> = { ...found };
      let hit = 0;
      missing.forEach((r, i) => {
        if ((lists[i] ?? []).length > 0) {
          next[r.c.rowId] = lists[i];
          hit++;
        }
      });
      setFound(next);
      setReport(contactsFoundText(hit, missing.length));
    } catch (e) {
      setReport(e instanceof Error ? e.message : String(e));
      setContactsOff(true);
    } finally {
      setLooking(false);
      setLooked(true);
    }
  };

  // rows without an address: ask whether Contacts may be read, and look at once when allowed
  useEffect(() => {
    if (contactsOff || looked || !deps.contacts || missing.length === 0) return;
    let live = true;
    deps.contacts.access().then(
      (a) => {
        if (!live) return;
        if (a === "denied") setContactsOff(true);
        else if (a === "allowed") void lookUp();
      },
      () => live && setContactsOff(true),
    );
    return () => {
      live = false;
    };
  }, [contactsOff, looked, missing.length]);

  const sendable = rows.filter((r) => r.ticked && isEmailLike(r.email.trim()));
  const people = distinctAddresses(sendable.map((r) => ({ email: r.email })));
  const range = replyByRange(new Date());

  const send = async () => {
    setProgress({ done: 0, total: 0 });
    const outcome = await sendAsks(
      sendable.map((r) => ({ blockId: r.c.blockId, rowId: r.c.rowId, name: r.c.name, role: r.c.role, email: r.email })),
      { projectId: cloudProjectId, replyBy: replyBy || null, note },
      deps.send,
      (d, t) => setProgress({ done: d, total: t }),
    );
    setProgress(null);
    setDone(outcome);
    if (outcome.results.some((r) => r.outcome !== "failed")) onSent();
  };

  const heading = props.blockId
    ? roll.blocks.find((b) => b.id === props.blockId)?.heading?.trim() || "This section"
    : null;

  if (done) {
    return (
      <SheetFrame title="Verify credits" onClose={onClose}>
        <p ref={body}>{sentHeadline(done.results)}</p>
        {done.results
          .filter((r) => r.outcome !== "sent")
          .map((r) => (
            <div key={r.item.rowId} className="verify-result">
              <strong>{r.item.name || "A credit"}</strong>
              {r.outcome === "failed" ? (
                <span> {r.message}</span>
              ) : (
                <>
                  <span> {unsentText}</span>
                  <input className="ti" readOnly value={r.url} onFocus={(e) => e.currentTarget.select()} />
                </>
              )}
            </div>
          ))}
        {done.waiting > 0 && <p>{waitingText(done.waiting)}</p>}
        <div className="imp-actions">
          <button type="button" className="btn-primary" onClick={onClose}>
            Done
          </button>
        </div>
      </SheetFrame>
    );
  }

  let group = "";
  return (
    <SheetFrame title="Verify credits" onClose={onClose} locked={progress !== null} wide>
      <p ref={body}>
        Each person gets one email to confirm or correct their name.
        {season ? " One answer covers every episode of the season." : ""}
      </p>
      {heading !== null && (
        <div className="verify-scope">
          <button type="button" className={scope ? "chip on" : "chip"} onClick={() => setScope(props.blockId)}>
            {heading}
          </button>
          <button type="button" className={scope ? "chip" : "chip on"} onClick={() => setScope(null)}>
            Every section
          </button>
        </div>
      )}
      {rows.length === 0 && <p>{verified > 0 ? "Everyone here is verified." : "No names to ask about."}</p>}
      {verified > 0 && rows.length > 0 && <p>{plural(verified, "credit", "credits")} already verified.</p>}
      <div className="verify-rows">
        {rows.map((r) => {
          const head = scope === null && r.c.blockLabel !== group ? (group = r.c.blockLabel) : null;
          return (
            <div key={r.c.rowId}>
              {head !== null && <div className="verify-group">{head || "Untitled"}</div>}
              <label className="verify-row">
                <input
                  type="checkbox"
                  checked={r.ticked}
                  disabled={r.c.held === "not-them"}
                  onChange={(e) => setTicks({ ...ticks, [r.c.rowId]: e.target.checked })}
                />
                <span className="verify-name">{r.c.name}</span>
                {r.c.role && <span className="verify-role">{r.c.role}</span>}
                <span className="verify-note">
                  {r.c.held === "not-them"
                    ? "Said it isn't theirs"
                    : r.c.held === "asked"
                      ? "Asked already"
                      : r.fromContacts
                        ? "From Contacts"
                        : ""}
                </span>
              </label>
              <input
                className="ti verify-addr"
                aria-label={`Email address of ${r.c.name}`}
                placeholder="Email address"
                list={r.known.length > 1 ? `verify-${r.c.rowId}` : undefined}
                disabled={r.c.held === "not-them"}
                value={r.email}
                onChange={(e) => {
                  const v = e.target.value;
                  setTyped({ ...typed, [r.c.rowId]: v });
                  if (ticks[r.c.rowId] === undefined && isEmailLike(v.trim()))
                    setTicks({ ...ticks, [r.c.rowId]: true });
                }}
              />
              {r.known.length > 1 && (
                <datalist id={`verify-${r.c.rowId}`}>
                  {r.known.map((a) => (
                    <option key={a} value={a} />
                  ))}
                </datalist>
              )}
            </div>
          );
        })}
      </div>
      {report && <p>{report}</p>}
      {people > verifyLimits.perSend && <p>{overLimitText}</p>}
      <NoteField value={note} onChange={setNote} />
      <DatePicker
        label="Deadline"
        value={replyBy}
        onChange={setReplyBy}
        min={range.min}
        max={range.max}
        clearLabel="No deadline"
      />
      <div className="imp-actions">
        {!contactsOff && (
          <button
            type="button"
            className="btn-ghost"
            title={contactsHoverText(missing.length)}
            disabled={looking || missing.length === 0}
            onClick={() => void lookUp()}
          >
            {looking ? "Looking in Contacts" : "Look in Contacts"}
          </button>
        )}
        <button type="button" className="btn-ghost" disabled={progress !== null} onClick={onClose}>
          Cancel
        </button>
        <button
          type="button"
          className="btn-primary"
          disabled={progress !== null || sendable.length === 0}
          onClick={() => void send()}
        >
          {sendButtonLabel(people, progress)}
        </button>
      </div>
    </SheetFrame>
  );
}
