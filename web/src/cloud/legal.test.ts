// @vitest-environment jsdom
// Which acceptance passes the legal gate, and where it is recorded: ticked in
// the sign-in form, found on the server, or given with no backend at all.
import {
  cloudAgainst,
  hook,
  plainClient,
  startBackend,
  testAddress,
  testPassword,
  type TestBackend,
} from "./testBackend";

let b: TestBackend;

beforeAll(async () => {
  b = await startBackend();
});

afterAll(async () => {
  await b?.stop();
});

beforeEach(() => localStorage.clear());

const account = async () => {
  const email = testAddress("legal");
  const { id } = await hook<{ id: string }>(b, "users", { email, password: testPassword });
  return { email, id };
};

const surfaces = async (userId: string) =>
  (await b.sql("select surface from public.legal_acceptances where user_id = $1 order by accepted_at", [userId])).map(
    (r) => r.surface,
  );

describe("legal acceptance", () => {
  it("ticked in the sign-in form, then signed in: recorded for that user from the sign-in, no gate", async () => {
    const m = await cloudAgainst(b);
    const { email, id } = await account();
    m.legal.setPendingAcceptance(true);
    await m.auth.passwordSignIn(email, testPassword);
    await m.legal.reportLegalAcceptance("desktop-signin");
    expect(await m.legal.hasAcceptedLegal(id)).toBe(true);
    const entry = (await m.record.loadLegalAcceptance()).accounts[id];
    expect(entry).toMatchObject({ terms: "1.16", privacy: "1.25", appVersion: "dev" });
    expect(Date.now() - entry.acceptedAt).toBeLessThan(60_000);
    expect(await surfaces(id)).toEqual(["desktop-signin", "desktop-signin"]);
    await m.auth.signOutAccount();
  });

  it("unticked again, nothing is pending: a new account meets the gate", async () => {
    const m = await cloudAgainst(b);
    const { email, id } = await account();
    m.legal.setPendingAcceptance(true);
    m.legal.setPendingAcceptance(false);
    await m.auth.passwordSignIn(email, testPassword);
    expect(await m.legal.hasAcceptedLegal(id)).toBe(false);
    expect(await m.record.loadLegalAcceptance()).toEqual({ accounts: {} });
    await m.auth.signOutAccount();
  });

  it("accepted on another computer: the server's row passes the gate and is recorded here", async () => {
    const { email, id } = await account();
    const elsewhere = plainClient(b);
    await elsewhere.auth.signInWithPassword({ email, password: testPassword });
    await elsewhere.rpc("accept_legal", { p_terms: "1.16", p_privacy: "1.25", p_surface: "desktop-launch" });
    const m = await cloudAgainst(b);
    await m.auth.passwordSignIn(email, testPassword);
    expect(await m.legal.hasAcceptedLegal(id)).toBe(true);
    expect((await m.record.loadLegalAcceptance()).accounts[id]?.terms).toBe("1.16");
    expect(await surfaces(id)).toEqual(["desktop-launch", "desktop-signin"]);
    await m.auth.signOutAccount();
  });

  it("an older version on the server does not pass", async () => {
    const { email, id } = await account();
    const m = await cloudAgainst(b);
    await m.auth.passwordSignIn(email, testPassword);
    await m.client
      .backendClient()!
      .rpc("accept_legal", { p_terms: "1.15", p_privacy: "1.25", p_surface: "desktop-launch" });
    expect(await m.legal.hasAcceptedLegal(id)).toBe(false);
    await m.auth.signOutAccount();
  });

  it('without a backend, acceptance goes under "local" and passes from then on', async () => {
    const m = await cloudAgainst(null);
    expect(await m.legal.hasAcceptedLegal(null)).toBe(false);
    await m.legal.recordLegalAcceptance(null);
    expect(Object.keys((await m.record.loadLegalAcceptance()).accounts)).toEqual(["local"]);
    expect(await m.legal.hasAcceptedLegal(null)).toBe(true);
  });

  it("an unreadable record counts as none", async () => {
    const m = await cloudAgainst(null);
    localStorage.setItem("ov.legal", "{not json");
    expect(await m.legal.hasAcceptedLegal(null)).toBe(false);
    localStorage.setItem("ov.legal", JSON.stringify({ accounts: { local: { terms: "1.16", privacy: "1.24" } } }));
    expect(await m.legal.hasAcceptedLegal(null)).toBe(false);
  });
});
