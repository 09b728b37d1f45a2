// The application's findings (and layout) worker: bundled with the layout and the credit
// rules and started from the page's own bytes, so it needs no file at a path.
import FindingsWorker from "./findingsWorker?worker&inline";

export function makeFindingsWorker(name = "findings"): Worker {
  return new FindingsWorker({ name });
}
