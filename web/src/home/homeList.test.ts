import { describe, expect, it } from "vitest";
import type { ProductionSummary } from "../store/productions";
import {
  buildHomeItems,
  buildHomeList,
  episodeLabel,
  homeSections,
  itemAction,
  mastTitle,
  removalKind,
  reviewPageUrl,
  seasonLine,
  seasonPrefix,
  seasonStatusLine,
  statusLine,
  type HomeItem,
  type HostedProject,
  type SeasonEntry,
} from "./homeList";

const local = (id: string, updatedAt: number, extra: Partial<ProductionSummary> = {}): ProductionSummary => ({
  id,
  name: id,
  updatedAt,
  blocks: 3,
  credits: 10,
  width: 4096,
  height: 1716,
  ...extra,
});

const iso = (ms: number) => new Date(ms).toISOString();

const hosted = (id: string, updated: number, extra: Partial<HostedProject> = {}): HostedProject => ({
  id,
  name: id,
  updated_at: iso(updated),
  owner_id: "me",
  ...extra,
});

const season = { id: "s1", number: 2, series_name: "Night Shift" };
const approved = [{ n: 1, approved_at: iso(1) }];

describe("items", () => {
  it("features the local production with pending edits over a newer cloud one", () => {
    const items = buildHomeItems({
      locals: [local("a", 1000)],
      rows: [hosted("h1", 500), hosted("h2", 5000)],
      links: new Map([["h1", "a"]]),
      pending: new Map([["h1", 3]]),
      userId: "me",
    });
    expect(items.map((i) => i.kind)).toEqual(["cloud", "local"]);
    const { featured, rest } = homeSections(items);
    expect(featured?.item.meta?.id).toBe("a");
    expect(itemAction(featured!.item)).toBe("Review edits");
    expect(statusLine(featured!.item)?.label).toBe("3 edits waiting to merge");
    expect(rest).toHaveLength(1);
  });

  it.each([
    ["pending edits first", [{ pending: 0 }, { pending: 2 }, { awaitingMe: true }], 1],
    ["then a signature waiting", [{ kind: "cloud" }, { awaitingMe: true }, {}], 1],
    ["then the first local", [{ kind: "cloud" }, {}, {}], 1],
    ["else the first item", [{ kind: "cloud" }, { kind: "cloud" }], 0],
    ["never a trash item", [{ trashedUntil: 99 }, {}], 1],
  ] as [string, Partial<HomeItem>[], number][])("featured: %s", (_, shapes, expected) => {
    const items: HomeItem[] = shapes.map((s, k) => ({
      kind: "local",
      meta: local(`p${k}`, 100 - k),
      cloud: s.kind === "cloud" ? hosted(`h${k}`, 100 - k) : null,
      pending: 0,
      awaitingMe: false,
      updated: 100 - k,
      ...s,
    }));
    expect(homeSections(items).featured?.item).toBe(items[expected]);
  });

  it("leaves out archived rows and rows the user only views; keeps an editor's", () => {
    const items = buildHomeItems({
      locals: [],
      rows: [
        hosted("mine", 1),
        hosted("archived", 2, { archived_at: iso(2) }),
        hosted("viewer", 3, { owner_id: "x", role: "viewer" }),
        hosted("editor", 4, { owner_id: "x", role: "editor" }),
      ],
      links: new Map(),
      pending: new Map(),
      userId: "me",
    });
    expect(items.map((i) => i.cloud?.id)).toEqual(["editor", "mine"]);
  });

  it("a local production in this computer's trash is listed only in the trash", () => {
    const items = buildHomeItems({
      locals: [local("a", 10), local("b", 20)],
      rows: [],
      links: new Map(),
      pending: new Map(),
      userId: null,
      trash: new Map([["a", Date.UTC(2026, 3, 2, 12)]]),
    });
    expect(buildHomeList(items).map((e) => e.kind === "roll" && e.item.meta?.id)).toEqual(["b"]);
    const trash = buildHomeList(items, true);
    expect(trash).toHaveLength(1);
    expect(statusLine((trash[0] as { item: HomeItem }).item)?.label).toBe("Deleting April 2");
    expect(homeSections(items, true).featured).toBeNull();
  });
});

