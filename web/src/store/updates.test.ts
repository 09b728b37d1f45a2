import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createBusyGate } from "../shell/busy";
import type { DownloadEvent } from "../shell/services";
import { createUpdateStore, updateCheckIntervalMs, type UpdateDeps, type UpdateState } from "./updates";

const show = (s: UpdateState): string => {
  switch (s.kind) {
    case "downloading":
      return `downloading ${s.version} ${s.percent}`;
    case "misplaced":
    case "waiting":
    case "ready":
      return `${s.kind} ${s.version}`;
    case "failed":
      return `failed ${s.stage}`;
    default:
      return s.kind;
  }
};

const events = (size: number | undefined, ...chunks: number[]): DownloadEvent[] => [
  { event: "Started", data: size === undefined ? {} : { contentLength: size } },
  ...chunks.map((chunkLength) => ({ event: "Progress" as const, data: { chunkLength } })),
  { event: "Finished", data: {} },
];

function world(over: Partial<UpdateDeps> = {}, sent: DownloadEvent[] = events(10, 10)) {
  const gate = createBusyGate();
  const log: string[] = [];
  const kept = new Map<string, string>();
  const deps: UpdateDeps = {
    inShell: () => true,
    appVersion: async () => "0.1.4",
    check: async () => {
      log.push("check");
      return { version: "0.2.0", currentVersion: "0.1.4" };
    },
    installable: async () => true,
    download: async (onEvent) => sent.forEach(onEvent),
    install: async () => void log.push("install"),
    isBusy: gate.isBusy,
    whenIdle: gate.whenIdle,
    flushPendingEdits: async () => void log.push("flush"),
    restartApp: async () => void log.push("restart"),
    storage: () => ({ getItem: (k) => kept.get(k) ?? null, setItem: (k, v) => void kept.set(k, v) }),
    setInterval: (fn, ms) => setInterval(fn, ms),
    ...over,
  };
  const store = createUpdateStore(deps);
  const seen: string[] = [];
  store.subscribeUpdateState(() => seen.push(show(store.getUpdateState())));
  return { store, gate, log, kept, seen };
}

