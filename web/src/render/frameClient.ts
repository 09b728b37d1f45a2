// The page's side of the render's drawing workers: the laid-out roll, its
// pictures and the page's faces go to each once, then frames are asked for
// ahead of the one being sent, in turn from each worker, and come back as
// bytes the page sends on.
import type { Timeline } from "../layout/timeline";
import type { PictureMap } from "./draw";
import type { FaceSource } from "./fonts";
import type { DrawnFrame, FrameReply, FrameRequest, FrameSource } from "./frameWire";
import { imageDataOf, pixelsOf, type Pixels } from "./pixels";

interface Waiting {
  resolve: (frame: DrawnFrame) => void;
  reject: (why: unknown) => void;
}

/** Drawing and reading back a frame takes one worker longer than sending it takes the page: two draw at once. */
export const frameWorkers = 2;

/**
 * Frames drawn on workers, or null where they cannot be made or handed what
 * they draw with (the page then draws the frames itself).
 */
export function workerFrames(
  makeWorker: () => Worker,
  timeline: Timeline,
  pictures: PictureMap,
  small: { width: number; height: number },
  faces: FaceSource[],
): FrameSource | null {
  let pixels: [string, Pixels][];
  try {
    pixels = [...pictures].map(([key, bitmap]) => [key, pixelsOf(bitmap)]);
  } catch {
    return null;
  }
  const workers: Worker[] = [];
  const waiting = new Map<number, Waiting>();
  const stop = (why: unknown) => {
    for (const w of workers) w.terminate();
    const stranded = [...waiting.values()];
    waiting.clear();
    for (const w of stranded) w.reject(why);
  };
  const onReply = (e: MessageEvent<FrameReply>) => {
    const reply = e.data;
    const w = waiting.get(reply.index);
    waiting.delete(reply.index);
    if ("error" in reply) w?.reject(new Error(reply.error));
    else if (w) {
      const p = reply.picture;
      w.resolve({ bytes: reply.bytes, picture: p && imageDataOf(p) });
    }
  };
  const onError = (e: ErrorEvent) => {
    e.preventDefault?.();
    stop(new Error(`render: ${e.message || "a drawing worker stopped"}`));
  };
  const begin: FrameRequest = { kind: "begin", timeline, pictures: pixels, faces, small };
  try {
    for (let k = 0; k < frameWorkers; k++) {
      const worker = makeWorker();
      workers.push(worker);
      worker.onmessage = onReply;
      worker.onerror = onError;
      worker.postMessage(begin);
    }
  } catch {
    for (const w of workers) w.terminate();
    return null;
  }
  return {
    // Each worker has the next frame to draw while the one before is sent.
    ahead: 2 * frameWorkers - 1,
    frame: (index, wantPicture, drawn = index) =>
      new Promise<DrawnFrame>((resolve, reject) => {
        waiting.set(index, { resolve, reject });
        const request: FrameRequest = { kind: "frame", index, drawn, picture: wantPicture() };
        workers[index % workers.length].postMessage(request);
      }),
    close: () => stop(new Error("render: the drawing workers were let go")),
  };
}
