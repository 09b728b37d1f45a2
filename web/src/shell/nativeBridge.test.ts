import { afterEach, describe, expect, it, vi } from "vitest";
import { bytesToBase64, nativeBridge } from "./nativeBridge";

type Sent = { name: string; init: RequestInit };
function fakeHost(reply: (name: string) => Response): Sent[] {
  const sent: Sent[] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const name = decodeURIComponent(url.slice("/ipc/".length));
    sent.push({ name, init });
    return reply(name);
  });
  return sent;
}
const json = (v: unknown) => new Response(JSON.stringify(v), { headers: { "Content-Type": "application/json" } });

afterEach(() => vi.unstubAllGlobals());

describe("bytesToBase64", () => {
  it.each([
    [[], ""],
    [[0], "AA=="],
    [[255, 254], "//4="],
    [[77, 97, 110], "TWFu"],
  ])("%j", (bytes, text) => expect(bytesToBase64(new Uint8Array(bytes))).toBe(text));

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
      outDir: "/out", basename: "roll", width: 64, height: 36, fpsNum: 24000, fpsDen: 1001,
      formats: ["png"], timecode: null, frames: null,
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
