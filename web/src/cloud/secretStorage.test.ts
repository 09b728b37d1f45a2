import { afterEach, describe, expect, it, vi } from "vitest";

type Sent = { name: string; body: unknown };

// A host stand-in at the ipc boundary: a keyring that answers, or the memory fallback.
function host(persistent: boolean): Sent[] {
  const sent: Sent[] = [];
  const kept = new Map<string, string>();
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const name = decodeURIComponent(url.replace("/ipc/", ""));
    const body = JSON.parse(String(init.body)) as { key: string; value?: string | null };
    sent.push({ name, body });
    let answer: unknown = { persistent };
    if (name === "secret_read") answer = { persistent, value: kept.get(body.key) ?? null };
    else if (body.value == null) kept.delete(body.key);
    else kept.set(body.key, body.value);
    return new Response(JSON.stringify(answer), { headers: { "Content-Type": "application/json" } });
  });
  return sent;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe("keyringStorage", () => {
  it("stores, reads back and removes the session through the two host commands", async () => {
    const sent = host(true);
    const { keyringStorage, keyringPersistent } = await import("./secretStorage");
    expect(keyringPersistent()).toBeNull();
    expect(await keyringStorage.getItem("sb-x-auth-token")).toBeNull();
    await keyringStorage.setItem("sb-x-auth-token", '{"user":{"id":"u1"}}');
    expect(await keyringStorage.getItem("sb-x-auth-token")).toBe('{"user":{"id":"u1"}}');
    await keyringStorage.removeItem("sb-x-auth-token");
    expect(await keyringStorage.getItem("sb-x-auth-token")).toBeNull();
    expect(keyringPersistent()).toBe(true);
    expect(sent.map((s) => [s.name, s.body])).toEqual([
      ["secret_read", { key: "sb-x-auth-token" }],
      ["secret_write", { key: "sb-x-auth-token", value: '{"user":{"id":"u1"}}' }],
      ["secret_read", { key: "sb-x-auth-token" }],
      ["secret_write", { key: "sb-x-auth-token", value: null }],
      ["secret_read", { key: "sb-x-auth-token" }],
    ]);
  });

  it("reports the memory fallback once the host answers without a keyring", async () => {
    host(false);
    const { keyringStorage, keyringPersistent } = await import("./secretStorage");
    await keyringStorage.setItem("k", "v");
    expect(keyringPersistent()).toBe(false);
    expect(await keyringStorage.getItem("k")).toBe("v");
  });

  it("passes a host failure through unchanged", async () => {
    vi.stubGlobal("fetch", async () => new Response("invalid secret key", { status: 500 }));
    const { keyringStorage } = await import("./secretStorage");
    await expect(keyringStorage.getItem("")).rejects.toBe("invalid secret key");
  });
});
