// The update state of the application and the runs that change it: check,
// probe, download and install, the six-hourly timer, the restart into an
// installed release, and the version that ran before this one.
import { useSyncExternalStore } from "react";
import { inDesktopShell } from "../shell/desktop";
import { flushPendingEdits } from "../shell/edits";
import { invoke } from "../shell/invoke";
import { restartApp } from "../shell/process";
import { app, updater, type AvailableUpdate, type DownloadEvent } from "../shell/services";
import { isBusy, whenIdle } from "../shell/busy";

export type UpdateState =
  | { kind: "idle" }
  | { kind: "unavailable" }
  | { kind: "checking" }
  | { kind: "current" }
  | { kind: "misplaced"; version: string }
  | { kind: "downloading"; version: string; percent: number | null }
  | { kind: "waiting"; version: string }
  | { kind: "ready"; version: string }
  | { kind: "failed"; stage: "check" | "install" };

export const updateCheckIntervalMs = 21_600_000;
export const lastVersionKey = "ov.lastVersion";

// What the store needs of the world around it; the shipped one is below.
export interface UpdateDeps {
  inShell(): boolean;
  appVersion(): Promise<string>;
  check(): Promise<AvailableUpdate | null>;
  installable(): Promise<boolean>;
  download(onEvent: (e: DownloadEvent) => void): Promise<void>;
  install(): Promise<void>;
  isBusy(): boolean;
  whenIdle(): Promise<void>;
  flushPendingEdits(): Promise<void>;
  restartApp(): Promise<void>;
  storage(): Pick<Storage, "getItem" | "setItem">;
  setInterval(fn: () => void, ms: number): unknown;
}

export interface UpdateStore {
  getUpdateState(): UpdateState;
  appVersion(): string;
  subscribeUpdateState(listener: () => void): () => void;
  setUpdateState(state: UpdateState): void;
  checkForUpdates(): Promise<void>;
  restartToUpdate(): Promise<boolean>;
  startUpdater(): Promise<void>;
  recordRunningVersion(): string | null;
  // Counts notifications, so a hook re-renders when only the version changed.
  revision(): number;
}

const busyKinds = new Set<UpdateState["kind"]>(["checking", "downloading", "waiting", "ready"]);
const tickKinds = new Set<UpdateState["kind"]>(["current", "failed", "idle"]);

// Whole percent, halves rounded up, never above 100.
export function downloadPercent(received: number, total: number): number {
  return Math.min(100, Math.round((received / total) * 100));
}

export function createUpdateStore(deps: UpdateDeps): UpdateStore {
  let state: UpdateState = { kind: "idle" };
  let version = "";
  let started = false;
  let revision = 0;
  const listeners = new Set<() => void>();

  function notify(): void {
    revision++;
    for (const l of [...listeners]) l();
  }

  function setUpdateState(next: UpdateState): void {
    state = next;
    notify();
  }

  async function checkForUpdates(): Promise<void> {
    if (!deps.inShell()) return setUpdateState({ kind: "unavailable" });
    if (busyKinds.has(state.kind)) return;
    setUpdateState({ kind: "checking" });
    let found: AvailableUpdate | null;
    try {
      found = await deps.check();
    } catch {
      return setUpdateState({ kind: "failed", stage: "check" });
    }
    if (!found) return setUpdateState({ kind: "current" });
    const v = found.version;
    const installable = await deps.installable().catch(() => true);
    if (installable === false) return setUpdateState({ kind: "misplaced", version: v });
    setUpdateState({ kind: "downloading", version: v, percent: null });
    let total = 0;
    let received = 0;
    try {
      await deps.download((e) => {
        if (e.event === "Started") {
          total = e.data?.contentLength ?? 0;
        } else if (e.event === "Progress") {
          received += e.data.chunkLength;
          if (total > 0) setUpdateState({ kind: "downloading", version: v, percent: downloadPercent(received, total) });
        }
      });
    } catch {
      return setUpdateState({ kind: "failed", stage: "check" });
    }
    if (deps.isBusy()) {
      setUpdateState({ kind: "waiting", version: v });
      await deps.whenIdle();
    }
    try {
      await deps.install();
    } catch {
      return setUpdateState({ kind: "failed", stage: "install" });
    }
    setUpdateState({ kind: "ready", version: v });
  }

  async function restartToUpdate(): Promise<boolean> {
    if (state.kind !== "ready" || deps.isBusy()) return false;
    // Never restart over edits that could not be committed.
    try {
      await deps.flushPendingEdits();
    } catch {
      return false;
    }
    await deps.restartApp();
    return true;
  }

  async function startUpdater(): Promise<void> {
    if (started) return;
    started = true;
    if (deps.inShell()) version = await deps.appVersion().catch(() => "");
    notify();
    if (!deps.inShell()) return setUpdateState({ kind: "unavailable" });
    void checkForUpdates();
    deps.setInterval(() => {
      if (tickKinds.has(state.kind)) void checkForUpdates();
    }, updateCheckIntervalMs);
  }

  function recordRunningVersion(): string | null {
    if (!version) return null;
    try {
      const store = deps.storage();
      const before = store.getItem(lastVersionKey);
      store.setItem(lastVersionKey, version);
      return before && before !== version ? before : null;
    } catch {
      return null;
    }
  }

  return {
    getUpdateState: () => state,
    appVersion: () => version,
    subscribeUpdateState(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    setUpdateState,
    checkForUpdates,
    restartToUpdate,
    startUpdater,
    recordRunningVersion,
    revision: () => revision,
  };
}

const shellDeps: UpdateDeps = {
  inShell: inDesktopShell,
  appVersion: () => app.version(),
  check: () => updater.check(),
  installable: () => invoke<boolean>("update_installable"),
  download: (onEvent) => updater.download(onEvent),
  install: () => updater.install().then(() => undefined),
  isBusy,
  whenIdle,
  flushPendingEdits,
  restartApp,
  storage: () => localStorage,
  setInterval: (fn, ms) => setInterval(fn, ms),
};

const store = createUpdateStore(shellDeps);
export const getUpdateState = store.getUpdateState;
export const appVersion = store.appVersion;
export const subscribeUpdateState = store.subscribeUpdateState;
export const setUpdateState = store.setUpdateState;
export const checkForUpdates = store.checkForUpdates;
export const restartToUpdate = store.restartToUpdate;
export const startUpdater = store.startUpdater;
export const recordRunningVersion = store.recordRunningVersion;

export function useUpdateState(): UpdateState {
  useSyncExternalStore(subscribeUpdateState, store.revision, store.revision);
  return getUpdateState();
}
