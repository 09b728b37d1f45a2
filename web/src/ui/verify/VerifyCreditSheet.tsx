// Asking one person to confirm their credit: their address (from earlier asks,
// the production's members, the source files or Contacts), a deadline and a
// note; a production not online yet is put online first, since the person
// answers on the site.
import { useEffect, useMemo, useRef, useState } from "react";
import {
  backendClient,
  contactsLookup as hostContacts,
  getSiteBase,
  isEmailLike,
  putOnline,
  replyByRange,
  sendVerification,
  shortDate,
  useSession,
  type ContactsLookup,
  type CreditVerification,
  type VerificationRequest,
} from "../../cloud";
import type { Roll } from "../../model/roll";
import type { IntakeRecord, SourcesRecord } from "../../model/sources";
import { addressesFor, nameSpellings } from "../../reading/sources/records";
import type { Production } from "../../store/productions";
import { DatePicker } from "../DatePicker";
import { SheetFrame } from "../SheetFrame";
import { NoteField } from "./NoteField";
import "./verify.css";
import { SignInSheet } from "../signin/SignInSheet";

export interface VerifyCreditSheetDeps {
  send: (body: VerificationRequest) => Promise<{ mailed: boolean; url: string }>;
  putOnline: (p: Production) => Promise<string>;
  contacts: ContactsLookup | null;
  members: (hostedId: string) => Promise<{ name: string; email: string }[]>;
}

async function productionMembers(hostedId: string) {
  const c = backendClient();
  if (!c) return [];
  const { data } = await c.from("project_members").select("email, display_name").eq("project_id", hostedId);
  return (data ?? [])
    .filter((m) => typeof m.email === "string")
    .map((m) => ({ name: String(m.display_name ?? ""), email: String(m.email) }));
}

const defaultDeps: VerifyCreditSheetDeps = {
  send: sendVerification,
  putOnline,
  contacts: hostContacts,
  members: productionMembers,
};

export interface VerifyCreditSheetProps {
  project: Production;
  roll: Roll;
  credit: { blockId: string; rowId: string; name: string; role: string };
  cloudProjectId: string | null;
  verifications: readonly CreditVerification[];
  seasonal?: boolean;
  onLinked: (hostedId: string) => void;
  onSent: () => void;
  onClose: () => void;
  deps?: VerifyCreditSheetDeps;
}

const lower = (s: string) => s.trim().toLowerCase();
const same = (a: string, b: string) => lower(a) === lower(b);