const fails = async (): Promise<never> => {
  throw "no network";
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("checkForUpdates", () => {
  const rows: Array<{
    name: string;
    from?: UpdateState;
    deps?: Partial<UpdateDeps>;
    sent?: DownloadEvent[];
    states: string[];
  }> = [
    { name: "no newer release", deps: { check: async () => null }, states: ["checking", "current"] },
    { name: "outside the desktop shell", deps: { inShell: () => false }, states: ["unavailable"] },
    { name: "a failed check", deps: { check: fails }, states: ["checking", "failed check"] },
    {
      name: "a copy that cannot be replaced",
      deps: { installable: async () => false },
      states: ["checking", "misplaced 0.2.0"],
    },
    {
      name: "a probe that fails counts as installable",
      deps: { installable: fails },
      states: ["checking", "downloading 0.2.0 null", "downloading 0.2.0 100", "ready 0.2.0"],
    },
    {
      name: "a download without a size keeps the percent null",
      sent: events(undefined, 4, 4),
      states: ["checking", "downloading 0.2.0 null", "ready 0.2.0"],
    },
    {
      name: "12.5 % shows 13, and every chunk publishes",
      sent: events(8, 1, 0, 1),
      states: [
        "checking",
        "downloading 0.2.0 null",
        "downloading 0.2.0 13",
        "downloading 0.2.0 13",
        "downloading 0.2.0 25",
        "ready 0.2.0",
      ],
    },
    {
      name: "chunks past the size show 100",
      sent: events(10, 6, 6),
      states: ["checking", "downloading 0.2.0 null", "downloading 0.2.0 60", "downloading 0.2.0 100", "ready 0.2.0"],
    },
    {
      name: "a failed download",
      deps: { download: fails },
      states: ["checking", "downloading 0.2.0 null", "failed check"],
    },
    {
      name: "a failed install",
      deps: { install: fails },
      states: ["checking", "downloading 0.2.0 null", "downloading 0.2.0 100", "failed install"],
    },
    { name: "while checking", from: { kind: "checking" }, states: [] },
    { name: "while downloading", from: { kind: "downloading", version: "0.2.0", percent: 40 }, states: [] },
    { name: "while waiting", from: { kind: "waiting", version: "0.2.0" }, states: [] },
    { name: "once ready", from: { kind: "ready", version: "0.2.0" }, states: [] },
    {
      name: "after misplaced it checks again",
      from: { kind: "misplaced", version: "0.2.0" },
      deps: { check: async () => null },
      states: ["checking", "current"],
    },
    {
      name: "after a failure it checks again",
      from: { kind: "failed", stage: "install" },
      deps: { check: async () => null },
      states: ["checking", "current"],
    },
  ];
  it.each(rows)("$name", async ({ from, deps, sent, states }) => {
    const w = world(deps, sent);
    if (from) w.store.setUpdateState(from);
    w.seen.length = 0;
    await w.store.checkForUpdates();
    expect(w.seen).toEqual(states);
  });

  it("holds the install while something is busy, then installs when the gate clears", async () => {
    const w = world();
    const release = w.gate.holdBusy();
    const run = w.store.checkForUpdates();
    await vi.advanceTimersByTimeAsync(0);
    expect(w.seen.at(-1)).toBe("waiting 0.2.0");
    expect(w.log).toEqual(["check"]);
    release();
    await run;
    expect(w.log).toEqual(["check", "install"]);
    expect(w.seen.slice(-2)).toEqual(["waiting 0.2.0", "ready 0.2.0"]);
  });

  it("a second call during a run changes nothing", async () => {
    let finish = () => {};
    const w = world({ download: (on) => new Promise<void>((r) => ((finish = r), on(events(10)[0]))) });
    const first = w.store.checkForUpdates();
    await vi.advanceTimersByTimeAsync(0);
    const before = [...w.seen];
    await w.store.checkForUpdates();
    expect(w.seen).toEqual(before);
    finish();
    await first;
    expect(w.log).toEqual(["check", "install"]);
  });
});

describe("startUpdater", () => {
  it("reads the version, checks once, then at every six-hour tick only from current, failed or idle", async () => {
    let answer: "none" | "fail" | "update" = "none";
    const w = world({
      check: async () => {
        w.log.push("check");
        if (answer === "fail") throw "down";
        return answer === "update" ? { version: "0.2.0", currentVersion: "0.1.4" } : null;
      },
      installable: async () => answer !== "update",
    });
    await w.store.startUpdater();
    await w.store.startUpdater();
    await vi.advanceTimersByTimeAsync(0);
    expect(w.store.appVersion()).toBe("0.1.4");
    expect(w.seen[0]).toBe("idle"); // the call that makes the version known
    expect(w.log).toEqual(["check"]);

    await vi.advanceTimersByTimeAsync(updateCheckIntervalMs - 1);
    expect(w.log).toHaveLength(1);
    answer = "fail";
    await vi.advanceTimersByTimeAsync(1);
    expect(w.log).toHaveLength(2);
    expect(w.store.getUpdateState()).toEqual({ kind: "failed", stage: "check" });

    answer = "update"; // lands in misplaced, where ticks start nothing
    await vi.advanceTimersByTimeAsync(updateCheckIntervalMs);
    expect(w.store.getUpdateState()).toEqual({ kind: "misplaced", version: "0.2.0" });
    for (const s of [
      { kind: "misplaced", version: "0.2.0" },
      { kind: "ready", version: "0.2.0" },
      { kind: "checking" },
      { kind: "downloading", version: "0.2.0", percent: 1 },
      { kind: "waiting", version: "0.2.0" },
    ] as UpdateState[]) {
      w.store.setUpdateState(s);
      await vi.advanceTimersByTimeAsync(updateCheckIntervalMs);
    }
    expect(w.log).toHaveLength(3);
    w.store.setUpdateState({ kind: "idle" });
    await vi.advanceTimersByTimeAsync(updateCheckIntervalMs);
    expect(w.log).toHaveLength(4);
  });

  it("outside the shell publishes unavailable and arms nothing", async () => {
    const w = world({ inShell: () => false });
    await w.store.startUpdater();
    await vi.advanceTimersByTimeAsync(updateCheckIntervalMs * 2);
    expect(w.store.getUpdateState()).toEqual({ kind: "unavailable" });
    expect(w.store.appVersion()).toBe("");
    expect(w.log).toEqual([]);
  });

  it("a version that cannot be read stays empty and checks still run", async () => {
    const w = world({ appVersion: fails, check: async () => (w.log.push("check"), null) });
    await w.store.startUpdater();
    await vi.advanceTimersByTimeAsync(0);
    expect(w.store.appVersion()).toBe("");
    expect(w.log).toEqual(["check"]);
  });
});

describe("restartToUpdate", () => {
  const rows: Array<{ name: string; state: UpdateState; busy: boolean; restarted: boolean; log: string[] }> = [
    { name: "up to date", state: { kind: "current" }, busy: false, restarted: false, log: [] },
    {
      name: "ready during a render",
      state: { kind: "ready", version: "0.2.0" },
      busy: true,
      restarted: false,
      log: [],
    },
    {
      name: "ready and idle",
      state: { kind: "ready", version: "0.2.0" },
      busy: false,
      restarted: true,
      log: ["flush", "restart"],
    },
  ];
  it.each(rows)("$name", async ({ state, busy, restarted, log }) => {
    const w = world();
    w.store.setUpdateState(state);
    if (busy) w.gate.holdBusy();
    expect(await w.store.restartToUpdate()).toBe(restarted);
    expect(w.log).toEqual(log);
  });
});

it("restarts nothing when the pending edits cannot be committed", async () => {
  const w = world({ flushPendingEdits: fails });
  w.store.setUpdateState({ kind: "ready", version: "0.2.0" });
  expect(await w.store.restartToUpdate()).toBe(false);
  expect(w.log).toEqual([]);
});

describe("recordRunningVersion", () => {
  const rows: Array<{ name: string; stored: string | null; first: string | null }> = [
    { name: "first start ever", stored: null, first: null },
    { name: "the same version", stored: "0.1.4", first: null },
    { name: "an empty record", stored: "", first: null },
    { name: "after an update", stored: "0.1.3", first: "0.1.3" },
  ];
  it.each(rows)("$name", async ({ stored, first }) => {
    const w = world({ check: async () => null });
    if (stored !== null) w.kept.set("ov.lastVersion", stored);
    expect(w.store.recordRunningVersion()).toBeNull(); // version not known yet
    await w.store.startUpdater();
    expect(w.store.recordRunningVersion()).toBe(first);
    expect(w.store.recordRunningVersion()).toBeNull();
    expect(w.kept.get("ov.lastVersion")).toBe("0.1.4");
  });

  it("a storage that fails answers null", async () => {
    const w = world({
      storage: () => {
        throw new Error("denied");
      },
      check: async () => null,
    });
    await w.store.startUpdater();
    expect(w.store.recordRunningVersion()).toBeNull();
  });
});
