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

interface DeleteSheetProps {
  title: string;
  checking: string;
  read: () => Promise<DeletionFacts>;
  readKey: string;
  /** What waits and what is lost, once the facts are read. */
  describe: (facts: DeletionFacts) => { text: string; losses: string[] };
  button: string;
  /** Deletes; a failure is shown in the sheet, which is then usable again. */
  onConfirm: () => Promise<void>;
  onClose: () => void;
}

// The body both deletions share: the facts, the typed confirmation and the buttons.
function DeleteSheet({ title, checking, read, readKey, describe, button, onConfirm, onClose }: DeleteSheetProps) {
  const state = useFacts(read, readKey);
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const facts = state && "facts" in state ? state.facts : null;
  const shown = facts && describe(facts);
  const ready = facts !== null && confirmsDelete(typed) && !busy;

  const confirm = async () => {
    if (!ready) return;
    setBusy(true);
    setError(null);
    try {
      await onConfirm();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <SheetFrame title={title} onClose={onClose} locked={busy}>
      <div className="season-sheet">
        {!state && <p className="season-wait">{checking}</p>}
        {state && "error" in state && <p className="season-error">{state.error}</p>}
        {shown && <p>{shown.text}</p>}
        {shown && shown.losses.length > 0 && (
          <ul className="season-losses">
            {shown.losses.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
        )}
        <label className="field">
          <span className="field-label">{confirmLabel}</span>
          <input
            className="ti"
            autoFocus
            spellCheck={false}
            value={typed}
            disabled={busy}
            onChange={(e) => setTyped(e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && void confirm()}
          />
        </label>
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
            {busy ? "Deleting" : button}
          </button>
        </div>
      </div>
    </SheetFrame>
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
  return (
    <DeleteSheet
      title={`Delete ${name}?`}
      checking="Checking this production."
      read={() => productionDeletionFacts(cloudId)}
      readKey={cloudId}
      describe={(facts) => ({
        text: productionWaitText,
        losses: [
          ...(facts.others > 0 ? [collaboratorsLine(facts.others)] : []),
          ...(facts.approved ? [signedOffLine] : []),
        ],
      })}
      button="Delete"
      onConfirm={async () => {
        if (await requestProductionDeletion(cloudId)) {
          onScheduled();
          onClose();
          void notifySite({ kind: "production_deletion_scheduled", projectId: cloudId });
        } else {
          onDeleted();
        }
      }}
      onClose={onClose}
    />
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
  return (
    <DeleteSheet
      title={`Delete ${label}?`}
      checking="Checking this season."
      read={() => seasonDeletionFacts(cloudIds)}
      readKey={`${seasonId}:${cloudIds.join(",")}`}
      describe={(facts) => ({
        text: seasonWaitText(cloudIds.length),
        losses: [...(facts.others > 0 ? [seasonMembersLine] : []), ...(facts.approved ? [seasonSignedOffLine] : [])],
      })}
      button="Delete season"
      onConfirm={async () => {
        await requestSeasonDeletion(seasonId);
        onScheduled();
        onClose();
        void notifySite({ kind: "season_deletion_scheduled", seasonId });
      }}
      onClose={onClose}
    />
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
