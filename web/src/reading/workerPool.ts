// A small pool of workers, each asked one thing at a time within a time
// budget: a worker that overruns it or fails is ended (taking its memory with
// it) and the next request starts a fresh one. The answer is the worker's
// value, or its failure as a refusal with the worker's own sentence or as a
// plain error for the failure table to word.
import { readFailureTexts } from "./readFailures";
import { isReadRefusal, ReadRefusal } from "./readRefusal";

/** What a pooled worker posts back. */
export type WorkerReply<T> = { ok: T } | { error: string; refused: boolean; detail?: string };

export interface WorkerPool<Q, T> {
  ask(request: Q, transfer?: Transferable[]): Promise<T>;
  /** Starts a worker ahead of the next ask when none is free, so its start-up overlaps other work. */
  prestart(): void;
  /** Ends every worker. */
  close(): void;
}

export const workerPoolTexts = {
  overrun: readFailureTexts.tooComplex,
  stopped: "the reader stopped",
};

export function createWorkerPool<Q, T>(
  make: (name: string) => Worker,
  prefix: string,
  budgetMs: number,
): WorkerPool<Q, T> {
  const free: Worker[] = [];
  const all = new Set<Worker>();
  let made = 0;

  function end(worker: Worker): void {
    worker.terminate();
    all.delete(worker);
  }

  function ask(worker: Worker, request: Q, transfer: Transferable[]): Promise<T> {
    return new Promise((resolve, reject) => {
      const finish = (ok: boolean) => {
        clearTimeout(timer);
        worker.onmessage = null;
        worker.onerror = null;
        if (ok && all.has(worker)) free.push(worker);
        else end(worker);
      };
      const timer = setTimeout(() => {
        finish(false);
        reject(new ReadRefusal(workerPoolTexts.overrun, `still reading after ${budgetMs / 1000} s`));
      }, budgetMs);
      worker.onmessage = (event: MessageEvent<WorkerReply<T>>) => {
        finish(true);
        const reply = event.data;
        if ("ok" in reply) resolve(reply.ok);
        else reject(reply.refused ? new ReadRefusal(reply.error, reply.detail) : new Error(reply.error));
      };
      worker.onerror = (event: ErrorEvent) => {
        event.preventDefault?.();
        finish(false);
        reject(new Error(event.message || workerPoolTexts.stopped));
      };
      worker.postMessage(request, transfer);
    });
  }

  function start(): Worker {
    const worker = make(`${prefix}-${made++}`);
    all.add(worker);
    return worker;
  }

  return {
    ask(request, transfer = []) {
      return ask(free.pop() ?? start(), request, transfer);
    },
    prestart() {
      if (free.length === 0) free.push(start());
    },
    close() {
      for (const w of [...all]) end(w);
      free.length = 0;
    },
  };
}

/** What a spare worker is sent first: it runs its warm-up and answers `{ warmed: true }`. */
export const warmRequest = { warm: true } as const;

const isWarmRequest = (data: unknown) => (data as { warm?: unknown } | null)?.warm === true;

/**
 * The worker's side: one request at a time, its value or its failure back. The warm-up runs
 * the module's code once ahead of real work; a failure in it leaves the worker as it was.
 */
export function serveRequests<Q, T>(
  scope: { onmessage: unknown; postMessage(m: unknown): void },
  handle: (request: Q) => T | Promise<T>,
  warmUp: () => unknown = () => {},
): void {
  scope.onmessage = async (event: MessageEvent<Q>) => {
    if (isWarmRequest(event.data)) {
      try {
        await warmUp();
      } catch {
        // Only speed was at stake.
      }
      scope.postMessage({ warmed: true });
      return;
    }
    try {
      scope.postMessage({ ok: await handle(event.data) } satisfies WorkerReply<T>);
    } catch (e) {
      const refused = isReadRefusal(e);
      const detail = refused ? e.detail : undefined;
      scope.postMessage({
        error: e instanceof Error ? e.message || e.name : String(e),
        refused,
        detail,
      } satisfies WorkerReply<T>);
    }
  };
}
