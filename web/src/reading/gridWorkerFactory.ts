// The application's grid-reading worker, bundled with the lexicons it reads by,
// and the pool that asks it within a time budget per file.
import type { CacheEntry, FileKind, Source } from "./intakeTypes";
import { createWorkerPool, type WorkerPool } from "./workerPool";
import GridWorker from "./gridWorker?worker&inline";

/** What the reading of one file's cells may take; the worker is ended past it. */
export const gridBudgetMs = 45000;

export const makeGridWorker = (name: string): Worker => new GridWorker({ name });

export function gridReader(make = makeGridWorker): WorkerPool<{ source: Source; kind: FileKind }, CacheEntry> {
  return createWorkerPool(make, "reading", gridBudgetMs);
}
