import { describe, expect, it } from "vitest";
import { newRollConfig, type Block, type Roll } from "../../model/roll";
import { buildNewRoll } from "../../model/templates";
import type { SourcesRecord } from "../../model/sources";
import type { MergedPerson } from "../mergeReads";
import { person } from "../testPeople";
import {
  creditSources,
  isEmailAddress,
  mergeSources,
  nameSpellings,
  pendingClips,
  readAddresses,
  recordSources,
  removeSourceNote,
  addSourceNote,
  shareableRoll,
  stagedEditEvents,
} from "./records";
import { applyLearned, learnFromRoll, recordIntake, seedLearned, countRecordedReads, ruleKey } from "../intakeRecords";

const now = "2026-12-01T10:00:00.000Z";
const later = "2026-12-02T10:00:00.000Z";

function seenIn(p: MergedPerson, sightings: [file: string, role: string, name?: string][]): MergedPerson {
  return { ...p, seen: sightings.map(([file, role, name], row) => ({ file, row, role, name: name ?? p.name })) };
}

function roll(blocks: Block[], more: Partial<Roll> = {}): Roll {
  return { ...buildNewRoll({ kind: "blank", config: newRollConfig() }), blocks, ...more };
}

const grips = (): Block => ({
  id: "g",
  type: "pairs",
  heading: "GRIP",
  rows: [
    { id: "r1", role: "Key Grip", name: "Bo Ash" },
    { id: "r2", role: "Best Boy Grip", name: "Al Yew" },
  ],
});

