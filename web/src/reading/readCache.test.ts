import { describe, expect, it } from "vitest";
import { IDBFactory } from "fake-indexeddb";
import { createReadCache } from "./readCache";
import { emptyCrewRead } from "./crew/read";

const entry = {
  read: {
    ...emptyCrewRead(),
    credits: [
      {
        row: 1,
        kind: "crew" as const,
        role: "Gaffer",
        name: "Mary Jones",
        department: "ELECTRIC",
        departmentFrom: "title" as const,
      },
    ],
  },
  day: "2025-03-03",
};

describe("readCache", () => {
  it('keeps entries in the store "reads" of orvane-intake, across openings of the database', async () => {
    const factory = new IDBFactory();
    await createReadCache(() => factory).set("43:abc", entry);
    const later = createReadCache(() => factory);
    expect(await later.get("43:abc")).toEqual(entry);
    expect(await later.get("43:other")).toBeUndefined();
    const names = await factory.databases();
    expect(names).toEqual([{ name: "orvane-intake", version: 1 }]);
  });

  it("reads as a miss and skips the store when there is no database, or it fails", async () => {
    for (const factory of [
      () => undefined,
      () => {
        throw new Error("denied");
      },
      () =>
        ({
          open: () => {
            throw new Error("x");
          },
        }) as unknown as IDBFactory,
    ]) {
      const cache = createReadCache(factory);
      await expect(cache.set("43:abc", entry)).resolves.toBeUndefined();
      await expect(cache.get("43:abc")).resolves.toBeUndefined();
    }
  });
});
