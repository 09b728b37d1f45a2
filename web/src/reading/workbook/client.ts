// Workbooks read on a small pool of workers within a time budget each; a
// worker that fails or overruns is ended, and the failure comes back as the
// file's own text.
import type { Tab } from "../intakeTypes";
import { createWorkerPool, workerPoolTexts } from "../workerPool";

export interface WorkbookReader {
  tabs(bytes: Uint8Array): Promise<Tab[]>;
  /** Ends every worker. */
  close(): void;
}

export const workbookClientTexts = { tooLong: workerPoolTexts.overrun };

/** What one workbook may take; the worker is ended past it. */
export const workbookBudgetMs = 60000;

export function createWorkbookReader(
  makeWorker: (name: string) => Worker,
  timeoutMs = workbookBudgetMs,
): WorkbookReader {
  const pool = createWorkerPool<{ bytes: ArrayBuffer }, Tab[]>(makeWorker, "workbook", timeoutMs);
  return {
    tabs(bytes) {
      // A copy goes over, so the caller's bytes stay whole.
      const copy = bytes.slice();
      return pool.ask({ bytes: copy.buffer }, [copy.buffer]);
    },
    close: pool.close,
  };
}
