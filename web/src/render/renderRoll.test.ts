import type { Roll } from "../model";
import type { Timeline } from "../layout/timeline";
import { isBusy, isRendering } from "../shell/busy";
import {
  createRenderRoll,
  fpsToRational,
  previewSize,
  RenderCancelled,
  type RenderBridge,
  type RenderDeps,
  type RenderProgress,
} from "./renderRoll";
import type { DrawnFrame } from "./frameWire";

describe("fpsToRational", () => {
  it.each([
    [23.976, 24000, 1001],
    [24000 / 1001, 24000, 1001],
    [29.97, 30000, 1001],
    [30000 / 1001, 30000, 1001],
    [47.952, 48000, 1001],
    [59.94, 60000, 1001],
    [24, 24, 1],
    [25, 25, 1],
    [60, 60, 1],
    [25.0000001, 25, 1],
    [12.5, 12500, 1000],
    [23.9764, 24000, 1001],
  ])("%s fps is %i/%i", (fps, num, den) => {
    expect(fpsToRational(fps)).toEqual({ fpsNum: num, fpsDen: den });
  });
});

describe("previewSize", () => {
  it.each([
    [1000, 500, 1000, 500],
    [3840, 2160, 1280, 720],
    [1920, 1080, 1280, 720],
    [4096, 1, 1280, 1],
  ])("%ix%i previews at %ix%i", (w, h, pw, ph) => {
    expect(previewSize(w, h)).toEqual({ width: pw, height: ph });
  });
});

// ------------------------------------------------------------------ fakes

interface Call {
  name: string;
  args: unknown[];
}

function deferred<T = unknown>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

interface Fake {
  deps: RenderDeps;
  calls: Call[];
  /** Events in order: draws, write starts and ends. */
  log: string[];
  clock: { t: number };
  ticks: Set<() => void>;
  bridge: RenderBridge;
  writesInFlight: { max: number };
  closed: { previews: number };
}

const roll = (fps = 24, width = 1920, height = 1080) => ({ config: { width, height, fps } }) as unknown as Roll;

function fake(
  frames: number,
  opts: {
    ready?: boolean;
    ensure?: () => Promise<unknown>;
    write?: (index: number) => Promise<unknown>;
    msPerFrame?: number;
  } = {},
): Fake {
  const calls: Call[] = [];
  const log: string[] = [];
  const clock = { t: 1000 };
  const ticks = new Set<() => void>();
  const writesInFlight = { max: 0 };
  const closed = { previews: 0 };
  let open = 0;
  const record =
    <T>(name: string, answer: (...a: never[]) => Promise<T>) =>
    (...args: unknown[]) => {
      calls.push({ name, args });
      return answer(...(args as never[]));
    };
  const bridge: RenderBridge = {
    ffmpegReady: record("ffmpeg_ready", async () => opts.ready ?? true),
    ensureFfmpeg: record("ensure_ffmpeg", opts.ensure ?? (async () => "/usr/bin/ffmpeg")),
    cancelFfmpegDownload: record("cancel_ffmpeg_download", async () => null),
    beginExport: record(
      "begin_export",
      async (_o: string, _b: string, _w: number, _h: number, _n: number, _d: number, formats: string[]) => ({
        session: 7,
        paths: formats.map((f) => `/out/${f}`),
      }),
    ),
    writeFrame: record("write_frame", async (_s: number, index: number) => {
      open++;
      writesInFlight.max = Math.max(writesInFlight.max, open);
      log.push(`write ${index}`);
      try {
        await (opts.write ? opts.write(index) : Promise.resolve(null));
      } finally {
        open--;
        log.push(`wrote ${index}`);
      }
      return null;
    }),
    finishExport: record("finish_export", async () => ["/out/a.mov", "/out/a_dpx"]),
    abortExport: record("abort_export", async () => null),
  };
  let drawn = -1;
  const deps: RenderDeps = {
    bridge,
    now: () => clock.t,
    every(_ms, tick) {
      ticks.add(tick);
      return () => ticks.delete(tick);
    },
    loadFonts: async () => {
      log.push("fonts");
    },
    loadPictures: async () => {
      log.push("pictures");
      return new Map();
    },
    timeline: () => ({ totalDuration: frames / 24, fps: 24 }) as Timeline,
    draw: (_ctx, _t, frame) => {
      drawn = frame;
      clock.t += opts.msPerFrame ?? 50;
      log.push(`draw ${frame}`);
    },
    frameSurface: (w, h) => ({
      context: {} as never,
      image: {} as never,
      pixels: () => new Uint8ClampedArray(w * h * 0 + 4).fill(drawn & 255),
    }),
    previewSurface: () => {
      let shown = -1;
      return {
        show: () => {
          shown = drawn;
        },
        png: async () => ({ frame: shown }) as unknown as Blob,
        close: () => {
          closed.previews++;
        },
      };
    },
  };
  return { deps, calls, log, clock, ticks, bridge, writesInFlight, closed };
}

