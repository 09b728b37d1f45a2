// The findings worker: runs the credit rules of a roll off the page's thread,
// through the same function the page runs, measuring with the page's own font
// faces, which the page hands over before the first roll that needs them.
import { forgetMeasuredWidths, setMeasureContext, type MeasureContext } from "../layout/measure";
import { buildTimeline, type Timeline } from "../layout/timeline";
import type { FaceSource } from "../render/fonts";
import { findingCounts, findingsDigest, rollCountsOf, rollFindingsOf, type FindingCounts } from "./rollFindings";
import { rollReceiver, type WireRoll } from "./rollWire";
import type { Finding } from "./finding";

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
  | { id: number; timeline: Timeline }
  | { id: number; error: string };

interface WorkerScope {
  fonts?: FontFaceSet;
  postMessage(reply: FindingsReply): void;
  onmessage: ((e: MessageEvent<FindingsRequest>) => void) | null;
}

const scope = self as unknown as WorkerScope;

if (typeof OffscreenCanvas !== "undefined") {
  setMeasureContext(new OffscreenCanvas(8, 8).getContext("2d") as unknown as MeasureContext);
}

async function addFaces(faces: readonly FaceSource[]): Promise<void> {
  if (faces.length === 0 || !scope.fonts || typeof FontFace === "undefined") return;
  await Promise.allSettled(
    faces.map(async (f) => {
      const face = new FontFace(f.family, f.source as string | Uint8Array<ArrayBuffer>, f.descriptors);
      await face.load();
      scope.fonts!.add(face);
    }),
  );
  forgetMeasuredWidths();
}

// Requests are answered in order; faces arrive with the request that first needs them.
let queue = Promise.resolve();
const rolls = rollReceiver();
scope.onmessage = (e) => {
  const { id, want, faces } = e.data;
  queue = queue.then(async () => {
    try {
      const roll = rolls.decode(e.data.roll);
      await addFaces(faces);
      if (want === "timeline") {
        scope.postMessage({ id, timeline: buildTimeline(roll) });
        return;
      }
      if (want === "counts") {
        scope.postMessage({ id, ...rollCountsOf(roll) });
        return;
      }
      const found = rollFindingsOf(roll);
      const counts = findingCounts(found);
      if (want === "findings") scope.postMessage({ id, counts, findings: found });
      else scope.postMessage({ id, counts, digest: findingsDigest(found) });
    } catch (err) {
      scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) });
    }
  });
};
