// The worker that parses workbooks, so a crafted or huge file costs this
// worker, never the page: one request at a time, the tabs or the failure back.
import { readWorkbookTabs } from "./tabs";
import { isReadRefusal } from "../readRefusal";

interface Request {
  bytes: ArrayBuffer;
}

self.onmessage = async (event: MessageEvent<Request>) => {
  try {
    const tabs = await readWorkbookTabs(new Uint8Array(event.data.bytes));
    self.postMessage({ tabs });
  } catch (e) {
    self.postMessage({ error: e instanceof Error ? e.message : String(e), refused: isReadRefusal(e) });
  }
};
