import { describe, expect, it, vi } from "vitest";
import type { Roll } from "../model/roll";
import { restoreNewestRevision, restoredName, type RestoreDeps } from "./damaged";
import type { DamagedProduction } from "./productions";

const damaged: DamagedProduction = {
  file: "p1.orvane",
  path: "/d/p1.orvane",
  id: "p1",
  name: "",
  modifiedAt: 1,
  problem: "x",
  revisions: 2,
};
const rollOf = (tag: string) => ({ version: 7, blocks: [], tag }) as unknown as Roll;

function deps(revisions: { revId: string; savedAt: number }[], trash: () => Promise<void> = async () => {}) {
  const log: string[] = [];
  const d: RestoreDeps = {
    listRevisions: async () => revisions.map((r) => ({ ...r, label: null, blocks: 0, note: null })),
    readRevision: async (_id, revId) => ({ revId, savedAt: 0, label: null, roll: rollOf(revId) }),
    trashDamagedProduction: vi.fn(async (file: string) => {
      log.push(`trash ${file}`);
      await trash();
    }),
    saveProduction: vi.fn(
      async (p) => void log.push(`save ${p.id} ${p.name} ${(p.roll as unknown as { tag: string }).tag}`),
    ),
    now: () => 99,
  };
  return { d, log };
}

describe("restoreNewestRevision", () => {
  it("moves the damaged file to the trash, then saves the newest revision under the same id", async () => {
    const { d, log } = deps([
      { revId: "old", savedAt: 10 },
      { revId: "new", savedAt: 30 },
      { revId: "mid", savedAt: 20 },
    ]);
    const p = await restoreNewestRevision({ ...damaged, name: "Harbour" }, d);
    expect(log).toEqual(["trash p1.orvane", "save p1 Harbour new"]);
    expect(p.updatedAt).toBe(99);
    await restoreNewestRevision(damaged, d);
    expect(log.at(-1)).toBe(`save p1 ${restoredName} new`);
  });

  it("writes nothing when there is no revision or the file cannot go to the trash", async () => {
    const none = deps([]);
    await expect(restoreNewestRevision(damaged, none.d)).rejects.toThrow("There is no revision to restore.");
    const stuck = deps([{ revId: "r", savedAt: 1 }], async () =>
      Promise.reject(new Error("move to trash: Permission denied")),
    );
    await expect(restoreNewestRevision(damaged, stuck.d)).rejects.toThrow("move to trash: Permission denied");
    expect(stuck.d.saveProduction).not.toHaveBeenCalled();
    await expect(restoreNewestRevision({ ...damaged, id: "../x" }, none.d)).rejects.toThrow("has no production id");
  });
});