const names = (f: Fake) => f.calls.map((c) => c.name);
const previewFrame = (p: RenderProgress) => (p.preview as unknown as { frame: number } | undefined)?.frame;

// ------------------------------------------------------------------ driver

describe("renderRoll", () => {
  it("streams every frame in order with three writes in flight while the next frame is drawn", async () => {
    const gates = Array.from({ length: 6 }, () => deferred());
    const f = fake(6, { write: (i) => gates[i].promise });
    const run = createRenderRoll(f.deps)(
      roll(29.97),
      "/out",
      "a",
      ["prores4444", "dpx"],
      undefined,
      undefined,
      "01:00:00:00",
    );
    // Frames 1 and 2 go while frame 0's write is still out, and frame 3 is drawn; it waits for frame 0.
    await vi.waitFor(() => expect(f.log).toContain("draw 3"));
    expect(f.log).toContain("write 2");
    expect(f.log).not.toContain("wrote 0");
    expect(f.log).not.toContain("write 3");
    for (const g of gates) {
      g.resolve(null);
      await new Promise((r) => setTimeout(r, 0));
    }
    const out = await run;
    expect(out).toEqual([
      { format: "prores4444", path: "/out/a.mov" },
      { format: "dpx", path: "/out/a_dpx" },
    ]);
    expect(f.writesInFlight.max).toBe(3);
    const writes = f.calls.filter((c) => c.name === "write_frame").map((c) => c.args[1]);
    expect(writes).toEqual([0, 1, 2, 3, 4, 5]);
    expect(f.calls.find((c) => c.name === "begin_export")!.args).toEqual([
      "/out",
      "a",
      1920,
      1080,
      30000,
      1001,
      ["prores4444", "dpx"],
      "01:00:00:00",
      6,
      [],
    ]);
    expect(names(f)).toEqual(["ffmpeg_ready", "begin_export", ...writes.map(() => "write_frame"), "finish_export"]);
    expect(f.log.slice(0, 2)).toEqual(["fonts", "pictures"]);
  });

  it("asks the session for the scaled copies and answers their files after the formats'", async () => {
    const f = fake(2);
    const scaled = [{ basename: "a-540", width: 960, height: 540 }];
    const out = await createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"], undefined, undefined, null, scaled);
    expect(f.calls.find((c) => c.name === "begin_export")!.args.at(-1)).toEqual(scaled);
    expect(out).toEqual([
      { format: "h264", path: "/out/a.mov" },
      { format: "h264", path: "/out/a_dpx" },
    ]);
  });

  it("holds the busy gate and the render counter for the whole render, also when it fails", async () => {
    const seen: boolean[] = [];
    const f = fake(2);
    f.deps.loadFonts = async () => {
      seen.push(isBusy(), isRendering());
    };
    await createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"]);
    expect(seen).toEqual([true, true]);
    expect([isBusy(), isRendering()]).toEqual([false, false]);
    f.bridge.beginExport = async () => Promise.reject("A render is already running.");
    await expect(createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"])).rejects.toBe("A render is already running.");
    expect([isBusy(), isRendering()]).toEqual([false, false]);
    // Nothing began, so nothing is aborted; the preview's worker is let go either way.
    expect(names(f)).not.toContain("abort_export");
    expect(f.closed.previews).toBe(2);
  });

  it("reports progress with a preview at most every 200 ms and always the last frame's in the closing record", async () => {
    const f = fake(12, { msPerFrame: 90 });
    const progress: RenderProgress[] = [];
    await createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"], (p) => progress.push(p));
    const render = progress.filter((p) => p.phase === "render");
    expect(render.map((p) => p.frame)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
    expect(render.every((p) => p.total === 12)).toBe(true);
    // Frames 90 ms apart: a picture is taken at frames 0, 3, 6 and 9 (more than 200 ms
    // since the previous one) and at the last frame, and arrives with a later record.
    const withPreview = render.filter((p) => p.preview).map((p) => [p.frame, previewFrame(p)]);
    expect(withPreview.map(([, shown]) => shown)).toEqual([0, 3, 6, 9, 11]);
    expect(progress[progress.length - 1]).toEqual({ frame: 12, total: 12, phase: "finalize" });
    expect(progress.some((p) => p.phase === "encoder")).toBe(false);
  });

  it("takes no new picture while the previous one still converts, but always the last frame's", async () => {
    // The first picture converts until frame 6's write starts; the next one never ends.
    const first = deferred<void>();
    const f = fake(12, { msPerFrame: 90, write: async (i) => void (i === 6 && first.resolve()) });
    const progress: RenderProgress[] = [];
    const taken: number[] = [];
    const surface = f.deps.previewSurface;
    f.deps.previewSurface = (w, h) => {
      const s = surface(w, h);
      let conversions = 0;
      return {
        ...s,
        show: (image) => {
          // Taken while drawing the frame after the last one reported.
          taken.push(progress.filter((p) => p.phase === "render").length);
          s.show(image);
        },
        png: () => {
          const picture = s.png();
          const k = conversions++;
          if (k === 0) return first.promise.then(() => picture);
          if (k === 1) return new Promise<Blob>(() => {});
          return picture;
        },
      };
    };
    await createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"], (p) => progress.push(p));
    // 90 ms apart, pictures would be taken at frames 0, 3, 6 and 9 (and the last): frame
    // 0's holds the next back until it has arrived, after frame 6 went out.
    expect(taken).toHaveLength(3);
    expect([taken[0], taken[2]]).toEqual([0, 11]);
    expect(taken[1]).toBeGreaterThan(6);
    expect(taken[1]).toBeLessThan(11);
    expect(progress.filter((p) => p.phase === "render" && p.preview).map(previewFrame)).toEqual([0, 11]);
  });

  it("a last picture that is slow to convert is still in the closing record", async () => {
    const f = fake(5);
    const surface = f.deps.previewSurface;
    f.deps.previewSurface = (w, h) => {
      const s = surface(w, h);
      return { show: s.show, png: () => s.png().then((b) => new Promise<Blob>((r) => setTimeout(() => r(b), 5))) };
    };
    const progress: RenderProgress[] = [];
    await createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"], (p) => progress.push(p));
    const closing = progress.filter((p) => p.phase === "render").pop()!;
    expect([closing.frame, previewFrame(closing)]).toEqual([5, 4]);
  });

  it("downloads a missing encoder first, also for a render that needs none", async () => {
    const f = fake(1, { ready: false });
    const progress: RenderProgress[] = [];
    await createRenderRoll(f.deps)(roll(), "/out", "a", ["prores4444"], (p) => progress.push(p));
    expect(progress[0]).toEqual({ frame: 0, total: 0, phase: "encoder" });
    expect(names(f).slice(0, 3)).toEqual(["ffmpeg_ready", "ensure_ffmpeg", "begin_export"]);
    expect(f.ticks.size).toBe(0);
  });

  it("cancelling during the download stops it at the next poll and ends without a begin", async () => {
    const download = deferred();
    const f = fake(1, { ready: false, ensure: () => download.promise });
    let cancelled = false;
    const run = createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"], undefined, () => cancelled);
    await vi.waitFor(() => expect(f.ticks.size).toBe(1));
    for (const t of f.ticks) t();
    expect(names(f)).not.toContain("cancel_ffmpeg_download");
    cancelled = true;
    for (const t of f.ticks) t();
    expect(names(f)).toContain("cancel_ffmpeg_download");
    download.reject("The encoder download was cancelled.");
    const err = await run.catch((e) => e);
    expect(err).toBeInstanceOf(RenderCancelled);
    expect(err.message).toBe("Render canceled.");
    expect(err.name).toBe("RenderCancelled");
    expect(names(f)).not.toContain("begin_export");
    expect(f.ticks.size).toBe(0);
  });

  it("a cancel that lands after the install finished still cancels", async () => {
    let cancelled = false;
    const f = fake(1, { ready: false, ensure: async () => ((cancelled = true), "/usr/bin/ffmpeg") });
    await expect(
      createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"], undefined, () => cancelled),
    ).rejects.toBeInstanceOf(RenderCancelled);
    expect(names(f)).not.toContain("begin_export");
  });

  it("a failed download passes its text on", async () => {
    const f = fake(1, { ready: false, ensure: () => Promise.reject("The encoder could not be downloaded.") });
    await expect(createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"])).rejects.toBe(
      "The encoder could not be downloaded.",
    );
  });

  it("a write that fails at frame 50 is thrown before frame 53 goes, then the session is aborted", async () => {
    const f = fake(80, {
      write: async (i) => (i === 50 ? Promise.reject("ffmpeg stopped during frame 50:\nbroken pipe") : null),
    });
    await expect(createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"])).rejects.toBe(
      "ffmpeg stopped during frame 50:\nbroken pipe",
    );
    const writes = f.calls.filter((c) => c.name === "write_frame").map((c) => c.args[1]);
    expect(writes[writes.length - 1]).toBe(52);
    expect(f.log).toContain("draw 53");
    expect(names(f).slice(-1)).toEqual(["abort_export"]);
    expect(f.calls[f.calls.length - 1].args).toEqual([7]);
    expect(f.closed.previews).toBe(1);
  });

  it("frames drawn off the page are asked for ahead and sent in order; their pictures are shown", async () => {
    const f = fake(8);
    const asked: number[] = [];
    const sent = () => f.calls.filter((c) => c.name === "write_frame").map((c) => c.args[1]);
    const frames = Array.from({ length: 8 }, () => deferred<DrawnFrame>());
    let closedSource = 0;
    let closedThreads = 0;
    const shown: unknown[] = [];
    f.deps.previewSurface = () => ({ show: (p) => shown.push(p), png: async () => new Blob() });
    f.deps.frameThreads = async () => ({
      frames: () => ({
        ahead: 3,
        frame: (index, wantPicture) => {
          asked.push(index);
          wantPicture();
          return frames[index].promise;
        },
        close: () => closedSource++,
      }),
      close: () => closedThreads++,
    });
    const progress: RenderProgress[] = [];
    const run = createRenderRoll(f.deps)(roll(), "/out", "a", ["dpx"], (p) => progress.push(p));
    await vi.waitFor(() => expect(asked).toEqual([0, 1, 2, 3]));
    // Frame 1 came first: nothing goes before frame 0.
    frames[1].resolve({ bytes: new Uint8ClampedArray(4) });
    await new Promise((r) => setTimeout(r, 0));
    expect(sent()).toEqual([]);
    const picture = { width: 1, height: 1, data: new Uint8ClampedArray(4) } as unknown as ImageData;
    frames[0].resolve({ bytes: new Uint8ClampedArray(4), picture });
    await vi.waitFor(() => expect(sent()).toEqual([0, 1]));
    expect(asked).toEqual([0, 1, 2, 3, 4, 5]);
    for (const d of frames.slice(2)) d.resolve({ bytes: new Uint8ClampedArray(4) });
    await run;
    expect(sent()).toEqual([0, 1, 2, 3, 4, 5, 6, 7]);
    expect([closedSource, closedThreads]).toEqual([1, 1]);
    expect(shown).toEqual([picture]);
    expect(progress.filter((p) => p.phase === "render" && p.preview).length).toBeGreaterThan(0);
  });

  it("a frame that fails to draw off the page ends the render with its text and aborts the session", async () => {
    const f = fake(6);
    f.deps.frameThreads = async () => ({
      frames: () => ({
        ahead: 2,
        frame: async (index) =>
          index === 3
            ? Promise.reject(new Error("render: a drawing worker stopped"))
            : { bytes: new Uint8ClampedArray(4) },
        close: () => {},
      }),
      close: () => {},
    });
    await expect(createRenderRoll(f.deps)(roll(), "/out", "a", ["dpx"])).rejects.toThrow(
      "render: a drawing worker stopped",
    );
    expect(f.calls.filter((c) => c.name === "write_frame").map((c) => c.args[1])).toEqual([0, 1, 2]);
    expect(names(f).slice(-1)).toEqual(["abort_export"]);
  });

  it("the drawing threads start before the encoder check, and are let go when the render fails before its frames", async () => {
    for (const fails of [false, true]) {
      const f = fake(2);
      const order: string[] = [];
      const ready = f.bridge.ffmpegReady;
      f.bridge.ffmpegReady = () => {
        order.push("encoder check");
        return ready();
      };
      if (fails) f.deps.loadFonts = async () => Promise.reject(new Error("render: no fonts"));
      f.deps.frameThreads = async () => {
        order.push("threads started");
        return {
          // They cannot take this roll: the page draws it.
          frames: () => null,
          close: () => order.push("threads let go"),
        };
      };
      const run = createRenderRoll(f.deps)(roll(), "/out", "a", ["dpx"]);
      if (fails) await expect(run).rejects.toThrow("render: no fonts");
      else await run;
      expect(order).toEqual(["threads started", "encoder check", "threads let go"]);
      if (!fails) expect(f.log).toContain("draw 1");
    }
  });

  it("a cancel during the frames ends at the next frame, waits for the write out and aborts", async () => {
    let drawn = 0;
    const f = fake(40);
    const draw = f.deps.draw;
    f.deps.draw = (...a) => {
      drawn++;
      draw(...a);
    };
    const err = await createRenderRoll(f.deps)(roll(), "/out", "a", ["dpx"], undefined, () => drawn > 10).catch(
      (e) => e,
    );
    expect(err).toBeInstanceOf(RenderCancelled);
    const writes = f.calls.filter((c) => c.name === "write_frame").map((c) => c.args[1]);
    expect(writes).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    // The last write had ended before the abort went.
    expect(f.log[f.log.length - 1]).toBe("wrote 9");
    expect(names(f).slice(-1)).toEqual(["abort_export"]);
    expect(names(f)).not.toContain("finish_export");
  });

  it("a failing finish is aborted and its text passed on; a failing abort does not hide it", async () => {
    const f = fake(2);
    f.bridge.finishExport = async () => Promise.reject("ffmpeg failed:\nno space left on device");
    f.bridge.abortExport = async () => Promise.reject("abort");
    await expect(createRenderRoll(f.deps)(roll(), "/out", "a", ["h264"])).rejects.toBe(
      "ffmpeg failed:\nno space left on device",
    );
  });
});
