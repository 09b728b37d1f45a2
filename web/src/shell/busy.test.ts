import { createBusyGate, createRenderCounter } from "./busy";

describe("busy gate", () => {
  it("tells subscribers only when it goes busy and when it is idle again; whenIdle waits for every holder", async () => {
    const gate = createBusyGate();
    const heard: string[] = [];
    const off = gate.subscribeBusy(() => heard.push(gate.isBusy() ? "busy" : "idle"));
    expect(gate.isBusy()).toBe(false);
    const a = gate.holdBusy();
    const b = gate.holdBusy();
    let idle = false;
    const waited = gate.whenIdle().then(() => (idle = true));
    a();
    a(); // a second release of the same hold does nothing
    expect(gate.isBusy()).toBe(true);
    await Promise.resolve();
    expect(idle).toBe(false);
    b();
    await waited;
    expect(idle).toBe(true);
    expect(heard).toEqual(["busy", "idle"]);
    off();
    gate.holdBusy()();
    expect(heard).toEqual(["busy", "idle"]);
  });

  it("resolves whenIdle at once when nothing holds it", async () => {
    const gate = createBusyGate();
    let done = false;
    await gate.whenIdle().then(() => (done = true));
    expect(done).toBe(true);
  });

  it("runBusy holds the gate for the job and passes its result or failure through", async () => {
    const gate = createBusyGate();
    let during = false;
    expect(await gate.runBusy(async () => ((during = gate.isBusy()), 7))).toBe(7);
    expect(during).toBe(true);
    expect(gate.isBusy()).toBe(false);
    await expect(gate.runBusy(() => Promise.reject("write_frame: boom"))).rejects.toBe("write_frame: boom");
    expect(gate.isBusy()).toBe(false);
  });

  it("a subscriber that throws does not leave the gate held", () => {
    const gate = createBusyGate();
    gate.subscribeBusy(() => {
      throw new Error("listener");
    });
    const release = gate.holdBusy();
    release();
    expect(gate.isBusy()).toBe(false);
  });
});

describe("render counter", () => {
  it("tells its subscribers of every change", () => {
    const counter = createRenderCounter();
    const seen: boolean[] = [];
    const off = counter.subscribeRendering(() => seen.push(counter.isRendering()));
    const a = counter.raise();
    const b = counter.raise();
    a();
    a();
    b();
    off();
    counter.raise();
    expect(seen).toEqual([true, true, true, false]);
  });
});
