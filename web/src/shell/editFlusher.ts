// Pending edits before the application quits, restarts or closes its window:
// open fields commit their text ("ov:commit-edits"), then the one registered
// saver (the open editor's autosave) runs, waited for at most three seconds.
import { invoke } from "./invoke";

export const commitEditsEvent = "ov:commit-edits";
export const commitWaitMs = 50;
export const flusherWaitMs = 3000;

type Flusher = () => Promise<unknown>;

let registered: Flusher | null = null;

export function registerEditFlusher(flusher: Flusher): () => void {
  registered = flusher;
  return () => {
    if (registered === flusher) registered = null;
  };
}

const wait = (ms: number) => new Promise<void>((res) => setTimeout(res, ms));

export async function flushPendingEdits(): Promise<void> {
  try {
    window.dispatchEvent(new Event(commitEditsEvent));
  } catch {
    // A field that fails to commit must not keep the rest from saving.
  }
  await wait(commitWaitMs);
  const flusher = registered;
  if (!flusher) return;
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    await Promise.race([
      Promise.resolve().then(flusher).catch(() => undefined),
      new Promise<void>((res) => (timer = setTimeout(res, flusherWaitMs))),
    ]);
  } finally {
    clearTimeout(timer);
  }
}

export async function quitApp(): Promise<void> {
  await flushPendingEdits();
  await invoke("plugin:process|exit", { code: 0 });
}
