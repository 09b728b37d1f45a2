// The intake reader's spare workers: one for workbooks and one for reading cells
// into credits, started when files are about to come and taken by the next read
// (or ended unused a minute later).
import { gridReader, makeGridWorker } from "./gridWorkerFactory";
import { spareWorker } from "./spareWorker";
import { createWorkbookReader } from "./workbook/client";
import { makeWorkbookWorker } from "./workbook/workerFactory";

const workbook = spareWorker(() => makeWorkbookWorker("workbook-spare"));
const reading = spareWorker(() => makeGridWorker("reading-spare"));

export const readerSpares = {
  keep: () => Promise.all([workbook.keep(), reading.keep()]).then(() => {}),
  workbooks: () => createWorkbookReader((name) => workbook.take() ?? makeWorkbookWorker(name)),
  grids: () => gridReader((name) => reading.take() ?? makeGridWorker(name)),
};
