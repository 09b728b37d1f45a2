// The page's side of the findings worker: every roll goes to the worker as it
// comes, and a newer roll of the same kind of request stops the stale run (its
// ask answers null at once). Where no worker can be made, or one fails, the
// page runs the rules.
import { buildTimeline, type Timeline } from "../layout/timeline";
import type { Roll } from "../model/roll";
import { pageFaceSources, type FaceSource } from "../render/fonts";
import type { Finding } from "./finding";
import { requestKind, type FindingsReply, type FindingsRequest, type FindingsWant } from "./findingsProtocol";
import { rollSender } from "./rollWire";
import { timelineReceiver } from "./timelineWire";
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
  /** The roll's counts (and findings or fingerprint when wanted); null when a newer roll took its place first. */
  ask(roll: Roll, want?: FindingsWant): Promise<WorkedFindings | null>;
  /** The roll's timeline, laid out off the page; null when a newer roll took its place first. */
  timeline(roll: Roll): Promise<Timeline | null>;
  close(): void;
}

type Want = FindingsWant | "timeline";
type Worked = WorkedFindings | Timeline | null;

interface Ask {
  roll: Roll;
  want: Want;
  answer: Promise<Worked>;
  resolve: (found: Worked) => void;
  /** A newer ask of its kind came: it was answered null and its reply is ignored. */
  over: boolean;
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
  const asked = new Map<number, Ask>();
  let next = 0;
  const sentKeys = new Set<string>();
  const sentBytes = new WeakSet<Uint8Array>();
  const rolls = rollSender();
  const timelines = timelineReceiver();
  // The timeline answered last, for its roll asked again (first early, then once drawn).
  let last: { roll: Roll; timeline: Timeline } | null = null;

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

  const forget = () => {
    worker?.terminate();
    worker = null;
    sentKeys.clear();
    rolls.reset();
    timelines.reset();
    const open = [...asked.values()].filter((a) => !a.over);
    asked.clear();
    return open;
  };

  const fail = () => {
    for (const a of forget()) onPage(a);
  };

  const answer = (id: number, reply: FindingsReply) => {
    // Every timeline is read, stale or not, so the page's copy follows the worker's.
    let timeline: Timeline | undefined;
    if ("timeline" in reply) {
      try {
        timeline = timelines.decode(reply.timeline);
      } catch {
        fail();
        return;
      }
    }
    const ask = asked.get(id);
    asked.delete(id);
    if (!ask || ask.over) return;
    if (timeline) {
      last = { roll: ask.roll, timeline };
      ask.resolve(timeline);
    } else if ("counts" in reply) {
      if (reply.findings) keepFindings(ask.roll, reply.findings);
      if (reply.titledRows) keepCounts(ask.roll, { counts: reply.counts, titledRows: reply.titledRows });
      ask.resolve({
        counts: reply.counts,
        titledRows: reply.titledRows,
        findings: reply.findings,
        digest: reply.digest,
      });
    } else if ("dropped" in reply) ask.resolve(null);
    else {
      // The worker may hold other blocks than the page thinks: the next roll goes whole.
      rolls.reset();
      onPage(ask);
    }
  };

  const start = (ask: Ask) => {
    if (!worker) {
      try {
        worker = makeWorker();
      } catch {
        onPage(ask);
        return;
      }
      worker.onmessage = (e: MessageEvent<FindingsReply>) => answer(e.data.id, e.data);
      worker.onerror = (e: ErrorEvent) => {
        e.preventDefault?.();
        fail();
      };
    }
    for (const other of asked.values()) {
      if (other.over || requestKind(other.want) !== requestKind(ask.want)) continue;
      other.over = true;
      other.resolve(null);
    }
    const id = next++;
    asked.set(id, ask);
    const request: FindingsRequest = { id, roll: rolls.encode(ask.roll), want: ask.want, faces: newFaces() };
    worker.postMessage(request);
  };

  const queue = <T>(roll: Roll, want: Want): Promise<T | null> => {
    // The same roll asked again while it runs shares the run.
    for (const a of asked.values())
      if (!a.over && a.roll === roll && a.want === want) return a.answer as Promise<T | null>;
    let resolve!: (found: Worked) => void;
    const answer = new Promise<Worked>((r) => (resolve = r));
    start({ roll, want, answer, resolve, over: false });
    return answer as Promise<T | null>;
  };

  return {
    ask(roll, want = "counts") {
      const known = worked(roll, want, true);
      if (known) return Promise.resolve(known);
      return queue<WorkedFindings>(roll, want);
    },
    timeline: (roll) => (last?.roll === roll ? Promise.resolve(last.timeline) : queue<Timeline>(roll, "timeline")),
    close() {
      last = null;
      for (const a of forget()) a.resolve(null);
    },
  };
}

let shared: Promise<FindingsClient | null> | null = null;
let layouts: Promise<FindingsClient | null> | null = null;
let sharedNow: FindingsClient | null = null;
let layoutsNow: FindingsClient | null = null;

/** The page's layout and findings clients once they are loaded (none before, or without workers). */
export function loadedClients(): { layout: FindingsClient | null; findings: FindingsClient | null } {
  return { layout: layoutsNow, findings: sharedNow };
}

/**
 * The page's layout client: a worker of its own running the same module, so
 * that a roll's timeline never waits behind the slower credit rules. Null
 * where workers cannot be made.
 */
export function pageLayoutClient(): Promise<FindingsClient | null> {
  if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") return Promise.resolve(null);
  layouts ??= import("./findingsWorkerFactory").then(
    (m) => (layoutsNow = createFindingsClient(() => m.makeFindingsWorker("layout"))),
    () => null,
  );
  return layouts;
}

/** The page's findings client, or null where workers cannot be made (the tests' Node and jsdom). */
export function pageFindingsClient(): Promise<FindingsClient | null> {
  if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") return Promise.resolve(null);
  shared ??= import("./findingsWorkerFactory").then(
    (m) => (sharedNow = createFindingsClient(m.makeFindingsWorker)),
    () => null,
  );
  return shared;
}
