// The editor's autosave: feeds every change of id, name and roll to the
// autosave, saves when the window loses focus or the page's visibility changes,
// and registers its flush as the one that runs before quitting.
import { useCallback, useEffect, useRef, useState } from "react";
import { cloudConfigured, mirrorRevision, pushRollToCloud } from "../cloud";
import type { Roll } from "../model/roll";
import { registerEditFlusher } from "../shell/edits";
import { viewStore, type ViewStore } from "./viewStore";
import {
  createAutosave,
  type Autosave,
  type AutosaveDeps,
  type AutosaveStatus,
  type HostedBackup,
} from "../store/autosave";
import { newDocumentId, saveProduction } from "../store/productions";
import { saveRevision } from "../store/revisions";

const unpushedKey = (id: string) => `ov.unpushed.${id}`;

// The mark of a save the hosted copy may lack lives in the page's storage, which outlives the program.
const unpushedMarks: NonNullable<HostedBackup["unpushed"]> = {
  read: (id) => {
    try {
      return localStorage.getItem(unpushedKey(id)) === "1";
    } catch {
      return false;
    }
  },
  write: (id, waiting) => {
    try {
      if (waiting) localStorage.setItem(unpushedKey(id), "1");
      else localStorage.removeItem(unpushedKey(id));
    } catch {
      // without storage a cut-off push waits for the next change
    }
  },
};

export const hostedBackup: HostedBackup | null = cloudConfigured
  ? { pushRollToCloud, mirrorRevision, unpushed: unpushedMarks }
  : null;

export const localAutosaveDeps: AutosaveDeps = {
  saveProduction,
  saveRevision,
  newId: newDocumentId,
  now: () => Date.now(),
  // Without a hosted service there is nothing to back up to.
  backup: hostedBackup,
};

export interface AutosaveHandle {
  /** Kept outside the editor's state, so that only what shows it redraws when it changes. */
  status: ViewStore<AutosaveStatus>;
  // The host's text for the last failed save; null while saves succeed.
  failure: string | null;
  flush: () => Promise<void>;
  snapshot: (label: string | null) => Promise<void>;
  beforeRestore: (note: string) => Promise<void>;
  backupBlocked: boolean;
  resumeBackup: (roll: Roll) => void;
  retryBackup: () => void;
}

export function useAutosave(
  id: string,
  name: string,
  roll: Roll,
  deps: AutosaveDeps = localAutosaveDeps,
): AutosaveHandle {
  const [status] = useState(() => viewStore<AutosaveStatus>("idle"));
  const [backupBlocked, setBackupBlocked] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const latest = useRef({ id, name, roll });
  latest.current = { id, name, roll };
  const saver = useRef<Autosave | null>(null);

  // One autosave per mount; StrictMode's second mount makes a fresh one that
  // starts from the same state, so neither saves before a real change.
  useEffect(() => {
    const auto = createAutosave(latest.current, deps, {
      onStatus: status.set,
      onBackupBlocked: setBackupBlocked,
      onFailure: setFailure,
    });
    saver.current = auto;
    const flushNow = () => void auto.flush();
    window.addEventListener("blur", flushNow);
    document.addEventListener("visibilitychange", flushNow);
    const unregister = registerEditFlusher(() => auto.flush());
    return () => {
      window.removeEventListener("blur", flushNow);
      document.removeEventListener("visibilitychange", flushNow);
      unregister();
      if (saver.current === auto) saver.current = null;
      void auto.dispose();
    };
  }, [deps, status]);

  useEffect(() => {
    saver.current?.update({ id, name, roll });
  }, [id, name, roll]);

  const flush = useCallback(() => saver.current?.flush() ?? Promise.resolve(), []);
  const snapshot = useCallback((label: string | null) => saver.current?.snapshot(label) ?? Promise.resolve(), []);
  const beforeRestore = useCallback((note: string) => saver.current?.beforeRestore(note) ?? Promise.resolve(), []);
  const resumeBackup = useCallback((r: Roll) => saver.current?.resumeBackup(r), []);
  const retryBackup = useCallback(() => saver.current?.retryBackup(), []);
  return { status, failure, flush, snapshot, beforeRestore, backupBlocked, resumeBackup, retryBackup };
}
