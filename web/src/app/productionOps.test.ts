import type { Roll } from "../model/roll";
import type { Production } from "../store/productions";
import type { CloudLink } from "../cloud";
import {
  createLinkFailedTitle,
  createSaveFailedTitle,
  fileOpenFailedTitle,
  productionOps,
  type OpsDeps,
  type OpsState,
} from "./productionOps";
import { editorWindowSize } from "./windowSize";
import { DamagedFileError } from "../store/productionCheck";

const roll = (n: number) =>
  ({ version: 7, config: { width: 1920, height: 1080 }, blocks: Array(n).fill({}) }) as unknown as Roll;

// An in-memory store standing in for the native one, with the root's state beside it.
function setup(over: Partial<OpsDeps> = {}, user: string | null = null) {
  const files = new Map<string, Production>();
  const links = new Map<string, CloudLink>();
  let ids = 0;
  const log: string[] = [];
  const deps: OpsDeps = {
    listProductions: async () =>
      [...files.values()].map((p) => ({
        id: p.id,
        name: p.name,
        updatedAt: p.updatedAt,
        blocks: 0,
        credits: 0,
        width: 0,
        height: 0,
      })),
    readProduction: async (id) => {
      const p = files.get(id);
      if (!p) throw "read project: no such production";
      return structuredClone(p);
    },
    saveProduction: async (p) => void files.set(p.id, structuredClone(p)),
    deleteProduction: async (id) => void files.delete(id),
    importProductionFile: async () => ({ name: "Imported roll", roll: roll(2) }),
    newDocumentId: () => `p${++ids}`,
    buildNewRoll: () => roll(4),
    readCloudLinkRaw: async (id) => links.get(id) ?? null,
    loadCloudLink: async (id) => links.get(id) ?? null,
    downloadPictures: async () => 0,
    autoPutOnline: vi.fn(async (p: Production) => void log.push(`online ${p.id}`)),
    linkToCloudProject: async () => {},
    renameCloudProduction: async () => false,
    fitMainWindow: vi.fn(async () => void log.push("fit")),
    flushPendingEdits: vi.fn(async () => void log.push("flush")),
    showError: vi.fn(async () => null),
    now: () => 1000,
    ...over,
  };
  const seen = {
    list: [] as string[],
    read: false,
    open: null as Production | null,
    landing: null as unknown,
    reviewEdits: false,
  };
  const state: OpsState = {
    setList: (l) => (seen.list = l.map((e) => e.name)),
    setListRead: () => (seen.read = true),
    show: (p, how) => {
      log.push(`show ${p.id}`);
      seen.open = p;
      seen.landing = how.landing;
      seen.reviewEdits = how.reviewEdits;
    },
    signedInUser: () => user,
  };
  return { ops: productionOps(deps, state), deps, files, links, seen, log };
}

const flushAsync = () => new Promise((r) => setTimeout(r, 0));

describe("refresh, open, duplicate, delete and rename", () => {
  it("a failed list read still marks the list read, with nothing in it", async () => {
    const { ops, seen } = setup({ listProductions: async () => Promise.reject("list projects: denied") });
    await ops.refreshProductions();
    expect(seen).toMatchObject({ list: [], read: true });
  });

  it('duplicating appends " copy" each time, stores the copy and opens nothing', async () => {
    const { ops, files, seen, deps } = setup();
    files.set("a", { id: "a", name: "Harbour", updatedAt: 5, roll: roll(1) });
    await ops.duplicateProduction("a");
    await ops.duplicateProduction("p1");
    expect(seen.list.sort()).toEqual(["Harbour", "Harbour copy", "Harbour copy copy"]);
    expect(files.get("p2")).toMatchObject({ name: "Harbour copy copy", updatedAt: 1000 });
    expect(seen.open).toBeNull();
    expect(deps.autoPutOnline).toHaveBeenCalledTimes(2);
  });

  it("opening reads the production and carries the review flag; a failed read changes nothing", async () => {
    const { ops, files, seen } = setup();
    files.set("a", { id: "a", name: "Harbour", updatedAt: 5, roll: roll(1) });
    await ops.openProduction("gone");
    expect(seen.open).toBeNull();
    await ops.openProduction("a", { reviewEdits: true });
    expect(seen).toMatchObject({ open: { id: "a" }, reviewEdits: true, landing: null });
  });

  it("a failed delete does not refresh; a failed hosted rename leaves the local name", async () => {
    const { ops, files, seen } = setup({
      deleteProduction: async () => Promise.reject("delete project: busy"),
      renameCloudProduction: async () => Promise.reject("This production could not be renamed online."),
    });
    files.set("a", { id: "a", name: "Harbour", updatedAt: 5, roll: roll(1) });
    await ops.removeProduction("a");
    await ops.renameProduction("a", "Harbour Lights");
    expect(seen.read).toBe(false);
    expect(files.get("a")!.name).toBe("Harbour");
  });

  it("renaming stores the new name with everything else as read", async () => {
    const { ops, files, seen } = setup();
    files.set("a", { id: "a", name: "Harbour", updatedAt: 5, roll: roll(1) });
    await ops.renameProduction("a", "Harbour Lights");
    expect(files.get("a")).toEqual({ id: "a", name: "Harbour Lights", updatedAt: 5, roll: roll(1) });
    expect(seen.list).toEqual(["Harbour Lights"]);
  });

  it("pending online pushes go only for the signed-in user's links or links without an owner", async () => {
    const { ops, files, links, deps } = setup({}, "u1");
    for (const id of ["mine", "free", "theirs", "linked"]) files.set(id, { id, name: id, updatedAt: 1, roll: roll(1) });
    links.set("mine", { pendingOnline: true, account: "u1" });
    links.set("free", { pendingOnline: true });
    links.set("theirs", { pendingOnline: true, account: "u2" });
    links.set("linked", { pendingOnline: true, projectId: "h1" });
    await ops.refreshProductions();
    await flushAsync();
    const pushed = vi
      .mocked(deps.autoPutOnline)
      .mock.calls.map(([p]) => p.id)
      .sort();
    expect(pushed).toEqual(["free", "mine"]);
  });
});

