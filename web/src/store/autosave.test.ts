import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { blankRoll, newDefaultRollConfig, type Roll } from "../model/roll";
import { createAutosave, type AutosaveDeps, type AutosaveStatus, type HostedBackup, type PushResult } from "./autosave";

// A fake bridge: records what reaches the stores, with switchable failures.
function harness(backup: HostedBackup | null = null) {
  const saves: { id: string; name: string; roll: Roll }[] = [];
  const revisions: { revId: string; label: string | null; roll: Roll; note?: string }[] = [];
  const statuses: AutosaveStatus[] = [];
  let failSaves = 0;
  let ids = 0;
  const deps: AutosaveDeps = {
    saveProduction: async (p) => {
      if (failSaves > 0) {
        failSaves--;
        throw new Error("write project: disk full");
      }
      saves.push({ id: p.id, name: p.name, roll: p.roll });
    },
    saveRevision: async (_pid, revId, label, roll, note) => {
      revisions.push({ revId, label, roll, note });
    },
    newId: () => `rev${++ids}`,
    now: () => Date.now(),
    backup,
  };
  const roll0 = blankRoll(newDefaultRollConfig());
  let blocked = false;
  const failures: (string | null)[] = [];
  const auto = createAutosave({ id: "p1", name: "Film", roll: roll0 }, deps, {
    onStatus: (s) => statuses.push(s),
    onBackupBlocked: (b) => (blocked = b),
    onFailure: (cause) => failures.push(cause),
  });
  let roll = roll0;
  const edit = () => {
    roll = { ...roll, fitTo: (roll.fitTo ?? 0) + 1 };
    auto.update({ id: "p1", name: "Film", roll });
  };
  const replace = (next: Roll) => {
    roll = next;
    auto.update({ id: "p1", name: "Film", roll });
  };
  return {
    auto,
    saves,
    revisions,
    statuses,
    edit,
    replace,
    failures,
    failNext: (n = 1) => (failSaves = n),
    blocked: () => blocked,
    revisionIds: () => [...new Set(revisions.map((r) => r.revId))],
  };
}

const at = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(ms);
};

