// @vitest-environment jsdom
// Two computers and one production on the local backend: the compare-and-set
// pushes and their outcomes, the queue that orders one computer's writes, the
// sync state, opening a hosted production and its history.
import { changeNote } from "../model/changeNote";
import { blockLabel } from "../model/labels";
import { migrateRoll } from "../model/migrate";
import { buildNewRoll } from "../model/templates";
import { newRollConfig, type Roll } from "../model/roll";
import { computerAgainst, signedInComputer, stopComputers, type Computer } from "./testComputer";
import { hook, startBackend, testAddress, testPassword, type TestBackend } from "./testBackend";

let b: TestBackend;
let a: Computer;
let other: Computer;
let userId: string;
const email = testAddress("sync");

beforeAll(async () => {
  b = await startBackend();
  userId = (await hook<{ id: string }>(b, "users", { email, password: testPassword })).id;
  a = await signedInComputer(b, email);
  other = await signedInComputer(b, email);
});

afterAll(async () => {
  stopComputers(a, other);
  await b?.stop().catch(() => {});
});

function roll(name = "Ada Moss"): Roll {
  const r = migrateRoll(buildNewRoll({ config: newRollConfig("film"), kind: "simple" }));
  const cast = r.blocks.find((x) => x.type === "pairs");
  if (cast && cast.type === "pairs") cast.rows[0].name = name;
  return r;
}

const renamed = (r: Roll, name: string): Roll => {
  const next = structuredClone(r);
  const cast = next.blocks.find((x) => x.type === "pairs");
  if (cast && cast.type === "pairs") cast.rows[0].name = name;
  return next;
};

let n = 0;
async function production(on: Computer, r: Roll = roll()) {
  const p = { id: `local-${++n}`, name: `Roll ${n}`, updatedAt: Date.now(), roll: r };
  await on.store.saveProduction(p);
  return p;
}

const hostedDoc = async (id: string) =>
  (await b.sql("select doc, doc_rev, name from public.projects where id = $1", [id]))[0] as {
    doc: Roll;
    doc_rev: number;
    name: string;
  };

const link = (on: Computer, id: string) => on.cloud.loadCloudLink(id);

