import { describe, expect, it, vi } from "vitest";
import type { ProductionSummary } from "../store/productions";
import { reloadHomeCloud, rowsToBringIn, type HomeCloudDeps, type HomeLink } from "./homeCloud";
import type { HostedProject } from "./homeList";

const local = (id: string, name = id): ProductionSummary => ({
  id,
  name,
  updatedAt: 1,
  blocks: 1,
  credits: 1,
  width: 1920,
  height: 1080,
});
const row = (id: string, owner = "me", extra: Partial<HostedProject> = {}): HostedProject => ({
  id,
  name: id,
  updated_at: "2026-01-01T00:00:00Z",
  owner_id: owner,
  ...extra,
});

function fakeService(links: Record<string, HomeLink>, rows: HostedProject[], gone: string[] = []) {
  const stored = new Map(Object.entries(links));
  const deps: HomeCloudDeps = {
    session: async () => ({ userId: "me", who: "Me", email: "me@example.org" }),
    readLink: async (id) => stored.get(id) ?? null,
    writeLink: vi.fn(async (id: string, link: HomeLink) => void stored.set(id, link)),
    listProjects: async () => rows,
    projectsGone: async (ids) => ids.filter((i) => gone.includes(i)),
    pendingCounts: async (ids) => new Map(ids.map((i) => [i, 2])),
    renameLocal: vi.fn(async () => {}),
    bringIn: async () => "new",
    trashLocal: vi.fn(async () => {}),
  };
  return { deps, stored };
}

describe("reloading the hosted state", () => {
  it("keeps the link a production was given online after its link was first read", async () => {
    const { deps, stored } = fakeService({}, [row("h9")]);
    let reads = 0;
    deps.readLink = async (id) => (id === "plain" && ++reads > 1 ? { projectId: "h9", account: "me" } : null);
    const r = await reloadHomeCloud(deps, [local("plain")]);
    expect(stored.get("plain")).toBeUndefined();
    expect(r.links).toEqual(new Map([["h9", "plain"]]));
    expect(rowsToBringIn(r.rows!, "me", r.links, new Set(), new Map())).toEqual([]);
  });

  it("shows each local production only to the account it belongs to", async () => {
    const { deps, stored } = fakeService(
      {
        mine: { projectId: "h1", account: "me" },
        theirs: { projectId: "h2", account: "you" },
        ownedNoAccount: { projectId: "h3" },
        othersNoAccount: { projectId: "h4" },
      },
      [row("h1"), row("h2", "you"), row("h3"), row("h4", "you")],
    );
    const r = await reloadHomeCloud(
      deps,
      ["mine", "theirs", "ownedNoAccount", "othersNoAccount", "plain"].map((id) => local(id)),
    );
    expect([...r.visible].sort()).toEqual(["mine", "ownedNoAccount", "plain"]);
    expect(stored.get("ownedNoAccount")).toEqual({ projectId: "h3", account: "me" });
    expect(stored.get("plain")).toEqual({ account: "me" });
    expect(stored.get("othersNoAccount")).toEqual({ projectId: "h4" });
    expect(r.links).toEqual(
      new Map([
        ["h1", "mine"],
        ["h3", "ownedNoAccount"],
      ]),
    );
    expect(r.pending.get("h1")).toBe(2);
  });

  it("never deletes local work when its hosted copy is gone: it goes to the trash, unlinked, and is named", async () => {
    const { deps, stored } = fakeService(
      {
        a: { projectId: "gone1", account: "me" },
        b: { projectId: "gone2", account: "you" },
        c: { projectId: "later" },
      },
      [],
      ["gone1", "gone2"],
    );
    const r = await reloadHomeCloud(deps, [local("a", "Dune"), local("b"), local("c")]);
    expect(deps.trashLocal).toHaveBeenCalledTimes(1);
    expect(deps.trashLocal).toHaveBeenCalledWith("a");
    expect(stored.get("a")).toEqual({ account: "me" });
    expect(stored.get("b")?.projectId).toBe("gone2");
    expect(r.removed).toEqual(["Dune"]);
    expect(r.refresh).toBe(true);
  });

  it("takes over names changed online", async () => {
    const { deps } = fakeService({ a: { projectId: "h1", account: "me" } }, [row("h1", "me", { name: "New title" })]);
    const r = await reloadHomeCloud(deps, [local("a", "Old")]);
    expect(deps.renameLocal).toHaveBeenCalledWith("a", "New title");
    expect(r.refresh).toBe(true);
  });

  it("signed out: nothing visible, nothing written", async () => {
    const { deps } = fakeService({}, []);
    deps.session = async () => null;
    const r = await reloadHomeCloud(deps, [local("a")]);
    expect(r.signedIn).toBe(false);
    expect(r.visible.size).toBe(0);
    expect(deps.writeLink).not.toHaveBeenCalled();
  });

  it("a failed listing keeps the model usable with the error", async () => {
    const { deps } = fakeService({}, []);
    deps.listProjects = async () => {
      throw new Error("offline");
    };
    expect((await reloadHomeCloud(deps, [local("a")])).error).toBe("offline");
  });

  it("brings in hosted rows the user owns or edits, once per update time after a failure", () => {
    const rows = [
      row("own"),
      row("edit", "x", { role: "editor" }),
      row("view", "x", { role: "viewer" }),
      row("arch", "me", { archived_at: "2026-01-01" }),
      row("del", "me", { deletion_scheduled_for: "2026-02-01" }),
      row("linked"),
      row("busy"),
      row("failed"),
    ];
    const picked = rowsToBringIn(
      rows,
      "me",
      new Map([["linked", "l"]]),
      new Set(["busy"]),
      new Map([["failed", rows[7].updated_at]]),
    );
    expect(picked.map((r) => r.id)).toEqual(["own", "edit"]);
  });
});
