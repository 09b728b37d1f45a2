import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  type CloudLink,
  linkMatches,
  loadCloudLink,
  markPendingOnline,
  readCloudLinkRaw,
  saveCloudLink,
  setLinkDocRev,
  stampLinkAccount,
  updateCloudLink,
} from "./links";

// The host's link files at the ipc boundary: texts by local production id.
let files: Map<string, string>;

beforeEach(() => {
  files = new Map();
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const name = url.replace("/ipc/", "");
    const body = JSON.parse(String(init.body)) as { projectId: string; json?: string };
    let answer: unknown = null;
    if (name === "read_cloud_link") answer = files.get(body.projectId) ?? null;
    else files.set(body.projectId, body.json!);
    return new Response(JSON.stringify(answer), { headers: { "Content-Type": "application/json" } });
  });
});

afterEach(() => vi.unstubAllGlobals());

const stored = (id: string): CloudLink => JSON.parse(files.get(id)!) as CloudLink;
const user = (id: string | null) => async () => id;

describe("cloud links", () => {
  it("treat a missing, unreadable or non-record link as absent, and one without projectId as unlinked", async () => {
    files.set("bad", "{");
    files.set("list", "[]");
    files.set("pending", '{"pendingOnline":true}');
    for (const id of ["none", "bad", "list"]) expect(await readCloudLinkRaw(id)).toBeNull();
    expect(await readCloudLinkRaw("pending")).toEqual({ pendingOnline: true });
    expect(await loadCloudLink("pending")).toBeNull();
    expect(await updateCloudLink("pending", { docRev: 3 })).toBeNull();
    expect(stored("pending")).toEqual({ pendingOnline: true });
  });

  it.each([
    ["the record's own", { projectId: "h", account: "a1" }, '{"account":"a0"}', "u1", "a1"],
    ["the stored", { projectId: "h" }, '{"account":"a0"}', "u1", "a0"],
    ["the signed-in user's", { projectId: "h" }, null, "u1", "u1"],
    ["no", { projectId: "h" }, "{", null, undefined],
  ])("save a whole record with %s account", async (_, link, before, current, account) => {
    if (before) files.set("p", before);
    await saveCloudLink("p", link as CloudLink, user(current));
    expect(stored("p")).toEqual(account ? { projectId: "h", account } : { projectId: "h" });
  });

  it("merge fields over a linked record and keep the ones they do not name", async () => {
    files.set("p", '{"projectId":"h","account":"a0","lastVersion":2,"docRev":1}');
    expect(await setLinkDocRev("p", 7)).toEqual({ projectId: "h", account: "a0", lastVersion: 2, docRev: 7 });
    await stampLinkAccount("p", "a9");
    expect(stored("p")).toEqual({ projectId: "h", account: "a9", lastVersion: 2, docRev: 7 });
    await stampLinkAccount("fresh", "a9");
    expect(stored("fresh")).toEqual({ account: "a9" });
  });

  it("mark a production pending with nothing but the flag and the account", async () => {
    files.set("p", '{"account":"a0","lastVersion":2,"docRev":1}');
    await markPendingOnline("p", user("u1"));
    expect(stored("p")).toEqual({ pendingOnline: true, account: "a0" });
    await markPendingOnline("q", user(null));
    expect(stored("q")).toEqual({ pendingOnline: true });
  });

  it.each([
    [{ projectId: "h", account: "a" }, "h", "a", true],
    [{ projectId: "h", account: "a" }, "h", "b", false],
    [{ projectId: "h", account: "a" }, "other", "a", false],
    [{ projectId: "h" }, "h", "", false],
    [{ projectId: "h", account: "" }, "h", "", false],
    [null, "h", "a", false],
  ])("match %j against %s for %s: %s", (link, hosted, account, expected) => {
    expect(linkMatches(link, hosted, account)).toBe(expected);
  });
});
