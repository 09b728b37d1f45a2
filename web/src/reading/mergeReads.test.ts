import { describe, expect, it } from "vitest";
import {
  initialInName,
  initialMatch,
  likelyAnswers,
  questionKey,
  questionOptions,
  withinEdits,
} from "../model/nameKeys";
import type { CreditRead } from "./crew/read";
import { applyAnswers, mergeReads, missingDepartments, peopleToBlocks, type MergeInput } from "./mergeReads";

const crew = (role: string, name: string, department = "", row = 1): CreditRead => ({
  row,
  kind: "crew",
  role,
  name,
  department,
  departmentFrom: department ? "title" : "none",
});
const cast = (role: string, name: string, order?: number, row = 1): CreditRead => ({
  row,
  kind: "cast",
  role,
  name,
  department: "CAST",
  departmentFrom: "file",
  ...(order !== undefined ? { order } : {}),
});
const sheet = (id: string, day: string | undefined, credits: CreditRead[], modified?: number): MergeInput => ({
  id,
  name: `${id}.pdf`,
  ...(day ? { day } : {}),
  ...(modified !== undefined ? { modified } : {}),
  read: { credits, skipped: [], columns: [], questions: [], structure: [] },
});
const days = (n: number, credits: (d: number) => CreditRead[]) =>
  Array.from({ length: n }, (_, d) => sheet(`d${d}`, `2025-03-${String(d + 1).padStart(2, "0")}`, credits(d)));

