import { describe, expect, it, vi } from "vitest";
import { createWorkerPool, serveRequests, warmRequest } from "./workerPool";

/** Workers that answer each request with their own name and the request. */
function fakeWorkers() {
  const made: string[] = [];
  const ended: string[] = [];
  const make = (name: string) => {
    made.push(name);
    const worker = {
      onmessage: null as ((e: MessageEvent) => void) | null,
      onerror: null,
      postMessage(request: unknown) {
        queueMicrotask(() => worker.onmessage?.({ data: { ok: `${name}:${request}` } } as MessageEvent));
      },
      terminate: () => void ended.push(name),
    };
    return worker as unknown as Worker;
  };
  return { make, made, ended };
}

describe("createWorkerPool", () => {
  it("starts a worker ahead that the next ask takes, none while one is free, and ends it unasked", async () => {
    const w = fakeWorkers();
    const pool = createWorkerPool<string, string>(w.make, "reading", 1000);
    pool.prestart();
    pool.prestart();
    expect(w.made).toEqual(["reading-0"]);
    expect(await pool.ask("a")).toBe("reading-0:a");
    expect(await Promise.all([pool.ask("b"), pool.ask("c")])).toEqual(["reading-0:b", "reading-1:c"]);
    pool.close();
    expect(w.ended.sort()).toEqual(["reading-0", "reading-1"]);

    const unasked = fakeWorkers();
    const idle = createWorkerPool<string, string>(unasked.make, "reading", 1000);
    idle.prestart();
    idle.close();
    expect(unasked.ended).toEqual(["reading-0"]);
  });
});

describe("serveRequests", () => {
  it("runs the warm-up on a warm request and answers it even when it fails, then serves requests", async () => {
    for (const warmUp of [() => "warmed", () => Promise.reject(new Error("no sample"))]) {
      const posted: unknown[] = [];
      const scope = { onmessage: null as unknown, postMessage: (m: unknown) => void posted.push(m) };
      const ran = vi.fn(warmUp);
      serveRequests<string, string>(scope, (q) => q.toUpperCase(), ran);
      const send = (data: unknown) => (scope.onmessage as (e: MessageEvent) => Promise<void>)({ data } as MessageEvent);
      await send(warmRequest);
      await send("gaffer");
      expect(ran).toHaveBeenCalledTimes(1);
      expect(posted).toEqual([{ warmed: true }, { ok: "GAFFER" }]);
    }
  });
});
