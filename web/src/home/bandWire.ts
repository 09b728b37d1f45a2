// What the page and the band's worker say to each other: draw a production's
// frame fitted to a size, or fit the frame drawn last to another size. The
// host takes commands from the page only, so the page sends the worker's
// command requests on for it and hands back the answers' bytes.
import type { FaceSource } from "../render/fonts";
import type { Pixels } from "../render/pixels";
import type { Box, PreviewTiming } from "./bandPreview";

/** One command request of the worker, as it would have fetched it. */
export interface RelayAsk {
  relay: number;
  path: string;
  method: string;
  headers: Record<string, string>;
  body: string | ArrayBuffer | ArrayBufferView | null;
}

export type RelayAnswer =
  | { kind: "relayed"; relay: number; status: number; statusText: string; type: string; body: ArrayBuffer }
  | { kind: "relayed"; relay: number; error: string };

export type BandRequest =
  /** Faces the page has; the worker starts on the fallback family's at once. */
  | { kind: "faces"; faces: FaceSource[] }
  | { kind: "draw"; seq: number; id: string; faces: FaceSource[]; width: number; height: number }
  /** `of`: the draw whose frame is fitted again. */
  | { kind: "fit"; seq: number; of: number; width: number; height: number }
  | RelayAnswer;

export type BandReply =
  | { seq: number; timing: PreviewTiming }
  /** The fitted frame as pixels: a bitmap made on the worker's thread is not shown on the page's. */
  | { seq: number; frame: Pixels; box: Box }
  | { seq: number; error: string }
  | RelayAsk;
