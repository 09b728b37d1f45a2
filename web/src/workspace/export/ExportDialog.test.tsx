// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { buildNewRoll, newRollConfig, type Roll } from "../../model";
import { renderCounter } from "../../shell/busy";
import { RenderCancelled, type RenderProgress } from "../../render/renderRoll";
import { mount, type Mounted } from "../../ui/testRender";
import { ExportDialog, type ExportServices } from "./ExportDialog";

const flush = () =>
  act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });
const button = (text: string) =>
  [...document.querySelectorAll("button")].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
const click = async (text: string) => {
  const b = button(text);
  if (!b)
    throw new Error(
      `no button ${text}: ${[...document.querySelectorAll("button")].map((x) => x.textContent).join(" | ")}`,
    );
  act(() => b.click());
  await flush();
};

interface Fake {
  services: ExportServices;
  calls: { dir: string; name: string; formats: string[]; timecode: string | null }[];
  /** Ends the render in flight. */
  finish: (outcome: { paths?: string[]; error?: unknown }) => Promise<void>;
  report: (p: RenderProgress) => Promise<void>;
  cancelled: () => boolean;
  existing: string[];
}

function fake(): Fake {
  let settle: ((o: { paths?: string[]; error?: unknown }) => void) | null = null;
  let progress: ((p: RenderProgress) => void) | undefined;
  let isCancelled: () => boolean = () => false;
  const f: Fake = {
    calls: [],
    existing: [],
    services: {
      async renderRoll(_roll, dir, name, formats, onProgress, cancelled, timecode) {
        f.calls.push({ dir, name, formats, timecode: timecode ?? null });
        progress = onProgress;
        isCancelled = cancelled ?? (() => false);
        const lower = renderCounter.raise();
        try {
          const o = await new Promise<{ paths?: string[]; error?: unknown }>((r) => (settle = r));
          if (o.error) throw o.error;
          return (o.paths ?? []).map((path, k) => ({ format: formats[k] ?? formats[0], path }));
        } finally {
          lower();
        }
      },
      outputDir: async () => "/home/u/Desktop/Orvane",
      existingExports: async () => f.existing,
      chooseFolder: async () => "/home/u/Renders",
      reveal: async () => null,
    },
    async finish(o) {
      settle?.(o);
      await flush();
    },
    async report(p) {
      act(() => progress?.(p));
      await flush();
    },
    cancelled: () => isCancelled(),
  };
  return f;
}

// Types into a controlled box the way React hears it.
function type(el: HTMLInputElement, value: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(el, value);
  act(() => void el.dispatchEvent(new Event("input", { bubbles: true })));
}

let roll: Roll;
let shown: Mounted | null = null;
beforeEach(() => {
  localStorage.clear();
  roll = buildNewRoll({ config: { ...newRollConfig("film"), width: 1920, height: 1080, fps: 24 }, kind: "simple" });
});
afterEach(() => {
  shown?.unmount();
  shown = null;
});

async function open(f: Fake, extra: Partial<Parameters<typeof ExportDialog>[0]> = {}) {
  shown = mount(
    <ExportDialog
      roll={roll}
      projectId="p1"
      projectName="Tide: Water?"
      onClose={() => {}}
      services={f.services}
      {...extra}
    />,
  );
  await flush();
}

