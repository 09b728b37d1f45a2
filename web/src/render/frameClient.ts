// The page's side of the render's drawing workers: the page's faces go to each
// as it is made, the laid-out roll and its pictures once they are ready, then
// frames are asked for ahead of the one being sent, in turn from each worker,
// and come back as bytes the page sends on.
import type { FaceSource } from "./fonts";
import type { DrawnFrame, FrameReply, FrameRequest, FrameThreads } from "./frameWire";
import { imageDataOf, pixelsOf, type Pixels } from "./pixels";

interface Waiting {
  resolve: (frame: DrawnFrame) => void;
  reject: (why: unknown) => void;
}

/** Drawing and reading back a frame takes one worker longer than sending it takes the page: two draw at once. */
export const frameWorkers = 2;

/**
 * Drawing workers made and sent the page's faces at once, so that their start
 * overlaps the page's own; null where none can be made (the page then draws
 * the frames itself). `pageFaces` tells the faces the page has now.
 */
export function startFrameWorkers(makeWorker: () => Worker, pageFaces: () => FaceSource[]): FrameThreads | null {
  const faces = pageFaces();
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
  const early: FrameRequest = { kind: "faces", faces };
  try {
    for (let k = 0; k < frameWorkers; k++) {
      const worker = makeWorker();
      workers.push(worker);
      worker.onmessage = onReply;
      worker.onerror = onError;
      worker.postMessage(early);
    }
  } catch {
    for (const w of workers) w.terminate();
    return null;
  }
  const close = () => stop(new Error("render: the drawing workers were let go"));
  const sent = new Set(faces);
  return {
    frames(timeline, pictures, small) {
      let pixels: [string, Pixels][];
      try {
        pixels = [...pictures].map(([key, bitmap]) => [key, pixelsOf(bitmap)]);
      } catch {
        close();
        return null;
      }
      // Faces the page took on since, such as the roll's own families.
      const later = pageFaces().filter((f) => !sent.has(f));
      const begin: FrameRequest = { kind: "begin", timeline, pictures: pixels, faces: later, small };
      for (const w of workers) w.postMessage(begin);
      return {
        // Each worker has the next frame to draw while the one before is sent.
        ahead: 2 * frameWorkers - 1,
        frame: (index, wantPicture, drawn = index) =>
          new Promise<DrawnFrame>((resolve, reject) => {
            waiting.set(index, { resolve, reject });
            const request: FrameRequest = { kind: "frame", index, drawn, picture: wantPicture() };
            workers[index % workers.length].postMessage(request);
          }),
        close,
      };
    },
    close,
  };
}
