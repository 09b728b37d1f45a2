import { describe, expect, it } from "vitest";
import type { Timeline } from "../layout/timeline";
import type { FaceSource } from "./fonts";
import { frameWorkers, startFrameWorkers } from "./frameClient";
import type { FrameReply, FrameRequest } from "./frameWire";
import { FakeWorker as TestWorker } from "./testWorker";

type FakeWorker = TestWorker<FrameRequest, FrameReply>;

const face = (family: string): FaceSource => ({ family, source: `url("app://host/${family}.woff2")`, descriptors: {} });

describe("startFrameWorkers", () => {
  it("sends the page's faces as each worker is made, and with the roll only the faces the page took on since", async () => {
    const workers: FakeWorker[] = [];
    const sheet = face("Barlow");
    const faces = [sheet];
    const threads = startFrameWorkers(
      () => {
        const w: FakeWorker = new TestWorker();
        workers.push(w);
        return w as unknown as Worker;
      },
      () => [...faces],
    )!;
    expect(workers).toHaveLength(frameWorkers);
    expect(workers.map((w) => w.sent)).toEqual(workers.map(() => [{ kind: "faces", faces: [sheet] }]));

    // The roll's own family is loaded after the workers started.
    const rolls = face("Roll Serif");
    faces.push(rolls);
    const timeline = { width: 4, height: 2 } as Timeline;
    const source = threads.frames(timeline, new Map(), { width: 2, height: 1 })!;
    for (const w of workers) {
      expect(w.sent[1]).toEqual({
        kind: "begin",
        timeline,
        pictures: [],
        faces: [rolls],
        small: { width: 2, height: 1 },
      });
    }

    const zero = source.frame(0, () => false);
    const one = source.frame(1, () => true, 41);
    expect(workers.map((w) => w.sent.slice(2))).toEqual([
      [{ kind: "frame", index: 0, drawn: 0, picture: false }],
      [{ kind: "frame", index: 1, drawn: 41, picture: true }],
    ]);
    workers[1].reply({ index: 1, error: "render: no frames were begun" });
    workers[0].reply({ index: 0, bytes: new Uint8ClampedArray([7]) });
    expect([...(await zero).bytes]).toEqual([7]);
    await expect(one).rejects.toThrow("render: no frames were begun");

    // Letting go stops the workers and fails what is still asked for.
    const two = source.frame(2, () => false);
    threads.close();
    await expect(two).rejects.toThrow("render: the drawing workers were let go");
    expect(workers.every((w) => w.terminated)).toBe(true);
  });

  it("is null where no worker can be made", () => {
    const threads = startFrameWorkers(
      () => {
        throw new Error("no workers here");
      },
      () => [],
    );
    expect(threads).toBeNull();
  });
});
