import { describe, expect, it } from "vitest";
import { readCrewGrid } from "./grid";
import type { CrewRead } from "./read";

const people = (read: CrewRead) => read.credits.map((c) => [c.role, c.name, c.department]);
const skips = (read: CrewRead) => read.skipped.map((s) => [s.row, s.why]);

describe("readCrewGrid", () => {
  it("reads a headed table of positions, names and phones, never the phones", () => {
    const read = readCrewGrid([
      ["Position", "Name", "Phone"],
      ["Key Grip", "John Smith", "555-123-4567"],
      ["Gaffer", "Mary Jones", "555 987 6543"],
    ]);
    expect(people(read)).toEqual([
      ["Key Grip", "John Smith", "GRIP"],
      ["Gaffer", "Mary Jones", "ELECTRIC"],
    ]);
    const byKind = Object.fromEntries(read.columns.map((c) => [c.kind, c]));
    expect(byKind.role.reason).toBe('Headed "Position"');
    expect(byKind.name.reason).toBe('Headed "Name"');
    expect(read.columns.some((c) => c.col === 2)).toBe(false);
    expect(read.structure).toEqual([0]);
  });

  it("asks which of two unheaded name columns of a cast table holds the characters, reading the left one so", () => {
    const read = readCrewGrid([
      ["CAST"],
      ["Jack Ryan", "Alec Baldwin"],
      ["Sarah Connor", "Linda Hamilton"],
      ["Martin Riggs", "Mel Gibson"],
    ]);
    expect(read.questions).toEqual([
      {
        kind: "character-or-actor",
        region: 0,
        columns: [0, 1],
        message: "Both columns look like names. Which one holds the characters?",
      },
    ]);
    expect(read.credits.map((c) => [c.kind, c.role, c.name, c.department])).toEqual([
      ["cast", "Jack Ryan", "Alec Baldwin", "CAST"],
      ["cast", "Sarah Connor", "Linda Hamilton", "CAST"],
      ["cast", "Martin Riggs", "Mel Gibson", "CAST"],
    ]);
  });

  it("takes departments from heading rows, unless a title of a standard section belongs elsewhere", () => {
    const read = readCrewGrid([
      ["CAMERA"],
      ["Director of Photography", "Jane Doe"],
      ["1st AC", "Bob Lee"],
      ["Key Grip", "Tom Reed"],
      ["GRIP"],
      ["Dolly Grip", "Al Green"],
    ]);
    expect(read.credits.map((c) => [c.name, c.department, c.departmentFrom])).toEqual([
      ["Jane Doe", "CAMERA", "file"],
      ["Bob Lee", "CAMERA", "file"],
      ["Tom Reed", "GRIP", "title"],
      ["Al Green", "GRIP", "file"],
    ]);
    expect(read.structure).toEqual([0, 4]);
  });

  it("turns departments across the top sideways", () => {
    const read = readCrewGrid([
      ["CAMERA", "GRIP", "ELECTRIC", "SOUND"],
      ["Jane Doe (Director of Photography)", "Tom Reed (Key Grip)", "Mary Jones (Gaffer)", "Ann Lee (Sound Mixer)"],
      ["Bob Lee (1st AC)", "Al Green", "", "Sam Hill (Boom Operator)"],
    ]);
    expect(read.credits.map((c) => [c.row, c.role, c.name, c.department])).toEqual([
      [1, "Director of Photography", "Jane Doe", "CAMERA"],
      [2, "1st AC", "Bob Lee", "CAMERA"],
      [1, "Key Grip", "Tom Reed", "GRIP"],
      [2, "", "Al Green", "GRIP"],
      [1, "Gaffer", "Mary Jones", "ELECTRIC"],
      [1, "Sound Mixer", "Ann Lee", "PRODUCTION SOUND"],
      [2, "Boom Operator", "Sam Hill", "PRODUCTION SOUND"],
    ]);
  });

  it("reads two tables standing side by side as two regions", () => {
    const read = readCrewGrid([
      ["Position", "Name", "Call", "", "Position", "Name", "Call"],
      ["Key Grip", "John Smith", "7:00a", "", "Gaffer", "Mary Jones", "7:00a"],
      ["Dolly Grip", "Al Green", "7:00a", "", "Best Boy Electric", "Peter Brown", "6:30a"],
    ]);
    expect(people(read)).toEqual([
      ["Key Grip", "John Smith", "GRIP"],
      ["Dolly Grip", "Al Green", "GRIP"],
      ["Gaffer", "Mary Jones", "ELECTRIC"],
      ["Best Boy Electric", "Peter Brown", "ELECTRIC"],
    ]);
    expect(new Set(read.columns.map((c) => c.region))).toEqual(new Set([0, 1]));
  });

  it("reads a row of titles over a row of names, and a preamble line with a colon", () => {
    const read = readCrewGrid([
      ["Directed by: Jane Doe"],
      ["Producer", "", "Writer"],
      ["Mark Twain", "", "Ann Lee 555-222-1111"],
      [""],
      ["Position", "Name", "Phone"],
      ["Key Grip", "John Smith", "555-123-4567"],
    ]);
    expect(read.credits.map((c) => [c.row, c.role, c.name])).toEqual([
      [0, "Directed by", "Jane Doe"],
      [2, "Producer", "Mark Twain"],
      [2, "Writer", "Ann Lee"],
      [5, "Key Grip", "John Smith"],
    ]);
    expect(read.structure).toEqual([1, 4]);
  });

  it("reads a call sheet's top block: titled names beside call times, several names after one title", () => {
    const read = readCrewGrid([
      ["HARBOR LIGHTS", "", "CALL SHEET", "Day 3 of 24"],
      ["Director: Maya Lindholm", "", "General Crew Call: 7:00A", "Tuesday, March 4, 2025"],
      ["Producers: Anna Berg, Colin Reeve", "", "Shooting Call: 8:00A"],
      ["1st AD: Sam Ortiz", "", "Lunch: 1:00P"],
      ["Writers:", "Ruth Okafor & Ian Dale", "Weather: Sunny"],
      [""],
      ["Position", "Name", "Call"],
      ["Key Grip", "John Smith", "7:00A"],
    ]);
    expect(read.credits.map((c) => [c.row, c.role, c.name, c.department])).toEqual([
      [1, "Director", "Maya Lindholm", "FILMMAKERS"],
      [2, "Producers", "Anna Berg", "FILMMAKERS"],
      [2, "Producers", "Colin Reeve", "FILMMAKERS"],
      [3, "1st AD", "Sam Ortiz", "PRODUCTION"],
      [4, "Writers", "Ruth Okafor", "FILMMAKERS"],
      [4, "Writers", "Ian Dale", "FILMMAKERS"],
      [7, "Key Grip", "John Smith", "GRIP"],
    ]);
  });

  it("carries a title down to blank title cells of its department, singular or plural, and splits names at a slash", () => {
    const read = readCrewGrid([
      ["Position", "Name", "Phone"],
      ["SET DECORATION"],
      ["Set Dresser", "Ana Ruiz", "555-201-1000"],
      ["", "Tom Berg", "555-201-1001"],
      ["Set PAs", "Lena Voss / Omar Hale"],
      ["", "Ivy Marsh"],
      ["GRIP"],
      ["", "Carl Penn", "555-201-1002"],
      ["Key Grip", "Rob Dunn"],
      ["", "Sam Lake"],
      ["", "Best Boy Grip"],
    ]);
    // Not across a department heading, nor over names whose own title stands below them.
    expect(read.credits.map((c) => [c.role, c.name])).toEqual([
      ["Set Dresser", "Ana Ruiz"],
      ["Set Dresser", "Tom Berg"],
      ["Set PAs", "Lena Voss"],
      ["Set PAs", "Omar Hale"],
      ["Set PAs", "Ivy Marsh"],
      ["", "Carl Penn"],
      ["Key Grip", "Rob Dunn"],
      ["Best Boy Grip", "Sam Lake"],
    ]);
  });

  it("reads vendors as equipment credits and skips client rows", () => {
    const read = readCrewGrid([
      ["Position", "Name", "Phone"],
      ["Key Grip", "John Smith", "555-123-4567"],
      ["VENDORS"],
      ["Camera", "Panavision", "555-000-1111"],
      ["Grip & Electric", "Cinelease", ""],
      ["CLIENT"],
      ["Brand Manager", "Kate Bush", ""],
    ]);
    expect(people(read)).toEqual([
      ["Key Grip", "John Smith", "GRIP"],
      ["Camera Equipment", "Panavision", "EQUIPMENT & SERVICES"],
      ["Grip & Electric Equipment", "Cinelease", "EQUIPMENT & SERVICES"],
    ]);
    expect(skips(read)).toEqual([[6, "client"]]);
  });

  it("takes a department column", () => {
    const read = readCrewGrid([
      ["Department", "Position", "Name"],
      ["Camera", "Operator", "Jane Doe"],
      ["Art", "Set Designer", "Bob Lee"],
    ]);
    expect(read.credits.map((c) => [c.name, c.department, c.departmentFrom])).toEqual([
      ["Jane Doe", "CAMERA", "file"],
      ["Bob Lee", "ART DEPARTMENT", "file"],
    ]);
    expect(read.columns.find((c) => c.kind === "department")?.reason).toBe('Headed "Department"');
  });

  it("turns surnames written first round: a Last, First column always, elsewhere only before a known first name", () => {
    const headed = readCrewGrid([
      ["Position", "Last, First"],
      ["Key Grip", "Smith, John"],
      ["Gaffer", "Qarv, Zorbin"],
    ]);
    expect(headed.credits.map((c) => c.name)).toEqual(["John Smith", "Zorbin Qarv"]);
    const plain = readCrewGrid([
      ["Position", "Name"],
      ["Key Grip", "Smith, John"],
      ["Gaffer", "Qarv, Zorbin"],
      ["Dolly Grip", "Al Green"],
      ["Best Boy Electric", "Peter Brown"],
    ]);
    expect(plain.credits.map((c) => c.name)).toEqual(["John Smith", "Qarv, Zorbin", "Al Green", "Peter Brown"]);
  });

  it("skips placeholders and guardians, and makes stunt credits of X billing", () => {
    const read = readCrewGrid([
      ["Position", "Name"],
      ["Key Grip", "TBD"],
      ["CAST"],
      ["#", "Character", "Actor"],
      ["1", "Sarah", "Linda Hamilton"],
      ["2", "Parent", "Mary Hamilton"],
      ["3X", "Sarah Double", "Jo Stunts"],
    ]);
    expect(skips(read)).toEqual([
      [1, "placeholder"],
      [5, "guardian"],
    ]);
    expect(read.credits.map((c) => [c.kind, c.role, c.name, c.department, c.order])).toEqual([
      ["cast", "Sarah", "Linda Hamilton", "CAST", 1],
      ["crew", "Stunt Double", "Jo Stunts", "STUNTS", undefined],
    ]);
  });

  it("gives an empty read for an empty grid", () => {
    expect(readCrewGrid([])).toEqual({ credits: [], skipped: [], columns: [], questions: [], structure: [] });
  });

  it("never throws on random grids of vocabulary cells, and accounts for every row", () => {
    const vocabulary = [
      "",
      "",
      "Name",
      "Position",
      "Phone",
      "CAST",
      "CAMERA",
      "Key Grip",
      "John Smith",
      "Smith, John",
      "TBD",
      "7:00a",
      "555-123-4567",
      "jo@example.com",
      "VENDORS",
      "Panavision",
      "Character",
      "#",
      "1X",
      "Notes:",
      "Directed by:",
      "Jane Doe (uncredited)",
      "Grip & Electric",
      "Catering",
      "CLIENT",
      "Mom",
      "Department",
      "Last Name",
      "First Name",
      "Extras",
      "Stand In",
      "Mary Jones - Gaffer",
    ];
    let seed = 7;
    const next = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    for (let n = 0; n < 300; n++) {
      const rows = Array.from({ length: 1 + Math.floor(next() * 12) }, () =>
        Array.from({ length: Math.floor(next() * 7) }, () => vocabulary[Math.floor(next() * vocabulary.length)]),
      );
      const read = readCrewGrid(rows);
      const accounted = new Set([
        ...read.structure,
        ...read.skipped.map((s) => s.row),
        ...read.credits.map((c) => c.row),
      ]);
      rows.forEach((row, r) => {
        if (row.some((c) => c.trim() !== "")) expect(accounted.has(r)).toBe(true);
      });
    }
  });
});
