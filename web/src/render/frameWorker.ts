// A render's drawing worker: draws each frame and reads its pixels back
// through the same functions the page uses, measuring and drawing with the
// page's own faces, so that the page's thread is left to send the frames.
import { setMeasureContext, type MeasureContext } from "../layout/measure";
import type { Timeline } from "../layout/timeline";
import type { DrawContext } from "./context";
import { drawFrame } from "./draw";
import { addFaceSources } from "./fonts";
import type { FrameReply, FrameRequest } from "./frameWire";
import { imageDataOf, type Pixels } from "./pixels";

interface WorkerScope {
  postMessage(reply: FrameReply, transfer?: Transferable[]): void;
  onmessage: ((e: MessageEvent<FrameRequest>) => void) | null;
}

const scope = self as unknown as WorkerScope;

setMeasureContext(new OffscreenCanvas(8, 8).getContext("2d") as unknown as MeasureContext);

interface Render {
  timeline: Timeline;
  pictures: Map<string, ImageBitmap>;
  frame: OffscreenCanvasRenderingContext2D;
  small: OffscreenCanvasRenderingContext2D;
}

let render: Promise<Render> | null = null;
// The faces sent as the worker was made, loading while the page lays the roll out.
let facesAdded: Promise<void> = Promise.resolve();
// Frames are drawn one after another, in the order asked.
let drawing: Promise<void> = Promise.resolve();

async function begin(request: Extract<FrameRequest, { kind: "begin" }>): Promise<Render> {
  await facesAdded;
  await addFaceSources(request.faces);
  const { timeline } = request;
  // The pictures are made again here from their pixels, so each is this thread's own.
  const pictures = new Map(
    await Promise.all(
      request.pictures.map(async ([key, p]) => [key, await createImageBitmap(imageDataOf(p))] as const),
    ),
  );
  // Every frame is read back, so the pixels stay on the processor, as on the page.
  const frame = new OffscreenCanvas(timeline.width, timeline.height).getContext("2d", { willReadFrequently: true })!;
  const small = new OffscreenCanvas(request.small.width, request.small.height).getContext("2d", {
    willReadFrequently: true,
  })!;
  small.imageSmoothingQuality = "medium";
  return { timeline, pictures, frame, small };
}

function draw(r: Render, index: number, picture: boolean): { bytes: Uint8ClampedArray; shown?: Pixels } {
  const { width, height } = r.timeline;
  drawFrame(r.frame as unknown as DrawContext, r.timeline, index, r.pictures);
  const bytes = r.frame.getImageData(0, 0, width, height).data;
  if (!picture) return { bytes };
  const { canvas } = r.small;
  r.small.clearRect(0, 0, canvas.width, canvas.height);
  r.small.drawImage(r.frame.canvas, 0, 0, canvas.width, canvas.height);
  return {
    bytes,
    shown: {
      width: canvas.width,
      height: canvas.height,
      bytes: r.small.getImageData(0, 0, canvas.width, canvas.height).data,
    },
  };
}

scope.onmessage = (e) => {
  const request = e.data;
  if (request.kind === "faces") {
    facesAdded = addFaceSources(request.faces);
    return;
  }
  if (request.kind === "begin") {
    render = begin(request);
    return;
  }
  const started = render;
  const { index } = request;
  drawing = drawing.then(async () => {
    try {
      if (!started) throw new Error("render: no frames were begun");
      const { bytes, shown } = draw(await started, request.drawn, request.picture);
      const moved: Transferable[] = shown ? [bytes.buffer, shown.bytes.buffer] : [bytes.buffer];
      scope.postMessage({ index, bytes, picture: shown }, moved);
    } catch (err) {
      scope.postMessage({ index, error: err instanceof Error ? err.message : String(err) });
    }
  });
};
