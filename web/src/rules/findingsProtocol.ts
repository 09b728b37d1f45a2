// What the page and the findings (or layout) worker say to each other.
import type { FaceSource } from "../render/fonts";
import type { Finding } from "./finding";
import type { FindingCounts } from "./rollFindings";
import type { WireRoll } from "./rollWire";
import type { WireTimeline } from "./timelineWire";

/**
 * What a request wants back: the counts alone (what the top bar shows; a large
 * roll's findings are many, and making them all, let alone copying them to the
 * page, would cost more than a frame), the findings themselves, or their fingerprint.
 */
export type FindingsWant = "counts" | "findings" | "digest";

export interface FindingsRequest {
  id: number;
  /** The roll's changes since the one sent before. */
  roll: WireRoll;
  /** Or the roll's timeline alone, laid out here as the page would. */
  want: FindingsWant | "timeline";
  /** Faces the worker has not had yet. */
  faces: FaceSource[];
}

export type FindingsReply =
  | { id: number; counts: FindingCounts; titledRows?: string[]; findings?: Finding[]; digest?: string }
  | { id: number; timeline: WireTimeline }
  /** A newer request of the same kind came first: nothing was worked out. */
  | { id: number; dropped: true }
  | { id: number; error: string };

/** Requests of one kind supersede each other; a timeline never stops a count. */
export const requestKind = (want: FindingsRequest["want"]) => (want === "digest" ? "findings" : want);
