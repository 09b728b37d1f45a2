// @vitest-environment jsdom
// Asking for a credit's verification against the local backend and its site:
// the answers the site can give, its daily limit, the list the editor keeps,
// and a correction coming back as a staged edit of the name.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { migrateRoll } from "../model/migrate";
import { buildNewRoll } from "../model/templates";
import { newRollConfig, type PairsBlock } from "../model/roll";
import { computerAgainst, signedInComputer, stopComputers, type Computer } from "./testComputer";
import { hook, startBackend, testAddress, testPassword, type TestBackend } from "./testBackend";
import type { CreditVerification } from "./verificationState";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let b: TestBackend;
let a: Computer;
let hostedId: string;
let cast: PairsBlock;
const email = testAddress("verify");

beforeAll(async () => {
  b = await startBackend();
  await hook(b, "users", { email, password: testPassword });
  a = await signedInComputer(b, email);
  ({ hostedId, cast } = await onlineProduction(a, "v-1"));
});

afterAll(async () => {
  stopComputers(a);
  await b?.stop().catch(() => {});
});

async function onlineProduction(on: Computer, id: string) {
  const roll = migrateRoll(buildNewRoll({ config: newRollConfig("film"), kind: "simple" }));
  const block = roll.blocks.find((x): x is PairsBlock => x.type === "pairs")!;
  block.rows[0] = { ...block.rows[0], name: "Ada Moss", role: "Editor" };
  const p = { id, name: "Verified roll", updatedAt: Date.now(), roll };
  await on.store.saveProduction(p);
  return { hostedId: await on.cloud.putOnline(p), cast: block };
}

const askFor = (over: Partial<Parameters<Computer["cloud"]["sendVerification"]>[0]> = {}) => ({
  projectId: hostedId,
  blockId: cast.id,
  rowId: cast.rows[0].id,
  email: "ada@example.test",
  name: "Ada Moss",
  role: "Editor",
  replyBy: null,
  note: "Please check the spelling",
  ...over,
});

const listOf = (on: Computer, id = hostedId) => on.cloud.fetchCreditVerifications(on.cloud.backendClient()!, id);

async function until<T>(read: () => T | Promise<T>, ok: (v: T) => boolean, what: string): Promise<T> {
  for (let i = 0; i < 200; i++) {
    const v = await read();
    if (ok(v)) return v;
    // the hook's answers land inside act, as React wants them
    await act(() => new Promise((r) => setTimeout(r, 25)));
  }
  throw new Error(`never saw ${what}`);
}