describe("pushes", () => {
  it("stop at another computer's newer copy until it is taken, then go on from it", async () => {
    const p = await production(a);
    const hostedId = await a.cloud.putOnline(p);
    expect((await link(a, p.id))?.account).toBe(userId);
    expect(await a.cloud.pushRollToCloud(p.id, renamed(p.roll, "First"))).toBe("saved");

    const theirs = await other.cloud.openCloudProduction(hostedId);
    expect(await other.cloud.pushRollToCloud(theirs, renamed(p.roll, "From the other"))).toBe("saved");

    const mine = renamed(p.roll, "Mine");
    expect(await a.cloud.pushRollToCloud(p.id, mine)).toBe("conflict");
    expect(await a.cloud.pushRollToCloud(p.id, mine)).toBe("conflict");
    expect(JSON.stringify((await hostedDoc(hostedId)).doc)).toContain("From the other");

    const copy = await a.cloud.fetchCloudCopy(p.id);
    expect(JSON.stringify(copy.roll)).toContain("From the other");
    // The history's note for the copy taken names the one section that changed, though every
    // section came back with its members in the hosted copy's order.
    const cast = mine.blocks.find((x) => x.type === "pairs")!;
    expect(changeNote(mine, a.cloud.keepLocalExtras(mine, copy.roll))).toMatch(
      new RegExp(`^${blockLabel(cast)} changed · `),
    );
    await a.cloud.setLinkDocRev(p.id, copy.docRev);
    expect(await a.cloud.pushRollToCloud(p.id, renamed(copy.roll, "After taking it"))).toBe("saved");
    expect(JSON.stringify((await hostedDoc(hostedId)).doc)).toContain("After taking it");
  });

  it("in quick succession start each from the doc_rev the one before stored", async () => {
    const p = await production(a);
    const hostedId = await a.cloud.putOnline(p);
    const outcomes = await Promise.all(
      ["One", "Two", "Three"].map((name) => a.cloud.pushRollToCloud(p.id, renamed(p.roll, name))),
    );
    expect(outcomes).toEqual(["saved", "saved", "saved"]);
    const row = await hostedDoc(hostedId);
    expect(JSON.stringify(row.doc)).toContain("Three");
    expect((await link(a, p.id))?.docRev).toBe(row.doc_rev);
  });

  it("answer refused, conflict or skipped without writing and without blocking the next", async () => {
    const reviewerEmail = testAddress("reviewer");
    const reviewer = (await hook<{ id: string }>(b, "users", { email: reviewerEmail, password: testPassword })).id;
    const p = await production(a);
    const hostedId = await a.cloud.putOnline(p);
    await hook(b, "members", { projectId: hostedId, userId: reviewer, role: "reviewer" });
    const before = await hostedDoc(hostedId);

    // The reviewer's computer: its own copy of the link, at the current doc_rev.
    const r = await signedInComputer(b, reviewerEmail);
    await r.host.invoke("write_cloud_link", {
      projectId: "seen",
      json: JSON.stringify({ projectId: hostedId, docRev: before.doc_rev, account: reviewer }),
    });
    expect(await r.cloud.pushRollToCloud("seen", renamed(p.roll, "Reviewer"))).toBe("refused");
    expect(await r.cloud.pushRollToCloud("seen", renamed(p.roll, "Reviewer"))).toBe("refused");
    stopComputers(r);

    // A link that never learnt its doc_rev, and one that is not linked at all.
    await a.host.invoke("write_cloud_link", { projectId: "norev", json: JSON.stringify({ projectId: hostedId }) });
    expect(await a.cloud.pushRollToCloud("norev", p.roll)).toBe("conflict");
    expect(await a.cloud.pushRollToCloud("unlinked", p.roll)).toBe("skipped");
    expect((await hostedDoc(hostedId)).doc_rev).toBe(before.doc_rev);
    expect(await a.cloud.pushRollToCloud(p.id, renamed(p.roll, "Owner"))).toBe("saved");
  });

  it("count a backend that answers 500 as unreachable: skipped, offline, and the next push lands", async () => {
    const p = await production(a);
    await a.cloud.putOnline(p);
    const real = globalThis.fetch;
    const failing = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) =>
      String(input instanceof Request ? input.url : input).startsWith(b.backendUrl)
        ? new Response('{"message":"down"}', { status: 500, headers: { "Content-Type": "application/json" } })
        : real(input, init),
    );
    // The session is due for a refresh, which the backend answers with 500 too.
    const key = Array.from({ length: a.storage.length }, (_, i) => a.storage.key(i)!).find((k) =>
      k.endsWith("-auth-token"),
    )!;
    const session = a.storage.getItem(key)!;
    a.storage.setItem(key, JSON.stringify({ ...JSON.parse(session), expires_at: Math.floor(Date.now() / 1000) - 60 }));
    vi.stubGlobal("fetch", failing);
    try {
      expect(await a.cloud.pushRollToCloud(p.id, renamed(p.roll, "While down"))).toBe("skipped");
      expect((await a.cloud.cloudStatus(p.id, p.roll)).state).toBe("offline");
      expect(await a.cloud.getSessionOrOffline()).toMatchObject({ offline: true, session: { user: { id: userId } } });
    } finally {
      vi.stubGlobal("fetch", real);
      a.storage.setItem(key, session);
    }
    expect(failing).toHaveBeenCalled();
    expect(await a.cloud.pushRollToCloud(p.id, renamed(p.roll, "Back up"))).toBe("saved");
  });

  it("know a push whose answer was lost for their own, after a restart, and still stop at another's", async () => {
    const real = globalThis.fetch;
    // The write reaches the backend; the answer never comes back (the application was killed).
    const loseAnswers = () =>
      vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
        const answer = await real(input, init);
        if (init?.method === "PATCH" && String(input).includes("/rest/v1/projects")) throw new TypeError("Load failed");
        return answer;
      });
    for (const anotherWrites of [false, true]) {
      const p = await production(a);
      const hostedId = await a.cloud.putOnline(p);
      loseAnswers();
      try {
        expect(await a.cloud.pushRollToCloud(p.id, renamed(p.roll, "Answer lost"))).toBe("skipped");
      } finally {
        vi.stubGlobal("fetch", real);
      }
      expect(JSON.stringify((await hostedDoc(hostedId)).doc)).toContain("Answer lost");
      if (anotherWrites) await hook(b, "write-doc", { projectId: hostedId, doc: renamed(p.roll, "Theirs") });

      const again = await computerAgainst(b, a);
      const later = renamed(p.roll, "After the restart");
      expect((await again.cloud.cloudStatus(p.id, later)).state).toBe(anotherWrites ? "stale" : "unpublished");
      expect(await again.cloud.pushRollToCloud(p.id, later)).toBe(anotherWrites ? "conflict" : "saved");
      const hosted = JSON.stringify((await hostedDoc(hostedId)).doc);
      expect(hosted).toContain(anotherWrites ? "Theirs" : "After the restart");
      stopComputers(again);
    }
  });

  it("refuse a production another account linked on this computer", async () => {
    const p = await production(a);
    await a.host.invoke("write_cloud_link", {
      projectId: p.id,
      json: JSON.stringify({ pendingOnline: true, account: "someone-else" }),
    });
    await expect(a.cloud.putOnline(p)).rejects.toThrow("This roll belongs to another account on this computer.");
    await expect(a.cloud.assertLinkAccount(p.id, "someone-else")).resolves.toBeUndefined();
  });

  it("put one production online once when asked twice at once, and mark a failed automatic one pending", async () => {
    const p = await production(a);
    const [one, two] = await Promise.all([a.cloud.putOnline(p), a.cloud.putOnline(p)]);
    expect(one).toBe(two);
    expect(await b.sql("select count(*)::int as n from public.projects where name = $1", [p.name])).toEqual([{ n: 1 }]);

    const linked = vi.fn();
    window.addEventListener(a.cloud.linkedEvent, linked);
    const q = await production(a);
    await a.cloud.autoPutOnline(q);
    expect((await link(a, q.id))?.projectId).toBeTruthy();
    expect(linked.mock.calls.map(([e]) => (e as CustomEvent).detail)).toEqual([q.id]);
    window.removeEventListener(a.cloud.linkedEvent, linked);

    const signedOut = await computerAgainst(b);
    const r = await production(signedOut);
    await signedOut.cloud.autoPutOnline(r);
    expect(await signedOut.cloud.readCloudLinkRaw(r.id)).toEqual({ pendingOnline: true });
  });
});

