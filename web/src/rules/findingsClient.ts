// The page's side of the findings worker: one roll at a time on the worker,
// the newest roll waiting behind it (a newer one drops an older that had not
// started). Where no worker can be made, or one fails, the page runs the rules.
import { buildTimeline, type Timeline } from "../layout/timeline";
import type { Roll } from "../model/roll";
import { pageFaceSources, type FaceSource } from "../render/fonts";
import type { Finding } from "./finding";
import type { FindingsReply, FindingsRequest, FindingsWant } from "./findingsWorker";
import { rollSender } from "./rollWire";
import {
  findingCounts,
  findingsDigest,
  keepCounts,
  keepFindings,
  knownCounts,
  knownFindings,
  rollCountsOf,
  rollFindingsOf,
  type FindingCounts,
} from "./rollFindings";

export interface WorkedFindings {
  counts: FindingCounts;
  /** The rows a title finding covers (with the counts alone). */
  titledRows?: string[];
  findings?: Finding[];
  digest?: string;
}

export interface FindingsClient {
  /** The roll's counts (and findings or fingerprint when wanted); null when a newer roll took its place before it started. */
  ask(roll: Roll, want?: FindingsWant): Promise<WorkedFindings | null>;
  /** The roll's timeline, laid out off the page; null when a newer roll took its place before it started. */
  timeline(roll: Roll): Promise<Timeline | null>;
  close(): void;
}

type Want = FindingsWant | "timeline";

interface Ask {
  roll: Roll;
  want: Want;
  resolve: (found: WorkedFindings | Timeline | null) => void;
}

const faceKey = (f: FaceSource) =>
  `${f.family}|${f.descriptors.weight ?? ""}|${f.descriptors.style ?? ""}|${f.descriptors.unicodeRange ?? ""}|${typeof f.source === "string" ? f.source : ""}`;

// What the page already has for the roll, or works out itself.
function worked(roll: Roll, want: FindingsWant, known = false): WorkedFindings | undefined {
  if (want === "counts") return known ? knownCounts(roll) : rollCountsOf(roll);
  const found = known ? knownFindings(roll) : rollFindingsOf(roll);
  if (!found) return undefined;
  const counts = findingCounts(found);
  if (want === "findings") return { counts, findings: found };
  return want === "digest" ? { counts, digest: findingsDigest(found) } : { counts };
}

export function createFindingsClient(
  makeWorker: () => Worker,
  faces: () => FaceSource[] = pageFaceSources,
): FindingsClient {
  let worker: Worker | null = null;
  let running: (Ask & { id: number }) | null = null;
  let waiting: Ask | null = null;
  let next = 0;
  const sentKeys = new Set<string>();
  const sentBytes = new WeakSet<Uint8Array>();
  const rolls = rollSender();

  const newFaces = () =>
    faces().filter((f) => {
      if (typeof f.source !== "string") {
        if (sentBytes.has(f.source)) return false;
        sentBytes.add(f.source);
        return true;
      }
      const key = faceKey(f);
      if (sentKeys.has(key)) return false;
      sentKeys.add(key);
      return true;
    });

  // On the page after all: the findings must still come.
  const onPage = (ask: Ask) =>
    ask.resolve(ask.want === "timeline" ? buildTimeline(ask.roll) : worked(ask.roll, ask.want)!);

  const fail = () => {
    worker?.terminate();
    worker = null;
    sentKeys.clear();
    rolls.reset();
    const stranded = [running, waiting].filter((a): a is Ask & { id?: number } => a !== null);
    running = waiting = null;
    for (const a of stranded) onPage(a);
  };

  const start = (ask: Ask) => {
    if (!worker) {
      try {
        worker = makeWorker();
      } catch {
        onPage(ask);
        return;
      }
      worker.onmessage = (e: MessageEvent<FindingsReply>) => answer(e.data);
      worker.onerror = (e: ErrorEvent) => {
        e.preventDefault?.();
        fail();
      };
    }
    running = { ...ask, id: next++ };
    const request: FindingsRequest = {
      id: running.id,
      roll: rolls.encode(ask.roll),
      want: ask.want,
      faces: newFaces(),
    };
    worker.postMessage(request);
  };

  const answer = (reply: FindingsReply) => {
    const done = running;
    if (!done || done.id !== reply.id) return;
    running = null;
    if ("timeline" in reply) done.resolve(reply.timeline);
    else if ("counts" in reply) {
      if (reply.findings) keepFindings(done.roll, reply.findings);
      if (reply.titledRows) keepCounts(done.roll, { counts: reply.counts, titledRows: reply.titledRows });
      done.resolve({
        counts: reply.counts,
        titledRows: reply.titledRows,
        findings: reply.findings,
        digest: reply.digest,
      });
    } else {
      // The worker may hold other blocks than the page thinks: the next roll goes whole.
      rolls.reset();
      onPage(done);
    }
    const queued = waiting;
    waiting = null;
    if (queued) start(queued);
  };

  const queue = <T>(roll: Roll, want: Want) =>
    new Promise<T | null>((resolve) => {
      const ask: Ask = { roll, want, resolve: resolve as Ask["resolve"] };
      if (!running) return start(ask);
      waiting?.resolve(null);
      waiting = ask;
    });

  return {
    ask(roll, want = "counts") {
      const known = worked(roll, want, true);
      if (known) return Promise.resolve(known);
      return queue<WorkedFindings>(roll, want);
    },
    timeline: (roll) => queue<Timeline>(roll, "timeline"),
    close() {
      worker?.terminate();
      worker = null;
      rolls.reset();
      running?.resolve(null);
      waiting?.resolve(null);
      running = waiting = null;
    },
  };
}

let shared: Promise<FindingsClient | null> | null = null;
let layouts: Promise<FindingsClient | null> | null = null;

/**
 * The page's layout client: a worker of its own running the same module, so
 * that a roll's timeline never waits behind the slower credit rules. Null
 * where workers cannot be made.
 */
export function pageLayoutClient(): Promise<FindingsClient | null> {
  if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") return Promise.resolve(null);
  layouts ??= import("./findingsWorkerFactory").then(
    (m) => createFindingsClient(() => m.makeFindingsWorker("layout")),
    () => null,
  );
  return layouts;
}

/** The page's findings client, or null where workers cannot be made (the tests' Node and jsdom). */
export function pageFindingsClient(): Promise<FindingsClient | null> {
  if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") return Promise.resolve(null);
  shared ??= import("./findingsWorkerFactory").then(
    (m) => createFindingsClient(m.makeFindingsWorker),
    () => null,
  );
  return shared;
}