describe("seasons", () => {
  const episode = (id: string, n: number | null, updated: number, extra: Partial<HostedProject> = {}): HomeItem => ({
    kind: "cloud",
    cloud: hosted(id, updated, { season, episode_number: n, ...extra }),
    pending: 0,
    awaitingMe: false,
    updated,
  });

  it("gathers episodes by number, unnumbered last, and takes the newest update", () => {
    const list = buildHomeList([episode("e2", 2, 30), episode("ex", null, 50), episode("e1", 1, 10)]);
    expect(list).toHaveLength(1);
    const s = list[0] as SeasonEntry;
    expect(s.episodes.map((e) => e.cloud?.id)).toEqual(["e1", "e2", "ex"]);
    expect(s.updated).toBe(50);
  });

  it.each([
    [
      "all signed off",
      [approved, approved, approved],
      "Season 2 · 3 episodes · all signed off",
      "Every episode signed off",
    ],
    ["some signed off", [approved, [], undefined], "Season 2 · 3 episodes · 1 of 3 signed off", null],
    [
      "in review",
      [[{ n: 2, approvals: [{ user_id: "x", status: "pending" }] }], approved],
      "Season 2 · 2 episodes · 1 awaiting sign-off",
      null,
    ],
    ["one episode", [undefined], "Season 2 · 1 episode", null],
  ])("%s", (_, versions, line, status) => {
    const list = buildHomeList(versions.map((v, k) => episode(`e${k}`, k + 1, k, { versions: v })));
    const s = list[0] as SeasonEntry;
    expect(seasonLine(s)).toBe(line);
    expect(seasonStatusLine(s)?.label ?? null).toBe(status);
  });

  it("in the trash only a season scheduled for deletion gathers its episodes", () => {
    const due = iso(Date.UTC(2026, 4, 1));
    const list = buildHomeList(
      [episode("a", 1, 1, { deletion_scheduled_for: due }), episode("b", 2, 2, { deletion_scheduled_for: due })],
      true,
    );
    expect(list.map((e) => e.kind)).toEqual(["roll", "roll"]);
    const gone = { ...season, deletion_scheduled_for: due };
    const both = buildHomeList([episode("a", 1, 1, { season: gone, deletion_scheduled_for: due })], true);
    expect(both.map((e) => e.kind)).toEqual(["season"]);
  });

  it("prefixes hosted texts with the series and episode", () => {
    expect(seasonPrefix(hosted("x", 1, { season, episode_number: 3 }))).toBe("Night Shift, Season 2, episode 3. ");
    expect(seasonPrefix(hosted("x", 1, { season: { id: "s", number: 1 } }))).toBe("A series, Season 1. ");
    expect(seasonPrefix(hosted("x", 1))).toBe("");
  });

  it("labels an episode by its two-digit number, else by its name", () => {
    expect(episodeLabel(episode("a", 3, 1))).toBe("E03");
    expect(episodeLabel(episode("b", 12, 1))).toBe("E12");
    expect(episodeLabel(episode("c", null, 1, { name: "The Pilot" }))).toBe("The Pilot");
  });
});

describe("status lines", () => {
  const item = (extra: Partial<HomeItem>, row?: Partial<HostedProject>): HomeItem => ({
    kind: "local",
    meta: local("a", 1),
    cloud: row ? hosted("h", 1, row) : null,
    pending: 0,
    awaitingMe: false,
    updated: 1,
    ...extra,
  });

  it.each([
    ["deletion date", item({}, { deletion_scheduled_for: iso(Date.UTC(2026, 5, 9, 12)) }), "Deleting June 9", "filled"],
    ["one pending edit", item({ pending: 1 }, {}), "1 edit waiting to merge", "cue"],
    ["awaiting me", item({ awaitingMe: true }, { versions: [{ n: 4 }] }), "v4 awaiting your signature", "cue"],
    ["cloud, syncing", item({ kind: "cloud", meta: undefined }, {}), "Syncing", "filled"],
    ["cloud, failed", item({ kind: "cloud", meta: undefined }, { id: "bad" }), "Not on this computer", "filled"],
    ["not linked", item({}), null, null],
    ["collecting", item({}, { versions: [] }), null, null],
    ["approved", item({}, { versions: [{ n: 2, approved_at: iso(5) }] }), "v2 approved for final", "approved"],
    [
      "in review",
      item({}, { versions: [{ n: 3, approvals: [{ user_id: "x", status: "pending" }] }] }),
      "v3 in review",
      "filled",
    ],
    ["published", item({}, { versions: [{ n: 1 }, { n: 5, approvals: [] }] }), "v5 published", "filled"],
  ])("%s", (_, subject, label, dot) => {
    const line = statusLine(subject, { failed: new Map([["bad", "no"]]) });
    expect(line?.label ?? null).toBe(label);
    expect(line?.dot ?? null).toBe(dot);
  });

  it("a signature waiting opens the review page", () => {
    expect(itemAction(item({ awaitingMe: true }, { versions: [{ n: 1 }] }))).toBe("Open review");
    expect(itemAction(item({}))).toBe("Open");
  });
});

describe("mast titles and removal", () => {
  it.each([
    [0, false, "Nothing yet"],
    [1, false, "One in flight"],
    [9, false, "Nine in flight"],
    [12, false, "12 in flight"],
    [2, true, "Two deleted"],
    [0, true, "None deleted"],
  ])("%d entries, trash %s: %s", (n, trash, title) => {
    expect(mastTitle(n, trash)).toBe(title);
  });

  it.each([
    [{ linked: false, rowsRead: true }, null, "local"],
    [{ linked: true, rowsRead: false }, null, "unreachable"],
    [{ linked: true, rowsRead: true }, null, "detached"],
    [{ linked: true, rowsRead: true }, "me", "owner"],
    [{ linked: true, rowsRead: true }, "x", "member"],
  ] as const)("%o owned by %s is %s", (opts, owner, kind) => {
    const item: HomeItem = {
      kind: "local",
      meta: local("a", 1),
      cloud: owner ? hosted("h", 1, { owner_id: owner }) : null,
      pending: 0,
      awaitingMe: false,
      updated: 1,
    };
    expect(removalKind(item, { ...opts, userId: "me" })).toBe(kind);
  });

  it("builds the review address only under the site's https origin, with the id encoded", () => {
    expect(reviewPageUrl("https://example.org", "a b/../c?x")).toBe("https://example.org/p/a%20b%2F..%2Fc%3Fx");
    expect(reviewPageUrl("https://example.org", "//evil.test")).toBe("https://example.org/p/%2F%2Fevil.test");
    expect(reviewPageUrl("http://example.org", "x")).toBeNull();
    expect(reviewPageUrl("", "x")).toBeNull();
    expect(reviewPageUrl("https://example.org", " ")).toBeNull();
  });
});
