import { describe, expect, it } from "vitest";
import { endingState } from "../model/ending";
import { blankRoll, newRollConfig, type Block, type Roll } from "../model/roll";
import { mergeStagedEdits, type StagedMerge } from "./stagedMerge";
import { acceptButtonLabel, expandHolds, moveTargetsFor, orderStagedEdits, parseEndingAnswers } from "./stagedEdits";
import type { StagedEdit } from "./stagedEdits";
import { stagedEditOf } from "./testEdits";

function roll(): Roll {
  const blocks: Block[] = [
    { id: "K", type: "card", heading: "", label: "Directed by", lines: ["Eve Gale"] },
    {
      id: "A",
      type: "pairs",
      heading: "CAST",
      rows: [
        { id: "a1", role: "Lead", name: "Ann Lee" },
        { id: "a2", role: "", name: "Bo Park" },
      ],
    },
    { id: "B", type: "pairs", heading: "CREW", rows: [{ id: "b1", role: "Grip", name: "Cy Dee" }] },
    { id: "C", type: "names", heading: "THANKS", rows: [{ id: "c1", name: "Dana Fox" }] },
    {
      id: "S",
      type: "song",
      heading: "MUSIC",
      columns: 2,
      rows: [{ id: "s1", title: "Song One", details: "", writtenBy: "", performedBy: "" }],
    },
    { id: "T", type: "text", heading: "", lines: ["Filmed on location"] },
  ];
  return { ...blankRoll(newRollConfig()), blocks };
}

let seq = 0;
const edit = (id: string, fields: Partial<StagedEdit>) =>
  stagedEditOf(id, fields, `2026-01-01T00:00:${String(++seq % 60).padStart(2, "0")}Z`);

const rowsOf = (r: Roll, id: string) =>
  (r.blocks.find((b) => b.id === id) as { rows?: { id: string; name?: string; role?: string; title?: string }[] })
    ?.rows ?? [];
const kinds = (m: StagedMerge) => Object.fromEntries(m.outcomes.map((o) => [o.id, o.kind]));
const order = (r: Roll) => r.blocks.map((b) => b.id);

interface Case {
  name: string;
  edits: StagedEdit[];
  hold?: string[];
  kinds: Record<string, string>;
  summary: Partial<StagedMerge["summary"]>;
  check?: (m: StagedMerge, before: Roll) => void;
}

const same = "2026-01-02T10:00:00Z";

