// The reader's spare workers: one for workbooks and one for reading cells into
// credits, started when files are about to come and taken by the next pool
// that starts a worker (or ended unused a minute later).
import { makeGridWorker } from "./gridWorkerFactory";
import { spareWorker } from "./spareWorker";
import { makeWorkbookWorker } from "./workbook/workerFactory";

const workbook = spareWorker(() => makeWorkbookWorker("workbook-spare"));
const reading = spareWorker(() => makeGridWorker("reading-spare"));

/** Starts the spares there are not; settles once both are ready. */
export const keepSpares = () => Promise.all([workbook.keep(), reading.keep()]).then(() => {});

export const workbookWorker = (name: string) => workbook.take() ?? makeWorkbookWorker(name);

export const gridWorker = (name: string) => reading.take() ?? makeGridWorker(name);
