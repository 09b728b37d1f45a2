// Autosave of the open production: a short pause after the last change writes
// the production, then an unnamed revision (replacing the current autosave
// revision while it is younger than five minutes), then, for a production with
// a hosted copy, a backup at most once a minute, with one trailing push so the
// hosted copy never stays behind. Nothing is written until something changed;
// flushes run one after another, never side by side.
import { changeNote } from "../model/changeNote";
import type { Roll } from "../model/roll";
import type { Production } from "./productions";

export type AutosaveStatus = "idle" | "saving" | "saved" | "error";

export const debounceMs = 800;
export const savedShownMs = 2200;
export const retryMs = 5000;
export const revisionWindowMs = 300_000;
export const backupEveryMs = 60_000;

export type PushResult = "saved" | "conflict" | "refused" | "skipped";

/** The hosted copy of a production; absent while no hosted service is configured. */
export interface HostedBackup {
  pushRollToCloud(projectId: string, roll: Roll): Promise<PushResult>;
  mirrorRevision(projectId: string, revId: string, label: string, savedAt: number, roll: Roll): Promise<unknown>;
  /**
   * A mark that outlives the program: set once a save is stored here, cleared once
   * the hosted copy has it, so a push cut off by a crash or an outage is sent again.
   */
  unpushed?: { read(projectId: string): boolean; write(projectId: string, waiting: boolean): void };
}

export interface AutosaveDeps {
  saveProduction(p: Production): Promise<unknown>;
  saveRevision(projectId: string, revId: string, label: string | null, roll: Roll, note?: string): Promise<unknown>;
  newId(): string;
  now(): number;
  backup: HostedBackup | null;
}

export interface AutosaveState {
  id: string;
  name: string;
  roll: Roll;
}

export interface AutosaveEvents {
  onStatus(status: AutosaveStatus): void;
  onBackupBlocked(blocked: boolean): void;
  /** Why the last save of the production failed (the host's text); null once one succeeds. */
  onFailure?(cause: string | null): void;
}

type Timer = ReturnType<typeof setTimeout>;

export interface Autosave {
  /** The editor's latest id, name and roll; a difference from the last one counts as a change. */
  update(state: AutosaveState): void;
  /** Saves now when something changed; resolves when the production, the revision and the backup's start are done. */
  flush(): Promise<void>;
  snapshot(label: string | null, note?: string): Promise<void>;
  /**
   * Before a restore: saves what is waiting, so that the roll being replaced is
   * already the newest version, and makes the next save a version of its own
   * under this note. A restore is then one entry, not a copy of the old roll and
   * the restored one side by side.
   */
  beforeRestore(note: string): Promise<void>;
  resumeBackup(roll: Roll): void;
  /** Pushes the last save now when the hosted copy may not have it (the connection came back). */
  retryBackup(): void;
  /** Clears every timer; a change still waiting is saved first, and a push still waiting is sent. */
  dispose(): Promise<void>;
}

