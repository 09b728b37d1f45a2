// The open production's sync state as the editor shows it: read when the
// production changes, every 20 s, when the window gains focus and when the
// production has just been put online; and taking another computer's newer copy.
import { useCallback, useEffect, useRef, useState } from "react";
import type { HistoryAction } from "../../edit/history";
import type { Roll } from "../../model/roll";
import {
  cloudConfigured,
  fetchCloudCopy,
  keepLocalExtras,
  linkedEvent,
  localOnlyStatus,
  setLinkDocRev,
  cloudStatus,
  type CloudCopy,
  type CloudStatus,
} from "../../cloud";

export const syncEveryMs = 20_000;

export interface CloudSyncEngine {
  configured: boolean;
  linkedEvent: string;
  cloudStatus(localId: string, roll: Roll): Promise<CloudStatus>;
  fetchCloudCopy(localId: string): Promise<CloudCopy>;
  keepLocalExtras(current: Roll, cloud: Roll): Roll;
  setLinkDocRev(localId: string, docRev: number): Promise<unknown>;
}

export const hostedSync: CloudSyncEngine = {
  configured: cloudConfigured,
  linkedEvent,
  cloudStatus,
  fetchCloudCopy,
  keepLocalExtras,
  setLinkDocRev,
};

export interface CloudSync {
  status: CloudStatus;
  error: string | null;
  refresh: () => Promise<void>;
  /** Takes the newer copy; `before` runs once it is read and before it replaces the roll. Null on failure. */
  takeNewer: (before: () => Promise<void>) => Promise<{ name: string; roll: Roll } | null>;
  clearError: () => void;
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function useCloudSync(
  project: { id: string },
  roll: Roll,
  dispatch: (action: HistoryAction) => void,
  engine: CloudSyncEngine = hostedSync,
): CloudSync {
  const [status, setStatus] = useState<CloudStatus>(localOnlyStatus);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef({ id: project.id, roll });
  latest.current = { id: project.id, roll };
  // Only the newest read may set the state: a slow answer never overwrites a fresher one.
  const reads = useRef(0);

  const refresh = useCallback(async () => {
    if (!engine.configured) return;
    const { id, roll: current } = latest.current;
    const n = ++reads.current;
    let next: CloudStatus;
    try {
      next = await engine.cloudStatus(id, current);
    } catch {
      next = { ...localOnlyStatus, state: "offline" };
    }
    if (n === reads.current && latest.current.id === id) setStatus(next);
  }, [engine]);

  useEffect(() => {
    setStatus(localOnlyStatus);
    setError(null);
    if (!engine.configured) return;
    void refresh();
    const timer = setInterval(() => void refresh(), syncEveryMs);
    const onFocus = () => void refresh();
    const onLinked = (e: Event) => {
      if ((e as CustomEvent<string>).detail === project.id) void refresh();
    };
    window.addEventListener("focus", onFocus);
    window.addEventListener(engine.linkedEvent, onLinked);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", onFocus);
      window.removeEventListener(engine.linkedEvent, onLinked);
    };
  }, [project.id, engine, refresh]);

  const takeNewer = useCallback(
    async (before: () => Promise<void>) => {
      const id = latest.current.id;
      setError(null);
      try {
        const copy = await engine.fetchCloudCopy(id);
        await before();
        const merged = engine.keepLocalExtras(latest.current.roll, copy.roll);
        dispatch({ type: "replaceRoll", roll: merged });
        await engine.setLinkDocRev(id, copy.docRev);
        void refresh();
        return { name: copy.name, roll: merged };
      } catch (e) {
        setError(message(e));
        return null;
      }
    },
    [engine, dispatch, refresh],
  );

  const clearError = useCallback(() => setError(null), []);
  return { status, error, refresh, takeNewer, clearError };
}
