// What the page and the render's drawing workers say to each other: the
// laid-out roll with its pictures and faces once, then one frame at a time,
// whose bytes the worker hands back (moved, not copied) for the page to send:
// this web view carries a worker's requests through the page's thread anyway.
import type { Timeline } from "../layout/timeline";
import type { PictureMap } from "./draw";
import type { FaceSource } from "./fonts";
import type { Pixels } from "./pixels";

export type FrameRequest =
  /** Sent as the worker is made, so that its faces load while the page lays the roll out. */
  | { kind: "faces"; faces: FaceSource[] }
  | {
      kind: "begin";
      timeline: Timeline;
      pictures: [string, Pixels][];
      /** The page's faces it was not sent at its start. */
      faces: FaceSource[];
      /** The size of the progress picture. */
      small: { width: number; height: number };
    }
  /** `picture`: the frame is also drawn scaled into the progress picture's size. */
  | { kind: "frame"; index: number; drawn: number; picture: boolean };

export type FrameReply =
  { index: number; bytes: Uint8ClampedArray; picture?: Pixels } | { index: number; error: string };

/** A frame drawn for the render: its bytes, and its progress picture when one was asked for. */
export interface DrawnFrame {
  bytes: Uint8ClampedArray;
  /** The frame itself, or its picture's pixels already at the progress picture's size. */
  picture?: CanvasImageSource | ImageData;
}

/** Threads started at a render's start, to draw its frames once the roll is laid out. */
export interface FrameThreads {
  /** The frames of `timeline`, or null where the threads cannot be handed what they draw with. */
  frames(timeline: Timeline, pictures: PictureMap, small: { width: number; height: number }): FrameSource | null;
  close(): void;
}

/** Where a render's frames are drawn: on the page, or ahead of the one awaited on workers. */
export interface FrameSource {
  /** How many frames are asked for beyond the one awaited. */
  ahead: number;
  /**
   * The render's frame `index`, drawn from the roll's frame `drawn` (the same
   * but in benchmarks); `wantPicture`, asked once, says whether its progress
   * picture is wanted too.
   */
  frame(index: number, wantPicture: () => boolean, drawn?: number): Promise<DrawnFrame>;
  close(): void;
}