describe("autosave", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2024-05-01T10:00:00Z"));
  });
  afterEach(() => vi.useRealTimers());

  it("a restore is one new version named for it; the replaced roll is the version before, not a copy", async () => {
    const h = harness();
    h.edit();
    await at(900);
    expect(h.revisionIds()).toEqual(["rev1"]);
    expect(h.revisions[0].note).toMatch(/credits?$/);
    const restored = blankRoll(newDefaultRollConfig());
    await h.auto.beforeRestore("Restored the version of 9:05");
    h.replace(restored);
    await at(900);
    expect(h.revisionIds()).toEqual(["rev1", "rev2"]);
    expect(h.revisions.at(-1)).toMatchObject({ revId: "rev2", roll: restored, note: "Restored the version of 9:05" });
  });

  it("a restore before anything of the session is stored keeps the replaced roll first", async () => {
    const h = harness();
    await h.auto.beforeRestore("Restored the version of 9:05");
    expect(h.revisions.map((r) => r.note)).toEqual(["Before the restore"]);
  });

  it("opening and closing without an edit writes nothing, also on blur-style flushes", async () => {
    const h = harness();
    await h.auto.flush();
    await h.auto.flush();
    await h.auto.dispose();
    await at(10_000);
    expect(h.saves).toEqual([]);
    expect(h.revisions).toEqual([]);
    expect(h.statuses).toEqual([]);
  });

  it("edits a second apart outlast the 800 ms pause: each is saved, all into one revision", async () => {
    const h = harness();
    for (let i = 0; i < 10; i++) {
      h.edit();
      await at(1000);
    }
    expect(h.saves).toHaveLength(10);
    expect(h.revisionIds()).toEqual(["rev1"]);
  });

  it("edits closer than the pause give one save after the last plus 800 ms; a flush in between gives two", async () => {
    const h = harness();
    for (let i = 0; i < 10; i++) {
      h.edit();
      await at(500);
    }
    expect(h.saves).toHaveLength(0);
    expect(h.statuses.at(-1)).toBe("saving");
    await at(300);
    expect(h.saves).toHaveLength(1);
    expect(h.statuses.at(-1)).toBe("saved");
    await at(2200);
    expect(h.statuses.at(-1)).toBe("idle");

    const g = harness();
    for (let i = 0; i < 10; i++) {
      g.edit();
      if (i === 4) await g.auto.flush(); // the window loses focus
      await at(500);
    }
    await at(800);
    expect(g.saves).toHaveLength(2);
  });

  it("saves two minutes apart keep replacing one revision; a six-minute gap starts a new one", async () => {
    const h = harness();
    for (let i = 0; i < 10; i++) {
      h.edit();
      await at(120_000);
    }
    expect(h.saves).toHaveLength(10);
    expect(h.revisionIds()).toEqual(["rev1"]);
    await at(360_000);
    h.edit();
    await at(1000);
    expect(h.revisionIds()).toEqual(["rev1", "rev2"]);
  });

  it("a named version makes the next autosave start a new revision", async () => {
    const h = harness();
    h.edit();
    await at(1000);
    await h.auto.snapshot("Picture lock");
    h.edit();
    await at(1000);
    expect(h.revisions.map((r) => [r.revId, r.label])).toEqual([
      ["rev1", null],
      ["rev2", "Picture lock"],
      ["rev3", null],
    ]);
  });

  it("a failed save shows error and is retried after 5 s without further edits; the revision is still written", async () => {
    const h = harness();
    h.failNext();
    h.edit();
    await at(800);
    expect(h.statuses.at(-1)).toBe("error");
    expect(h.saves).toHaveLength(0);
    expect(h.revisions).toHaveLength(1);
    await at(4999);
    expect(h.saves).toHaveLength(0);
    await at(1);
    expect(h.saves).toHaveLength(1);
    expect(h.statuses.at(-1)).toBe("saved");
    // The cause is told while it lasts, and taken back by the save that worked.
    expect(h.failures).toEqual(["write project: disk full", null]);
  });

  it("flushes run one after another and the second saves what changed meanwhile", async () => {
    let release: () => void = () => {};
    const order: string[] = [];
    const h = harness();
    const slow = createAutosave(
      { id: "p", name: "A", roll: blankRoll(newDefaultRollConfig()) },
      {
        saveProduction: (p) => {
          order.push(`start ${p.name}`);
          return new Promise<void>((res) => (release = () => (order.push(`end ${p.name}`), res())));
        },
        saveRevision: async () => undefined,
        newId: () => "r",
        now: () => Date.now(),
        backup: null,
      },
      { onStatus: () => {}, onBackupBlocked: () => {} },
    );
    const roll = blankRoll(newDefaultRollConfig());
    slow.update({ id: "p", name: "B", roll });
    const first = slow.flush();
    slow.update({ id: "p", name: "C", roll });
    const second = slow.flush();
    const third = slow.flush();
    await at(0);
    expect(order).toEqual(["start B"]);
    release();
    await first;
    await at(0);
    release();
    await Promise.all([second, third]);
    expect(order).toEqual(["start B", "end B", "start C", "end C"]);
    expect(h.saves).toEqual([]);
  });

  it("a change while the editor closes is saved before the timers go", async () => {
    const h = harness();
    h.edit();
    await h.auto.dispose();
    expect(h.saves).toHaveLength(1);
    h.edit();
    await at(10_000);
    expect(h.saves).toHaveLength(1);
  });

  describe("hosted backup", () => {
    function backupHarness(result: () => Promise<PushResult>) {
      const pushes: Roll[] = [];
      const mirrors: string[] = [];
      const backup: HostedBackup = {
        pushRollToCloud: (_id, roll) => (pushes.push(roll), result()),
        mirrorRevision: async (_p, _r, label) => void mirrors.push(label),
      };
      return { h: harness(backup), pushes, mirrors };
    }

    it("runs only after a successful local save", async () => {
      const { h, pushes } = backupHarness(async () => "saved");
      h.failNext();
      h.edit();
      await at(800);
      expect(pushes).toHaveLength(0);
      await at(5000);
      expect(pushes).toHaveLength(1);
    });

    it("at most once a minute; a throttled push is sent later by one trailing push of the latest roll", async () => {
      const { h, pushes } = backupHarness(async () => "saved");
      h.edit();
      await at(1000);
      h.edit();
      await at(1000);
      h.edit();
      await at(1000);
      expect(pushes).toHaveLength(1);
      await at(60_000);
      expect(pushes).toHaveLength(2);
      expect(pushes[1]).toBe(h.saves.at(-1)!.roll);
      await at(120_000);
      expect(pushes).toHaveLength(2);
    });

    it("a conflict blocks backup until resumed, and the resumed roll itself is never pushed", async () => {
      const { h, pushes } = backupHarness(async () => "conflict");
      h.edit();
      await at(1000);
      expect(h.blocked()).toBe(true);
      await at(61_000);
      h.edit();
      await at(1000);
      expect(pushes).toHaveLength(1);
      const taken = h.saves.at(-1)!.roll;
      h.auto.resumeBackup(taken);
      expect(h.blocked()).toBe(false);
    });

    function markedHarness(results: PushResult[], marks = new Map<string, boolean>()) {
      const pushes: Roll[] = [];
      const backup: HostedBackup = {
        pushRollToCloud: async (_id, roll) => (pushes.push(roll), results.shift() ?? "saved"),
        mirrorRevision: async () => {},
        unpushed: { read: (id) => marks.get(id) ?? false, write: (id, on) => void marks.set(id, on) },
      };
      return { h: harness(backup), pushes, marks };
    }

    it("refused does not block; skipped keeps the save marked until a retry gets it through", async () => {
      const { h, pushes, marks } = markedHarness(["refused", "skipped", "saved"]);
      h.edit();
      await at(1000);
      expect(h.blocked()).toBe(false);
      expect(marks.get("p1")).toBe(false);
      await at(61_000);
      h.edit();
      await at(1000);
      expect(pushes).toHaveLength(2);
      expect(marks.get("p1")).toBe(true);
      // The connection comes back: the last save goes out at once, throttle or not.
      h.auto.retryBackup();
      await at(0);
      expect(pushes).toHaveLength(3);
      expect(pushes[2]).toBe(h.saves.at(-1)!.roll);
      expect(marks.get("p1")).toBe(false);
      h.auto.retryBackup();
      await at(0);
      expect(pushes).toHaveLength(3);
    });

    it("a push cut off last time is sent again as soon as the production is open", async () => {
      const { h, pushes, marks } = markedHarness([], new Map([["p1", true]]));
      await at(0);
      expect(pushes).toHaveLength(1);
      expect(marks.get("p1")).toBe(false);
      // A fresh start without the mark pushes nothing until a change.
      const quiet = markedHarness([]);
      await at(5000);
      expect(quiet.pushes).toHaveLength(0);
      expect(h.saves).toHaveLength(0);
    });

    it("closing the editor sends a throttled push at once, and never one already on its way", async () => {
      const { h, pushes } = markedHarness([]);
      h.edit();
      await at(1000);
      h.edit();
      await at(1000);
      expect(pushes).toHaveLength(1);
      await h.auto.dispose();
      expect(pushes).toHaveLength(2);
      expect(pushes[1]).toBe(h.saves.at(-1)!.roll);

      let release!: (r: PushResult) => void;
      const slow = harness({
        pushRollToCloud: (_id, roll) => (pushes.push(roll), new Promise((r) => (release = r))),
        mirrorRevision: async () => {},
        unpushed: { read: () => false, write: () => {} },
      });
      slow.edit();
      await at(1000);
      expect(pushes).toHaveLength(3);
      await slow.auto.dispose();
      expect(pushes).toHaveLength(3);
      release("saved");
    });

    it("a failed push is tried again on the next save; named versions are mirrored under the trimmed label", async () => {
      let fail = true;
      const { h, pushes, mirrors } = backupHarness(async () => {
        if (fail) {
          fail = false;
          throw new Error("offline");
        }
        return "saved";
      });
      h.edit();
      await at(1000);
      h.edit();
      await at(1000);
      expect(pushes).toHaveLength(2);
      await h.auto.snapshot("  Lock  ");
      await h.auto.snapshot("   ");
      await h.auto.snapshot(null);
      expect(mirrors).toEqual(["Lock"]);
    });
  });
});
