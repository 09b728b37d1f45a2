import { describe, expect, it, vi } from "vitest";
import { defaultRollConfig, type Roll } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import { migrateRoll } from "../model/migrate";
import { newDocumentId, productionStore, type ProductionStoreDeps } from "./productions";
import { DamagedFileError } from "./productionCheck";

// The native store as the commands answer it: files by id, stamps from a clock,
// the listing newest first.
function fakeHost() {
  const files = new Map<string, string>();
  const userFiles = new Map<string, Uint8Array>();
  const pictures = new Map<string, string>();
  let clock = 1000;
  const invoke = vi.fn(async <T>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
    const id = args.id as string;
    switch (name) {
      case "save_project": {
        const value = JSON.parse(args.json as string);
        value.updatedAt = ++clock;
        files.set(id, JSON.stringify(value, null, 2));
        return clock as T;
      }
      case "read_project": {
        const text = files.get(id);
        if (text === undefined) throw "read project: No such file or directory";
        return text as T;
      }
      case "list_projects":
        return [...files.values()]
          .map((t) => JSON.parse(t))
          .sort((a, b) => b.updatedAt - a.updatedAt)
          .map((p) => ({
            id: p.id,
            name: p.name,
            updated_at: p.updatedAt,
            blocks: p.roll.blocks.length,
            credits: 0,
            width: p.roll.config.width,
            height: p.roll.config.height,
          })) as T;
      case "delete_project":
        files.delete(id);
        return null as T;
    }
    throw `Command ${name} not found`;
  });
  // Pictures: "asset:" references in the store, data URLs in exported files.
  const mapPictures = async (roll: Roll, from: string, to: (src: string) => string): Promise<Roll> => {
    const copy = structuredClone(roll);
    for (const b of copy.blocks) for (const p of b.pictures ?? []) if (p.src.startsWith(from)) p.src = to(p.src);
    return copy;
  };
  const deps: ProductionStoreDeps = {
    invoke: invoke as ProductionStoreDeps["invoke"],
    readFile: async (path) => {
      const bytes = userFiles.get(path);
      if (!bytes) throw `read ${path}: No such file or directory`;
      return bytes;
    },
    writeBytes: async (path, bytes) => void userFiles.set(path, bytes),
    dialogs: { open: vi.fn(async () => "/home/u/Harbour.orvane"), save: vi.fn(async () => "/home/u/Harbour.orvane") },
    storeInlinePictures: (roll) =>
      mapPictures(roll, "data:", (src) => {
        // Named by content, as the real store names them.
        const known = [...pictures].find(([, data]) => data === src);
        if (known) return known[0];
        const ref = `asset:${pictures.size}.png`;
        pictures.set(ref, src);
        return ref;
      }),
    inlineRollPictures: (roll) => mapPictures(roll, "asset:", (src) => pictures.get(src) ?? src),
  };
  return { deps, files, userFiles, pictures, invoke };
}

function rollWithPicture(src: string): Roll {
  const roll = migrateRoll(buildNewRoll({ config: structuredClone(defaultRollConfig), kind: "simple" }));
  roll.blocks[0].pictures = [{ id: "pic1", src, imgWidth: 40, imgHeight: 20, height: 200, x: 10, y: 10 }];
  return roll;
}

