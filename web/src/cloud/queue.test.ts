import { queueCloudWork, waitCloudQueue } from "./queue";

const deferred = () => {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
};

describe("the cloud queue of a production", () => {
  it("runs jobs one after another, past a failing one, apart from other productions", async () => {
    const order: string[] = [];
    const gate = deferred();
    const first = queueCloudWork("p", async () => {
      await gate.promise;
      order.push("first");
      throw new Error("lost");
    });
    const second = queueCloudWork("p", async () => (order.push("second"), 2));
    await queueCloudWork("q", async () => order.push("other production"));
    gate.resolve();
    await expect(first).rejects.toThrow("lost");
    expect(await second).toBe(2);
    expect(order).toEqual(["other production", "first", "second"]);
  });

  it("waits for work queued while it waits", async () => {
    const done: string[] = [];
    const gate = deferred();
    void queueCloudWork("w", async () => {
      await gate.promise;
      void queueCloudWork("w", async () => void done.push("later"));
      done.push("first");
    });
    const waiting = waitCloudQueue("w");
    gate.resolve();
    await waiting;
    expect(done).toEqual(["first", "later"]);
    await expect(waitCloudQueue("nothing queued")).resolves.toBeUndefined();
  });
});
