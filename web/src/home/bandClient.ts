// The page's side of the band's worker: one worker while a band is shown, a
// drawing per production the band shows, and its frame fitted again when the
// band resizes. Where no worker can be made the page draws the frame itself.
import { pageFaceSources, type FaceSource } from "../render/fonts";
import { canvasOf, type Pixels } from "../render/pixels";
import type { Bitmap } from "../render/resample";
import {
  drawPreviewFrame,
  fitFrame,
  pagePreviewDeps,
  PreviewCancelled,
  type Box,
  type PreviewTiming,
} from "./bandPreview";
import type { BandReply, BandRequest, RelayAnswer, RelayAsk } from "./bandWire";

export interface FittedFrame {
  image: CanvasImageSource;
  box: Box;
  /** Lets go of the image once shown. */
  done(): void;
}

export interface Size {
  width: number;
  height: number;
}

export interface BandDrawing {
  /** The frame fitted to the size asked first; rejects when it cannot be drawn. */
  first: Promise<FittedFrame>;
  refit(size: Size): Promise<FittedFrame>;
  close(): void;
}

export interface BandFrames {
  draw(id: string, size: Size, onTiming: (t: PreviewTiming) => void): BandDrawing;
  /** Readies the drawing before the band asks for it; the function lets go. */
  hold(): () => void;
}

interface Waiting {
  resolve: (f: FittedFrame) => void;
  reject: (e: unknown) => void;
  onTiming?: (t: PreviewTiming) => void;
}

function pixelFrame(frame: Pixels, box: Box): FittedFrame {
  const image = canvasOf(frame);
  // An off-screen canvas of no size holds no pixels, whenever it is collected.
  return { image, box, done: () => void (image.width = 0) };
}

function faceKey(f: FaceSource): string | null {
  if (typeof f.source !== "string") return null;
  return JSON.stringify([f.family, f.descriptors, f.source]);
}

/** Sends a worker's command request on to the host and answers with its bytes. */
export async function relayed(ask: RelayAsk, send: typeof fetch = fetch): Promise<RelayAnswer> {
  try {
    const r = await send(ask.path, {
      method: ask.method,
      headers: ask.headers,
      body: ask.body as BodyInit | null,
    });
    const body = await r.arrayBuffer();
    return {
      kind: "relayed",
      relay: ask.relay,
      status: r.status,
      statusText: r.statusText,
      type: r.headers.get("Content-Type") ?? "",
      body,
    };
  } catch (e) {
    return { kind: "relayed", relay: ask.relay, error: e instanceof Error ? e.message : String(e) };
  }
}

export function createBandFrames(makeWorker: () => Worker, faces: () => FaceSource[] = pageFaceSources): BandFrames {
  let worker: Worker | null = null;
  let users = 0;
  let seq = 0;
  const waiting = new Map<number, Waiting>();
  const sentKeys = new Set<string>();
  const sentBytes = new WeakSet<object>();

  const newFaces = () =>
    faces().filter((f) => {
      const key = faceKey(f);
      if (key === null) {
        if (sentBytes.has(f.source as Uint8Array)) return false;
        sentBytes.add(f.source as Uint8Array);
        return true;
      }
      if (sentKeys.has(key)) return false;
      sentKeys.add(key);
      return true;
    });

  const stop = (why: unknown) => {
    worker?.terminate();
    worker = null;
    sentKeys.clear();
    const stranded = [...waiting.values()];
    waiting.clear();
    for (const w of stranded) w.reject(why);
  };

  const started = (): Worker => {
    if (worker) return worker;
    const w = makeWorker();
    w.onmessage = (e: MessageEvent<BandReply>) => {
      const reply = e.data;
      if ("relay" in reply) {
        void relayed(reply).then((a) => w.postMessage(a, "body" in a ? [a.body] : []));
        return;
      }
      const asked = waiting.get(reply.seq);
      if (!asked) {
        return;
      }
      if ("timing" in reply) {
        asked.onTiming?.(reply.timing);
        return;
      }
      waiting.delete(reply.seq);
      if ("error" in reply) asked.reject(new Error(reply.error));
      else asked.resolve(pixelFrame(reply.frame, reply.box));
    };
    w.onerror = (e: ErrorEvent) => {
      e.preventDefault?.();
      stop(new Error(`band preview: ${e.message || "the worker stopped"}`));
    };
    worker = w;
    return w;
  };

  // Its frame, fonts and layout go with the worker while no band is shown or readied.
  const letGo = () => {
    if (--users === 0) stop(new PreviewCancelled());
  };

  const ask = (request: Exclude<BandRequest, RelayAnswer | { kind: "faces" }>, onTiming?: (t: PreviewTiming) => void) =>
    new Promise<FittedFrame>((resolve, reject) => {
      waiting.set(request.seq, { resolve, reject, onTiming });
      started().postMessage(request);
    });

  return {
    hold() {
      started().postMessage({ kind: "faces", faces: newFaces() } satisfies BandRequest);
      users++;
      let held = true;
      return () => {
        if (held) letGo();
        held = false;
      };
    },
    draw(id, size, onTiming) {
      // Throws here, not later, when no worker can be made.
      started();
      users++;
      const of = seq++;
      let open = true;
      const mine = new Set<number>([of]);
      const first = ask({ kind: "draw", seq: of, id, faces: newFaces(), ...size }, onTiming);
      return {
        first,
        refit(to) {
          const s = seq++;
          mine.add(s);
          return ask({ kind: "fit", seq: s, of, ...to });
        },
        close() {
          if (!open) return;
          open = false;
          for (const s of mine) {
            waiting.get(s)?.reject(new PreviewCancelled());
            waiting.delete(s);
          }
          letGo();
        },
      };
    },
  };
}

/** The same drawing on the page's own thread. */
export const pageBandFrames: BandFrames = {
  draw(id, size, onTiming) {
    let open = true;
    let frame: Bitmap | null = null;
    const fitted = (to: Size): FittedFrame => ({ ...fitFrame(frame!, to.width, to.height), done: () => {} });
    const first = drawPreviewFrame(pagePreviewDeps, id, () => !open, onTiming).then((f) => {
      frame = f;
      return fitted(size);
    });
    return {
      first,
      refit: async (to) => {
        if (!frame) throw new Error("band preview: nothing drawn yet");
        return fitted(to);
      },
      close: () => {
        open = false;
      },
    };
  },
  hold: () => () => {},
};

/** Drawn on a worker, or on the page where no worker can be made. */
export function withPageFallback(onWorker: BandFrames, onPage: BandFrames = pageBandFrames): BandFrames {
  return {
    hold() {
      try {
        return onWorker.hold();
      } catch {
        return onPage.hold();
      }
    },
    draw(id, size, onTiming) {
      try {
        return onWorker.draw(id, size, onTiming);
      } catch {
        return onPage.draw(id, size, onTiming);
      }
    },
  };
}

let shared: Promise<BandFrames> | null = null;

/** The worker's drawing where workers and off-screen canvases exist, else the page's. */
export function bandFrames(): Promise<BandFrames> {
  if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") return Promise.resolve(pageBandFrames);
  shared ??= import("./bandWorkerFactory").then(
    ({ makeBandWorker }) => withPageFallback(createBandFrames(makeBandWorker)),
    () => pageBandFrames,
  );
  return shared;
}
