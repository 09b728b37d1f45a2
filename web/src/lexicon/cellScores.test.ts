import { describe, expect, it } from "vitest";
import * as withLexicon from "./cellScores";

const { createCellScores } = withLexicon;

// A few titles stand in for the title lexicon.
const titles = new Set(["key grip", "gaffer", "driver", "location manager", "set medic", "camera operator"]);
const { titleScore, personScore, characterScore, sectionKind, isDepartmentTab, isCompanyCell, splitNames } =
  createCellScores((text) => titles.has(text.toLowerCase()));

describe("titleScore", () => {
  it.each<[string, number]>([
    ["Key Grip", 1],
    ["  gaffer ", 1],
    ["Key Grip / Driver", 0.9],
    ["Key Grip - Nights", 0.9],
    ["Grip 555", 0],
    ["grip@example.com", 0],
    ["Assistant to Mr. Okafor", 0.6],
    ["Boom Operators", 0.6],
    ["Jane Okafor", 0],
    ["Assistant " + "x".repeat(60), 0],
    ["", 0],
  ])("%j -> %d", (text, score) => {
    expect(titleScore(text)).toBe(score);
  });
});

describe("personScore", () => {
  it.each<[string, number]>([
    ["Abigail Okafor", 0.95],
    ["abigail okafor", 0.95],
    ["Zorblax Okafor", 0.55],
    ["zorblax okafor", 0.25],
    ["Abigail", 0.45],
    ["Zorblax", 0.15],
    ["Okafor, Abigail", 0.9],
    ["Okafor, Zorblax", 0.3],
    ["Maria de la Cruz", 0.95],
    ["Zorblax de la Brannigan", 0.55],
    ["Abigail (Abby) Okafor", 0.95],
    ["#12A (V.O.) Abigail Okafor", 0.95],
    ["3. Abigail Okafor", 0.95],
    ["Abigail Okafor 2", 0],
    ["abigail@okafor.com", 0],
    ["Abigail Jane Mary Ann Lee Okafor", 0],
    ["Key Grip", 0.05],
    ["Camera", 0.05],
    ["Catering Notes", 0.05],
    ["Abigail Rentals", 0.95 * 0.3],
    ["Acme Rentals", 0.55 * 0.3],
    ["Zorblax Grip", 0.55 * 0.3],
    ["Zorblax Grip Rentals", 0.55 * 0.3 * 0.3],
  ])("%j -> %d", (text, score) => {
    expect(personScore(text)).toBeCloseTo(score, 10);
  });
});

describe("characterScore", () => {
  it.each<[string, number]>([
    ['"Bud"', 0.9],
    ["\u201cThe Kid\u201d", 0.9],
    ["Cop #2", 0.8],
    ["Waiter 3", 0.8],
    ["1985 Abigail", 0.8],
    ["Abigail's Mom", 0.75],
    ["Angry Mom", 0.7],
    ["Zorblax", 0.45],
    ["Abigail", 0.35],
    ["Someone else", 0.2],
    ["abigail@okafor.com", 0],
    ["", 0],
  ])("%j -> %d", (text, score) => {
    expect(characterScore(text)).toBe(score);
  });
});

describe("sectionKind", () => {
  it.each<[string, string | null]>([
    ["Cast", "cast"],
    ["Background Actors", "extras"],
    ["Stand-Ins & Background", "extras"],
    ["Clients", "client"],
    ["Vendors & Equipment", "vendor"],
    ["Catering Notes", "ignore"],
    ["Parking", "ignore"],
    ["Weather Report", "ignore"],
    ["Notes: Key Grip", "ignore"],
    ["Notes Key Grip", null],
    ["Parking Coordinator", null],
    ["Key Grip", null],
  ])("%j -> %j", (label, kind) => {
    expect(sectionKind(label)).toBe(kind);
  });

  it("finds department tabs by department, section or crew-list word", () => {
    const tabs = ["Camera", "Set Dec", "Cast", "Crew List", "Director", "Schedule", "Sheet1"];
    expect(tabs.map(isDepartmentTab)).toEqual([true, true, true, true, true, false, false]);
  });
});

describe("isCompanyCell", () => {
  it.each<[string, boolean]>([
    ["Acme Rentals", true],
    ["Okafor Productions LLC", true],
    ["Abigail Okafor", false],
    ["Camera Operator", false],
  ])("%j is %s", (text, want) => {
    expect(isCompanyCell(text)).toBe(want);
  });
});

describe("splitNames", () => {
  it.each<[string, boolean, string[]]>([
    ["Okafor, Abigail", false, ["Abigail Okafor"]],
    ["Okafor, Zorblax", false, ["Okafor, Zorblax"]],
    ["Okafor, Zorblax", true, ["Zorblax Okafor"]],
    ["Okafor, John Jr.", false, ["John Okafor Jr."]],
    ["Okafor, John Paul", false, ["John Paul Okafor"]],
    ["Abigail Okafor, John Brannigan", false, ["Abigail Okafor", "John Brannigan"]],
    ["Abigail Okafor & John Brannigan", false, ["Abigail Okafor", "John Brannigan"]],
    ["Abigail Okafor\nJohn Brannigan\n555 123 4567", false, ["Abigail Okafor", "John Brannigan"]],
    ["Abigail Okafor and Zorblax", false, ["Abigail Okafor and Zorblax"]],
    ["J.Okafor; K.Brannigan", false, ["J. Okafor", "K. Brannigan"]],
    ["Ana Ruiz / Tom Berg", false, ["Ana Ruiz", "Tom Berg"]],
    ["Hair / Make-up", false, ["Hair / Make-up"]],
    ["Keslow Camera / Otto Rentals", false, ["Keslow Camera / Otto Rentals"]],
    ["Ana Ruiz / Zorblax", false, ["Ana Ruiz / Zorblax"]],
    ["Cher", false, ["Cher"]],
    ["", false, []],
  ])("%j (last-first %s)", (cell, lastFirst, names) => {
    expect(splitNames(cell, lastFirst)).toEqual(names);
  });
});

describe("the scores over the title lexicon", () => {
  it("rate lexicon titles, regional forms and other spellings as titles, not people", () => {
    const real = withLexicon;
    expect(["Key Grip", "Focus Puller", "First AC", "Camera Operators"].map(real.titleScore)).toEqual([1, 1, 1, 1]);
    expect(real.titleScore("Key Grip / Night Driver")).toBe(0.9);
    expect(real.personScore("Gaffer")).toBe(0.05);
    expect(real.personScore("Abigail Okafor")).toBe(0.95);
    expect(real.sectionKind("Notes Gaffer")).toBeNull();
    expect(real.sectionKind("Notes: Gaffer")).toBe("ignore");
  });
});