describe("sending an ask", () => {
  it("mails the person and lists the ask as waiting", async () => {
    const sent = await a.cloud.sendVerification(askFor({ replyBy: "2099-01-01" }));
    expect(sent.mailed).toBe(true);
    expect(sent.url).toMatch(/^https:\/\/127\.0\.0\.1:\d+\/v\//);
    const mails = await hook<{ url?: string }[]>(b, "mailbox?to=ada%40example.test");
    expect(mails.at(-1)?.url).toBe(sent.url);
    const [v] = await listOf(a);
    expect(v).toMatchObject({
      projectId: hostedId,
      email: "ada@example.test",
      askedName: "Ada Moss",
      askedRole: "Editor",
      replyBy: "2099-01-01",
      status: "waiting",
      answeredName: null,
    });
    const credit = { projectId: hostedId, blockId: cast.id, rowId: cast.rows[0].id, name: "Ada Moss", role: "Editor" };
    expect(a.cloud.verificationStateFor([v], credit, new Date())?.state).toBe("waiting");
  });

  it("gives the link to send by hand when the mail is lost, else the site's words or its status", async () => {
    await hook(b, "site-fails", { mode: "mail" });
    const unsent = await a.cloud.sendVerification(askFor());
    expect(unsent.mailed).toBe(false);
    expect(unsent.url).toMatch(/\/v\//);

    await expect(a.cloud.sendVerification(askFor({ email: "no address" }))).rejects.toThrow(
      "The ask needs a production, a credit and an address.",
    );
    await hook(b, "site-fails", { mode: "crash" });
    await expect(a.cloud.sendVerification(askFor())).rejects.toThrow("The ask did not go (500).");
  });

  it("refuses without a session or a configured cloud", async () => {
    const signedOut = await computerAgainst(b);
    await expect(signedOut.cloud.sendVerification(askFor())).rejects.toThrow("Sign in to verify a credit.");
    vi.resetModules();
    vi.stubEnv("VITE_BACKEND_PUBLISHABLE_KEY", "");
    const bare = await import("./verification");
    await expect(bare.sendVerification(askFor())).rejects.toThrow("This build has no cloud configured.");
    stopComputers(signedOut);
  });

  it("stops at the site's 300 asks a day", async () => {
    const busy = testAddress("busy");
    const user = await hook<{ id: string }>(b, "users", { email: busy, password: testPassword });
    const c = await signedInComputer(b, busy);
    const mine = await onlineProduction(c, "v-busy");
    await b.sql(
      `insert into public.credit_verifications (project_id, block_id, asked_by, token_hash)
       select $1, 'x', $2::uuid, 'filler-' || $2::text || '-' || n from generate_series(1, 299) n`,
      [mine.hostedId, user.id],
    );
    const ask = askFor({ projectId: mine.hostedId, blockId: mine.cast.id, rowId: mine.cast.rows[0].id });
    expect((await c.cloud.sendVerification(ask)).mailed).toBe(true);
    await expect(c.cloud.sendVerification(ask)).rejects.toThrow("No more than 300 asks a day.");
    stopComputers(c);
  });
});

describe("answers", () => {
  it("bring a correction back as a staged edit of the name, settled once the roll carries it", async () => {
    const sent = await a.cloud.sendVerification(askFor());
    const asks = await listOf(a);
    const v = asks.at(-1)!;
    expect(sent.mailed).toBe(true);
    await hook(b, "answer-verification", { id: v.id, status: "corrected", name: " Ada Moß ", comment: "umlaut" });

    const { data, error } = await a.cloud
      .backendClient()!
      .from("staged_edits")
      .select("block_id, row_id, field, old_value, new_value, from_verification")
      .eq("project_id", hostedId);
    expect(error).toBeNull();
    expect(data).toEqual([
      {
        block_id: cast.id,
        row_id: cast.rows[0].id,
        field: "name",
        old_value: "Ada Moss",
        new_value: "Ada Moß",
        from_verification: v.id,
      },
    ]);

    const answered = (await listOf(a)).find((x) => x.id === v.id)!;
    expect(answered).toMatchObject({ status: "corrected", answeredName: "Ada Moß", comment: "umlaut" });
    const credit = { projectId: hostedId, blockId: cast.id, rowId: cast.rows[0].id, name: "Ada Moss", role: "Editor" };
    const now = new Date();
    expect(a.cloud.verificationStateFor([answered], credit, now)?.state).toBe("corrected");
    expect(a.cloud.verificationStateFor([answered], { ...credit, name: "Ada Moß" }, now)?.state).toBe("settled");
  });

  it("reach the editor's list at start, on focus and on reload", async () => {
    const seen: CreditVerification[][] = [];
    let reload = () => {};
    function Probe() {
      const got = a.cloud.useCreditVerifications(hostedId);
      reload = got.reload;
      seen.push(got.list);
      return null;
    }
    const host = document.createElement("div");
    const root = createRoot(host);
    act(() => root.render(<Probe />));
    const start = (await listOf(a)).length;
    await until(
      () => seen.at(-1)!.length,
      (n) => n === start,
      "the first read",
    );

    await a.cloud.sendVerification(askFor({ email: "focus@example.test" }));
    act(() => void window.dispatchEvent(new Event("focus")));
    await until(
      () => seen.at(-1)!,
      (l) => l.some((v) => v.email === "focus@example.test"),
      "the read on focus",
    );

    await a.cloud.sendVerification(askFor({ email: "reload@example.test" }));
    act(() => reload());
    await until(
      () => seen.at(-1)!,
      (l) => l.some((v) => v.email === "reload@example.test"),
      "the reload",
    );
    act(() => root.unmount());
  });
});
