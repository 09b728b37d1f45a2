// One worker started ahead of the next read and run once on a small sample, so
// that a file dropped a moment later waits neither for the worker's start and
// its libraries nor for their first compile. Only a spare that has answered its
// warm-up is handed out, so its reply can never reach the pool that takes it; a
// spare no read takes is ended after a while, files having not come after all.
import { warmRequest } from "./workerPool";

export interface SpareWorker {
  /** Starts a spare when there is none; settles once it is ready, or has failed and is gone. */
  keep(): Promise<void>;
  /** The ready spare, which is then the caller's; none while it is still warming up. */
  take(): Worker | undefined;
  end(): void;
}

export function spareWorker(make: () => Worker, idleMs = 60000): SpareWorker {
  let spare:
    { worker: Worker; ready: boolean; settled: Promise<void>; timer: ReturnType<typeof setTimeout> } | undefined;

  function end() {
    if (!spare) return;
    clearTimeout(spare.timer);
    spare.worker.terminate();
    spare = undefined;
  }

  function start() {
    const worker = make();
    const s = {
      worker,
      ready: false,
      settled: Promise.resolve(),
      timer: setTimeout(() => spare === s && end(), idleMs),
    };
    s.settled = new Promise<void>((resolve) => {
      worker.onmessage = () => {
        worker.onmessage = worker.onerror = null;
        s.ready = true;
        resolve();
      };
      worker.onerror = (event: ErrorEvent) => {
        event.preventDefault?.();
        worker.onmessage = worker.onerror = null;
        if (spare === s) end();
        resolve();
      };
    });
    worker.postMessage(warmRequest);
    return s;
  }

  return {
    keep() {
      spare ??= start();
      return spare.settled;
    },
    take() {
      if (!spare?.ready) return undefined;
      const { worker, timer } = spare;
      clearTimeout(timer);
      spare = undefined;
      return worker;
    },
    end,
  };
}
