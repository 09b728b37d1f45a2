import { describe, expect, it, vi } from "vitest";
import type { FaceSource } from "../render/fonts";
import { FakeWorker as TestWorker } from "../render/testWorker";
import { createBandFrames, relayed, withPageFallback, type BandFrames } from "./bandClient";
import { PreviewCancelled } from "./bandPreview";
import type { BandReply, BandRequest } from "./bandWire";

class FakeWorker extends TestWorker<BandRequest, BandReply> {
  draws() {
    return this.sent.filter((m): m is Extract<BandRequest, { kind: "draw" }> => m.kind === "draw");
  }
}

const box = { x: 1, y: 2, width: 30, height: 20 };
const pixels = () => ({ width: 30, height: 20, bytes: new Uint8ClampedArray(30 * 20 * 4) });

// The page puts a frame's pixels on a canvas of its own; Node has neither.
class FakeCanvas {
  put: unknown[] = [];
  constructor(
    public width: number,
    public height: number,
  ) {}
  getContext() {
    return { putImageData: (d: unknown) => this.put.push(d) };
  }
}
vi.stubGlobal("OffscreenCanvas", FakeCanvas);
vi.stubGlobal(
  "ImageData",
  class {
    constructor(
      public data: Uint8ClampedArray,
      public width: number,
      public height: number,
    ) {}
  },
);
const face = (family: string): FaceSource => ({
  family,
  source: `url("app://localhost/${family}.woff2")`,
  descriptors: {},
});

function setup(faces: FaceSource[] = [face("Barlow Condensed")]) {
  const workers: FakeWorker[] = [];
  const frames = createBandFrames(
    () => {
      const w = new FakeWorker();
      workers.push(w);
      return w as unknown as Worker;
    },
    () => faces,
  );
  return { frames, workers, last: () => workers[workers.length - 1] };
}

describe("the band's worker", () => {
  it("answers a drawing with its fitted frame, tells the timing first and fits it again for a new size", async () => {
    const { frames, last } = setup();
    const onTiming = vi.fn();
    const d = frames.draw("p1", { width: 300, height: 200 }, onTiming);
    const w = last();
    const [ask] = w.draws();
    expect(ask).toMatchObject({ id: "p1", width: 300, height: 200 });
    w.reply({ seq: ask.seq, timing: { duration: 90, fps: 24 } });
    expect(onTiming).toHaveBeenCalledWith({ duration: 90, fps: 24 });
    const frame = pixels();
    w.reply({ seq: ask.seq, frame, box });
    const first = await d.first;
    expect(first.box).toEqual(box);
    const shown = first.image as unknown as FakeCanvas;
    expect(shown.put).toEqual([{ data: frame.bytes, width: 30, height: 20 }]);
    first.done();
    expect(shown.width).toBe(0);

    const again = d.refit({ width: 600, height: 400 });
    const fit = w.sent.at(-1) as Extract<BandRequest, { kind: "fit" }>;
    expect(fit).toMatchObject({ kind: "fit", of: ask.seq, width: 600, height: 400 });
    w.reply({ seq: fit.seq, error: "band preview: that frame is gone" });
    await expect(again).rejects.toThrow("that frame is gone");
  });

  it("rejects a drawing the worker could not make, and every drawing of a worker that stopped", async () => {
    const { frames, last } = setup();
    const a = frames.draw("bad", { width: 10, height: 10 }, () => {});
    const b = frames.draw("other", { width: 10, height: 10 }, () => {});
    const w = last();
    w.reply({ seq: w.draws()[0].seq, error: "Not a valid production file." });
    await expect(a.first).rejects.toThrow("Not a valid production file.");
    w.onerror?.({ message: "out of memory", preventDefault: () => {} } as ErrorEvent);
    await expect(b.first).rejects.toThrow("band preview: out of memory");
    expect(w.terminated).toBe(true);
    // The next drawing gets a new worker, and the faces again.
    frames.draw("p1", { width: 10, height: 10 }, () => {});
    expect(last()).not.toBe(w);
    expect(last().draws()[0].faces).toHaveLength(1);
  });

  it("lets the worker go once no drawing or hold needs it; a frame that comes late is dropped", async () => {
    const { frames, workers, last } = setup();
    const release = frames.hold();
    const w = last();
    expect(w.sent[0]).toMatchObject({ kind: "faces", faces: [face("Barlow Condensed")] });
    const d = frames.draw("p1", { width: 10, height: 10 }, () => {});
    expect(w.draws()[0].faces).toEqual([]);
    d.close();
    await expect(d.first).rejects.toBeInstanceOf(PreviewCancelled);
    expect(w.terminated).toBe(false);
    expect(() => w.reply({ seq: w.draws()[0].seq, frame: pixels(), box })).not.toThrow();
    release();
    release();
    expect(w.terminated).toBe(true);
    expect(workers).toHaveLength(1);
  });

  it("falls back to the page when no worker can be made", () => {
    const onPage = vi.fn(() => ({ first: Promise.resolve(null as never), refit: vi.fn(), close: vi.fn() }));
    const failing: BandFrames = {
      draw: () => {
        throw new Error("no workers here");
      },
      hold: () => {
        throw new Error("no workers here");
      },
    };
    const frames = withPageFallback(failing, { draw: onPage, hold: () => () => {} });
    frames.draw("p1", { width: 10, height: 10 }, () => {});
    expect(onPage).toHaveBeenCalledWith("p1", { width: 10, height: 10 }, expect.any(Function));
    expect(() => frames.hold()()).not.toThrow();
  });
});

describe("commands relayed for the worker", () => {
  it("sends the request on as the worker made it and hands back status, type and bytes", async () => {
    const send = vi.fn(
      async () =>
        new Response(new Uint8Array([1, 2, 3]), {
          status: 400,
          statusText: "Command Failed",
          headers: { "Content-Type": "text/plain; charset=utf-8" },
        }),
    );
    const ask = {
      relay: 7,
      path: "/ipc/read_project",
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: '{"id":"p1"}',
    };
    const a = await relayed(ask, send as unknown as typeof fetch);
    expect(send).toHaveBeenCalledWith("/ipc/read_project", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: '{"id":"p1"}',
    });
    expect(a).toMatchObject({ kind: "relayed", relay: 7, status: 400, statusText: "Command Failed" });
    expect("body" in a && [...new Uint8Array(a.body)]).toEqual([1, 2, 3]);
    expect("type" in a && a.type).toBe("text/plain; charset=utf-8");
  });

  it("answers a request that could not be sent with its error", async () => {
    const send = vi.fn(async () => {
      throw new TypeError("Load failed");
    });
    const a = await relayed(
      { relay: 1, path: "/ipc/asset_read", method: "POST", headers: {}, body: null },
      send as unknown as typeof fetch,
    );
    expect(a).toEqual({ kind: "relayed", relay: 1, error: "Load failed" });
  });
});
