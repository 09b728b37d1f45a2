// The render's drawing worker, bundled with the frame drawer and started from
// the page's own bytes, so it needs no file at a path.
import FrameWorker from "./frameWorker?worker&inline";

export function makeFrameWorker(): Worker {
  return new FrameWorker({ name: "render-frames" });
}