const cases: Case[] = [
  {
    name: "a renamed credit, and a role whose cell the computer also changed",
    edits: [
      edit("n", { row_id: "a1", old_value: "Ann Lee", new_value: "Ann Leigh" }),
      edit("r", { row_id: "b1", block_id: "B", field: "role", old_value: "Key Grip", new_value: "Best Boy" }),
    ],
    kinds: { n: "updated", r: "updated" },
    summary: { updated: 2 },
    check: (m) => {
      expect(rowsOf(m.roll, "A")[0].name).toBe("Ann Leigh");
      expect(m.outcomes.map((o) => [o.conflict, o.localValue, o.section, o.rowLabel])).toEqual([
        [false, "Ann Lee", "CAST", "Lead"],
        [true, "Grip", "CREW", "Grip"],
      ]);
    },
  },
  {
    name: "a set on a row that is gone, with an old value, waits and leaves the roll itself",
    edits: [edit("x", { row_id: "gone", old_value: "Someone", new_value: "Else" })],
    kinds: { x: "skipped" },
    summary: { skipped: 1, updated: 0 },
    check: (m, before) => expect(m.roll).toBe(before),
  },
  {
    name: "new rows go after the named row, at the end without one; song rows only take song fields",
    edits: [
      edit("p", { row_id: "new1", field: "role", new_value: "Friend", after_row_id: "a1" }),
      edit("q", { row_id: "new2", block_id: "C", new_value: "Eli Moss", after_row_id: "nowhere" }),
      edit("s", { row_id: "s2", block_id: "S", field: "writtenBy", new_value: "Flo Ray" }),
      edit("bad", { row_id: "s1", block_id: "S", field: "role", old_value: "", new_value: "x" }),
      edit("nm", { row_id: "c1", block_id: "C", field: "role", old_value: "", new_value: "x" }),
    ],
    kinds: { p: "added", q: "added", s: "added", bad: "skipped", nm: "skipped" },
    summary: { added: 3, skipped: 2 },
    check: (m) => {
      expect(rowsOf(m.roll, "A").map((r) => [r.id, r.role, r.name])).toEqual([
        ["a1", "Lead", "Ann Lee"],
        ["new1", "Friend", ""],
        ["a2", "", "Bo Park"],
      ]);
      expect(rowsOf(m.roll, "C").map((r) => r.id)).toEqual(["c1", "new2"]);
      expect(rowsOf(m.roll, "S")[1]).toEqual({
        id: "s2",
        title: "",
        details: "",
        writtenBy: "Flo Ray",
        performedBy: "",
      });
    },
  },
  {
    name: "a deleted row takes its other edits with it, counted once",
    edits: [
      edit("d", { row_id: "a2", field: "__row", op: "delete" }),
      edit("n", { row_id: "a2", old_value: "Bo Park", new_value: "Bo Parker" }),
    ],
    kinds: { d: "removed", n: "removed" },
    summary: { removed: 1, updated: 0 },
    check: (m) => expect(rowsOf(m.roll, "A").map((r) => r.id)).toEqual(["a1"]),
  },
  {
    name: "deleting a section removes it though other edits of it wait",
    edits: [
      edit("w", { block_id: "B", row_id: "zz", old_value: "Old", new_value: "New" }),
      edit("n", { block_id: "B", row_id: "b1", old_value: "Cy Dee", new_value: "Cyd Dee" }),
      edit("del", { block_id: "B", field: "__block", op: "delete" }),
    ],
    kinds: { w: "removed", n: "removed", del: "removed" },
    summary: { removed: 1, skipped: 0 },
    check: (m) => expect(order(m.roll)).toEqual(["K", "A", "C", "S", "T"]),
  },
  {
    name: "a held section deletion keeps the section and its other edits apply",
    edits: [
      edit("del", { block_id: "B", field: "__block", op: "delete" }),
      edit("n", { block_id: "B", row_id: "b1", old_value: "Cy Dee", new_value: "Cyd Dee" }),
    ],
    hold: ["del"],
    kinds: { del: "held", n: "updated" },
    summary: { removed: 0, updated: 1 },
  },
  {
    name: "new sections: after a named block, at the top, a song section from its fields, and mostly-cards rolls",
    edits: [
      edit("h1", { block_id: "N1", field: "heading", new_value: "STUNTS", after_row_id: "A" }),
      edit("r1", { block_id: "N1", row_id: "n1r", field: "name", new_value: "Gus Hale" }),
      edit("h2", { block_id: "N2", field: "heading", new_value: "OPENING", after_row_id: "^first" }),
      edit("h3", { block_id: "N3", field: "heading", new_value: "SONGS", after_row_id: "elsewhere" }),
      edit("t3", { block_id: "N3", row_id: "n3r", field: "title", new_value: "Tune" }),
      edit("orphan", { block_id: "N4", row_id: "x", new_value: "Nobody" }),
    ],
    kinds: { h1: "added", r1: "added", h2: "added", h3: "added", t3: "added", orphan: "skipped" },
    summary: { added: 5, skipped: 1 },
    check: (m) => {
      expect(order(m.roll)).toEqual(["N2", "K", "A", "N1", "B", "C", "S", "T", "N3"]);
      const n1 = m.roll.blocks.find((b) => b.id === "N1")!;
      expect(n1).toMatchObject({ type: "pairs", heading: "STUNTS", spaceBefore: 90 });
      expect(n1.card).toBeUndefined();
      expect(m.roll.blocks.find((b) => b.id === "N3")).toMatchObject({ type: "song", columns: 2 });
    },
  },
  {
    name: "a section made after a held new section lands where the held one would have followed",
    edits: [
      edit("h1", { block_id: "N1", field: "heading", new_value: "HELD", after_row_id: "B" }),
      edit("r1", { block_id: "N1", row_id: "n1r", new_value: "Held Row" }),
      edit("h2", { block_id: "N2", field: "heading", new_value: "AFTER", after_row_id: "N1" }),
    ],
    hold: ["h1"],
    kinds: { h1: "held", r1: "held", h2: "added" },
    summary: { added: 1 },
    check: (m) => expect(order(m.roll)).toEqual(["K", "A", "B", "N2", "C", "S", "T"]),
  },
  {
    name: "a row moved to another section and renamed in the same second: moved first, renamed there",
    edits: [
      edit("ren", { block_id: "B", row_id: "b1", old_value: "Cy Dee", new_value: "Cy Day", created_at: same }),
      edit("mv", { block_id: "A", row_id: "b1", field: "__row", op: "move", after_row_id: "a1", created_at: same }),
    ],
    kinds: { ren: "updated", mv: "moved" },
    summary: { moved: 1, updated: 1 },
    check: (m) => {
      expect(rowsOf(m.roll, "A").map((r) => [r.id, r.name])).toEqual([
        ["a1", "Ann Lee"],
        ["b1", "Cy Day"],
        ["a2", "Bo Park"],
      ]);
      expect(rowsOf(m.roll, "B")).toEqual([]);
      expect(m.outcomes.find((o) => o.id === "ren")!.blockId).toBe("A");
    },
  },
  {
    name: "moves inside a section: to the top without a target, skipped with a missing one",
    edits: [
      edit("top", { row_id: "a2", field: "__row", op: "move" }),
      edit("lost", { block_id: "C", row_id: "c1", field: "__row", op: "move", after_row_id: "missing" }),
    ],
    kinds: { top: "moved", lost: "skipped" },
    summary: { moved: 1, skipped: 1 },
    check: (m) => expect(rowsOf(m.roll, "A").map((r) => r.id)).toEqual(["a2", "a1"]),
  },
  {
    name: "holding the edit that makes a row holds the row's other edits, and later rows attach past it",
    edits: [
      edit("mk", { row_id: "n1", field: "name", new_value: "New Person", after_row_id: "a1" }),
      edit("rl", { row_id: "n1", field: "role", new_value: "Helper" }),
      edit("nx", { row_id: "n2", field: "name", new_value: "Next Person", after_row_id: "n1" }),
    ],
    hold: ["mk"],
    kinds: { mk: "held", rl: "held", nx: "added" },
    summary: { added: 1 },
    check: (m) => expect(rowsOf(m.roll, "A").map((r) => r.id)).toEqual(["a1", "n2", "a2"]),
  },
  {
    name: "card and text lines, a card label, and a kept edit",
    edits: [
      edit("cl", { block_id: "K", field: "lines", new_value: "Eve Gale /  Finn Hart / " }),
      edit("lb", { block_id: "K", field: "label", new_value: "Written by" }),
      edit("tl", { block_id: "T", field: "lines", new_value: "Shot in / Oslo " }),
      edit("hd", { block_id: "C", field: "heading", old_value: "THANKS", new_value: "SPECIAL THANKS" }),
    ],
    hold: [],
    kinds: { cl: "updated", lb: "updated", tl: "updated", hd: "updated" },
    summary: { updated: 4 },
    check: (m) => {
      expect(m.roll.blocks[0]).toMatchObject({ label: "Written by", lines: ["Eve Gale", "Finn Hart"] });
      expect(m.roll.blocks.find((b) => b.id === "T")).toMatchObject({ lines: ["Shot in", "Oslo "] });
      expect(m.outcomes[0].localValue).toBe("Eve Gale");
    },
  },
  {
    name: "a row placed after a row made later in the same second follows it",
    edits: [
      edit("y", { row_id: "y", new_value: "Second", after_row_id: "x", created_at: same }),
      edit("x", { row_id: "x", new_value: "First", after_row_id: "a2", created_at: same }),
    ],
    kinds: { y: "added", x: "added" },
    summary: { added: 2 },
    check: (m) => expect(rowsOf(m.roll, "A").map((r) => r.id)).toEqual(["a1", "a2", "x", "y"]),
  },
];