describe("creating a production", () => {
  it("builds the roll when the request has none, stores it and opens it; a landing fits the editor size first", async () => {
    const { ops, files, seen, log, deps } = setup();
    const landing = { files: 2, credits: 10, songs: 0, sections: 3 };
    await ops.createProduction({ name: "Dockside", kind: "files", config: {} as never, landing });
    expect(files.get("p1")).toMatchObject({ name: "Dockside", updatedAt: 1000, roll: roll(4) });
    expect(seen).toMatchObject({ open: { id: "p1" }, landing });
    expect(log).toEqual(["online p1", "fit", "show p1"]);
    expect(deps.fitMainWindow).toHaveBeenCalledWith(editorWindowSize);
  });

  it("when storing fails the user is told and the roll just built stays open", async () => {
    const { ops, seen, deps } = setup({
      saveProduction: async () => Promise.reject("save project: No space left on device"),
    });
    await ops.createProduction({ name: "Dockside", kind: "blank", config: {} as never });
    expect(deps.showError).toHaveBeenCalledWith(createSaveFailedTitle, "save project: No space left on device");
    expect(seen.open).toMatchObject({ name: "Dockside", roll: roll(4) });
  });

  it("when linking to its episode fails the stored production opens and the user is told", async () => {
    const { ops, files, seen, deps } = setup({
      linkToCloudProject: async () => Promise.reject(new Error("link: offline")),
    });
    await ops.createProduction({
      name: "Episode 2",
      kind: "episode",
      config: {} as never,
      roll: roll(3),
      episodeOf: "h9",
    });
    expect(files.has("p1")).toBe(true);
    expect(deps.showError).toHaveBeenCalledWith(createLinkFailedTitle, "link: offline");
    expect(deps.autoPutOnline).not.toHaveBeenCalled();
    expect(seen.open).toMatchObject({ id: "p1", roll: roll(3) });
  });
});

describe("File > Open", () => {
  it("flushes the open production's edits, stores the import as a new production and opens it", async () => {
    const { ops, files, seen, log } = setup();
    await ops.importFromOpenMenu(true);
    await flushAsync();
    expect(files.get("p1")).toMatchObject({ name: "Imported roll", updatedAt: 1000 });
    expect(log.slice(0, 3)).toEqual(["flush", "online p1", "show p1"]);
    expect(seen.list).toEqual(["Imported roll"]);
  });

  it("a refused file gives the error box with the import's text and keeps what is open", async () => {
    const { ops, seen, deps } = setup({
      importProductionFile: async () => Promise.reject(new Error("Not a valid Orvane production file.")),
    });
    await ops.importFromOpenMenu(true);
    expect(deps.showError).toHaveBeenCalledWith(fileOpenFailedTitle, "Not a valid Orvane production file.");
    expect(seen.open).toBeNull();
  });

  it("a damaged file gives the plain words with the cause as the detail, and nothing is saved", async () => {
    const { ops, seen, deps, files } = setup({
      importProductionFile: async () => Promise.reject(new DamagedFileError("not JSON: bad")),
    });
    await ops.importFromOpenMenu(true);
    expect(deps.showError).toHaveBeenCalledWith(
      fileOpenFailedTitle,
      "This file is damaged and could not be opened.",
      "not JSON: bad",
    );
    expect(seen.open).toBeNull();
    expect(files.size).toBe(0);
  });

  it("is ignored before the gates are passed, and while one import runs (its dialog included)", async () => {
    let answer!: (v: { name: string; roll: Roll } | null) => void;
    const dialog = vi.fn(() => new Promise<{ name: string; roll: Roll } | null>((r) => (answer = r)));
    const { ops, deps } = setup({ importProductionFile: dialog });
    await ops.importFromOpenMenu(false);
    expect(dialog).not.toHaveBeenCalled();
    const first = ops.importFromOpenMenu(true);
    await ops.importFromOpenMenu(true);
    expect(dialog).toHaveBeenCalledTimes(1);
    answer(null);
    await first;
    expect(deps.flushPendingEdits).not.toHaveBeenCalled();
    void ops.importFromOpenMenu(true);
    expect(dialog).toHaveBeenCalledTimes(2);
  });
});
