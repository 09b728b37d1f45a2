// @vitest-environment jsdom
// The sign-in form's steps against the local backend: the hint after a
// password failure, a new account through its mailed code and the news
// question (the gate held until the end), and a code asked by mail.
import { act } from "react";
import {
  cloudAgainst,
  hook,
  lastMailedCode,
  startBackend,
  testAddress,
  testPassword,
  type TestBackend,
} from "../../cloud/testBackend";
import { byText, click, mount, settle } from "../testRender";

let b: TestBackend;
let Form: typeof import("./SignInForm").SignInForm;

beforeAll(async () => {
  b = await startBackend();
  await cloudAgainst(b);
  Form = (await import("./SignInForm")).SignInForm;
});

afterAll(async () => {
  await b?.stop();
});

afterEach(() => {
  document.body.innerHTML = "";
});

function type(el: Element | null, value: string) {
  const input = el as HTMLInputElement;
  const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    set.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

const text = () => document.body.textContent ?? "";
// Polls for a state, bounded by the test's own timeout.
const until = async (probe: () => boolean) => {
  while (!probe()) {
    await settle();
    await act(() => new Promise((r) => setTimeout(r, 20)));
  }
};

function fill(email: string, password: string) {
  type(document.querySelector("input[type=email]"), email);
  type(document.querySelector("input[type=password]"), password);
  click(document.querySelector("#signin-agree"));
}

describe("the sign-in form", () => {
  it("a wrong password: the wrong-credentials text with the hint to use a code", async () => {
    const email = testAddress("hint");
    await hook(b, "users", { email, password: testPassword });
    mount(<Form onDone={() => {}} />);
    fill(email, "not the right password");
    click(byText("Sign in") ?? null);
    await until(() => text().includes("Wrong email or password."));
    expect(text()).toContain(
      `Never set a password? Use a code. You can set one afterwards at ${b.siteBase.replace("https://", "")}/account.`,
    );
  });

  it("a new address: the account's code, the news question, done, with the gate held until the end", async () => {
    const email = testAddress("new");
    const done = vi.fn();
    const holds: boolean[] = [];
    mount(<Form onDone={done} onHold={(on) => holds.push(on)} askNews />);
    expect(byText("Sign in")?.hasAttribute("disabled")).toBe(true);
    fill(email, "twelve chars");
    click(byText("Sign in") ?? null);
    await until(() => text().includes(`New account. Enter the code we mailed to ${email}.`));
    expect(byText("Back")).toBeDefined();
    type(document.querySelector(".signin-code"), (await lastMailedCode(b, email))!);
    click(byText("Create account") ?? null);
    await until(() => text().includes("Send me product news. At most once a month."));
    expect(holds).toEqual([true]);
    click(document.querySelector(".signin-form input[type=checkbox]"));
    click(byText("Continue") ?? null);
    await until(() => done.mock.calls.length === 1);
    expect(holds).toEqual([true, false]);
    const [user] = await b.sql("select id from auth.users where email = $1", [email]);
    expect(await b.sql("select opt_in from public.newsletter_answers where user_id = $1", [user.id])).toEqual([
      { opt_in: true },
    ]);
  });

  it("a mailed code needs an address and the agreement, then signs in", async () => {
    const email = testAddress("code");
    const done = vi.fn();
    mount(<Form onDone={done} say="Sign in to publish." />);
    expect(text()).toContain("Sign in to publish.");
    click(document.querySelector("#signin-agree"));
    click(byText("Email me a code instead", "button") ?? null);
    await until(() => text().includes("Type your email address first."));
    type(document.querySelector("input[type=email]"), email);
    click(byText("Email me a code instead", "button") ?? null);
    await until(() => text().includes(`Enter the code we mailed to ${email}.`));
    expect(text()).not.toContain("New account.");
    type(document.querySelector(".signin-code"), (await lastMailedCode(b, email))!);
    click(byText("Sign in") ?? null);
    await until(() => done.mock.calls.length === 1);
  });
});
