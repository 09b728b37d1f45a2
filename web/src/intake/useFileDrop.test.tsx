// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mount } from "../ui/testRender";
import { useFileDrop } from "./useFileDrop";

function dragEvent(type: string, files: File[] = [], prevented = false): Event {
  const e = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(e, "dataTransfer", {
    value: { types: ["Files"], items: files.map(() => ({ kind: "file" })), files },
  });
  if (prevented) e.preventDefault();
  return e;
}

function host() {
  const seen = { over: false, dropped: [] as string[][], hovers: 0 };
  function Host() {
    seen.over = useFileDrop(
      (files) => seen.dropped.push(files.map((f) => f.name)),
      true,
      () => void seen.hovers++,
    );
    return null;
  }
  return { seen, ...mount(<Host />) };
}

// The hover flag's timer runs on the test's clock, so a busy machine cannot stretch it.
const wait = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

describe("useFileDrop", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it("shows files hovering until 150 ms after the last drag-over, says when they start to, and hands on a drop", async () => {
    const { seen, unmount } = host();
    const over = dragEvent("dragover");
    act(() => void window.dispatchEvent(over));
    expect(seen.over).toBe(true);
    expect(over.defaultPrevented).toBe(true);
    await wait(100);
    act(() => void window.dispatchEvent(dragEvent("dragover")));
    await wait(100);
    expect(seen.over).toBe(true);
    await wait(100);
    expect(seen.over).toBe(false);
    expect(seen.hovers).toBe(1);
    act(() => void window.dispatchEvent(dragEvent("dragover")));
    expect(seen.hovers).toBe(2);
    act(
      () =>
        void window.dispatchEvent(dragEvent("drop", [new File(["b"], "call 10.pdf"), new File(["a"], "call 9.pdf")])),
    );
    expect(seen.over).toBe(false);
    await wait(0);
    expect(seen.dropped).toEqual([["call 9.pdf", "call 10.pdf"]]);
    unmount();
  });

  it("leaves events another handler took", async () => {
    const { seen, unmount } = host();
    act(() => void window.dispatchEvent(dragEvent("dragover")));
    act(() => void window.dispatchEvent(dragEvent("dragover", [], true)));
    expect(seen.over).toBe(false);
    act(() => void window.dispatchEvent(dragEvent("drop", [new File(["a"], "a.pdf")], true)));
    await wait(0);
    expect(seen.dropped).toEqual([]);
    unmount();
  });
});
