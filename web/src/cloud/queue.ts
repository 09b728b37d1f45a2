// One chain of cloud writes per local production: each write starts after the
// one before has settled, so it starts from the doc_rev that one stored. The
// picture runs of a hosted production have chains of their own, keyed apart.

const tails = new Map<string, Promise<unknown>>();

/** Runs `job` after the production's earlier cloud work; a failure of that work is not this job's. */
export function queueCloudWork<T>(localId: string, job: () => Promise<T>): Promise<T> {
  const before = tails.get(localId) ?? Promise.resolve();
  const run = before.then(job, job);
  const tail = run.then(
    () => undefined,
    () => undefined,
  );
  tails.set(localId, tail);
  void tail.then(() => {
    if (tails.get(localId) === tail) tails.delete(localId);
  });
  return run;
}

/** Resolves once the production's queue is empty, including work queued while waiting. */
export async function waitCloudQueue(localId: string): Promise<void> {
  for (let tail = tails.get(localId); tail;) {
    await tail;
    const now = tails.get(localId);
    if (now === tail) return;
    tail = now;
  }
}
