// The application's workbook worker: bundled with its spreadsheet library and
// started from the page's own bytes, so it needs no file of its own at a path.
import WorkbookWorker from "./worker?worker&inline";

export function makeWorkbookWorker(name: string): Worker {
  return new WorkbookWorker({ name });
}
