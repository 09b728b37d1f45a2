// @vitest-environment jsdom
// The password step's ladder against the local backend's own auth service.
import { breachedPasswordText, shortPasswordText, wrongCredentialsText } from "./passwordStep";
import {
  cloudAgainst,
  hook,
  lastMailedCode,
  plainClient,
  startBackend,
  testAddress,
  testPassword,
  type TestBackend,
} from "./testBackend";

let b: TestBackend;
let step: typeof import("./passwordStep").passwordStep;
let signOut: () => Promise<void>;

beforeAll(async () => {
  b = await startBackend();
  await cloudAgainst(b);
  step = (await import("./passwordStep")).passwordStep;
  signOut = (await import("./auth")).signOutAccount;
});

afterAll(async () => {
  await b?.stop();
});

// Each case names how its address comes to be before the step runs.
type Setup = "none" | "confirmed" | "unconfirmed";
const prepare = async (setup: Setup, email: string) => {
  if (setup === "confirmed") await hook(b, "users", { email, password: testPassword });
  if (setup === "unconfirmed") {
    await plainClient(b).auth.signUp({ email, password: testPassword });
  }
};

describe("the password step", () => {
  it.each<{ what: string; setup: Setup; password: string; outcome: unknown; mailed: number }>([
    {
      what: "an 11-character password for a new address",
      setup: "none",
      password: "elevenchars",
      outcome: { kind: "error", message: shortPasswordText },
      mailed: 0,
    },
    {
      what: "12 characters for a new address",
      setup: "none",
      password: "twelve chars",
      outcome: { kind: "code", confirming: true },
      mailed: 1,
    },
    {
      what: "an unconfirmed address with its password",
      setup: "unconfirmed",
      password: testPassword,
      outcome: { kind: "code", confirming: true },
      mailed: 2,
    },
    {
      what: "a breached password for a new address",
      setup: "none",
      password: "PasswordPassword",
      outcome: { kind: "error", message: breachedPasswordText },
      mailed: 0,
    },
    {
      what: "a wrong password for an existing account",
      setup: "confirmed",
      password: "not the password at all",
      outcome: { kind: "error", message: wrongCredentialsText },
      mailed: 0,
    },
    {
      what: "the right password",
      setup: "confirmed",
      password: testPassword,
      outcome: { kind: "signedIn" },
      mailed: 0,
    },
  ])("$what", async ({ setup, password, outcome, mailed }) => {
    const email = testAddress("ladder");
    await prepare(setup, email);
    expect(await step(` ${email} `, password)).toEqual(outcome);
    const mails = await hook<unknown[]>(b, `mailbox?to=${encodeURIComponent(email)}`);
    expect(mails).toHaveLength(mailed);
    if (mailed) expect(await lastMailedCode(b, email)).toMatch(/^\d{6}$/);
    if (setup === "confirmed" && password === testPassword) await signOut();
  });
});
