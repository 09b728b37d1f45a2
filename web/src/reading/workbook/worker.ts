// The worker that parses workbooks, so a crafted or huge file costs this
// worker, never the page: one request at a time, the tabs or the failure back.
import { readWorkbookTabs } from "./tabs";
import { serveRequests } from "../workerPool";

serveRequests<{ bytes: ArrayBuffer }, Awaited<ReturnType<typeof readWorkbookTabs>>>(self, (request) =>
  readWorkbookTabs(new Uint8Array(request.bytes)),
);