describe("the sync state", () => {
  it("waits for this computer's own write before calling the hosted copy newer", async () => {
    const p = await production(a);
    const hostedId = await a.cloud.putOnline(p);
    expect((await a.cloud.cloudStatus(p.id, p.roll)).state).toBe("unpublished");

    // A write of this computer that landed online but has not stored its doc_rev yet.
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const before = (await hostedDoc(hostedId)).doc_rev;
    const write = a.cloud.queueCloudWork(p.id, async () => {
      const landed = await hook<{ doc_rev: number }>(b, "write-doc", { projectId: hostedId, doc: p.roll });
      await gate;
      await a.cloud.setLinkDocRev(p.id, landed.doc_rev);
    });
    await vi.waitFor(async () => expect((await hostedDoc(hostedId)).doc_rev).toBeGreaterThan(before));
    const status = a.cloud.cloudStatus(p.id, p.roll);
    release();
    await write;
    expect((await status).state).toBe("unpublished");

    await hook(b, "write-doc", { projectId: hostedId, doc: { ...p.roll, blocks: [] } });
    expect((await a.cloud.cloudStatus(p.id, p.roll)).state).toBe("stale");
    expect(await a.cloud.checkStale(p.id)).toBe(true);
  });

  it("counts browser edits by cell, and calls a published roll up to date whatever its local-only fields", async () => {
    const p = await production(a);
    const hostedId = await a.cloud.putOnline(p);
    const hash = await a.cloud.rollContentHash(p.roll);
    await a.cloud.updateCloudLink(p.id, { lastHash: hash });
    const kept = { ...p.roll, styleTemplateName: "House", intake: { files: [] } } as Roll;
    expect(await a.cloud.cloudStatus(p.id, kept)).toMatchObject({ state: "up-to-date", projectId: hostedId });
    expect((await a.cloud.cloudStatus(p.id, renamed(p.roll, "Changed"))).state).toBe("unpublished");

    const cast = p.roll.blocks.find((x) => x.type === "pairs")!;
    const rowId = cast.type === "pairs" ? cast.rows[0].id : "";
    for (const field of ["name", "role"]) {
      const edit = { block_id: cast.id, row_id: rowId, field, old_value: "", new_value: "X" };
      await hook(b, "stage-edit", { projectId: hostedId, edit });
    }
    const status = await a.cloud.cloudStatus(p.id, kept);
    expect(status).toMatchObject({ state: "cloud-edits", pending: 1, held: 0 });
    expect(typeof status.cloudRev).toBe("number");
  });

  it.each([
    ["no edits", [], { pending: 0, held: 0 }],
    [
      "two edits of one cell",
      [
        ["b", "r", null],
        ["b", "r", null],
      ],
      { pending: 1, held: 0 },
    ],
    [
      "a cell held only in part",
      [
        ["b", "r", "t"],
        ["b", "r", null],
      ],
      { pending: 1, held: 0 },
    ],
    [
      "a held cell beside a section edit",
      [
        ["b", "r", "t"],
        ["b", null, null],
      ],
      { pending: 1, held: 1 },
    ],
  ] as const)("counts %s", async (_, edits, counts) => {
    const list = edits.map(([block_id, row_id, held_at]) => ({ block_id, row_id, held_at }));
    expect(a.cloud.countStagedCells(list)).toEqual(counts);
  });

  it("says local-only without a link and signed-out without a session", async () => {
    const p = await production(a);
    expect(await a.cloud.cloudStatus(p.id, p.roll)).toEqual(a.cloud.localOnlyStatus);
    const signedOut = await computerAgainst(b);
    await signedOut.host.invoke("write_cloud_link", { projectId: p.id, json: '{"projectId":"h","docRev":1}' });
    expect(await signedOut.cloud.cloudStatus(p.id, p.roll)).toMatchObject({ state: "signed-out", projectId: "h" });
  });
});