export function createAutosave(initial: AutosaveState, deps: AutosaveDeps, events: AutosaveEvents): Autosave {
  let latest = initial;
  let dirty = false;
  let status: AutosaveStatus = "idle";
  let revision: { revId: string; at: number } | null = null;
  // The roll of the version before the current one, which the current one's note is written against.
  let noteBase: Roll = initial.roll;
  let lastWritten: Roll | null = null;
  let nextNote: string | null = null;
  let backupStartedAt = 0;
  let backupBlocked = false;
  let resumedRoll: Roll | null = null;
  // The last state saved here that the hosted copy may not have yet.
  let unpushed: AutosaveState | null = deps.backup?.unpushed?.read(initial.id) ? initial : null;
  let pushing: AutosaveState | null = null;
  let running: Promise<void> | null = null;
  let queued: Promise<void> | null = null;
  let disposed = false;
  const timers = {
    debounce: null as Timer | null,
    saved: null as Timer | null,
    retry: null as Timer | null,
    trailing: null as Timer | null,
  };

  const clear = (name: keyof typeof timers) => {
    const t = timers[name];
    if (t !== null) clearTimeout(t);
    timers[name] = null;
  };

  function setStatus(next: AutosaveStatus) {
    clear("saved");
    status = next;
    events.onStatus(next);
    if (next === "saved") {
      timers.saved = setTimeout(() => {
        timers.saved = null;
        if (status === "saved") setStatus("idle");
      }, savedShownMs);
    }
  }

  function update(state: AutosaveState) {
    if (state.id === latest.id && state.name === latest.name && state.roll === latest.roll) return;
    latest = state;
    if (disposed) return;
    dirty = true;
    if (status !== "saving") setStatus("saving");
    clear("debounce");
    timers.debounce = setTimeout(() => {
      timers.debounce = null;
      void flush();
    }, debounceMs);
  }

  let revisionNote: string | null = null;

  async function writeRevision(state: AutosaveState) {
    const now = deps.now();
    if (!revision || now - revision.at >= revisionWindowMs) {
      revision = { revId: deps.newId(), at: now };
      if (lastWritten) noteBase = lastWritten;
      revisionNote = nextNote;
      nextNote = null;
    } else revision = { revId: revision.revId, at: now };
    try {
      await deps.saveRevision(
        state.id,
        revision.revId,
        null,
        state.roll,
        revisionNote ?? changeNote(noteBase, state.roll),
      );
      lastWritten = state.roll;
    } catch {
      // The next save writes the revision again.
    }
  }

  function markPushed(state: AutosaveState, done: boolean) {
    if (done && unpushed !== state) return;
    unpushed = done ? null : state;
    deps.backup?.unpushed?.write(state.id, !done);
  }

  // The push itself is not waited for: a slow hosted service never holds up the editor.
  function startBackup(state: AutosaveState) {
    const backup = deps.backup;
    if (!backup || backupBlocked) return;
    if (state.roll === resumedRoll) {
      // The copy just taken from the hosted service: it has it already.
      markPushed(state, true);
      return;
    }
    const now = deps.now();
    const since = now - backupStartedAt;
    if (backupStartedAt !== 0 && since <= backupEveryMs) {
      // Throttled: one trailing push sends the last save once the minute is up.
      if (timers.trailing === null && !disposed) {
        timers.trailing = setTimeout(
          () => {
            timers.trailing = null;
            if (unpushed) startBackup(unpushed);
          },
          backupEveryMs - since + 1,
        );
      }
      return;
    }
    clear("trailing");
    backupStartedAt = now;
    pushing = state;
    const settled = () => {
      if (pushing === state) pushing = null;
    };
    void backup.pushRollToCloud(state.id, state.roll).then(
      (result) => {
        settled();
        if (result === "conflict") {
          backupBlocked = true;
          events.onBackupBlocked(true);
        } else if (result !== "skipped") markPushed(state, true);
      },
      () => {
        settled();
        backupStartedAt = 0;
      },
    );
  }

  function retryBackup() {
    if (!unpushed || backupBlocked || disposed) return;
    backupStartedAt = 0;
    startBackup(unpushed);
  }

  async function runFlush() {
    clear("retry");
    clear("debounce");
    if (!dirty) return;
    dirty = false;
    const state = latest;
    let saved = false;
    try {
      await deps.saveProduction({ id: state.id, name: state.name, updatedAt: deps.now(), roll: state.roll });
      saved = true;
      events.onFailure?.(null);
    } catch (e) {
      dirty = true;
      events.onFailure?.(e instanceof Error ? e.message : String(e));
      setStatus("error");

      if (!disposed) {
        timers.retry = setTimeout(() => {
          timers.retry = null;
          void flush();
        }, retryMs);
      }
    }
    // A change made while this save ran keeps "Saving" up until its own save.
    if (saved) setStatus(dirty ? "saving" : "saved");
    if (saved && deps.backup) markPushed(state, false);
    await writeRevision(state);
    if (saved) startBackup(state);
  }

  function flush(): Promise<void> {
    if (!running) {
      running = runFlush().finally(() => {
        running = null;
      });
      return running;
    }
    // One more run after the current one picks up whatever changed meanwhile.
    if (!queued) {
      queued = running.then(() => {
        queued = null;
        return flush();
      });
    }
    return queued;
  }

  async function snapshot(label: string | null, note?: string) {
    const state = latest;
    const revId = deps.newId();
    const at = deps.now();
    revision = null;
    try {
      await deps.saveRevision(
        state.id,
        revId,
        label,
        state.roll,
        note ?? changeNote(lastWritten ?? noteBase, state.roll),
      );
      lastWritten = state.roll;
    } catch {
      return;
    }
    const trimmed = (label ?? "").trim();
    if (trimmed !== "" && deps.backup) {
      await deps.backup.mirrorRevision(state.id, revId, trimmed, at, state.roll).catch(() => undefined);
    }
  }

  async function beforeRestore(note: string) {
    await flush();
    // Nothing of this session is stored yet: keep the roll being replaced as a version first.
    if (lastWritten !== latest.roll) await snapshot(null, "Before the restore");
    revision = null;
    nextNote = note;
  }

  function resumeBackup(roll: Roll) {
    backupBlocked = false;
    resumedRoll = roll;
    events.onBackupBlocked(false);
  }

  async function dispose() {
    const pending = dirty;
    const pushWaiting = timers.trailing !== null;
    disposed = true;
    for (const name of Object.keys(timers) as (keyof typeof timers)[]) clear(name);
    if (pending) await flush();
    for (const name of Object.keys(timers) as (keyof typeof timers)[]) clear(name);
    // Leaving the editor does not leave the hosted copy a minute behind.
    if ((pending || pushWaiting) && unpushed && unpushed !== pushing && !backupBlocked) {
      backupStartedAt = 0;
      startBackup(unpushed);
    }
  }

  // A push cut off last time goes out as soon as the production is open again.
  if (unpushed) startBackup(unpushed);

  return { update, flush, snapshot, beforeRestore, resumeBackup, retryBackup, dispose };
}
