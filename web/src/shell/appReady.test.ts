import { createAppReady } from "./appReady";

describe("the ready signal", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("is sent once, by the first caller or the fallback timer", async () => {
    const send = vi.fn(async () => null);
    const ready = createAppReady(send, () => true);
    ready.armAppReadyTimer();
    ready.armAppReadyTimer();
    vi.advanceTimersByTime(3999);
    expect(send).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(send).toHaveBeenCalledTimes(1);
    ready.signalAppReady();
    expect(send).toHaveBeenCalledTimes(1);
  });

  it("ignores a failure and is never sent outside the desktop window", () => {
    const failing = createAppReady(
      vi.fn(async () => Promise.reject("gone")),
      () => true,
    );
    expect(() => failing.signalAppReady()).not.toThrow();
    const send = vi.fn(async () => null);
    const outside = createAppReady(send, () => false);
    outside.armAppReadyTimer();
    vi.advanceTimersByTime(5000);
    outside.signalAppReady();
    expect(send).not.toHaveBeenCalled();
  });
});
