import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, ipcUrl } from "./invoke";

type Seen = { url: string; init: RequestInit };

function fakeFetch(reply: () => Response): Seen[] {
  const seen: Seen[] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    seen.push({ url, init });
    return reply();
  });
  return seen;
}

afterEach(() => vi.unstubAllGlobals());

describe("invoke", () => {
  it("posts JSON arguments and resolves with the JSON answer", async () => {
    const seen = fakeFetch(() => new Response('{"a":1}', { headers: { "Content-Type": "application/json" } }));
    await expect(invoke("save_project", { id: "p1", json: "{}" })).resolves.toEqual({ a: 1 });
    expect(seen[0].url).toBe("/ipc/save_project");
    expect(seen[0].init.body).toBe('{"id":"p1","json":"{}"}');
    expect((seen[0].init.headers as Record<string, string>)["Content-Type"]).toBe("application/json");
  });

  it("resolves null for an empty JSON answer and raw bytes as an ArrayBuffer", async () => {
    fakeFetch(() => new Response("null", { headers: { "Content-Type": "application/json" } }));
    await expect(invoke("app_ready")).resolves.toBeNull();
    fakeFetch(
      () => new Response(new Uint8Array([1, 2, 3]), { headers: { "Content-Type": "application/octet-stream" } }),
    );
    const bytes = await invoke<ArrayBuffer>("read_file", { path: "/x" });
    expect([...new Uint8Array(bytes)]).toEqual([1, 2, 3]);
  });

  it("rejects with the host's plain error text", async () => {
    fakeFetch(() => new Response("Command nope not found", { status: 404 }));
    await expect(invoke("nope")).rejects.toBe("Command nope not found");
  });

  it("sends raw bodies with their string headers, turning a Blob into bytes first", async () => {
    const seen = fakeFetch(() => new Response('"x.png"', { headers: { "Content-Type": "application/json" } }));
    await invoke("asset_put", new Blob([new Uint8Array([9, 8])]), { headers: { ext: "png" } });
    const init = seen[0].init;
    expect(init.body).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(init.body as ArrayBuffer)]).toEqual([9, 8]);
    expect(init.headers).toMatchObject({ ext: "png", "Content-Type": "application/octet-stream" });
  });

  it("posts in the very turn it is called, raw bytes as they are", async () => {
    const seen = fakeFetch(() => new Response("null", { headers: { "Content-Type": "application/json" } }));
    const bytes = new Uint8Array([1, 2, 3]);
    const sent = [invoke("write_frame", bytes, { headers: { index: "0" } }), invoke("app_ready")];
    // Nothing awaited yet: a caller busy drawing the next frame must not hold the requests back.
    expect(seen.map((s) => s.url)).toEqual(["/ipc/write_frame", "/ipc/app_ready"]);
    expect(seen[0].init.body).toBe(bytes);
    await Promise.all(sent);
  });

  it("encodes shell operation names into the path", () => {
    expect(ipcUrl("plugin:process|exit")).toBe("/ipc/plugin%3Aprocess%7Cexit");
  });
});
