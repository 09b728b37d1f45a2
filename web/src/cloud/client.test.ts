// @vitest-environment jsdom
// The client and its session functions against the local backend: paging at
// the page size, the stored session while the backend is down, and a build
// with no backend at all.
import { cloudAgainst, hook, startBackend, testAddress, testPassword, type TestBackend } from "./testBackend";

let b: TestBackend;
let m: Awaited<ReturnType<typeof cloudAgainst>>;
let userId: string;

beforeAll(async () => {
  b = await startBackend();
  m = await cloudAgainst(b);
  const email = testAddress("pages");
  userId = (await hook<{ id: string }>(b, "users", { email, password: testPassword })).id;
  await m.auth.passwordSignIn(email, testPassword);
});

afterAll(async () => {
  m?.client.backendClient()?.auth.stopAutoRefresh();
  await b?.stop().catch(() => {});
});

describe("fetchAllPages", () => {
  const addProjects = async (count: number) => {
    const rows = Array.from({ length: count }, (_, i) => ({
      owner_id: userId,
      name: `Roll ${i}`,
      doc: { blocks: [] },
    }));
    const { error } = await m.client.backendClient()!.from("projects").insert(rows);
    if (error) throw new Error(error.message);
  };
  const readAll = async (columns = "id") => {
    const ranges: string[] = [];
    const rows = await m.client.fetchAllPages((from, to) => {
      ranges.push(`${from}-${to}`);
      return m.client.backendClient()!.from("projects").select(columns).order("id").range(from, to);
    });
    return { rows, ranges };
  };

  it("reads exactly 1000 rows with a second, empty page, and 1001 in two pages", async () => {
    await addProjects(1000);
    const full = await readAll();
    expect(full.rows).toHaveLength(1000);
    expect(full.ranges).toEqual(["0-999", "1000-1999"]);
    await addProjects(1);
    const more = await readAll();
    expect(more.rows).toHaveLength(1001);
    expect(more.ranges).toEqual(["0-999", "1000-1999"]);
    expect(new Set(more.rows.map((r: any) => r.id)).size).toBe(1001);
  });

  it("throws the message of a page that fails", async () => {
    await expect(readAll("id, no_such_column")).rejects.toThrow(/no_such_column/);
  });
});

describe("the stored session", () => {
  const key = () => m.client.sessionStorageKey;

  it.each([
    { what: "no user id", text: JSON.stringify({ access_token: "t", user: {} }), used: false },
    { what: "an empty user id", text: JSON.stringify({ access_token: "t", user: { id: "" } }), used: false },
    { what: "a user id that is no string", text: JSON.stringify({ user: { id: 7 } }), used: false },
    { what: "broken JSON", text: '{"user":', used: false },
    { what: "JSON null", text: "null", used: false },
    { what: "a user id", text: JSON.stringify({ access_token: "t", user: { id: "u1" } }), used: true },
  ])("with $what is used: $used", async ({ text, used }) => {
    const kept = localStorage.getItem(key());
    localStorage.setItem(key(), text);
    try {
      const read = await m.client.readStoredSession();
      expect(read?.user.id ?? null).toBe(used ? "u1" : null);
    } finally {
      localStorage.setItem(key(), kept!);
    }
  });

  it("is the live session while the backend answers", async () => {
    const { session, offline } = await m.client.getSessionOrOffline();
    expect([session?.user.id, offline]).toEqual([userId, false]);
    expect(await m.client.currentUserId()).toBe(userId);
  });

  // Last: it stops the backend.
  it("keeps the user signed in offline with the stored session, unless it names no user", async () => {
    await b.stop();
    const stored = JSON.parse(localStorage.getItem(key())!);
    // An expired token makes the library go to the network for a new one.
    const expired = { ...stored, expires_at: Math.floor(Date.now() / 1000) - 60 };
    localStorage.setItem(key(), JSON.stringify(expired));
    const offline = await m.client.getSessionOrOffline();
    expect([offline.session?.user.id, offline.offline]).toEqual([userId, true]);

    localStorage.setItem(key(), JSON.stringify({ ...expired, user: { ...expired.user, id: "" } }));
    expect(await m.client.getSessionOrOffline()).toEqual({ session: null, offline: true });
  }, 120_000);
});

describe("a build without a backend", () => {
  it("has no client and no session, and its actions refuse", async () => {
    const none = await cloudAgainst(null);
    expect(none.client.cloudConfigured).toBe(false);
    expect(none.client.backendClient()).toBeNull();
    expect(await none.client.getSessionOrOffline()).toEqual({ session: null, offline: false });
    expect(await none.client.currentUserId()).toBeNull();
    for (const action of [
      () => none.auth.sendSignInCode("a@example.test"),
      () => none.auth.passwordSignIn("a", "b"),
      () => none.auth.signOutAccount(),
      () => none.auth.optInNewsletter(),
      () => none.auth.verifyTotpCode("f", "1"),
    ]) {
      await expect(action()).rejects.toThrow("This build has no cloud configured.");
    }
    expect([
      await none.auth.needsSecondFactor(),
      await none.auth.verifiedTotpFactor(),
      await none.auth.isNewAccount(),
    ]).toEqual([false, null, false]);
    expect(await none.auth.accountProfile()).toEqual({
      gone: false,
      displayName: null,
      deletionDue: null,
      avatarColor: null,
    });
  });
});
