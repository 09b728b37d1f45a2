// The worker that parses workbooks, so a crafted or huge file costs this
// worker, never the page: one request at a time, the tabs or the failure back.
import { utils, write } from "@e965/xlsx";
import { readWorkbookTabs } from "./tabs";
import { warmUpTabs } from "../warmUpSheet";
import { serveRequests } from "../workerPool";

function warmUpBook(): Uint8Array {
  const book = utils.book_new();
  for (const tab of warmUpTabs()) utils.book_append_sheet(book, utils.aoa_to_sheet(tab.rows), tab.name);
  return new Uint8Array(write(book, { type: "array", bookType: "xlsx" }));
}

serveRequests<{ bytes: ArrayBuffer }, Awaited<ReturnType<typeof readWorkbookTabs>>>(
  self,
  (request) => readWorkbookTabs(new Uint8Array(request.bytes)),
  () => readWorkbookTabs(warmUpBook()),
);
