// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it } from "vitest";
import { emptyCrewRead } from "../reading/crew/read";
import type { IntakeReader } from "../reading/intakeReader";
import type { FileRead, IntakeFile } from "../reading/intakeTypes";
import { mount, settle, settleUntil } from "../ui/testRender";
import { useIntakeReading, type IntakeReading } from "./useIntakeReading";

const result = (name: string, id = `id-${name}`, error?: string): FileRead => ({
  id,
  name,
  kind: "csv",
  read: emptyCrewRead(),
  cached: false,
  ...(error ? { error } : {}),
});
const file = (name: string): IntakeFile => ({ name, bytes: new TextEncoder().encode(name) });

/** A reader whose reads finish when the test says so; one result per file, its id taken from the name before "#". */
function gatedReader() {
  const gates: (() => void)[] = [];
  const batches: string[][] = [];
  const reader: IntakeReader = {
    async read(files, progress = () => {}, signal) {
      batches.push(files.map((f) => f.name));
      const out: FileRead[] = [];
      for (const [i, f] of files.entries()) {
        if (signal?.aborted) break;
        await new Promise<void>((r) => gates.push(r));
        const [id, bad] = f.name.split("#");
        out.push(result(f.name, id, bad));
        progress(i + 1, files.length, f.name);
      }
      return out;
    },
  };
  const release = async (n = 1) => {
    for (let i = 0; i < n; i++) {
      await act(async () => {
        while (!gates.length) await new Promise((r) => setTimeout(r, 1));
        gates.shift()!();
      });
    }
  };
  return { reader, batches, release };
}

function host(reader: IntakeReader) {
  const hook: { current?: IntakeReading<string[]> } = {};
  function Host() {
    hook.current = useIntakeReading(reader, (reads) => reads.map((r) => r.name));
    return null;
  }
  const m = mount(<Host />);
  return { hook: () => hook.current!, unmount: m.unmount };
}

const untilReady = async (h: () => IntakeReading<string[]>) => {
  await settleUntil(() => h().state.phase === "ready");
  return h().state;
};

describe("useIntakeReading", () => {
  it("reads a batch, queues a drop made meanwhile, keeps one result per content and merges the good ones", async () => {
    const { reader, batches, release } = gatedReader();
    const { hook, unmount } = host(reader);
    act(() => hook().start([file("a"), file("b#Broken.")]));
    expect(hook().state).toEqual({ phase: "reading", done: 0, total: 2, name: "" });
    act(() => hook().start([file("a"), file("c")]));
    await release();
    expect(hook().state).toEqual({ phase: "reading", done: 1, total: 2, name: "a" });
    await release();
    // The queued drop starts as soon as the first batch is merged.
    for (let i = 0; i < 100 && batches.length < 2; i++) await act(() => new Promise((r) => setTimeout(r, 5)));
    expect(hook().state).toEqual({ phase: "reading", done: 0, total: 2, name: "" });
    await release(2);
    const second = await untilReady(hook);
    expect(batches).toEqual([
      ["a", "b#Broken."],
      ["a", "c"],
    ]);
    expect(second.phase === "ready" && second.results.map((r) => r.name)).toEqual(["a", "b#Broken.", "c"]);
    expect(second).toMatchObject({ merged: ["a", "c"] });
    expect(hook().fileFor("c")?.name).toBe("c");
    expect(hook().fileFor("b")).toBeUndefined();
    unmount();
  });

  it("after a cancel merges the files read so far, and after a reset forgets everything", async () => {
    const { reader, release } = gatedReader();
    const { hook, unmount } = host(reader);
    act(() => hook().start([file("a"), file("b"), file("c")]));
    await release();
    act(() => hook().cancel());
    await release();
    expect(await untilReady(hook)).toMatchObject({ merged: ["a", "b"] });
    act(() => hook().reset());
    expect(hook().state).toEqual({ phase: "idle" });
    expect(hook().fileFor("a")).toBeUndefined();
    unmount();
  });

  it("gives every file of a batch the could-not-start text when the reader fails", async () => {
    const failing: IntakeReader = { read: () => Promise.reject(new Error("no worker")) };
    const { hook, unmount } = host(failing);
    act(() => hook().start([file("x.pdf")]));
    await settle();
    expect(hook().state).toMatchObject({
      phase: "ready",
      merged: [],
      results: [{ id: "unread:x.pdf", name: "x.pdf", error: "Reading could not start (no worker)." }],
    });
    unmount();
  });
});
