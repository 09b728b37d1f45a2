// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { commitEditsEvent, registerEditFlusher } from "./edits";
import { ipcUrl } from "./invoke";
import { quitApp } from "./process";

afterEach(() => vi.unstubAllGlobals());

// The shell's answers at its seam, each request noted in the one log.
function shell(
  log: string[],
  exitAnswer = () => new Response("null", { headers: { "Content-Type": "application/json" } }),
) {
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    log.push(`${decodeURIComponent(url.slice("/ipc/".length))} ${init.body}`);
    return url === ipcUrl("plugin:process|exit") ? exitAnswer() : new Response("null");
  });
}

describe("quitApp", () => {
  it("commits the open editors, waits for the autosave's write, then exits with 0", async () => {
    const log: string[] = [];
    shell(log);
    const heard = () => log.push("commit");
    window.addEventListener(commitEditsEvent, heard);
    const unregister = registerEditFlusher(async () => {
      await new Promise((r) => setTimeout(r, 30));
      log.push("written");
    });
    try {
      await quitApp();
    } finally {
      unregister();
      window.removeEventListener(commitEditsEvent, heard);
    }
    expect(log).toEqual(["commit", "written", 'plugin:process|exit {"code":0}']);
  });

  it("rejects with the shell's text when the exit is refused", async () => {
    shell([], () => new Response("process: not allowed", { status: 403 }));
    await expect(quitApp()).rejects.toBe("process: not allowed");
  });
});
