import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { spareWorker } from "./spareWorker";
import { warmRequest } from "./workerPool";

/** Workers that answer their warm-up when told to, or fail to start. */
function fakeWorkers(fails = false) {
  const made: { name: string; posted: unknown[]; ended: boolean; answer(): void }[] = [];
  const make = () => {
    const record = { name: `spare-${made.length}`, posted: [] as unknown[], ended: false, answer: () => {} };
    const worker = {
      onmessage: null as ((e: MessageEvent) => void) | null,
      onerror: null as ((e: ErrorEvent) => void) | null,
      postMessage: (m: unknown) => void record.posted.push(m),
      terminate: () => void (record.ended = true),
    };
    record.answer = () =>
      fails
        ? worker.onerror?.({ preventDefault() {} } as ErrorEvent)
        : worker.onmessage?.({ data: { warmed: true } } as MessageEvent);
    made.push(record);
    return worker as unknown as Worker;
  };
  return { make, made };
}

describe("spareWorker", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it("hands out one spare, only once it has answered its warm-up, and leaves its replies to the taker", async () => {
    const w = fakeWorkers();
    const spare = spareWorker(w.make, 1000);
    const settled = spare.keep();
    spare.keep();
    expect(w.made.map((m) => m.posted)).toEqual([[warmRequest]]);
    expect(spare.take()).toBeUndefined();
    w.made[0].answer();
    await settled;
    const taken = spare.take()!;
    expect(taken).toBeDefined();
    expect(taken.onmessage).toBeNull();
    expect(spare.take()).toBeUndefined();
    vi.advanceTimersByTime(5000);
    expect(w.made[0].ended).toBe(false);
  });

  it("ends a spare no read takes in time, and one that fails to start; the next keep starts afresh", async () => {
    const w = fakeWorkers();
    const spare = spareWorker(w.make, 1000);
    spare.keep();
    w.made[0].answer();
    vi.advanceTimersByTime(1000);
    expect(w.made[0].ended).toBe(true);
    expect(spare.take()).toBeUndefined();

    const broken = fakeWorkers(true);
    const failing = spareWorker(broken.make, 1000);
    const settled = failing.keep();
    broken.made[0].answer();
    await settled;
    expect(broken.made[0].ended).toBe(true);
    expect(failing.take()).toBeUndefined();
    failing.keep();
    expect(broken.made).toHaveLength(2);
    failing.end();
    expect(broken.made[1].ended).toBe(true);
  });
});
