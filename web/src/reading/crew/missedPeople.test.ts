import { describe, expect, it } from "vitest";
import { readCrewGrid } from "./grid";
import {
  applyMissedDecisions,
  findMissedPeople,
  layoutSample,
  maskCell,
  mergeMissedPeople,
  missedEntries,
  notPeopleKeys,
  type MissedResult,
} from "./missedPeople";

const sheet = [
  ["Position", "Name", "Phone"],
  ["Key Grip", "John Smith", "555-123-4567"],
  ["Gaffer", "Smith, Mary", ""],
  ["Production Notes: Set Medic Sarah Connor on stand-by all day"],
  ["Set Medic Linda Hamilton"],
  ["555-222-3333", "Peter Brown"],
  ["Walkie", "John Smyth"],
];

describe("findMissedPeople", () => {
  const read = readCrewGrid(sheet);
  const found = findMissedPeople(sheet, read);

  it("finds a known title and a certain name in one cell as a sure person", () => {
    expect(found.find((p) => p.name === "Linda Hamilton")).toMatchObject({
      title: "Set Medic",
      department: "SET SAFETY",
      sure: true,
      at: 4,
    });
  });

  it("takes Director and the other head titles before a colon as titles", () => {
    const top = [["Director: Mary Lindholm", "General Crew Call: 7:00A"], ["Writer: Ruth Okafor"]];
    expect(findMissedPeople(top, readCrewGrid([]))).toMatchObject([
      { name: "Mary Lindholm", title: "Director", department: "FILMMAKERS", sure: true },
      { name: "Ruth Okafor", title: "Writer", department: "FILMMAKERS", sure: true },
    ]);
  });

  it("passes over contact data, credited names and names credited surname first", () => {
    const names = found.map((p) => p.name);
    expect(names).not.toContain("Peter Brown");
    expect(names).not.toContain("John Smith");
    expect(names).not.toContain("Mary Smith");
  });

  it("carries a near credited spelling and is then not sure", () => {
    const near = found.find((p) => p.name === "John Smyth");
    expect(near?.spelling).toBe("John Smith");
    expect(near?.sure).toBeUndefined();
  });

  it("merges two findings by name key, the first winning and the second filling in", () => {
    const merged = mergeMissedPeople(
      [{ name: "Al Green", line: "Al Green" }],
      [
        { name: "Al  Green", line: "Grip Al Green", title: "Grip", page: 2, sure: true },
        { name: "Bo Diddley", line: "Bo Diddley" },
      ],
    );
    expect(merged).toEqual([
      { name: "Al Green", line: "Grip Al Green", title: "Grip", page: 2, sure: true },
      { name: "Bo Diddley", line: "Bo Diddley" },
    ]);
  });
});

describe("layoutSample", () => {
  it.each([
    ["Set Medic Linda Hamilton", "Set Medic XxxxX Xxxxxxxx".replace("XxxxX", "Xxxxx")],
    ["555-222-3333", "000-000-0000"],
    ["12 Linda Hamilton", "12 Xxxxx Xxxxxxxx"],
    ["call 6:30am at 1234 Main Street", "call 6:30am xx 0000 Xxxx Xxxxxx"],
    ["jo.bloggs@example.com", "xx.xxxxxx@xxxxxxx.xxx"],
    ["CAMERA", "CAMERA"],
    ["Key Grip", "Key Grip"],
  ])("masks %s", (cell, masked) => {
    expect(maskCell(cell)).toBe(masked);
  });

  it("never shows a person's letters, a phone, a house number or an address", () => {
    const rows = [
      ["Position", "Name", "Phone"],
      ["Key Grip", "John Smith", "555-123-4567"],
      ["Notes: meet Linda Hamilton at 1234 Elm Street, linda@mail.com 555 987 6543"],
      [],
      [],
      [],
      [],
      [],
      ["Medic", "Zed Qarvon"],
    ];
    const sample = layoutSample(rows, [2, 8]);
    for (const secret of [
      "John",
      "Smith",
      "Linda",
      "Hamilton",
      "1234",
      "Elm",
      "555",
      "987",
      "6543",
      "linda",
      "mail.com",
      "Zed",
      "Qarvon",
    ]) {
      expect(sample).not.toContain(secret);
    }
    expect(sample.split("\n")).toEqual([
      "  Position | Name | Phone",
      "  Key Grip | Xxxx Xxxxx | 000-000-0000",
      "▸ Notes: xxxx Xxxxx Xxxxxxxx xx 0000 Xxx Xxxxxx, xxxxx@xxxx.xxx 000 000 0000",
      "…",
      "▸ Medic | Xxx Xxxxxx",
    ]);
  });

  it("stops adding lines at the limit", () => {
    const rows = Array.from({ length: 8 }, (_, i) => [`Grip ${i}`]);
    expect(layoutSample(rows, [3], 20).split("\n")).toEqual(["  Grip 0", "  Grip 1"]);
  });
});

describe("missed entries and decisions", () => {
  const results: MissedResult[] = [
    {
      id: "a",
      name: "day1.pdf",
      read: {
        credits: [
          { row: 1, kind: "crew", role: "Key Grip", name: "John Smith", department: "GRIP", departmentFrom: "title" },
          {
            row: 0,
            kind: "crew",
            role: "Set Medic",
            name: "Linda Hamilton",
            department: "SET SAFETY",
            departmentFrom: "title",
            fromLine: true,
            line: "Set Medic Linda Hamilton",
          },
        ],
        skipped: [],
        columns: [],
        questions: [],
        structure: [],
        missed: [
          { name: "Linda Hamilton", line: "Set Medic Linda Hamilton", title: "Set Medic", sure: true },
          { name: "Peter Brown", line: "Peter Brown" },
        ],
      },
    },
    {
      id: "b",
      name: "day2.pdf",
      read: {
        credits: [],
        skipped: [],
        columns: [],
        questions: [],
        structure: [],
        missed: [{ name: "Peter Brown", line: "Grip Peter Brown", title: "Grip" }],
      },
    },
  ];

  it("groups findings by key, preferring a titled one, and counts the files", () => {
    const entries = missedEntries(results, new Set(["linda hamilton"]), new Set());
    expect(entries.map((e) => [e.key, e.files, e.added, e.missed.title ?? ""])).toEqual([
      ["linda hamilton", 1, true, "Set Medic"],
      ["peter brown", 2, false, "Grip"],
    ]);
    expect(missedEntries(results, new Set(["peter brown"]), new Set(["linda hamilton"]))).toEqual([]);
  });

  it("deciding not removes the sure credit and remembers the key; add makes a credit", () => {
    const entries = missedEntries(results, new Set(), new Set());
    const decisions = {
      "linda hamilton": { kind: "not" as const },
      "peter brown": { kind: "add" as const, title: "Grip", department: "GRIP" },
    };
    const out = applyMissedDecisions(results, entries, decisions);
    expect(out[0].read.credits.map((c) => [c.name, c.role, c.department, c.fromLine ?? false])).toEqual([
      ["John Smith", "Key Grip", "GRIP", false],
      ["Peter Brown", "Grip", "GRIP", false],
    ]);
    expect(notPeopleKeys(decisions)).toEqual(["linda hamilton"]);
  });
});