describe("sources record", () => {
  it.each([
    [
      "the same file read twice adds one file and repeats no positions",
      () => {
        const p = seenIn(person("Bo Ash", "Key Grip", "GRIP"), [["h1", "Key Grip"]]);
        const once = recordSources(undefined, { results: [{ id: "h1", name: "a.pdf" }], people: [p], placed: [], now });
        const twice = recordSources(once, {
          results: [{ id: "h1", name: "a.pdf" }],
          people: [p],
          placed: [],
          now: later,
        });
        expect(twice.files).toHaveLength(1);
        expect(twice.people[0].titles).toEqual([{ role: "Key Grip", files: [0] }]);
      },
    ],
    [
      "a person deleted from the roll after placing is left out next time",
      () => {
        const intake = recordIntake(undefined, {
          results: [{ id: "h1", name: "a.pdf" }],
          now,
          placed: [
            {
              personId: "crew|kim|",
              rowId: "gone",
              blockId: "g",
              name: "Kim Lee",
              role: "Grip",
              heading: "GRIP",
              kind: "crew",
              readRole: "Grip",
              readDepartment: "GRIP",
            },
          ],
        });
        expect(learnFromRoll(intake, roll([grips()])).leftOut).toEqual(["crew|kim|"]);
      },
    ],
    [
      "two people retitled alike become a rule; a single change stays personal",
      () => {
        const placedAs = (id: string, rowId: string, name: string, readRole: string) => ({
          personId: id,
          rowId,
          blockId: "g",
          name,
          role: readRole,
          heading: "GRIP",
          kind: "crew",
          readRole,
          readDepartment: "GRIP",
        });
        const r = roll([
          {
            id: "g",
            type: "pairs",
            heading: "GRIP",
            rows: [
              { id: "a", role: "Best Boy Grip", name: "Ann Ray" },
              { id: "b", role: "", name: "Ben Roe" },
              { id: "c", role: "Dolly Grip", name: "Cy Cole" },
            ],
          },
        ]);
        const intake = recordIntake(undefined, {
          results: [],
          now,
          placed: [
            placedAs("p1", "a", "Ann Ray", "Key Grip"),
            placedAs("p2", "b", "Ben Roe", "Key Grip"),
            placedAs("p3", "c", "Cy Cole", "Grip"),
          ],
        });
        const learned = learnFromRoll(intake, r).learned as Record<string, Record<string, string>>;
        expect(learned.titles).toEqual({ [ruleKey("crew", "Key Grip", "GRIP")]: "Best Boy Grip" });
        expect(learned.personTitles).toEqual({ p3: "Dolly Grip" });
        const people = applyLearned(
          [person("Dee Dunn", "Key Grip", "GRIP"), person("Cy Cole", "Grip", "GRIP", { id: "p3" })],
          seedLearned(undefined, learned as never),
        );
        expect(people.map((p) => [p.role, p.titleLearned, p.read?.role])).toEqual([
          ["Best Boy Grip", true, "Key Grip"],
          ["Dolly Grip", true, "Grip"],
        ]);
      },
    ],
    [
      "a roll without sources only loses intake and music notes",
      () => {
        const r = roll([grips()], { intake: { files: [] }, musicNotes: { a: 1 } });
        const out = shareableRoll(r);
        expect(out).not.toHaveProperty("intake");
        expect(out).not.toHaveProperty("musicNotes");
        expect(out).not.toHaveProperty("sources");
        expect(out.blocks).toBe(r.blocks);
      },
    ],
  ])("%s", (_name, check) => check());

  it("mergeSources maps the second record's file positions onto the joined list", () => {
    const a: SourcesRecord = {
      files: [
        { hash: "h1", name: "one.pdf", readAt: now },
        { hash: "h2", name: "two.pdf", readAt: now },
      ],
      people: [
        {
          kind: "crew",
          key: "bo ash",
          department: "GRIP",
          name: "Bo Ash",
          titles: [{ role: "Key Grip", files: [0, 1] }],
        },
      ],
      events: [{ rowId: "r1", at: later, what: "files", to: "Bo Ash" }],
      notes: [{ id: "n1", name: "Bo Ash", key: "bo ash", what: "contract", text: "signed", at: now }],
    };
    const b: SourcesRecord = {
      files: [
        { hash: "h3", name: "three.pdf", readAt: later },
        { hash: "h2", name: "two.pdf", readAt: now },
      ],
      people: [
        {
          kind: "crew",
          key: "bo ash",
          department: "GRIP",
          name: "Bo Ash",
          titles: [
            { role: "key grip", files: [0] },
            { role: "Grip", files: [1] },
          ],
          spellings: [
            { name: "Bo Ash", files: [1] },
            { name: "Bo Asch", files: [0] },
          ],
        },
        { kind: "cast", key: "jo bell", department: "", name: "Jo Bell", titles: [{ role: "Mara", files: [0] }] },
      ],
      events: [
        { rowId: "r1", at: now, what: "typed", field: "name", to: "Bo Ash" },
        { rowId: "r1", at: later, what: "files", to: "Bo Ash" },
      ],
      notes: [{ id: "n1", name: "Bo Ash", key: "bo ash", what: "contract", text: "signed", at: now, removed: true }],
    };
    const m = mergeSources(a, b);
    expect(m.files.map((f) => f.hash)).toEqual(["h1", "h2", "h3"]);
    expect(m.people[0].titles).toEqual([
      { role: "Key Grip", files: [0, 1, 2] },
      { role: "Grip", files: [1] },
    ]);
    expect(m.people[0].spellings).toEqual([
      { name: "Bo Ash", files: [0, 1] },
      { name: "Bo Asch", files: [2] },
    ]);
    expect(m.people[1].titles).toEqual([{ role: "Mara", files: [2] }]);
    expect(m.events.map((e) => e.what)).toEqual(["typed", "files"]);
    expect(m.notes).toEqual([expect.objectContaining({ id: "n1", removed: true })]);
    expect(mergeSources(undefined, a)).toBe(a);
    expect(mergeSources(a, undefined)).toBe(a);
  });

  it.each([
    [
      "people the roll credits stay, with their files renumbered",
      (s: SourcesRecord) => s.people.map((p) => [p.name, p.titles[0].files]),
      [["Al Yew", [0]]],
    ],
    ["only those files go", (s: SourcesRecord) => s.files.map((f) => f.hash), ["h2"]],
    ["events of rows still in the roll", (s: SourcesRecord) => s.events.map((e) => e.rowId), ["r2"]],
    ["notes of credited names", (s: SourcesRecord) => s.notes.map((n) => n.name), ["Al Yew"]],
    ["clips of those people in those files", (s: SourcesRecord) => s.clips?.map((c) => c.file), ["h2"]],
  ])("shareableRoll: %s", (_name, pick, want) => {
    const sources: SourcesRecord = {
      files: [
        { hash: "h1", name: "private.pdf", readAt: now },
        { hash: "h2", name: "crew.pdf", readAt: now },
      ],
      people: [
        {
          kind: "crew",
          key: "zed quinn",
          department: "GRIP",
          name: "Zed Quinn",
          titles: [{ role: "Grip", files: [0] }],
        },
        {
          kind: "crew",
          key: "al yew",
          department: "GRIP",
          name: "Al Yew",
          titles: [{ role: "Best Boy Grip", files: [1] }],
        },
      ],
      events: [
        { rowId: "gone", at: now, what: "files" },
        { rowId: "r2", at: now, what: "files" },
      ],
      notes: [
        { id: "n1", name: "Zed Quinn", key: "zed quinn", what: "email", text: "x", at: now },
        { id: "n2", name: "Al Yew", key: "al yew", what: "email", text: "y", at: now },
      ],
      clips: [
        { kind: "crew", key: "al yew", file: "h2" },
        { kind: "crew", key: "zed quinn", file: "h1" },
        { kind: "crew", key: "al yew", file: "h1" },
      ],
    };
    const out = shareableRoll(roll([grips()], { sources: sources as never }));
    expect(pick(out.sources as unknown as SourcesRecord)).toEqual(want);
  });

  it("creditSources finds a near spelling when nothing matches exactly, and tells a changed name", () => {
    const sources = recordSources(undefined, {
      results: [
        { id: "h1", name: "day1.pdf" },
        { id: "h2", name: "day2.pdf" },
      ],
      people: [
        seenIn(person("Christina Moor", "Key Grip", "GRIP"), [
          ["h1", "Key Grip"],
          ["h2", "Key Grip"],
        ]),
      ],
      placed: [{ rowId: "r9", name: "Christina Moor", role: "Key Grip" }],
      now,
    });
    const near = creditSources(sources, { name: "Christina Moore", role: "Key Grip", cast: false, rowId: "r9" });
    expect(near.found).toEqual([]);
    expect(near.near).toEqual([{ name: "Christina Moor", files: 2 }]);
    expect(near.history).toEqual([
      expect.objectContaining({ what: "files", fileNames: [] }),
      { what: "changed", field: "name", from: "Christina Moor", to: "Christina Moore" },
    ]);
    const exact = creditSources(sources, { name: "Christina Moor", role: "Key Grips", cast: false, rowId: "r9" });
    expect(exact.found[0]).toMatchObject({ total: 2, titleMatches: true, titles: [{ role: "Key Grip", files: 2 }] });
    expect(exact.history[0]).toMatchObject({ fileNames: ["day1.pdf", "day2.pdf"] });
    expect(creditSources(sources, { name: "Nobody Here", role: "", cast: false }).unsourced).toBe(true);
  });

  it("pendingClips offers up to three files a person, counting clips already cut", () => {
    const sources = recordSources(undefined, {
      results: ["h1", "h2", "h3", "h4"].map((id, i) => ({ id, name: `${id}.pdf`, day: `2026-01-0${4 - i}` })),
      people: [
        seenIn(person("Bo Ash", "Key Grip", "GRIP"), [
          ["h1", "Key Grip"],
          ["h2", "Key Grip"],
          ["h3", "Key Grip", "Bo Asch"],
          ["h4", "Grip"],
        ]),
      ],
      placed: [],
      now,
    });
    const clips = pendingClips(sources, roll([grips()]));
    expect(clips.map((c) => [c.file, c.name, c.role])).toEqual([
      ["h4", "Bo Ash", "Grip"],
      ["h1", "Bo Ash", "Key Grip"],
      ["h3", "Bo Asch", "Key Grip"],
    ]);
    const withOne = { ...sources, clips: [{ kind: "crew", key: "bo ash", file: "h4" }] };
    expect(pendingClips(withOne, roll([grips()])).map((c) => c.file)).toEqual(["h1", "h3"]);
  });

  it("notes, staged edits, addresses and spellings", () => {
    const noted = addSourceNote(undefined, { name: "Bo Ash", what: "deal-memo", text: "memo", at: now });
    expect(noted.notes[0]).toMatchObject({ key: "bo ash", id: expect.stringMatching(/^n\d+_/) });
    expect(removeSourceNote(noted, noted.notes[0].id).notes[0].removed).toBe(true);
    expect(
      stagedEditEvents(
        [
          {
            id: "e1",
            rowId: "r1",
            field: "name",
            oldValue: "Bo Ash",
            newValue: "Bo Asch",
            createdAt: now,
            authorId: "u1",
          },
          {
            id: "e2",
            rowId: "r1",
            field: "role",
            newValue: "Grip",
            createdAt: now,
            authorId: "u2",
            fromVerification: true,
          },
          { id: "e3", rowId: "r1", op: "delete", field: "name", createdAt: now },
        ],
        { u1: "Rita Reviewer" },
      ).map((e) => [e.id, e.field, e.from, e.to, e.byName]),
    ).toEqual([
      ["e1", "name", "Bo Ash", "Bo Asch", "Rita Reviewer"],
      ["e2", "role", "", "Grip", "The person the credit names"],
    ]);
    const results = [
      { id: "h1", name: "a", read: { credits: [{ name: "Bo Ash", email: "OLD@x.com" }] } },
      {
        id: "h2",
        name: "b",
        read: {
          credits: [
            { name: "Bo Ash", email: "new@x.com" },
            { name: "Bo Ash", email: "not an address" },
          ],
        },
      },
    ];
    expect(readAddresses(results)).toEqual({ "bo ash": ["new@x.com", "old@x.com"] });
    const intake = recordIntake(recordIntake(undefined, { results, now }), {
      results: [
        {
          id: "h3",
          name: "c",
          read: {
            credits: [
              { name: "Bo Ash", email: "third@x.com" },
              { name: "Bo Ash", email: "fourth@x.com" },
            ],
          },
        },
      ],
      now,
    });
    expect(intake.addresses).toEqual({ "bo ash": ["third@x.com", "fourth@x.com", "new@x.com"] });
    expect(countRecordedReads(intake, [...results, { id: "h9", name: "z" }, { id: "h3", name: "c", error: "x" }])).toBe(
      2,
    );
    const sp = recordSources(undefined, {
      results: [
        { id: "h1", name: "a" },
        { id: "h2", name: "b" },
      ],
      people: [
        seenIn(person("Bo Ash", "Grip", "GRIP"), [
          ["h1", "Grip"],
          ["h2", "Grip", "Bo Asch"],
        ]),
      ],
      placed: [],
      now,
    });
    expect(nameSpellings(sp, "Bo Asch")).toEqual(["Bo Asch", "Bo Ash"]);
    expect(["a@b.co", " a@b.co ", "a@b", "a b@c.d", "@b.co"].map(isEmailAddress)).toEqual([
      true,
      true,
      false,
      false,
      false,
    ]);
  });

  it("recordIntake keeps settled questions settled and lets new answers win", () => {
    const q = {
      kind: "role-changed" as const,
      person: "crew|a|",
      from: "Grip",
      to: "Key Grip",
      message: "m",
      likely: "no" as const,
    };
    const line = {
      kind: "from-line" as const,
      person: "crew|b|",
      name: "B",
      file: "f",
      line: "l",
      message: "m",
      likely: "yes" as const,
    };
    const first = recordIntake(undefined, {
      results: [],
      now,
      asked: [q, line],
      settled: true,
      answers: { "role:crew|a|": "no" },
      leftOut: ["crew|c|"],
    });
    expect(first.asked).toEqual([{ q, settled: true }, { q: line }]);
    const second = recordIntake(first, {
      results: [],
      now,
      asked: [q],
      answers: { "role:crew|a|": "yes" },
      offered: ["crew|c|"],
    });
    expect(second.asked).toEqual([{ q: line }, { q, settled: true }]);
    expect(second.answers).toEqual({ "role:crew|a|": "yes" });
    expect(second.leftOut).toEqual([]);
  });
});
