// The sheets that take a production or a season away: deleting one's own
// production or season (both wait in Deleted, and say what is lost), and
// leaving a production someone else owns.
import { useEffect, useState } from "react";
import {
  errorText,
  leaveProduction,
  notifySite,
  productionDeletionFacts,
  requestProductionDeletion,
  requestSeasonDeletion,
  seasonDeletionFacts,
  type DeletionFacts,
} from "../../cloud";
import { SheetFrame } from "../SheetFrame";
import {
  collaboratorsLine,
  confirmLabel,
  confirmsDelete,
  leaveText,
  productionWaitText,
  seasonMembersLine,
  seasonSignedOffLine,
  seasonWaitText,
  signedOffLine,
} from "./seasonTexts";
import "./season.css";

/** The facts read once the sheet opens: null while reading, else the facts or the failure. */
function useFacts(read: () => Promise<DeletionFacts>, key: string) {
  const [state, setState] = useState<{ facts: DeletionFacts } | { error: string } | null>(null);
  useEffect(() => {
    let live = true;
    setState(null);
    read().then(
      (facts) => live && setState({ facts }),
      (e: unknown) => live && setState({ error: errorText(e) }),
    );
    return () => {
      live = false;
    };
    // The reader is made anew each render; the ids it reads are the key.
  }, [key]);
  return state;
}

interface ConfirmProps {
  typed: string;
  onType: (text: string) => void;
  onEnter: () => void;
  disabled: boolean;
}

function ConfirmField({ typed, onType, onEnter, disabled }: ConfirmProps) {
  return (
    <label className="field">
      <span className="field-label">{confirmLabel}</span>
      <input
        className="ti"
        autoFocus
        spellCheck={false}
        value={typed}
        disabled={disabled}
        onChange={(e) => onType(e.target.value)}
        onKeyDown={(e) => e.key === "Enter" && onEnter()}
      />
    </label>
  );
}

interface DeleteProductionProps {
  name: string;
  cloudId: string;
  seasonId?: string | null;
  /** The production was removed online at once. */
  onDeleted: () => void;
  onScheduled: () => void;
  onClose: () => void;
}

export function DeleteProductionSheet({ name, cloudId, onDeleted, onScheduled, onClose }: DeleteProductionProps) {
  const read = useFacts(() => productionDeletionFacts(cloudId), cloudId);
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const facts = read && "facts" in read ? read.facts : null;
  const ready = facts !== null && confirmsDelete(typed) && !busy;

  const confirm = async () => {
    if (!ready) return;
    setBusy(true);
    setError(null);
    try {
      if (await requestProductionDeletion(cloudId)) {
        onScheduled();
        onClose();
        void notifySite({ kind: "production_deletion_scheduled", projectId: cloudId });
      } else {
        onDeleted();
      }
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <SheetFrame title={`Delete ${name}?`} onClose={onClose} locked={busy}>
      <div className="season-sheet">
        {!read && <p className="season-wait">Checking this production.</p>}
        {read && "error" in read && <p className="season-error">{read.error}</p>}
        {facts && (
          <>
            <p>{productionWaitText}</p>
            {(facts.others > 0 || facts.approved) && (
              <ul className="season-losses">
                {facts.others > 0 && <li>{collaboratorsLine(facts.others)}</li>}
                {facts.approved && <li>{signedOffLine}</li>}
              </ul>
            )}
          </>
        )}
        <ConfirmField typed={typed} onType={setTyped} onEnter={() => void confirm()} disabled={busy} />
        {error && (
          <p className="season-error" role="alert">
            {error}
          </p>
        )}
        <div className="imp-actions">
          <button type="button" className="btn-ghost" disabled={busy} onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn-primary season-danger" disabled={!ready} onClick={() => void confirm()}>
            {busy ? "Deleting" : "Delete"}
          </button>
        </div>
      </div>
    </SheetFrame>
  );
}

interface DeleteSeasonProps {
  /** "<series name>, Season <number>". */
  label: string;
  seasonId: string;
  cloudIds: readonly string[];
  onScheduled: () => void;
  onClose: () => void;
}

export function DeleteSeasonSheet({ label, seasonId, cloudIds, onScheduled, onClose }: DeleteSeasonProps) {
  const read = useFacts(() => seasonDeletionFacts(cloudIds), `${seasonId}:${cloudIds.join(",")}`);
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const facts = read && "facts" in read ? read.facts : null;
  const ready = facts !== null && confirmsDelete(typed) && !busy;

  const confirm = async () => {
    if (!ready) return;
    setBusy(true);
    setError(null);
    try {
      await requestSeasonDeletion(seasonId);
      onScheduled();
      onClose();
      void notifySite({ kind: "season_deletion_scheduled", seasonId });
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <SheetFrame title={`Delete ${label}?`} onClose={onClose} locked={busy}>
      <div className="season-sheet">
        {!read && <p className="season-wait">Checking this season.</p>}
        {read && "error" in read && <p className="season-error">{read.error}</p>}
        {facts && (
          <>
            <p>{seasonWaitText(cloudIds.length)}</p>
            {(facts.others > 0 || facts.approved) && (
              <ul className="season-losses">
                {facts.others > 0 && <li>{seasonMembersLine}</li>}
                {facts.approved && <li>{seasonSignedOffLine}</li>}
              </ul>
            )}
          </>
        )}
        <ConfirmField typed={typed} onType={setTyped} onEnter={() => void confirm()} disabled={busy} />
        {error && (
          <p className="season-error" role="alert">
            {error}
          </p>
        )}
        <div className="imp-actions">
          <button type="button" className="btn-ghost" disabled={busy} onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn-primary season-danger" disabled={!ready} onClick={() => void confirm()}>
            {busy ? "Deleting" : "Delete season"}
          </button>
        </div>
      </div>
    </SheetFrame>
  );
}

interface LeaveProps {
  name: string;
  cloudId: string;
  userId: string;
  /** The caller then deletes the copy on this computer. */
  onLeft: () => void;
  onClose: () => void;
}

export function LeaveProductionSheet({ name, cloudId, userId, onLeft, onClose }: LeaveProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const leave = async () => {
    setBusy(true);
    setError(null);
    try {
      await leaveProduction(cloudId, userId);
      onLeft();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  return (
    <SheetFrame title={`Leave ${name}?`} onClose={onClose} locked={busy}>
      <div className="season-sheet">
        <p>{leaveText}</p>
        {error && (
          <p className="season-error" role="alert">
            {error}
          </p>
        )}
        <div className="imp-actions">
          <button type="button" className="btn-ghost" disabled={busy} onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn-primary season-danger" disabled={busy} onClick={() => void leave()}>
            {busy ? "Leaving" : "Leave"}
          </button>
        </div>
      </div>
    </SheetFrame>
  );
}
