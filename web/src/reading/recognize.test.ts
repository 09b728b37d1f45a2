import { afterEach, describe, expect, it, vi } from "vitest";
import { recognizeText } from "./recognize";

afterEach(() => vi.unstubAllGlobals());

function fakeHost(reply: () => Response) {
  const sent: { name: string; body: unknown }[] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    sent.push({ name: decodeURIComponent(url.slice("/ipc/".length)), body: JSON.parse(String(init.body)) });
    return reply();
  });
  return sent;
}

describe("recognizeText", () => {
  it.each([
    ["image", false],
    ["pdf", true],
  ] as const)("sends a %s's bytes as base64 with pdf %s", async (kind, pdf) => {
    const page = { width: 612, height: 792, items: [{ str: "Gaffer", x: 72, y: 90, w: 40, h: 10 }] };
    const sent = fakeHost(
      () => new Response(JSON.stringify([page]), { headers: { "Content-Type": "application/json" } }),
    );
    await expect(recognizeText(new Uint8Array([0x89, 0x50, 0x4e]), kind)).resolves.toEqual([page]);
    expect(sent).toEqual([{ name: "recognize_text", body: { b64: "iVBO", pdf } }]);
  });

  it("rejects with the host's text", async () => {
    fakeHost(() => new Response("This picture could not be opened.", { status: 500 }));
    await expect(recognizeText(new Uint8Array([1]), "image")).rejects.toBe("This picture could not be opened.");
  });
});
