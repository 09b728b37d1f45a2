// Committing pending edits before something replaces or closes the open
// production: open text editors commit on the window event, then the one
// registered flusher (the editor's autosave) writes, waited for at most 3 s.

export const commitEditsEvent = "ov:commit-edits";

type Flusher = () => Promise<unknown>;

let flusher: Flusher | null = null;

export function registerEditFlusher(f: Flusher): () => void {
  flusher = f;
  return () => {
    if (flusher === f) flusher = null;
  };
}

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

export async function flushPendingEdits(): Promise<void> {
  try {
    window.dispatchEvent(new Event(commitEditsEvent));
  } catch {
    // A listener's failure must not stop the flush.
  }
  await sleep(50);
  const f = flusher;
  if (!f) return;
  let settled: Promise<unknown>;
  try {
    settled = f().catch(() => {});
  } catch {
    return;
  }
  await Promise.race([settled, sleep(3000)]);
}