export function VerifyCreditSheet(props: VerifyCreditSheetProps) {
  const { project, roll, credit, cloudProjectId, verifications, onLinked, onSent, onClose } = props;
  const deps = props.deps ?? defaultDeps;
  const { session, loading } = useSession();
  const [linking, setLinking] = useState<"running" | string | null>(null);
  const [members, setMembers] = useState<string[]>([]);
  const [found, setFound] = useState<string[] | null>(null);
  const [contactsOff, setContactsOff] = useState(deps.contacts === null);
  const [typed, setTyped] = useState<string | null>(null);
  const [replyBy, setReplyBy] = useState("");
  const [note, setNote] = useState("");
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [unsent, setUnsent] = useState<string | null>(null);
  const [signingIn, setSigningIn] = useState(false);
  const asked = useRef(false);

  const fromFiles = useMemo(
    () =>
      addressesFor(
        (roll.intake as IntakeRecord | undefined)?.addresses,
        nameSpellings(roll.sources as SourcesRecord | undefined, credit.name),
      ),
    [roll, credit.name],
  );
  const earlier = verifications
    .filter((v) => v.email && v.status !== "not_them" && same(v.askedName, credit.name))
    .map((v) => lower(v.email!));
  const suggestions = [...new Set([...earlier, ...members, ...fromFiles.map(lower), ...(found ?? [])])];
  const email = typed ?? suggestions[0] ?? "";

  // signed in but not online: the person answers online, so the production goes online first
  useEffect(() => {
    if (!session || cloudProjectId || linking !== null) return;
    setLinking("running");
    deps.putOnline(project).then(
      (id) => {
        setLinking(null);
        onLinked(id);
      },
      (e: unknown) => setLinking(e instanceof Error ? e.message : String(e)),
    );
  }, [session, cloudProjectId, linking, deps, project, onLinked]);

  useEffect(() => {
    if (!session || !cloudProjectId) return;
    let live = true;
    deps.members(cloudProjectId).then(
      (list) => live && setMembers(list.filter((m) => same(m.name, credit.name)).map((m) => lower(m.email))),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [session, cloudProjectId, deps, credit.name]);

  const lookUp = async () => {
    if (!deps.contacts) return;
    try {
      const [list] = await deps.contacts.addresses([credit.name]);
      setFound(list ?? []);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setContactsOff(true);
    }
  };

  // nothing known at open: ask whether Contacts may be read, and look at once when allowed
  useEffect(() => {
    if (asked.current || !deps.contacts || suggestions.length > 0) return;
    asked.current = true;
    deps.contacts.access().then(
      (a) => {
        if (a === "denied") setContactsOff(true);
        else if (a === "allowed") void lookUp();
      },
      () => setContactsOff(true),
    );
    // once, at open: later suggestions do not ask again
  }, []);

  const replaced = verifications.find(
    (v) =>
      v.status === "waiting" &&
      v.projectId === cloudProjectId &&
      v.blockId === credit.blockId &&
      v.rowId === credit.rowId &&
      Date.parse(v.expiresAt) >= Date.now(),
  );
  const range = replyByRange(new Date());
  const canSend = !sending && isEmailLike(email.trim());

  const send = async () => {
    if (!cloudProjectId || !canSend) return;
    setSending(true);
    setError(null);
    try {
      const answer = await deps.send({
        projectId: cloudProjectId,
        blockId: credit.blockId,
        rowId: credit.rowId,
        email: email.trim(),
        name: credit.name,
        role: credit.role,
        replyBy: replyBy || null,
        note: note.trim() || null,
      });
      onSent();
      if (answer.mailed) onClose();
      else setUnsent(answer.url);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setSending(false);
    }
  };

  const locked = sending || linking === "running";
  const head = credit.role ? `${credit.role}: ${credit.name}` : credit.name;
  let body;
  if (signingIn) return <SignInSheet onClose={() => setSigningIn(false)} />;
  if (!session && !loading) {
    body = (
      <>
        <p>
          The person answers on {new URL(getSiteBase() || "https://localhost").host}, so asking them needs you signed
          in.
        </p>
        <div className="imp-actions">
          <button type="button" className="btn-ghost" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn-primary" onClick={() => setSigningIn(true)}>
            Sign in
          </button>
        </div>
      </>
    );
  } else if (!cloudProjectId) {
    const failed = linking !== null && linking !== "running";
    body = (
      <>
        {failed ? (
          <>
            <p>This production could not be put online, and the person answers online.</p>
            <p className="verify-error">{linking}</p>
          </>
        ) : (
          <p>Putting this production online. The credits are uploaded; nothing is rendered.</p>
        )}
        <div className="imp-actions">
          <button type="button" className="btn-ghost" onClick={onClose}>
            Cancel
          </button>
          {failed && (
            <button type="button" className="btn-primary" onClick={() => setLinking(null)}>
              Try again
            </button>
          )}
        </div>
      </>
    );
  } else if (unsent) {
    body = (
      <>
        <p>The ask was made, but the email did not go. Send them this link yourself:</p>
        <input className="ti" readOnly value={unsent} onFocus={(e) => e.currentTarget.select()} />
        <div className="imp-actions">
          <button type="button" className="btn-primary" onClick={onClose}>
            Done
          </button>
        </div>
      </>
    );
  } else {
    body = (
      <>
        <p>
          {credit.name} will receive an email to confirm or correct their name.
          {props.seasonal ? " One answer covers every episode of the season that carries this credit." : ""}
        </p>
        <label className="field">
          <span className="field-label">Their email address</span>
          <input
            className="ti"
            list="verify-addresses"
            autoFocus
            value={email}
            placeholder="Email address"
            onChange={(e) => setTyped(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && canSend) void send();
            }}
          />
          <datalist id="verify-addresses">
            {suggestions.map((s) => (
              <option key={s} value={s} />
            ))}
          </datalist>
        </label>
        <DatePicker
          label="Deadline"
          value={replyBy}
          onChange={setReplyBy}
          min={range.min}
          max={range.max}
          clearLabel="No deadline"
        />
        <NoteField value={note} onChange={setNote} />
        {replaced && (
          <p>
            This replaces the link sent to {replaced.email ?? "them"} on {shortDate(replaced.askedAt)}, which stops
            working.
          </p>
        )}
        {found !== null && found.length === 0 && <p>Not in Contacts.</p>}
        {error && <p className="verify-error">{error}</p>}
        <div className="imp-actions">
          {found === null && !contactsOff && (
            <button type="button" className="btn-ghost" onClick={() => void lookUp()}>
              Look in Contacts
            </button>
          )}
          <button type="button" className="btn-ghost" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn-primary" disabled={!canSend} onClick={() => void send()}>
            {sending ? "Sending" : "Send"}
          </button>
        </div>
      </>
    );
  }
  return (
    <SheetFrame title="Verify this credit" name={head} onClose={onClose} locked={locked}>
      {body}
    </SheetFrame>
  );
}
