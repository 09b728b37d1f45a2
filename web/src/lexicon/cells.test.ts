import { describe, expect, it } from "vitest";
import {
  cellLines,
  cellText,
  emailAddresses,
  holdsAddress,
  isBlankCell,
  isEmailCell,
  isPhoneCell,
  isTimeCell,
  matchKey,
  memoize,
  oneEditApart,
} from "./cells";

describe("cellLines", () => {
  it.each<[unknown, string[]]>([
    [null, []],
    [undefined, []],
    [0, ["0"]],
    ["  Jane\u00a0\u00a0Doe \n\n (555) 123-4567 ", ["Jane Doe"]],
    ["Jane Doe\r\njane@example.com\n7:00 AM", ["Jane Doe"]],
    ["(555) 123-4567", ["(555) 123-4567"]],
    ["555 123 4567\njane@example.com", ["555 123 4567", "jane@example.com"]],
    ["\u202aKey\u200bGrip\u202c", ["Key Grip"]],
    ["Camera\nOperator", ["Camera", "Operator"]],
  ])("%j", (cell, lines) => {
    expect(cellLines(cell)).toEqual(lines);
  });

  it("joins the kept lines with single spaces", () => {
    expect(cellText("First AC\n  B Camera ")).toBe("First AC B Camera");
    expect(cellText("")).toBe("");
  });
});

describe("cell tests", () => {
  it.each<[string, boolean]>([
    ["7:00", true],
    ["7:00 AM", true],
    ["07:30:00p.m.", true],
    ["6:45a crew call", true],
    ["7:00-8:00", true],
    ["7:00pmx", false],
    ["730p", true],
    ["6 am", true],
    ["12345a", false],
    ["O/C", true],
    ["on call", true],
    ["RTS", true],
    ["2 A Camera", false],
    ["Gaffer", false],
  ])("isTimeCell(%j) is %s", (text, want) => {
    expect(isTimeCell(text)).toBe(want);
  });

  it.each<[string, boolean]>([
    ["+44 (0)20 7946 0958", true],
    ["555-1234", true],
    ["555-123", false],
    ["555.123.4567 x12", true],
    ["#2 555 1234", true],
    ["Call 555 1234", false],
  ])("isPhoneCell(%j) is %s", (text, want) => {
    expect(isPhoneCell(text)).toBe(want);
  });

  it.each<[string, boolean]>([
    ["jane@example.com", true],
    ["Jane Doe <jane.doe@mail.example.org>", true],
    ["jane @ example.com", false],
    ["jane@example", false],
    ["jane@example .com", false],
    ["@example.com", false],
  ])("isEmailCell(%j) is %s", (text, want) => {
    expect(isEmailCell(text)).toBe(want);
  });

  it.each<[string, boolean]>([
    ["", true],
    [" - – — _ . · • ", true],
    ["n/a", false],
    ["-x-", false],
  ])("isBlankCell(%j) is %s", (text, want) => {
    expect(isBlankCell(text)).toBe(want);
  });

  it("stays linear on long cells", () => {
    const long = "a".repeat(50_000) + "@" + "b".repeat(50_000);
    const t0 = performance.now();
    expect(isEmailCell(long)).toBe(false);
    expect(isTimeCell("7:00" + " ".repeat(50_000) + "x")).toBe(true);
    expect(performance.now() - t0).toBeLessThan(1000);
  });
});

describe("emailAddresses and holdsAddress", () => {
  // The one pattern over the whole text that the splitting stands in for.
  const byPattern = (t: string) => [...t.matchAll(/[^\s@<>(),;]+@[^\s@<>(),;]+\.[^\s@<>(),;]+/g)].map((m) => m[0]);

  it.each([
    ["Mary Jones <mary@crew.example.com>, (alt) mj@x.io", ["mary@crew.example.com", "mj@x.io"]],
    ["a@b@c.d and x@y.", ["b@c.d"]],
    ["no address @ all, b@.c, b@c.", []],
  ])("finds the addresses of %j", (text, want) => {
    expect(emailAddresses(text)).toEqual(want);
  });

  it("agrees with the pattern on a few thousand seeded texts of the characters that matter", () => {
    let seed = 52;
    const next = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31), seed);
    const alphabet = ["a", "B", ".", "@", " ", ",", "<", ">", "(", ";", "\u00a0", "\t", "-"];
    for (let n = 0; n < 4000; n++) {
      const text = Array.from({ length: next() % 24 }, () => alphabet[next() % alphabet.length]).join("");
      expect(emailAddresses(text), JSON.stringify(text)).toEqual(byPattern(text));
      expect(holdsAddress(text), JSON.stringify(text)).toBe(/[^\s@]+@[^\s@]+\.\S+/.test(text));
    }
  });
});

describe("matchKey", () => {
  it.each<[string, string]>([
    ["Hair & Make-Up", "hair and make up"],
    ["  # Name ", "# name"],
    ["Camera Dept. (Ch 4)", "camera dept ch 4"],
    ["Crème brûlée", "crème brûlée"],
  ])("%j", (text, key) => {
    expect(matchKey(text)).toBe(key);
  });
});

describe("oneEditApart", () => {
  it.each<[string, string, boolean]>([
    ["producer", "producer", true],
    ["producer", "prodcuer", true],
    ["electrical", "electircal", true],
    ["producer", "producr", true],
    ["producr", "producer", true],
    ["producer", "praducer", true],
    ["producer", "pradocer", false],
    ["producer", "producers", true],
    ["producer", "producerss", false],
    ["grip", "grips", false],
    ["gaffer", "gafer", false],
    ["camera", "camrea", true],
    ["abcdef", "badcef", false],
  ])("%s / %s is %s", (a, b, want) => {
    expect(oneEditApart(a, b)).toBe(want);
  });
});

describe("memoize", () => {
  it("remembers results, undefined ones too, and empties a full memory", () => {
    const calls: number[] = [];
    const f = memoize((n: number) => {
      calls.push(n);
      return n % 2 ? undefined : n * 10;
    }, 3);
    expect([f(1), f(2), f(1), f(2)]).toEqual([undefined, 20, undefined, 20]);
    expect(calls).toEqual([1, 2]);
    f(3);
    f(4); // holds 4 > 3 now
    f(1);
    expect(calls).toEqual([1, 2, 3, 4]);
    f(5); // full and a new argument: starts afresh
    f(1);
    expect(calls).toEqual([1, 2, 3, 4, 5, 1]);
  });
});