describe("mergeStagedEdits", () => {
  it.each(cases)("$name", (c) => {
    const before = roll();
    const m = mergeStagedEdits(before, c.edits, { hold: c.hold });
    expect(kinds(m)).toEqual(c.kinds);
    expect(m.summary).toMatchObject(c.summary);
    expect(m.outcomes.map((o) => o.id)).toEqual(c.edits.map((e) => e.id));
    const applied = Object.entries(c.kinds).filter(([, k]) => k !== "held" && k !== "skipped");
    expect(new Set(m.appliedIds)).toEqual(new Set(applied.map(([id]) => id)));
    c.check?.(m, before);
  });

  it("keepLocal settles an edit without touching the roll", () => {
    const before = roll();
    const m = mergeStagedEdits(before, [edit("k", { row_id: "a1", old_value: "Ann", new_value: "Anne" })], {
      keepLocal: ["k"],
    });
    expect(kinds(m)).toEqual({ k: "kept" });
    expect(m.appliedIds).toEqual(["k"]);
    expect(m.roll).toBe(before);
  });

  it("rebuilds the ending from a reviewer's answers, holds or waits on the others", () => {
    const answers = { owner: "Northwind Pictures", places: ["Norway"], vendors: [], year: "2026" };
    const good = edit("end", { block_id: "^ending", field: "ending", new_value: JSON.stringify(answers) });
    const m = mergeStagedEdits(roll(), [good, edit("n", { row_id: "a1", old_value: "Ann Lee", new_value: "Ann" })]);
    expect(kinds(m)).toEqual({ end: "updated", n: "updated" });
    expect(m.summary.updated).toBe(2);
    expect(endingState(m.roll)?.answers.owner).toBe("Northwind Pictures");
    expect(m.outcomes[0]).toMatchObject({ section: "ENDING", rowId: null, localValue: null, conflict: false });
    expect(rowsOf(m.roll, "A")[0].name).toBe("Ann");

    const again = mergeStagedEdits(m.roll, [{ ...good, new_value: '{"owner":1}' }]);
    expect(kinds(again)).toEqual({ end: "skipped" });
    expect(JSON.parse(again.outcomes[0].localValue!).owner).toBe("Northwind Pictures");
    expect(kinds(mergeStagedEdits(roll(), [good], { hold: ["end"] }))).toEqual({ end: "held" });
  });
});

