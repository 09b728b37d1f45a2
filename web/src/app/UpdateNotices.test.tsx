// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { holdBusy } from "../shell/busy";
import type { UpdateDeps, UpdateState } from "../store/updates";
import { mount, type Mounted } from "../ui/testRender";

// The store as the page has it, over a shell that answers at once.
const world = vi.hoisted(() => ({
  log: [] as string[],
  version: "0.1.4",
  checkAnswer: null as null | { version: string },
}));
vi.mock("../store/updates", async (importOriginal) => {
  const real = await importOriginal<typeof import("../store/updates")>();
  const busy = await import("../shell/busy");
  const react = await import("react");
  const deps: UpdateDeps = {
    inShell: () => true,
    appVersion: async () => world.version,
    check: async () => {
      world.log.push("check");
      return world.checkAnswer ? { ...world.checkAnswer, currentVersion: world.version } : null;
    },
    installable: async () => true,
    download: async () => {},
    install: async () => {},
    isBusy: busy.isBusy,
    whenIdle: busy.whenIdle,
    flushPendingEdits: async () => void world.log.push("flush"),
    restartApp: async () => void world.log.push("restart"),
    storage: () => localStorage,
    setInterval: () => 0,
  };
  const store = real.createUpdateStore(deps);
  return {
    ...real,
    getUpdateState: store.getUpdateState,
    appVersion: store.appVersion,
    subscribeUpdateState: store.subscribeUpdateState,
    setUpdateState: store.setUpdateState,
    checkForUpdates: store.checkForUpdates,
    restartToUpdate: store.restartToUpdate,
    startUpdater: store.startUpdater,
    recordRunningVersion: store.recordRunningVersion,
    useUpdateState: () => {
      react.useSyncExternalStore(store.subscribeUpdateState, store.revision, store.revision);
      return store.getUpdateState();
    },
  };
});

const updates = await import("../store/updates");
const { UpdateNotices } = await import("./UpdateNotices");
const { showAbout } = await import("./appMenu");

let mounted: Mounted | null = null;
const show = () => (mounted = mount(<UpdateNotices />));
const q = <T extends HTMLElement = HTMLElement>(sel: string) => document.querySelector<T>(sel);
const button = (text: string) =>
  [...document.querySelectorAll("button")].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
const flush = () =>
  act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });
const publish = (s: UpdateState) => act(() => updates.setUpdateState(s));
// Holds the busy gate as a render would; answers its release.
function hold(): () => void {
  let release = () => {};
  act(() => {
    release = holdBusy();
  });
  return () => act(() => release());
}

beforeEach(() => {
  vi.useFakeTimers();
  world.log.length = 0;
});
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  vi.useRealTimers();
});

describe("update notices and the About sheet", () => {
  it("the first start of a new version says so for six seconds, once", async () => {
    localStorage.setItem("ov.lastVersion", "0.1.3");
    show();
    expect(q(".update-toast")).toBeNull(); // the version is not known yet
    await act(async () => void (await updates.startUpdater()));
    await act(async () => void vi.advanceTimersByTime(500));
    expect(q(".update-toast")!.textContent).toContain("Updated to 0.1.4");
    await act(async () => void vi.advanceTimersByTime(5900));
    expect(q(".update-toast")).not.toBeNull();
    await act(async () => void vi.advanceTimersByTime(100));
    expect(q(".update-toast")).toBeNull();
    expect(localStorage.getItem("ov.lastVersion")).toBe("0.1.4");

    // The next start of the same version says nothing.
    mounted!.unmount();
    show();
    await act(async () => void vi.advanceTimersByTime(1000));
    expect(q(".update-toast")).toBeNull();
  });

  it("a version known at mount is told at once and still goes after six seconds", async () => {
    await act(async () => void (await updates.startUpdater()));
    localStorage.setItem("ov.lastVersion", "0.1.3");
    show();
    expect(q(".update-toast")!.textContent).toContain("Updated to 0.1.4");
    await act(async () => void vi.advanceTimersByTime(6000));
    expect(q(".update-toast")).toBeNull();
    localStorage.setItem("ov.lastVersion", "0.1.3");
    mounted!.unmount();
    show();
    act(() => q<HTMLButtonElement>('.update-toast [aria-label="Close"]')!.click());
    expect(q(".update-toast")).toBeNull();
  });

  it("About shows the status and the one action that fits, busy or not", async () => {
    show();
    act(() => showAbout());
    act(() => showAbout());
    expect(document.querySelectorAll(".about-sheet")).toHaveLength(1);
    expect(q(".about-version")!.textContent).toBe("Version 0.1.4");
    const rows: Array<[UpdateState, string, string | null]> = [
      [{ kind: "idle" }, "", "Check for Updates"],
      [{ kind: "checking" }, "Checking for updates", null],
      [{ kind: "downloading", version: "0.2.0", percent: null }, "Downloading 0.2.0", null],
      [{ kind: "waiting", version: "0.2.0" }, "0.2.0 installs when the current work finishes", null],
      [{ kind: "failed", stage: "install" }, "The update couldn't be installed", "Try again"],
      [{ kind: "failed", stage: "check" }, "Couldn't check for updates", "Try again"],
      [{ kind: "misplaced", version: "0.2.0" }, "Move Orvane to a folder of yours to update to 0.2.0", null],
      [{ kind: "current" }, "Up to date", "Check for Updates"],
      [{ kind: "unavailable" }, "Updates are checked in the installed app", null],
      [{ kind: "ready", version: "0.2.0" }, "Version 0.2.0 is ready", "Restart now"],
    ];
    for (const [state, status, action] of rows) {
      publish(state);
      expect(q(".about-status")!.textContent).toBe(status);
      expect(q(".about-action button")?.textContent ?? null).toBe(action);
    }
    expect(q(".about-status")!.classList.contains("ready")).toBe(true);
    expect(q(".update-toast")).toBeNull(); // the ready notice waits while About is open

    const release = hold();
    expect(button("Restart now")!.disabled).toBe(true);
    expect(button("Restart now")!.title).toBe("Finishing the render or the read first");
    release();
    expect(button("Restart now")!.disabled).toBe(false);
    await act(async () => button("Restart now")!.click());
    await flush();
    expect(world.log).toEqual(["flush", "restart"]);

    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(q(".about-sheet")).toBeNull();
    expect(q(".update-toast")!.textContent).toContain("Version 0.2.0 is ready");
  });

  it("Try again and Check for Updates run a check", async () => {
    show();
    publish({ kind: "failed", stage: "check" });
    act(() => showAbout());
    await act(async () => button("Try again")!.click());
    await flush();
    expect(world.log).toEqual(["check"]);
    expect(q(".about-status")!.textContent).toBe("Up to date");
    act(() => q<HTMLButtonElement>('.about-sheet [aria-label="Close"]')!.click());
    expect(q(".about-sheet")).toBeNull();
  });

  it("Later puts a version's ready notice away for good; a newer version shows it again", async () => {
    show();
    publish({ kind: "ready", version: "0.2.0" });
    const release = hold();
    expect(button("Restart now")!.disabled).toBe(true);
    release();
    act(() => q('.update-toast [aria-label="Later"]')!.click());
    expect(q(".update-toast")).toBeNull();
    expect(localStorage.getItem("ov.updateToastDismissed")).toBe("0.2.0");
    mounted!.unmount();
    show();
    expect(q(".update-toast")).toBeNull();
    publish({ kind: "ready", version: "0.3.0" });
    expect(q(".update-toast")!.textContent).toContain("Version 0.3.0 is ready");
  });
});