describe("export dialog", () => {
  it("a render that fails at frame 120 of 2400 shows the error and where it stopped; trying again renders again", async () => {
    const f = fake();
    await open(f);
    await click("Export ProRes 4444");
    expect(f.calls).toEqual([
      { dir: "/home/u/Desktop/Orvane", name: "Tide Water", formats: ["prores4444"], timecode: "01:00:00:00" },
    ]);
    await f.report({ frame: 120, total: 2400, phase: "render" });
    expect(document.querySelector(".exp-status")?.textContent).toBe("Frame 120 of 2400 · 5%");
    await f.finish({ error: "write frame 120: No space left on device" });
    expect(document.querySelector(".err")?.textContent).toBe("write frame 120: No space left on device");
    expect(document.querySelector(".exp-stop")?.textContent).toContain("Stopped at frame 120 of 2,400.");
    await click("Try the render again");
    expect(f.calls).toHaveLength(2);
    expect(document.querySelector(".exp-status")?.textContent).toBe("Starting…");
    await f.finish({ error: new RenderCancelled() });
  });

  it("cancelling asks the render to stop and returns to the form without an error", async () => {
    const f = fake();
    await open(f);
    await click("Export ProRes 4444");
    await f.report({ frame: 30, total: 240, phase: "render" });
    await click("Cancel render");
    expect(f.cancelled()).toBe(true);
    expect(button("Stopping")?.disabled).toBe(true);
    await f.finish({ error: new RenderCancelled() });
    expect(button("Export ProRes 4444")).toBeTruthy();
    expect(document.querySelector(".err")).toBeNull();
  });

  it("asks before replacing what exists; Replace renders, a changed name drops the question", async () => {
    const f = fake();
    f.existing = ["/home/u/Desktop/Orvane/Tide Water.mov"];
    await open(f);
    await click("Export ProRes 4444");
    expect(document.querySelector(".exp-question p")?.textContent).toBe("Tide Water.mov already exists.");
    expect(button("Export ProRes 4444")?.disabled).toBe(true);
    await click("Cancel");
    expect(document.querySelector(".exp-question")).toBeNull();
    await click("Export ProRes 4444");
    type(document.querySelector<HTMLInputElement>('input[aria-label="File name"]')!, "Cut: B");
    expect(document.querySelector(".exp-question")).toBeNull();
    await click("Export ProRes 4444");
    await click("Replace");
    expect(f.calls.map((c) => c.name)).toEqual(["Cut B"]);
    await f.finish({ paths: ["/home/u/Desktop/Orvane/Cut B.mov"] });
    expect(document.querySelector(".exp-done-name")?.textContent).toBe("Cut B.mov");
    expect(button("Show in Files")).toBeTruthy();
  });

  it("while another render runs the start is held off; the checklist makes it an anyway", async () => {
    const f = fake();
    const lower = renderCounter.raise();
    await open(f, { checklist: { card: <div className="card-here">Before you export</div>, anyway: true } });
    const start = button("Export ProRes 4444 anyway");
    expect(start?.disabled).toBe(true);
    expect(start?.title).toBe("A render is already running");
    expect(document.querySelector(".card-here")).toBeTruthy();
    act(() => lower());
    expect(button("Export ProRes 4444 anyway")?.disabled).toBe(false);
  });

  it("a start timecode is stored in the roll when the field is left valid and changed; a bad one holds the start", async () => {
    const stored: string[] = [];
    const f = fake();
    await open(f, { onStartTimecode: (t) => stored.push(t) });
    const field = document.querySelector<HTMLInputElement>('input[aria-label="Start timecode"]')!;
    type(field, "01:00:00:24");
    expect(document.querySelector(".exp-msg")?.textContent).toBe("Frames run 00 to 23 at this rate.");
    expect(button("Export ProRes 4444")?.disabled).toBe(true);
    act(() => field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    type(field, " 00:59:50:00 ");
    act(() => field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(stored).toEqual(["00:59:50:00"]);
    await click("Export ProRes 4444");
    expect(f.calls[0].timecode).toBe("00:59:50:00");
    await f.finish({ error: new RenderCancelled() });
  });

  it("a DNxHR roll too small for the encoder is refused before any render", async () => {
    roll = { ...roll, config: { ...roll.config, width: 200, height: 100 } };
    localStorage.setItem("bw_exportFormat", "dnxhr");
    const f = fake();
    await open(f);
    expect(document.querySelector(".exp-msg")?.textContent).toContain(
      "DNxHR HQX needs frames at least 256 wide and 120 high.",
    );
    expect(button("Export DNxHR HQX")?.disabled).toBe(true);
  });
});
