import { afterEach, describe, expect, it, vi } from "vitest";
import {
  base64ToBytes,
  bytesToBase64,
  frameSliceBytes,
  frameSliceCount,
  maxFrameSlices,
  nativeBridge,
} from "./nativeBridge";

type Sent = { name: string; init: RequestInit };
function fakeHost(reply: (name: string, init: RequestInit) => Response | Promise<Response>): Sent[] {
  const sent: Sent[] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const name = decodeURIComponent(url.slice("/ipc/".length));
    sent.push({ name, init });
    return reply(name, init);
  });
  return sent;
}
const json = (v: unknown) => new Response(JSON.stringify(v), { headers: { "Content-Type": "application/json" } });

afterEach(() => vi.unstubAllGlobals());

describe("base64 both ways", () => {
  it.each([
    [[], ""],
    [[0], "AA=="],
    [[255, 254], "//4="],
    [[77, 97, 110], "TWFu"],
    [[0, 1, 2, 255], "AAEC/w=="],
  ])("%j", (bytes, text) => {
    expect(bytesToBase64(new Uint8Array(bytes))).toBe(text);
    expect([...base64ToBytes(text)]).toEqual(bytes);
  });

  it("gives the same text across slice boundaries as in one piece", () => {
    const big = new Uint8Array(32768 * 2 + 5).map((_, i) => (i * 31) & 255);
    expect(bytesToBase64(big)).toBe(Buffer.from(big).toString("base64"));
  });
});

describe("nativeBridge", () => {
  it("maps positional arguments to argument objects, nulls by default", async () => {
    const sent = fakeHost(() => json({ session: 1, paths: [] }));
    await nativeBridge.beginExport("/out", "roll", 64, 36, 24000, 1001, ["png"]);
    expect(sent[0].name).toBe("begin_export");
    expect(JSON.parse(String(sent[0].init.body))).toEqual({
      outDir: "/out",
      basename: "roll",
      width: 64,
      height: 36,
      fpsNum: 24000,
      fpsDen: 1001,
      formats: ["png"],
      timecode: null,
      frames: null,
    });
  });

  it("sends frames raw with decimal headers and base64 inside JSON elsewhere", async () => {
    const sent = fakeHost(() => json(null));
    await nativeBridge.writeFrame(7, 12, new Uint8Array([1, 2, 3, 4]));
    expect(sent[0].name).toBe("write_frame");
    expect(sent[0].init.headers).toMatchObject({ index: "12", session: "7" });
    expect([...new Uint8Array(sent[0].init.body as ArrayBuffer)]).toEqual([1, 2, 3, 4]);
    await nativeBridge.writeBytes("/tmp/x", new Uint8Array([0]));
    expect(JSON.parse(String(sent[1].init.body))).toEqual({ path: "/tmp/x", b64: "AA==" });
  });

  it("sends a large frame as slices in place, together, and fails with a slice's text once all have settled", async () => {
    const length = 5 * frameSliceBytes + 3;
    expect(frameSliceCount(length)).toBe(5);
    expect(frameSliceCount(frameSliceBytes - 1)).toBe(1);
    expect(frameSliceCount(100 * frameSliceBytes)).toBe(maxFrameSlices);
    const frame = new Uint8Array(length);
    for (let i = 0; i < length; i++) frame[i] = i % 251;
    let open = 0;
    let most = 0;
    const settle: (() => void)[] = [];
    const sent = fakeHost(async (_name, init) => {
      open++;
      most = Math.max(most, open);
      await new Promise<void>((r) => settle.push(r));
      open--;
      const h = init.headers as Record<string, string>;
      return h.slice === "4" ? new Response("ffmpeg stopped during frame 8:\nbroken", { status: 400 }) : json(null);
    });
    const writing = nativeBridge.writeFrame(3, 9, frame);
    expect(sent).toHaveLength(5); // all out before the caller's next step
    let done = false;
    writing.catch(() => {}).finally(() => (done = true));
    await vi.waitFor(() => expect(settle.length).toBe(5));
    for (const s of settle.splice(0, 4).reverse()) s(); // slice 4 still out
    await new Promise((r) => setTimeout(r, 10));
    expect(done).toBe(false);
    settle.splice(0).forEach((s) => s());
    await expect(writing).rejects.toBe("ffmpeg stopped during frame 8:\nbroken");
    expect(most).toBe(5);
    const back = new Uint8Array(length);
    const step = Math.ceil(length / 5);
    for (const { init } of sent) {
      const h = init.headers as Record<string, string>;
      expect(h).toMatchObject({ index: "9", session: "3", slices: "5" });
      back.set(new Uint8Array(init.body as ArrayBuffer), Number(h.slice) * step);
    }
    expect(Buffer.compare(back, frame)).toBe(0);
  });

  it("answers raw reads as byte arrays and passes failures through unchanged", async () => {
    fakeHost((name) =>
      name === "read_file"
        ? new Response(new Uint8Array([5, 6]), { headers: { "Content-Type": "application/octet-stream" } })
        : new Response("/x is not a file Orvane opens or saves.", { status: 400 }),
    );
    const bytes = await nativeBridge.readFile("/usr/share/dict/words");
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([5, 6]);
    await expect(nativeBridge.findNamedFiles("x")).rejects.toBe("/x is not a file Orvane opens or saves.");
  });
});
