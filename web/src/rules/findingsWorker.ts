// The findings worker: runs the credit rules of a roll off the page's thread,
// through the same function the page runs, measuring with the page's own font
// faces, which the page hands over before the first roll that needs them. The
// layout worker is the same module, asked for timelines.
import { forgetMeasuredWidths, setMeasureContext, type MeasureContext } from "../layout/measure";
import { buildTimeline } from "../layout/timeline";
import { addFaceSources, type FaceSource } from "../render/fonts";
import { requestKind, type FindingsReply, type FindingsRequest } from "./findingsProtocol";
import { findingCounts, findingsDigest, rollCountsOf, rollFindingsOf, rollLayout } from "./rollFindings";
import { rollReceiver } from "./rollWire";
import { timelineSender } from "./timelineWire";

interface WorkerScope {
  postMessage(reply: FindingsReply): void;
  onmessage: ((e: MessageEvent<FindingsRequest>) => void) | null;
}

const scope = self as unknown as WorkerScope;

if (typeof OffscreenCanvas !== "undefined") {
  setMeasureContext(new OffscreenCanvas(8, 8).getContext("2d") as unknown as MeasureContext);
}

async function addFaces(faces: readonly FaceSource[]): Promise<void> {
  if (faces.length === 0) return;
  await addFaceSources(faces);
  forgetMeasuredWidths();
}

// Between the steps of a run the worker reads the requests that came meanwhile,
// so that a newer roll stops the stale one at the next step.
const breath = new MessageChannel();
let woken: (() => void) | null = null;
breath.port1.onmessage = () => {
  const wake = woken;
  woken = null;
  wake?.();
};
const breathe = () =>
  new Promise<void>((resolve) => {
    woken = resolve;
    breath.port2.postMessage(0);
  });

interface Job {
  id: number;
  want: FindingsRequest["want"];
  roll: ReturnType<ReturnType<typeof rollReceiver>["decode"]>;
  dropped: boolean;
}

const rolls = rollReceiver();
const timelines = timelineSender();
const jobs: Job[] = [];
let current: Job | null = null;
let working = false;
// Faces arrive with the request that first needs them, before any run that follows it.
let faced = Promise.resolve();

type Answer = Exclude<FindingsReply, { dropped: true } | { error: string }>;

/** One request worked out, or null once a newer one of its kind has come. */
async function run(job: Job): Promise<Answer | null> {
  const { id, want, roll } = job;
  if (want === "counts" || want === "timeline") {
    const timeline = buildTimeline(roll);
    await breathe();
    if (job.dropped) return null;
    if (want === "timeline") return { id, timeline: timelines.encode(timeline) };
    const layout = rollLayout(roll);
    await breathe();
    if (job.dropped) return null;
    return { id, ...rollCountsOf(roll, timeline, layout) };
  }
  const found = rollFindingsOf(roll);
  const counts = findingCounts(found);
  if (want === "findings") return { id, counts, findings: found };
  return { id, counts, digest: findingsDigest(found) };
}

async function work(): Promise<void> {
  working = true;
  while (jobs.length > 0) {
    const job = jobs.shift()!;
    current = job;
    if (!job.dropped) await faced;
    let reply: FindingsReply;
    try {
      reply = (!job.dropped && (await run(job))) || { id: job.id, dropped: true };
    } catch (err) {
      reply = { id: job.id, error: err instanceof Error ? err.message : String(err) };
    }
    current = null;
    scope.postMessage(reply);
  }
  working = false;
}

scope.onmessage = (e) => {
  const { id, want, faces } = e.data;
  if (faces.length > 0) faced = faced.then(() => addFaces(faces));
  let roll: Job["roll"];
  try {
    roll = rolls.decode(e.data.roll);
  } catch (err) {
    scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) });
    return;
  }
  for (const job of [...jobs, current]) if (job && requestKind(job.want) === requestKind(want)) job.dropped = true;
  jobs.push({ id, want, roll, dropped: false });
  if (!working) void work();
};