describe("mergeReads", () => {
  it("sets aside the older of two sheets of one day that share most names", () => {
    const a = sheet("a", "2025-03-03", [crew("Key Grip", "John Smith"), crew("Gaffer", "Mary Jones")], 1);
    const b = sheet(
      "b",
      "2025-03-03",
      [crew("Key Grip", "John Smith"), crew("Gaffer", "Mary Jones"), crew("Medic", "Al Green")],
      2,
    );
    const m = mergeReads([a, b]);
    expect(m.files.map((f) => [f.id, f.replacedBy])).toEqual([
      ["a", "b"],
      ["b", undefined],
    ]);
    expect(m.people.map((p) => p.name).sort()).toEqual(["Al Green", "John Smith", "Mary Jones"]);
    expect(m.days).toBe(1);
  });

  it("gives nothing for no reads", () => {
    expect(mergeReads([])).toEqual({ people: [], files: [], days: 0, questions: [] });
  });

  it.each([
    [100, 3],
    [300, 6],
  ])("with %i dated days the day-player maximum is %i", (n, max) => {
    const reads = days(n, (d) => [
      crew("Key Grip", "John Smith"),
      ...(d < max ? [crew("Grip", "Day Player")] : []),
      ...(d <= max ? [crew("Grip", "Not Quite")] : []),
    ]);
    const m = mergeReads(reads);
    const byName = Object.fromEntries(m.people.map((p) => [p.name, p]));
    expect(byName["Day Player"].dayPlayer).toBe(true);
    expect(byName["Day Player"].shootDays).toBe(n);
    expect(byName["Not Quite"].dayPlayer).toBe(false);
    expect(byName["John Smith"].dayPlayer).toBe(false);
  });

  it("drops a person's driver credits in another department, and folds a small department into a large one with a question", () => {
    const reads = days(32, (d) => [
      crew("Grip", "Tom Reed", "GRIP"),
      ...(d >= 30 ? [crew("Driver", "Tom Reed", "TRANSPORTATION")] : []),
      ...(d < 14 ? [crew("Electrician", "Sam Hill", "ELECTRIC")] : []),
      ...(d === 12 || d === 13 ? [crew("Rigging Grip", "Sam Hill", "GRIP")] : []),
    ]);
    const m = mergeReads(reads);
    const tom = m.people.filter((p) => p.name === "Tom Reed");
    expect(tom.map((p) => [p.role, p.days])).toEqual([["Grip", 32]]);
    const sam = m.people.filter((p) => p.name === "Sam Hill");
    expect(sam.map((p) => [p.role, p.days])).toEqual([["Electrician", 14]]);
    expect(m.questions.filter((q) => q.kind === "role-changed")).toEqual([
      {
        kind: "role-changed",
        person: sam[0].id,
        from: "Electrician",
        to: "Rigging Grip",
        message: "Sam Hill was Electrician for 12 days, and Rigging Grip for 2.",
        likely: "no",
      },
    ]);
  });

  it.each([
    ["ISO dates by their text", ["2025-03-04", "2025-03-02", "2025-03-03"], ["2025-03-02", "2025-03-03", "2025-03-04"]],
    ["day numbers by number", ["Day 10", "Day 2", "Day 1"], ["Day 1", "Day 2", "Day 10"]],
    ["other days by where they first occur", ["Mon", "Tue", "Mon"], ["Mon", "Mon", "Tue"]],
  ])("orders days: %s", (_name, given, want) => {
    // Each sheet names a different person, so none is a duplicate of another.
    const m = mergeReads(given.map((day, i) => sheet(`s${i}`, day, [crew("Grip", `Person ${"ABC"[i]}`, "GRIP")])));
    const dayOf = new Map(m.people.map((p) => [p.name, p.firstDay]));
    const order = given
      .map((day, i) => ({ day, at: dayOf.get(`Person ${"ABC"[i]}`)! }))
      .sort((a, b) => a.at - b.at)
      .map((x) => x.day);
    expect(order).toEqual(want);
  });

  it("asks about a one-line credit and about a role that gave way to another", () => {
    const line: CreditRead = {
      ...crew("Caterer", "Ben Cole", "CRAFT SERVICE & CATERING"),
      fromLine: true,
      line: "Caterer Ben Cole 555-0100",
    };
    const reads = days(12, (d) => [
      crew(d < 10 ? "Best Boy Grip" : "Key Grip", "Ann Ray", "GRIP"),
      crew(d < 6 ? "Grip" : "Dolly Grip", "Cy Dunn", "GRIP"),
      ...(d === 0 ? [line] : []),
    ]);
    const m = mergeReads(reads);
    expect(m.questions.filter((q) => q.kind !== "same-person").map((q) => [q.kind, q.message, q.likely])).toEqual([
      [
        "from-line",
        'Ben Cole was found on one line of d0.pdf that the reader could not lay out: "Caterer Ben Cole 555-0100".',
        "yes",
      ],
      ["role-changed", "Ann Ray was Best Boy Grip for 10 days, then Key Grip for 2.", "no"],
      ["role-changed", "Cy Dunn was Grip for 6 days, then Dolly Grip for 6.", "yes"],
    ]);
  });

  it("ranks cast by billing and puts cast before crew", () => {
    const m = mergeReads([
      sheet("a", "Day 1", [
        crew("Gaffer", "Mary Jones", "ELECTRIC"),
        cast("Sarah", "Linda Hamilton", 2),
        cast("John", "Michael Biehn", 1),
      ]),
    ]);
    expect(m.people.map((p) => p.name)).toEqual(["Michael Biehn", "Linda Hamilton", "Mary Jones"]);
  });

  it("asks about initials, first-name prefixes and near spellings with their messages", () => {
    const m = mergeReads([
      sheet("a", "Day 1", [
        crew("Grip", "J Smith", "GRIP"),
        crew("Gaffer", "Chris Doe", "ELECTRIC"),
        crew("Medic", "Katherine Hale", "SET SAFETY"),
      ]),
      sheet("b", "Day 2", [
        crew("Grip", "John Smith", "GRIP"),
        crew("Gaffer", "Christopher Doe", "ELECTRIC"),
        crew("Medic", "Katharine Hale", "SET SAFETY"),
      ]),
    ]);
    const qs = m.questions.map((q) => (q.kind === "same-person" ? [q.message, q.likely, q.initial ?? false] : null));
    expect(qs).toEqual([
      ['"Chris Doe" and "Christopher Doe". Same person?', "yes", false],
      ['"J Smith" on 1 call sheet is "John Smith"?', "yes", true],
      // Two known first names that differ: likely two people.
      ['"Katherine Hale" on 1 call sheet and "Katharine Hale" on 1. Same person?', "no", false],
    ]);
    const near = m.questions[2];
    expect(questionOptions(near).map((o) => o.label)).toEqual(["Katherine Hale", "Katharine Hale", "Two people"]);
    expect(questionOptions(m.questions[1]).map((o) => o.label)).toEqual(["Same person", "Two people"]);
    expect(likelyAnswers(m.questions)[questionKey(near)]).toBe("no");
  });

  it("merges an answered pair by the union of their days, not the sum", () => {
    // Seen on day 1 under both spellings, and on day 2 under one.
    const m = mergeReads([
      sheet("a", "Day 1", [crew("Grip", "Katherine Hale", "GRIP"), crew("Grip", "Katharine Hale", "GRIP", 2)]),
      sheet("b", "Day 2", [crew("Grip", "Katherine Hale", "GRIP")]),
      sheet("c", "Day 3", [crew("Grip", "Katharine Hale", "GRIP")]),
    ]);
    const q = {
      kind: "same-person" as const,
      people: [m.people[0].id, m.people[1].id] as [string, string],
      names: ["", ""] as [string, string],
      message: "",
      likely: "yes" as const,
    };
    const people = applyAnswers({ ...m, questions: [q] }, { [questionKey(q)]: "yes" });
    expect(people.map((p) => [p.days, p.firstDay, p.lastDay, p.seen.length])).toEqual([[3, 0, 2, 4]]);
  });

  it("answers change copies of the people they touch and leave the others and the reading as they are", () => {
    const m = mergeReads([
      sheet("a", "Day 1", [
        crew("Grip", "Katherine Hale", "GRIP"),
        crew("Grip", "Katharine Hale", "GRIP", 2),
        crew("Gaffer", "Tom Reed", "ELECTRIC"),
      ]),
    ]);
    const named = (n: string) => m.people.find((p) => p.name === n)!;
    const [kath, katha, tom] = [named("Katherine Hale"), named("Katharine Hale"), named("Tom Reed")];
    const before = JSON.stringify(m.people);
    const q = {
      kind: "same-person" as const,
      people: [kath.id, katha.id] as [string, string],
      names: ["", ""] as [string, string],
      message: "",
      likely: "yes" as const,
    };
    const people = applyAnswers({ ...m, questions: [q] }, { [questionKey(q)]: "second" });
    expect(people.map((p) => p.name).sort()).toEqual(["Katharine Hale", "Tom Reed"]);
    expect(people.find((p) => p.id === kath.id)).not.toBe(kath);
    expect(people.find((p) => p.id === tom.id)).toBe(tom);
    expect(JSON.stringify(m.people)).toBe(before);
  });

  it("lays people out as blocks in department order, titles carried down", () => {
    const m = mergeReads([
      sheet("a", "Day 1", [
        crew("Grip", "Tom Reed", "GRIP"),
        crew("Grip", "Al Green", "GRIP"),
        crew("Mystery", "Zed Q", ""),
        cast("Sarah", "Linda Hamilton"),
      ]),
    ]);
    const blocks = peopleToBlocks(m.people);
    expect(blocks.map((b) => [b.heading, b.rows.map((r) => `${r.role}/${r.name}`)])).toEqual([
      ["CAST", ["Sarah/Linda Hamilton"]],
      ["GRIP", ["Grip/Al Green", "/Tom Reed"]],
      ["NOT SORTED", ["Mystery/Zed Q"]],
    ]);
    expect(blocks.every((b) => b.byCredit)).toBe(true);
    expect(missingDepartments(blocks)).not.toContain("GRIP");
    expect(missingDepartments(blocks)).toContain("CAMERA");
  });
});

describe("name comparisons", () => {
  it.each([
    ["J Smith", "first"],
    ["J. Smith", "first"],
    ["Jo S.", "last"],
    ["Jo Smith", null],
  ])("initialInName(%s)", (name, want) => expect(initialInName(name)).toBe(want));

  it.each([
    ["j smith", "john smith", true],
    ["jo s", "jo smith", true],
    ["j", "john", false],
    ["j brown", "john smith", false],
  ])("initialMatch(%s, %s)", (a, b, want) => expect(initialMatch(a, b)).toBe(want));

  it("counts edits", () => {
    expect(withinEdits("katherine", "katharine", 1)).toBe(true);
    expect(withinEdits("smith", "smyth", 0)).toBe(false);
    expect(withinEdits("abc", "abcdef", 2)).toBe(false);
  });
});
