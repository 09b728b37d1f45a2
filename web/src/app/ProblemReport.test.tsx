// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ProblemReportHost, type ProblemReportHostDeps } from "./ProblemReport";
import { openProblemReport, problemDraft, problemReportText as T } from "../ui/problemEntry";
import type { ProblemReport } from "./problemReport";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLElement;
beforeEach(() => {
  problemDraft.message = "";
  problemDraft.email = "";
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const q = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T & HTMLElement>(sel);
const button = (text: string) =>
  [...document.querySelectorAll("button")].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

// Types into a controlled box the way React hears it.
function type(el: HTMLInputElement | HTMLTextAreaElement, value: string) {
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(el, value);
  act(() => void el.dispatchEvent(new Event("input", { bubbles: true })));
}
const key = (k: string) =>
  act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true })));

function mount(over: Partial<ProblemReportHostDeps> = {}) {
  const sent: ProblemReport[] = [];
  let answer: (r: string | null) => void = () => {};
  const deps: ProblemReportHostDeps = {
    buildDiagnostics: async () => "App: Orvane 0.1.4 for Linux",
    isSignedIn: async () => false,
    send: (r) => {
      sent.push(r);
      return new Promise((res) => (answer = res));
    },
    ...over,
  };
  act(() => root.render(<ProblemReportHost deps={deps} />));
  return { sent, answer: (r: string | null) => act(async () => answer(r)) };
}

async function open(attach?: string) {
  act(
    () =>
      void (attach === undefined
        ? openProblemReport()
        : window.dispatchEvent(new CustomEvent("ov:problem", { detail: { attach } }))),
  );
  await flush();
}

describe("the problem report", () => {
  it("opens with the diagnostics and the sender's extra text, and validates before sending", async () => {
    mount();
    await open("layout sample");
    expect(q<HTMLTextAreaElement>("#pr-attached")!.value).toBe("App: Orvane 0.1.4 for Linux\n\nlayout sample");
    expect(document.activeElement).toBe(q("#pr-what"));
    const send = button(T.send)!;
    const cases: Array<[string, string, string | null]> = [
      [" x ", "", T.needText],
      ["ok", "", T.needEmail],
      ["ok", "me.example.org", T.needEmail],
      ["ok", "me@example.org", null],
    ];
    for (const [message, email, problem] of cases) {
      type(q<HTMLTextAreaElement>("#pr-what")!, message);
      type(q<HTMLInputElement>("#pr-email")!, email);
      expect(send.disabled).toBe(problem !== null);
      expect(send.getAttribute("title")).toBe(problem);
    }
  });

  it("while sending everything is held; a failure shows its text and keeps what was typed; Sent clears the draft", async () => {
    const m = mount();
    await open();
    type(q<HTMLTextAreaElement>("#pr-what")!, "The preview froze");
    type(q<HTMLInputElement>("#pr-email")!, "me@example.org");
    act(() => button(T.send)!.click());
    expect(button(T.sending)!.disabled).toBe(true);
    expect(button(T.cancel)!.disabled).toBe(true);
    expect(q<HTMLTextAreaElement>("#pr-what")!.disabled).toBe(true);
    key("Escape");
    expect(q(".pr-sheet")).not.toBeNull();
    act(() => void q<HTMLFormElement>(".pr-sheet")!.requestSubmit());
    expect(m.sent).toHaveLength(1);
    expect(m.sent[0]).toMatchObject({
      message: "The preview froze",
      email: "me@example.org",
      attached: "App: Orvane 0.1.4 for Linux",
    });

    await m.answer(T.offline);
    expect(q(".pr-warn")!.textContent).toBe(T.offline);
    expect(q<HTMLTextAreaElement>("#pr-what")!.value).toBe("The preview froze");

    act(() => button(T.send)!.click());
    expect(q(".pr-warn")).toBeNull();
    await m.answer(null);
    expect(q(".pr-done")!.textContent).toBe(T.sent);
    expect(problemDraft).toEqual({ message: "", email: "" });
    act(() => button(T.close)!.click());
    expect(q(".pr-overlay")).toBeNull();
    await open();
    expect(q<HTMLTextAreaElement>("#pr-what")!.value).toBe("");
  });

  it("keeps the message and address across Cancel and Escape, with a freshly built attachment", async () => {
    let n = 0;
    mount({ buildDiagnostics: async () => `diagnostics ${++n}` });
    await open();
    type(q<HTMLTextAreaElement>("#pr-what")!, "Kept");
    type(q<HTMLInputElement>("#pr-email")!, "me@x");
    type(q<HTMLTextAreaElement>("#pr-attached")!, "edited away");
    act(() => button(T.cancel)!.click());
    expect(q(".pr-overlay")).toBeNull();
    await open();
    expect(q<HTMLTextAreaElement>("#pr-what")!.value).toBe("Kept");
    expect(q<HTMLInputElement>("#pr-email")!.value).toBe("me@x");
    expect(q<HTMLTextAreaElement>("#pr-attached")!.value).toBe("diagnostics 2");
    key("Escape");
    expect(q(".pr-overlay")).toBeNull();
  });

  it("signed in, asks for no address but still sends one typed earlier", async () => {
    problemDraft.email = "earlier@x";
    const m = mount({ isSignedIn: async () => true });
    await open();
    expect(q("#pr-email")).toBeNull();
    type(q<HTMLTextAreaElement>("#pr-what")!, "Hello");
    act(() => button(T.send)!.click());
    expect(m.sent[0].email).toBe("earlier@x");
  });

  it("a press inside the form goes no further", async () => {
    mount();
    await open();
    let heard = 0;
    const count = () => heard++;
    document.addEventListener("mousedown", count);
    act(() => void q("#pr-what")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    act(() => void q(".pr-overlay")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    document.removeEventListener("mousedown", count);
    expect(heard).toBe(1);
    expect(q(".pr-overlay")).not.toBeNull();
  });
});
