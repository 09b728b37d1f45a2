// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushPendingEdits, registerEditFlusher } from "./editFlusher";

describe("flushPendingEdits", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("fields commit first, then the registered flusher runs; a later registration replaces it", async () => {
    const order: string[] = [];
    const onCommit = () => order.push("commit");
    window.addEventListener("ov:commit-edits", onCommit);
    const offA = registerEditFlusher(async () => void order.push("a"));
    registerEditFlusher(async () => void order.push("b"));
    offA(); // no longer the registered one: leaves b in place
    const done = flushPendingEdits();
    await vi.advanceTimersByTimeAsync(50);
    await done;
    window.removeEventListener("ov:commit-edits", onCommit);
    expect(order).toEqual(["commit", "b"]);
  });

  it("a flusher that hangs or fails is not waited for beyond three seconds and never rejects", async () => {
    const off = registerEditFlusher(() => new Promise(() => {}));
    let settled = false;
    void flushPendingEdits().then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(3049);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
    off();
    registerEditFlusher(async () => {
      throw new Error("disk full");
    });
    const p = flushPendingEdits();
    await vi.advanceTimersByTimeAsync(50);
    await expect(p).resolves.toBeUndefined();
  });
});
