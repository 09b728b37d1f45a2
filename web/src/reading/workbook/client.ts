// Workbooks read on a small pool of workers: each request takes a free worker
// (or starts one), a worker that fails or runs past the time limit is ended,
// and the failure comes back as the file's own text.
import type { Tab } from "../intakeTypes";
import { ReadRefusal } from "../readRefusal";

export interface WorkbookReader {
  tabs(bytes: Uint8Array): Promise<Tab[]>;
  /** Ends every worker. */
  close(): void;
}

export const workbookClientTexts = {
  tooLong: "Reading this workbook took too long, so it was stopped.",
  stopped: "the workbook reader stopped",
};

type Reply = { tabs: Tab[] } | { error: string; refused: boolean };

export function createWorkbookReader(makeWorker: (name: string) => Worker, timeoutMs = 60000): WorkbookReader {
  const free: Worker[] = [];
  const all = new Set<Worker>();
  let made = 0;

  function end(worker: Worker): void {
    worker.terminate();
    all.delete(worker);
  }

  function ask(worker: Worker, bytes: Uint8Array): Promise<Tab[]> {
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
        reject(new ReadRefusal(workbookClientTexts.tooLong));
      }, timeoutMs);
      worker.onmessage = (event: MessageEvent<Reply>) => {
        finish(true);
        const reply = event.data;
        if ("tabs" in reply) resolve(reply.tabs);
        else reject(reply.refused ? new ReadRefusal(reply.error) : new Error(reply.error));
      };
      worker.onerror = (event: ErrorEvent) => {
        event.preventDefault?.();
        finish(false);
        reject(new Error(event.message || workbookClientTexts.stopped));
      };
      // A copy goes over, so the caller's bytes stay whole.
      const copy = bytes.slice();
      worker.postMessage({ bytes: copy.buffer }, [copy.buffer]);
    });
  }

  return {
    tabs(bytes) {
      let worker = free.pop();
      if (!worker) {
        worker = makeWorker(`workbook-${made++}`);
        all.add(worker);
      }
      return ask(worker, bytes);
    },
    close() {
      for (const w of [...all]) end(w);
      free.length = 0;
    },
  };
}
