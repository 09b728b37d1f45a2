import { describe, expect, it } from "vitest";
import { isFirstName, firstNames } from "./firstNames";
import { placeFromName, placeInFileName, placeInHeader, placeInTitle, placeKey, placeOf, places } from "./places";

describe("placeOf", () => {
  it.each<[string, string | undefined]>([
    ["Glasgow", "Scotland"],
    ["Toronto", "Ontario"],
    ["u.s.a.", "US"],
    ["U.S.", "US"],
    ["USA", "US"],
    ["United Kingdom", "UK"],
    ["great  britain", "UK"],
    ["Czechia", "Czech Republic"],
    ["Türkiye", "Turkey"],
    ["Turkiye", "Turkey"],
    ["NYC", "New York"],
    ["new york city", "New York"],
    ["L.A.", "Los Angeles"],
    ["Washington D.C.", "Washington DC"],
    ["São Paulo", "Brazil"],
    ["Sao Paulo", "Brazil"],
    ["  Malta:, ", "Malta"],
    ["Vancouver", "British Columbia"],
    ["Narnia", undefined],
    ["", undefined],
  ])("%j -> %j", (text, place) => {
    expect(placeOf(text)).toBe(place);
  });

  it("keys fold accents, case and spacing", () => {
    expect(placeKey("  São   PAULO ")).toBe("sao paulo");
    expect(places.get("sao paulo")).toBe("Brazil");
  });
});

describe("placeFromName", () => {
  it.each<[string, string | undefined]>([
    ["Malta Unit", "Malta"],
    ["Malta", "Malta"],
    ["The Paris Crew", "France"],
    ["Morocco Second Unit", "Morocco"],
    ["Budapest Shooting Crew List.xlsx", "Hungary"],
    ["Iceland_Crew_List - v3.xlsx", "Iceland"],
    ["Dubai Call Sheets (rev 2)", "Dubai"],
    ["Call Sheet - Cape Town", "South Africa"],
    ["Crew: Lisbon - 12.03.24", "Portugal"],
    ["Crew List - Day 3.xlsx", undefined],
    ["Second Unit", undefined],
    ["Main Crew List", undefined],
    ["", undefined],
  ])("%j -> %j", (name, place) => {
    expect(placeFromName(name)).toBe(place);
  });
});

describe("placeInFileName", () => {
  it.each<[string, string | undefined]>([
    ["Budapest_callsheet_v2.pdf", "Hungary"],
    ["crew-list-new-york-city-final.xlsx", "New York"],
    ["Rio_de_Janeiro_unit.pdf", "Brazil"],
    ["US_crew_list.xlsx", undefined],
    ["LA_callsheet.pdf", undefined],
    ["L.A._callsheet.pdf", undefined],
    ["crew list.xlsx", undefined],
  ])("%j -> %j", (name, place) => {
    expect(placeInFileName(name)).toBe(place);
  });
});

describe("placeInTitle", () => {
  it.each<[string, { title: string; place: string } | undefined]>([
    ["Location Manager - Malta", { title: "Location Manager", place: "Malta" }],
    ["Location Manager - Paris", { title: "Location Manager - Paris", place: "France" }],
    ["Unit Manager (Paris unit)", { title: "Unit Manager", place: "France" }],
    ["Unit Manager (Paris)", { title: "Unit Manager - Paris", place: "France" }],
    ["Fixer: Jordan", { title: "Fixer", place: "Jordan" }],
    ["Fixer – Narnia & Morocco Second Unit", { title: "Fixer", place: "Morocco" }],
    ["Best Boy - Electric - Iceland", { title: "Best Boy - Electric", place: "Iceland" }],
    ["Driver - Nights", undefined],
    ["Malta", undefined],
    ["- Malta", undefined],
  ])("%j", (title, want) => {
    expect(placeInTitle(title)).toEqual(want);
  });
});

describe("placeInHeader", () => {
  it("finds a unit named in the first twelve rows", () => {
    const rows = [["Production: Example"], ["", "Malta Unit Crew List"], ["Key Grip", "Ann Lee"]];
    expect(placeInHeader(rows)).toBe("Malta");
  });

  it("looks no further than twelve rows and skips long or unresolved cells", () => {
    const late = [...Array.from({ length: 12 }, () => ["Key Grip"]), ["Malta Unit"]];
    expect(placeInHeader(late)).toBeUndefined();
    expect(
      placeInHeader([["Second Unit"], ["x".repeat(55) + " Malta Unit"], ["Crew of Iceland Unit"]]),
    ).toBeUndefined();
    expect(placeInHeader([["Second Unit"], ["Iceland Shoot schedule"]])).toBe("Iceland");
  });
});

describe("first names", () => {
  it("knows common names in any case, with dots and apostrophes ignored", () => {
    for (const name of ["aaron", "Abigail", "MARY", "jo.", "d'arcy"]) expect(isFirstName(name), name).toBe(true);
    for (const word of ["grip", "camera", "rentals", ""]) expect(isFirstName(word), word).toBe(false);
    expect([...firstNames].every((n) => n === n.toLowerCase())).toBe(true);
  });
});
