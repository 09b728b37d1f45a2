import { afterEach, describe, expect, it, vi } from "vitest";
import { newDefaultRollConfig as newRollConfig, type RollConfig } from "../model/roll";
import {
  appendAttachment,
  buildDiagnostics,
  describeRollConfig,
  formatDiagnosticNumber,
  formatDiagnostics,
  formatErrorTime,
} from "./diagnostics";
import { setDiagnosticsSource } from "../ui/problemEntry";
import { clearErrorTextsForTest, recordErrorText } from "./errorTexts";

afterEach(() => {
  vi.unstubAllGlobals();
  clearErrorTextsForTest();
});

describe("formatDiagnosticNumber", () => {
  it.each([
    [24, 0, "24"],
    [23.976, 3, "23.976"],
    [29.97, 3, "29.97"],
    [2.5, 0, "3"],
    [-2.5, 0, "-3"],
    [1.005, 2, "1.01"],
    [-0.001, 0, "0"],
    [59.94006, 3, "59.94"],
    [NaN, 0, "?"],
    [Infinity, 2, "?"],
    ["24", 0, "?"],
    [undefined, 0, "?"],
  ])("%s to %s decimals is %s", (value, decimals, text) => {
    expect(formatDiagnosticNumber(value, decimals)).toBe(text);
  });
});

describe("describeRollConfig", () => {
  const base = newRollConfig();
  it.each<[string, Partial<RollConfig>, string]>([
    ["the default output settings", {}, "1920 × 1080 · 24 fps · 3 px a frame · solid background"],
    [
      "pixels a second, transparent",
      {
        width: 3840,
        height: 2160,
        fps: 23.976,
        speed: { kind: "pixelsPerSecond", pixelsPerSecond: 90.125 },
        background: null,
      },
      "3840 × 2160 · 23.976 fps · 90.13 px a second · transparent",
    ],
    [
      "a target runtime",
      { fps: 29.97, speed: { kind: "targetRuntime", seconds: 89.6 } },
      "1920 × 1080 · 29.97 fps · runtime 90 s · solid background",
    ],
    ["an unknown speed", { speed: { kind: "warp" } as never }, "1920 × 1080 · 24 fps · solid background"],
  ])("%s", (_name, patch, line) => {
    expect(describeRollConfig({ ...base, ...patch })).toBe(line);
  });
});

describe("formatDiagnostics", () => {
  it("leaves out the production line without one, and says none without errors", () => {
    expect(
      formatDiagnostics({
        app: "Orvane 0.1.4 for Linux",
        system: "Debian GNU/Linux 12 (bookworm)",
        production: null,
        errors: [],
      }),
    ).toBe("App: Orvane 0.1.4 for Linux\nSystem: Debian GNU/Linux 12 (bookworm)\nRecent errors: none");
    const at = new Date(2024, 2, 5, 9, 7).getTime();
    expect(formatErrorTime(at)).toBe("2024-03-05 09:07");
    expect(
      formatDiagnostics({
        app: "a",
        system: "s",
        production: "p",
        errors: [
          { at, text: "Boom" },
          { at, text: "Again" },
        ],
      }),
    ).toBe("App: a\nSystem: s\nProduction: p\nRecent errors:\n  2024-03-05 09:07  Boom\n  2024-03-05 09:07  Again");
  });

  it("are built from the shell's answers, the registered production and the recorded errors", async () => {
    const answers: Record<string, unknown> = {
      "plugin:app|version": "0.1.4",
      macos_version: "Debian GNU/Linux 12 (bookworm)",
    };
    vi.stubGlobal("fetch", async (url: string) => {
      const name = decodeURIComponent(url.slice("/ipc/".length));
      return new Response(JSON.stringify(answers[name] ?? null), { headers: { "Content-Type": "application/json" } });
    });
    const unregister = setDiagnosticsSource(() => newRollConfig());
    recordErrorText("Could not save", new Date(2024, 0, 2, 3, 4).getTime());
    expect(await buildDiagnostics()).toBe(
      "App: Orvane 0.1.4 for Linux\nSystem: Debian GNU/Linux 12 (bookworm)\n" +
        "Production: 1920 × 1080 · 24 fps · 3 px a frame · solid background\nRecent errors:\n  2024-01-02 03:04  Could not save",
    );
    unregister();
    vi.stubGlobal("fetch", async () => new Response("no", { status: 500 }));
    expect(await buildDiagnostics()).toBe(
      "App: Orvane unknown for Linux\nSystem: Linux unknown\nRecent errors:\n  2024-01-02 03:04  Could not save",
    );
  });

  it("an unregister of a replaced source leaves the newer one", async () => {
    const first = setDiagnosticsSource(() => null);
    const second = setDiagnosticsSource(() => newRollConfig());
    first();
    vi.stubGlobal("fetch", async () => new Response("no", { status: 500 }));
    expect(await buildDiagnostics()).toContain("Production: ");
    second();
    expect(await buildDiagnostics()).not.toContain("Production: ");
  });
});

describe("appendAttachment", () => {
  const diag = (n: number) => "d".repeat(n);
  it.each<[string, string, string | undefined, string]>([
    ["no extra text", "D", undefined, "D"],
    ["an empty extra text", "D", "", "D"],
    ["an extra text that fits", "D", "one\ntwo", "D\n\none\ntwo"],
    ["2996 characters leave room for the … line only", diag(2996), "abc", `${diag(2996)}\n\n\n…`],
    ["2997 characters leave one, which is none", diag(2997), "abc", diag(2997)],
    ["2998 characters leave none", diag(2998), "abc", diag(2998)],
  ])("%s", (_name, diagnostics, extra, attachment) => {
    const out = appendAttachment(diagnostics, extra);
    expect(out).toBe(attachment);
    expect(out.length).toBeLessThanOrEqual(3000);
  });

  it("cuts a long extra text at a line end and marks the cut; a first line too long leaves only the mark", () => {
    const d = diag(2900); // room 98
    const lines = Array.from({ length: 30 }, (_, i) => `line ${String(i).padStart(2, "0")}`); // 7 + 1 each
    const out = appendAttachment(d, lines.join("\n"));
    expect(out).toBe(`${d}\n\n${lines.slice(0, 12).join("\n")}\n…`);
    expect(out.length).toBeLessThanOrEqual(3000);
    expect(appendAttachment(d, `${"x".repeat(200)}\nshort`)).toBe(`${d}\n\n\n…`);
  });
});
