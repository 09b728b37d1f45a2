import { describe, expect, it } from "vitest";
import type { PageText } from "../../shell/nativeBridge";
import { findNameBoxes, nameLines, noteKindLabel, rowNameIndex, textNamesPerson } from "./find";

describe("textNamesPerson", () => {
  it.each<[string, string, boolean]>([
    ["Gaffer  Rui Santos  555-0101", "Rui Santos", true],
    ["SANTOS, Rui", "Rui Santos", true],
    ["Ana de la Cruz", "Ana de la Cruz", true],
    ["de la Cruz, Ana", "Ana de la Cruz", true],
    ["Cruz, Ana de la", "Ana de la Cruz", true],
    ["Ruiz Santos", "Rui Santos", false],
    ["Rui Santoss", "Rui Santos", false],
    ["Rui Mendes Santos", "Rui Santos", false],
    ["Rúi Sántos", "Rui Santos", true],
    ["anything", "", false],
  ])("%j names %j: %s", (text, name, want) => {
    expect(textNamesPerson(text, name)).toBe(want);
  });
});

describe("rowNameIndex", () => {
  const find = rowNameIndex([
    ["Position", "Name"],
    ["Gaffer", "Rui Santos"],
    ["Key Grip", "Santos, Rui"],
    ["Best Boy", "Ruiz Santos"],
    ["Grip", "Santosa Rui"],
    ["Boom", "Ludwig van Beethoven"],
  ]);
  it("finds the name in order or surname first, never inside longer words", () => {
    expect(find("Rui Santos")).toEqual([1, 2]);
    expect(find("Ludwig van Beethoven")).toEqual([5]);
    expect(find("Nobody Here")).toEqual([]);
    expect(find("  ")).toEqual([]);
  });
});

describe("findNameBoxes", () => {
  const item = (str: string, x: number, y: number, w = str.length * 6) => ({ str, x, y, w, h: 10 });
  const page: PageText = {
    width: 600,
    height: 800,
    items: [
      item("CALL SHEET", 40, 20),
      item("Gaffer", 40, 100),
      item("Rui", 250, 101),
      item("Santos", 275, 99),
      item("rui@example.com", 400, 100),
      item("Key Grip", 40, 130),
      item("Santos, Rui", 250, 130),
      item("rui.santos@example.com", 40, 160),
    ],
  };

  it("boxes the name with the title before it, leaving the address out; surname first is found too", () => {
    const boxes = findNameBoxes([page], "Rui Santos");
    expect(boxes).toEqual([
      { page: 0, x: 40, y: 99, w: 275 + 36 - 40, h: 12 },
      { page: 0, x: 40, y: 130, w: 250 + 66 - 40, h: 10 },
    ]);
  });

  it("a name spread over more than four items boxes its whole line", () => {
    const words = ["Maria", "Ana", "de", "la", "Cruz"];
    const split: PageText = { width: 600, height: 800, items: words.map((w, i) => item(w, 10 + i * 50, 10, 40)) };
    expect(findNameBoxes([split], "Maria Ana de la Cruz")).toEqual([{ page: 0, x: 10, y: 10, w: 240, h: 10 }]);
  });
});

describe("nameLines and note kinds", () => {
  it("keeps the line before unless it is an address, and drops the address from the naming line", () => {
    expect(nameLines(["Gaffer", "Rui Santos <mailto:rui@example.com>"], "Rui Santos")).toEqual([
      "Gaffer",
      "Rui Santos",
    ]);
    expect(nameLines(["rui@example.com", "Rui Santos rui@example.com"], "Rui Santos")).toEqual(["Rui Santos"]);
    expect(noteKindLabel("deal-memo")).toBe("Deal memo");
    expect(noteKindLabel("fax")).toBe("Note");
  });
});