describe("opening a hosted production", () => {
  it("makes one local copy when opened twice at once, and finds it again afterwards", async () => {
    const p = await production(a);
    const hostedId = await a.cloud.putOnline(p);
    const c = await signedInComputer(b, email);
    const [one, two] = await Promise.all([
      c.cloud.openCloudProduction(hostedId),
      c.cloud.openCloudProduction(hostedId),
    ]);
    expect(one).toBe(two);
    expect(await c.cloud.openCloudProduction(hostedId)).toBe(one);
    expect(c.host.projects.size).toBe(1);
    const opened = await c.store.readProduction(one);
    expect(opened.name).toBe(p.name);
    expect(await c.cloud.localIdsByCloudId([one])).toEqual(new Map([[hostedId, one]]));
    stopComputers(c);
  });

  it("sends a member who may only review to the site, and a stranger away", async () => {
    const p = await production(a);
    const hostedId = await a.cloud.putOnline(p);
    const reviewerEmail = testAddress("looker");
    const reviewer = (await hook<{ id: string }>(b, "users", { email: reviewerEmail, password: testPassword })).id;
    await hook(b, "members", { projectId: hostedId, userId: reviewer, role: "reviewer" });
    const r = await signedInComputer(b, reviewerEmail);
    await expect(r.cloud.openCloudProduction(hostedId)).rejects.toThrow(
      `Review this production on ${new URL(b.siteBase).hostname}.`,
    );
    await expect(r.cloud.openCloudProduction(crypto.randomUUID())).rejects.toThrow("That production is not available.");
    expect(r.host.projects.size).toBe(0);
    stopComputers(r);
  });

  it("brings the named versions along, stamped with the time they arrived", async () => {
    const p = await production(a);
    const hostedId = await a.cloud.putOnline(p);
    const longAgo = Date.UTC(2020, 0, 1);
    await a.cloud.mirrorRevision(p.id, "rev-1", "Draft", longAgo, renamed(p.roll, "Draft name"));
    await a.cloud.mirrorRevision(p.id, "rev-1", "Draft, renamed", longAgo, p.roll);
    await a.cloud.mirrorRevision(p.id, "rev-2", "Gone", longAgo + 1, p.roll);
    await a.cloud.deleteCloudRevision(p.id, "rev-2");
    const rows = await b.sql("select rev_id, label, roll from public.revisions where project_id = $1", [hostedId]);
    expect(rows.map((r) => [r.rev_id, r.label])).toEqual([["rev-1", "Draft, renamed"]]);
    expect(JSON.stringify(rows[0].roll)).toContain("Draft name");

    const c = await signedInComputer(b, email);
    const started = Date.now();
    const localId = await c.cloud.openCloudProduction(hostedId);
    const revs = await c.revisions.listRevisions(localId);
    expect(revs.map((r) => [r.revId, r.label])).toEqual([["rev-1", "Draft, renamed"]]);
    expect(revs[0].savedAt).toBeGreaterThanOrEqual(started);
    stopComputers(c);
  });

  it("renames the hosted copy of a linked production only", async () => {
    const p = await production(a);
    const hostedId = await a.cloud.putOnline(p);
    expect(await a.cloud.renameCloudProduction(p.id, "")).toBe(true);
    expect((await hostedDoc(hostedId)).name).toBe("Untitled");
    expect(await a.cloud.renameCloudProduction("unlinked", "X")).toBe(false);
  });

  it("lists what the account sees with its role, which linked ones are gone, and the edits waiting", async () => {
    const p = await production(a);
    const hostedId = await a.cloud.putOnline(p);
    const rows = await a.cloud.listCloudProjects();
    expect(rows.find((r) => r.id === hostedId)).toMatchObject({ name: p.name, role: "owner", versions: [] });
    expect(rows.map((r) => r.updated_at)).toEqual(
      rows
        .map((r) => r.updated_at)
        .sort()
        .reverse(),
    );

    const cast = p.roll.blocks.find((x) => x.type === "pairs")!;
    const edit = { block_id: cast.id, row_id: null, field: "heading", old_value: "CAST", new_value: "PLAYERS" };
    await hook(b, "stage-edit", { projectId: hostedId, edit });
    const gone = crypto.randomUUID();
    expect(await a.cloud.pendingCounts([hostedId, gone])).toEqual(new Map([[hostedId, 1]]));
    expect(await a.cloud.projectsGone([hostedId, gone])).toEqual([gone]);
  });

  it("gathers what the intakes of this account's copies of those episodes taught, newer ones winning", async () => {
    const taught = (name: string) => ({ files: [], answers: {}, leftOut: [], learned: { names: { p1: name } } });
    const copy = async (hostedId: string, name: string, account = userId) => {
      const p = await production(a, { ...roll(), intake: taught(name) } as Roll);
      await a.host.invoke("write_cloud_link", {
        projectId: p.id,
        json: JSON.stringify({ projectId: hostedId, account }),
      });
      return p;
    };
    const [episode, elsewhere] = [crypto.randomUUID(), crypto.randomUUID()];
    await copy(episode, "Older");
    const newer = await copy(episode, "Newer");
    await copy(elsewhere, "Other episode");
    await copy(episode, "Other account", "someone-else");
    expect((await a.cloud.learnedFromEpisodes([episode])).names).toEqual({ p1: "Newer" });
    expect((await a.cloud.learnedFromEpisodes([])).names).toEqual({});

    // A copy saved again is read again.
    await a.store.saveProduction({ ...newer, roll: { ...newer.roll, intake: taught("Newest") } as Roll });
    expect((await a.cloud.learnedFromEpisodes([episode])).names).toEqual({ p1: "Newest" });
  });
});