describe("productions", () => {
  it("saves, lists, reads and deletes through the store commands", async () => {
    const host = fakeHost();
    const store = productionStore(host.deps);
    const roll = rollWithPicture("asset:a.png");
    const stamp = await store.saveProduction({ id: "p1", name: "Harbour", updatedAt: 5, roll });
    expect(host.invoke).toHaveBeenCalledWith("save_project", {
      id: "p1",
      json: JSON.stringify({ version: 3, id: "p1", name: "Harbour", updatedAt: 5, roll }),
    });
    expect(await store.listProductions()).toEqual([
      {
        id: "p1",
        name: "Harbour",
        updatedAt: stamp,
        blocks: roll.blocks.length,
        credits: 0,
        width: roll.config.width,
        height: roll.config.height,
      },
    ]);
    expect(await store.readProduction("p1")).toEqual({ id: "p1", name: "Harbour", updatedAt: stamp, roll });
    await store.deleteProduction("p1");
    await expect(store.readProduction("p1")).rejects.toBe("read project: No such file or directory");
  });

  it("reads a file without id, name or stamp with the defaults and refuses one without a roll", async () => {
    const host = fakeHost();
    const store = productionStore(host.deps);
    host.files.set("bare", JSON.stringify({ roll: { blocks: [] } }));
    const read = await store.readProduction("bare");
    expect([read.id, read.name, read.updatedAt]).toEqual(["bare", "Untitled", 0]);
    expect(read.roll.version).toBe(7);
    host.files.set("noroll", JSON.stringify({ id: "noroll", name: "X" }));
    await expect(store.readProduction("noroll")).rejects.toThrow("Not a valid production file.");
    host.files.set("text", "not json");
    await expect(store.readProduction("text")).rejects.toThrow(DamagedFileError);
  });

  it("refuses a damaged file, never reading it as an empty roll, and names the first wrong field", async () => {
    const host = fakeHost();
    const store = productionStore(host.deps);
    host.files.set("typed", JSON.stringify({ id: "typed", name: 42, updatedAt: "yesterday", roll: "credits" }));
    const refused = await store.readProduction("typed").then(
      () => null,
      (e: unknown) => e,
    );
    expect(refused).toBeInstanceOf(DamagedFileError);
    expect((refused as DamagedFileError).message).toBe("This file is damaged and could not be opened.");
    expect((refused as DamagedFileError).detail).toBe('wrong type: "name" is a number, not a string');
    expect(host.invoke).not.toHaveBeenCalledWith("save_project", expect.anything());
  });

  it("lists the damaged files and moves one to the trash through the store commands", async () => {
    const host = fakeHost();
    const damaged = {
      file: "a.orvane",
      path: "/d/projects/a.orvane",
      id: "a",
      name: "",
      modified_at: 5,
      problem: "the file is empty",
      revisions: 2,
    };
    host.invoke.mockImplementation(
      async (name: string) => (name === "list_damaged_projects" ? [damaged] : null) as never,
    );
    const store = productionStore(host.deps);
    expect(await store.listDamagedProductions()).toEqual([
      {
        file: "a.orvane",
        path: "/d/projects/a.orvane",
        id: "a",
        name: "",
        modifiedAt: 5,
        problem: "the file is empty",
        revisions: 2,
      },
    ]);
    await store.trashDamagedProduction("a.orvane");
    expect(host.invoke).toHaveBeenLastCalledWith("trash_damaged_project", { file: "a.orvane" });
  });

  it("export then import gives the same roll under a new id", async () => {
    const host = fakeHost();
    const store = productionStore(host.deps);
    const original = rollWithPicture("asset:0.png");
    host.pictures.set("asset:0.png", "data:image/png;base64,iVBORw0KGgo=");
    await store.saveProduction({ id: "p1", name: "Harbour", updatedAt: 0, roll: original });
    const opened = await store.readProduction("p1");

    expect(await store.exportProductionFile(opened)).toBe("/home/u/Harbour.orvane");
    expect(host.deps.dialogs.save).toHaveBeenCalledWith({
      title: "Export production to a file",
      defaultPath: "Harbour.orvane",
      filters: [{ name: "Orvane production", extensions: ["orvane"] }],
    });
    const text = new TextDecoder().decode(host.userFiles.get("/home/u/Harbour.orvane"));
    expect(text).toContain('\n  "version": 3,\n  "id": "p1"');
    expect(JSON.parse(text).roll.blocks[0].pictures[0].src).toBe("data:image/png;base64,iVBORw0KGgo=");

    const imported = await store.importProductionFile();
    expect(host.deps.dialogs.open).toHaveBeenCalledWith({
      title: "Import production file",
      multiple: false,
      filters: [{ name: "Orvane production", extensions: ["orvane", "brackwen"] }],
    });
    expect(imported?.name).toBe("Harbour");
    expect(imported?.roll.blocks[0].pictures?.[0].src).toMatch(/^asset:/);
    const id = newDocumentId();
    await store.saveProduction({ id, name: imported!.name, updatedAt: 0, roll: imported!.roll });
    const again = await store.readProduction(id);
    expect(again.id).not.toBe("p1");
    expect(again.roll).toEqual(original);
  });

  it("import refuses a file that is not a production with the exact text", async () => {
    const host = fakeHost();
    const store = productionStore(host.deps);
    host.userFiles.set(
      "/home/u/Harbour.orvane",
      new TextEncoder().encode(JSON.stringify({ name: "Styles", styles: {} })),
    );
    await expect(store.importProductionFile()).rejects.toThrow(new Error("Not a valid Orvane production file."));
    // Damaged: the plain words, with the cause as the detail.
    for (const [text, detail] of [
      ["[1, 2]", "wrong type: the document is an array, not an object"],
      ["{broken", "not JSON: "],
      ["", "the file is empty"],
    ]) {
      host.userFiles.set("/home/u/Harbour.orvane", new TextEncoder().encode(text));
      const refused = await store.importProductionFile().then(
        () => null,
        (e: unknown) => e,
      );
      expect(refused).toBeInstanceOf(DamagedFileError);
      expect((refused as DamagedFileError).detail.startsWith(detail)).toBe(true);
    }
  });

  it.each([
    ["Given", "/x/file.orvane", "Given"],
    ["", "/x/Old Show.BRACKWEN", "Old Show"],
    [undefined, "/x/New.Orvane", "New"],
    [null, "/x/notes.json", "Imported"],

    ["", "/x/.orvane", "Imported"],
  ])("names an import %j from %s as %s", async (name, path, expected) => {
    const host = fakeHost();
    host.deps.dialogs.open = async () => path;
    host.userFiles.set(path, new TextEncoder().encode(JSON.stringify({ name, roll: { blocks: [] } })));
    expect((await productionStore(host.deps).importProductionFile())?.name).toBe(expected);
  });

  it("does nothing when a dialog is cancelled", async () => {
    const host = fakeHost();
    host.deps.dialogs = { open: async () => null, save: async () => null };
    const store = productionStore(host.deps);
    expect(await store.importProductionFile()).toBeNull();
    expect(
      await store.exportProductionFile({ id: "p", name: "", updatedAt: 0, roll: rollWithPicture("x") }),
    ).toBeNull();
    expect(host.userFiles.size).toBe(0);
  });

  it("proposes credits.orvane for a production without a name", async () => {
    const host = fakeHost();
    await productionStore(host.deps).exportProductionFile({
      id: "p",
      name: "",
      updatedAt: 0,
      roll: rollWithPicture("x"),
    });
    expect(host.deps.dialogs.save).toHaveBeenCalledWith(expect.objectContaining({ defaultPath: "credits.orvane" }));
  });
});

describe("newDocumentId", () => {
  it("is a lower-case UUID where the web view has one, else a time-ordered random text", () => {
    expect(newDocumentId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    vi.stubGlobal("crypto", {});
    try {
      const id = newDocumentId();
      expect(id).toMatch(/^p_[0-9a-z]+_[0-9a-z]{8}$/);
      expect(parseInt(id.split("_")[1], 36)).toBeGreaterThan(Date.now() - 60_000);
      expect(newDocumentId()).not.toBe(id);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
