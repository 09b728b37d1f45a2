import { describe, expect, it, vi } from "vitest";
import { fetchAllPages, revisionStore, type RevisionMirror, type RevisionStoreDeps } from "./revisions";

function fakeHost(mirror: RevisionMirror | null) {
  const files = new Map<string, string>();
  const calls: string[] = [];
  const invoke = async <T>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
    calls.push(name);
    const key = `${args.projectId}/${args.revId}`;
    switch (name) {
      case "save_revision": {
        const v = JSON.parse(args.json as string);
        files.set(key, JSON.stringify({ ...v, revId: args.revId, savedAt: 77 }));
        return 77 as T;
      }
      case "read_revision":
        if (!files.has(key)) throw "read revision: No such file or directory";
        return files.get(key) as T;
      case "rename_revision": {
        if (!files.has(key)) throw "read revision: No such file or directory";
        files.set(key, JSON.stringify({ ...JSON.parse(files.get(key)!), label: args.label ?? null }));
        return null as T;
      }
      case "delete_revision":
        if (args.revId === "locked") throw "delete revision: Permission denied";
        files.delete(key);
        return null as T;
      case "list_revisions":
        return [{ rev_id: "r1", saved_at: 77, label: null, blocks: 2 }] as T;
    }
    throw `Command ${name} not found`;
  };
  const deps: RevisionStoreDeps = { invoke: invoke as RevisionStoreDeps["invoke"], mirror };
  return { store: revisionStore(deps), files, calls };
}

function fakeMirror(fails = false) {
  const out = fails ? () => Promise.reject(new Error("offline")) : () => Promise.resolve(null);
  return { mirrorRevision: vi.fn(out), deleteCloudRevision: vi.fn(out) };
}

describe("revisions", () => {
  it("saves {label, roll}, reads the snapshot back migrated and lists with renamed keys", async () => {
    const { store, files } = fakeHost(null);
    expect(await store.saveRevision("p", "r1", null, { blocks: [] } as never)).toBe(77);
    expect(JSON.parse(files.get("p/r1")!)).toEqual({ label: null, roll: { blocks: [] }, revId: "r1", savedAt: 77 });
    const snap = await store.readRevision("p", "r1");
    expect([snap.revId, snap.savedAt, snap.label, snap.roll.version]).toEqual(["r1", 77, null, 7]);
    files.set("p/odd", JSON.stringify([1]));
    expect(await store.readRevision("p", "odd")).toMatchObject({ revId: "odd", savedAt: 0, label: null });
    expect(await store.listRevisions("p")).toEqual([{ revId: "r1", savedAt: 77, label: null, blocks: 2, note: null }]);
  });

  it("mirrors a named version under its trimmed label, and removes the hosted copy when the name is cleared", async () => {
    const mirror = fakeMirror();
    const { store } = fakeHost(mirror);
    await store.saveRevision("p", "r1", null, { blocks: [] } as never);
    await store.renameRevision("p", "r1", "  Picture lock ");
    expect(mirror.mirrorRevision).toHaveBeenCalledWith(
      "p",
      "r1",
      "Picture lock",
      77,
      expect.objectContaining({ version: 7 }),
    );
    expect((await store.readRevision("p", "r1")).label).toBe("  Picture lock ");
    await store.renameRevision("p", "r1", "   ");
    await store.renameRevision("p", "r1", null);
    expect(mirror.deleteCloudRevision).toHaveBeenCalledTimes(2);
    await store.deleteRevision("p", "r1");
    expect(mirror.deleteCloudRevision).toHaveBeenCalledTimes(3);
  });

  it("ignores failures of the hosted copy but not of the local store", async () => {
    const mirror = fakeMirror(true);
    const { store } = fakeHost(mirror);
    await store.saveRevision("p", "r1", null, { blocks: [] } as never);
    await expect(store.renameRevision("p", "r1", "Cut")).resolves.toBeUndefined();
    await expect(store.deleteRevision("p", "r1")).resolves.toBeUndefined();
    await expect(store.deleteRevision("p", "locked")).rejects.toBe("delete revision: Permission denied");
    await expect(store.renameRevision("p", "gone", "x")).rejects.toBe("read revision: No such file or directory");
    expect(mirror.deleteCloudRevision).toHaveBeenCalledTimes(1);
  });

  it("touches no hosted copy when no backend is configured", async () => {
    const { store, calls } = fakeHost(null);
    await store.saveRevision("p", "r1", null, { blocks: [] } as never);
    await store.renameRevision("p", "r1", "Cut");
    await store.deleteRevision("p", "r1");
    expect(calls).toEqual(["save_revision", "rename_revision", "delete_revision"]);
  });
});

describe("fetchAllPages", () => {
  const source = (total: number) => {
    const asked: [number, number][] = [];
    const fetchPage = async (from: number, to: number) => {
      asked.push([from, to]);
      const rows = Array.from({ length: Math.max(0, Math.min(to, total - 1) - from + 1) }, (_, i) => from + i);
      return { data: rows, error: null };
    };
    return { asked, fetchPage };
  };

  it.each([
    [0, [[0, 999]]],
    [999, [[0, 999]]],
    [
      1000,
      [
        [0, 999],
        [1000, 1999],
      ],
    ],
    [
      2500,
      [
        [0, 999],
        [1000, 1999],
        [2000, 2999],
      ],
    ],
  ])("reads %i rows in pages %j", async (total, pages) => {
    const { asked, fetchPage } = source(total);
    const rows = await fetchAllPages(fetchPage);
    expect(asked).toEqual(pages);
    expect(rows).toEqual(Array.from({ length: total }, (_, i) => i));
  });

  it("throws the error's message and ends on a page without data", async () => {
    await expect(fetchAllPages(async () => ({ data: null, error: { message: "JWT expired" } }))).rejects.toThrow(
      "JWT expired",
    );
    expect(await fetchAllPages(async () => ({ data: null, error: null }))).toEqual([]);
  });
});