describe("parseEndingAnswers", () => {
  it.each([
    ["not json", "{", false],
    ["an array", "[]", false],
    ["owner not text", '{"owner":3,"places":[],"vendors":[]}', false],
    ["places not a list", '{"owner":"A","places":"Oslo","vendors":[]}', false],
    ["a vendor not text", '{"owner":"A","places":[],"vendors":[{"x":1}]}', false],
    ["the three fields", '{"owner":"A","places":[],"vendors":[]}', true],
  ])("%s", (_, text, ok) => expect(parseEndingAnswers(text) !== null).toBe(ok));

  it("caps long texts and lists and ignores wrongly typed extras", () => {
    const a = parseEndingAnswers(
      JSON.stringify({ owner: "x".repeat(5000), places: Array(500).fill("Oslo"), vendors: [], iatse: "yes" }),
    )!;
    expect(a.owner.length).toBeLessThanOrEqual(500);
    expect(a.places.length).toBeLessThanOrEqual(60);
    expect(a.iatse).toBe(false);
  });
});

describe("orderStagedEdits and expandHolds", () => {
  it("keeps a cycle in the given order and leaves other seconds alone", () => {
    const a = edit("a", { row_id: "a", op: "move", after_row_id: "b", created_at: same });
    const b = edit("b", { row_id: "b", op: "move", after_row_id: "a", created_at: same });
    const c = edit("c", { row_id: "c", after_row_id: "d" });
    const d = edit("d", { row_id: "d" });
    expect(orderStagedEdits([a, b, c, d]).map((e) => e.id)).toEqual(["a", "b", "c", "d"]);
  });

  it("a held new section holds all its edits", () => {
    const h = edit("h", { block_id: "N", field: "heading", new_value: "NEW" });
    const r = edit("r", { block_id: "N", row_id: "r", new_value: "Someone" });
    expect([...expandHolds(roll(), [h, r], ["h"])].sort()).toEqual(["h", "r"]);
  });
});

describe("moveTargetsFor", () => {
  it("offers the credit sections a row can go to, song rows only song sections", () => {
    const r = roll();
    expect(moveTargetsFor(r, ["a1"]).map((b) => b.id)).toEqual(["B", "C"]);
    expect(moveTargetsFor(r, ["a1", "b1"]).map((b) => b.id)).toEqual(["A", "B", "C"]);
    expect(moveTargetsFor(r, ["s1"]).map((b) => b.id)).toEqual([]);
  });
});

describe("acceptButtonLabel", () => {
  it.each([
    [0, 0, 0, "Accept"],
    [0, 0, 2, "Dismiss 2"],
    [3, 0, 0, "Accept"],
    [0, 2, 0, "Hold"],
    [3, 1, 0, "Accept 3, hold 1"],
    [3, 0, 2, "Accept 3, dismiss 2"],
    [0, 2, 1, "Hold 2, dismiss 1"],
    [3, 1, 2, "Accept 3, hold 1, dismiss 2"],
  ])("taken %i, held %i, dismissed %i → %s", (t, h, w, label) => expect(acceptButtonLabel(t, h, w)).toBe(label));
});
