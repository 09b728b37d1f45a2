import { afterEach, describe, expect, it, vi } from "vitest";
import { dispatchForTest } from "./events";
import { appWindow, dialogs, listen, menus, opener, subscribe } from "./services";

type Sent = { name: string; body: unknown };
function fakeShell(reply: (name: string, body: Record<string, unknown>) => Response): Sent[] {
  const sent: Sent[] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const name = decodeURIComponent(url.slice("/ipc/".length));
    const body = JSON.parse(String(init.body));
    sent.push({ name, body });
    return reply(name, body);
  });
  return sent;
}
const json = (v: unknown) => new Response(JSON.stringify(v), { headers: { "Content-Type": "application/json" } });

afterEach(() => vi.unstubAllGlobals());

describe("shell services", () => {
  it("name the operations and their arguments as the shell reads them", async () => {
    const sent = fakeShell(() => json(null));
    await appWindow.setSize(1280, 800);
    await appWindow.toggleMaximize();
    await dialogs.open({
      title: "Import production file",
      filters: [{ name: "Orvane production", extensions: ["orvane", "brackwen"] }],
    });
    await dialogs.message("This file could not be opened", { kind: "error" });
    await opener.revealItemInDir("/home/u/Desktop/roll.mov");
    await menus.create({ kind: "item", id: "open", text: "Open…", accelerator: "CmdOrCtrl+O" });
    expect(sent).toEqual([
      { name: "plugin:window|set_size", body: { width: 1280, height: 800 } },
      { name: "plugin:window|internal_toggle_maximize", body: {} },
      {
        name: "plugin:dialog|open",
        body: {
          title: "Import production file",
          filters: [{ name: "Orvane production", extensions: ["orvane", "brackwen"] }],
        },
      },
      { name: "plugin:dialog|message", body: { message: "This file could not be opened", kind: "error" } },
      { name: "plugin:opener|reveal_item_in_dir", body: { path: "/home/u/Desktop/roll.mov" } },
      { name: "plugin:menu|new", body: { kind: "item", id: "open", text: "Open…", accelerator: "CmdOrCtrl+O" } },
    ]);
  });

  it("reject with the shell's refusal text", async () => {
    fakeShell(() => new Response("Not allowed to open url file:///etc/passwd", { status: 400 }));
    await expect(opener.openUrl("file:///etc/passwd")).rejects.toBe("Not allowed to open url file:///etc/passwd");
  });

  it("listen delivers the shell's events until undone, and undoes locally when the shell refuses", async () => {
    const sent = fakeShell((name) => (name === "plugin:event|listen" ? json(4) : json(null)));
    const seen: unknown[] = [];
    const off = await listen("window://resized", (p) => seen.push(p));
    dispatchForTest("window://resized", { width: 10, height: 20 });
    await off();
    dispatchForTest("window://resized", { width: 30, height: 40 });
    expect(seen).toEqual([{ width: 10, height: 20 }]);
    expect(sent.at(-1)).toEqual({ name: "plugin:event|unlisten", body: { event: "window://resized", id: 4 } });

    fakeShell(() => new Response("Command plugin:event|listen not allowed by ACL", { status: 403 }));
    const missed: unknown[] = [];
    await expect(listen("window://close-requested", (p) => missed.push(p))).rejects.toBe(
      "Command plugin:event|listen not allowed by ACL",
    );
    dispatchForTest("window://close-requested", null);
    expect(missed).toEqual([]);
  });
});
describe("subscribing to a shell event from an effect", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("stopped before the shell confirmed it, leaves no listener behind and hears nothing", async () => {
    const calls: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      calls.push(decodeURIComponent(url));
      return new Response(url.includes("listen") && !url.includes("unlisten") ? "7" : "null");
    });
    const heard = vi.fn();
    const stop = subscribe("window://resized", heard);
    stop(); // strict mode's first cleanup, before the answer
    const again = subscribe("window://resized", heard);
    await new Promise((r) => setTimeout(r, 0));
    dispatchForTest("window://resized", {});
    expect(heard).toHaveBeenCalledTimes(1);
    expect(calls.filter((c) => c.endsWith("event|unlisten"))).toHaveLength(1);
    again();
    await new Promise((r) => setTimeout(r, 0));
    dispatchForTest("window://resized", {});
    expect(heard).toHaveBeenCalledTimes(1);
    expect(calls.filter((c) => c.endsWith("event|unlisten"))).toHaveLength(2);
  });
});
