// @vitest-environment jsdom
// The native shell injects this script into every top-level page; it is tested
// here, in a DOM, against the clicks it must and must not take.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

const script = readFileSync(resolve(__dirname, "../../../src/host/link_opener.js"), "utf8");
const calls: { url: string; body: unknown }[] = [];

beforeAll(() => {
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    calls.push({ url, body: JSON.parse(String(init.body)) });
    return new Response("null");
  });
  window.eval(script);
});

beforeEach(() => {
  calls.length = 0;
  document.body.innerHTML = "";
});

type Case = {
  name: string;
  href?: string;
  target?: string;
  init?: MouseEventInit;
  prevented?: boolean;
  inner?: boolean;
  opens: string | null;
};

const cases: Case[] = [
  { name: "_blank https", href: "https://example.org/a b", target: "_blank", opens: "https://example.org/a%20b" },
  { name: "_blank mailto", href: "mailto:x@example.org", target: "_blank", opens: "mailto:x@example.org" },
  { name: "_blank tel", href: "tel:+123", target: "_blank", opens: "tel:+123" },
  {
    name: "click on a child of the link",
    href: "https://example.org/",
    target: "_blank",
    inner: true,
    opens: "https://example.org/",
  },
  { name: "meta held", href: "https://example.org/", target: "_blank", init: { metaKey: true }, opens: null },
  { name: "alt held", href: "https://example.org/", target: "_blank", init: { altKey: true }, opens: null },
  { name: "middle button", href: "https://example.org/", target: "_blank", init: { button: 1 }, opens: null },
  { name: "already prevented", href: "https://example.org/", target: "_blank", prevented: true, opens: null },
  { name: "javascript: address", href: "javascript:void(0)", target: "_blank", opens: null },
  { name: "file: address", href: "file:///etc/passwd", target: "_blank", opens: null },
  { name: "no target, no modifier", href: "https://example.org/", opens: null },
  { name: "no target, Control", href: "https://example.org/", init: { ctrlKey: true }, opens: "https://example.org/" },
  { name: "no target, Shift", href: "http://example.org/", init: { shiftKey: true }, opens: "http://example.org/" },
  { name: "link without address", target: "_blank", opens: null },
];

describe("link-opening page script", () => {
  it.each(cases)("$name", async (c) => {
    const a = document.createElement("a");
    if (c.href !== undefined) a.setAttribute("href", c.href);
    if (c.target) a.target = c.target;
    const span = document.createElement("span");
    span.textContent = "link";
    a.appendChild(span);
    document.body.appendChild(a);
    if (c.prevented) a.addEventListener("click", (e) => e.preventDefault());
    const ev = new MouseEvent("click", { bubbles: true, cancelable: true, composed: true, button: 0, ...c.init });
    (c.inner ? span : a).dispatchEvent(ev);
    await Promise.resolve();
    if (c.opens === null) {
      expect(calls).toEqual([]);
    } else {
      expect(ev.defaultPrevented).toBe(true);
      expect(calls).toEqual([{ url: "/ipc/plugin%3Aopener%7Copen_url", body: { url: c.opens } }]);
    }
  });
});
