import { describe, expect, test } from "vitest";
import { reduceRoll } from "../edit/actions";
import { blankRoll, newDefaultRollConfig, type Block, type PairsBlock, type Roll } from "../model/roll";
import type { IntakeRecord, PlacedEntry } from "../model/sources";
import {
  additionalCrew,
  anywayLabel,
  checklistHead,
  findingAnswers,
  findingFocus,
  findingSection,
  fullNameAction,
  groupFindings,
  openSection,
  placeholderSummary,
} from "./compliance";
import { withoutPlaceholders } from "../edit/placeholders";
import type { Finding } from "./finding";
import { intakeQuestionFindings } from "./intakeFindings";

const rollOf = (blocks: Block[], patch: Partial<Roll> = {}): Roll => ({
  ...blankRoll(newDefaultRollConfig()),
  blocks,
  ...patch,
});
const f = (rule: string, more: Partial<Finding> = {}): Finding => ({
  rule,
  severity: "info",
  message: `${rule} message`,
  ...more,
});

test.each([
  ["file-question", "questions"],
  ["name-consistency", "questions"],
  ["revision-spelling", "questions"],
  ["placeholder-name", "names"],
  ["not-sorted", "names"],
  ["role-plural", "titles"],
  ["dga-ad-card", "guilds"],
  ["iatse-size", "guilds"],
  ["pga-mark", "guilds"],
  ["safe-area", "roll"],
  ["no-copyright", "roll"],
])("%s is in %s", (rule, section) => {
  expect(findingSection({ rule })).toBe(section);
});

test("groups in checklist order, the card head, the anyway label and the section the panel opens on", () => {
  const findings = [f("safe-area"), f("pga-mark"), f("placeholder-name"), f("empty-field")];
  const groups = groupFindings(findings);
  expect(groups.map((g) => [g.section, g.findings.length])).toEqual([
    ["names", 2],
    ["guilds", 1],
    ["roll", 1],
  ]);
  expect(checklistHead(groups, "export")).toEqual({ title: "Before you export", count: "4 to check" });
  expect(anywayLabel("Export", groups)).toBe("Export anyway");
  expect(checklistHead([], "export")).toBeNull();
  expect(anywayLabel("Export", [])).toBe("Export");
  expect(openSection(findings)).toBe("names");
  expect(openSection([])).toBe("questions");
  expect(openSection(findings, "production")).toBe("production");
});

describe("answers of a finding", () => {
  test("a question offers its choices with the current one marked", () => {
    const q = {
      key: "line:p",
      answer: "yes",
      choices: [
        { answer: "yes", label: "Yes, keep the credit" },
        { answer: "no", label: "No, remove it" },
      ],
    };
    expect(findingAnswers(f("file-question", { question: q }))).toEqual([
      {
        kind: "choice",
        label: "Yes, keep the credit",
        current: true,
        action: { type: "answerQuestion", key: "line:p", answer: "yes" },
      },
      {
        kind: "choice",
        label: "No, remove it",
        current: false,
        action: { type: "answerQuestion", key: "line:p", answer: "no" },
      },
    ]);
  });

  test("two spellings, initials, speed, finish the roll and a title with keep", () => {
    expect(
      findingAnswers(f("name-consistency", { spelling: ["Ann Lee", "Anne Lee"] })).map(
        (a) => a.kind === "button" && [a.label, a.action],
      ),
    ).toEqual([
      ["Yes, Ann Lee", { type: "renameName", from: "Anne Lee", to: "Ann Lee" }],
      ["Yes, Anne Lee", { type: "renameName", from: "Ann Lee", to: "Anne Lee" }],
      ["No, two people", { type: "keepNames", names: ["Ann Lee", "Anne Lee"] }],
    ]);
    expect(findingAnswers(f("initial-name", { blockId: "b", initials: [{ rowId: "r", name: "J. Dean" }] }))).toEqual([
      { kind: "fullName", rowId: "r", name: "J. Dean", label: "Full name for J. Dean" },
    ]);
    expect(findingAnswers(f("even-speed", { fix: { speed: 6 } }))).toEqual([
      {
        kind: "button",
        label: "Use 6 px a frame",
        action: { type: "setConfig", patch: { speed: { kind: "pixelsPerFrame", pixelsPerFrame: 6 } } },
      },
    ]);
    expect(findingAnswers(f("no-copyright", { fix: { finishRoll: true } }))).toEqual([
      { kind: "finishRoll", label: "Finish the roll" },
    ]);
    const title = f("role-title", {
      blockId: "b",
      rowId: "r",
      fix: { role: "First Assistant Camera" },
      keep: { role: "1st AC", standard: "First Assistant Camera", forRoll: true },
    });
    expect(findingAnswers(title)).toEqual([
      {
        kind: "button",
        label: "Use “First Assistant Camera”",
        action: { type: "updateRow", blockId: "b", rowId: "r", patch: { role: "First Assistant Camera" }, step: true },
      },
      {
        kind: "button",
        label: "Keep “1st AC”",
        marked: true,
        action: { type: "keepTitle", rowId: "r", role: "1st AC" },
      },
      {
        kind: "button",
        label: "Keep it everywhere",
        title: "Write First Assistant Camera as “1st AC” everywhere in this roll",
        action: { type: "setTitlePreference", standard: "First Assistant Camera", form: "1st AC" },
      },
    ]);
    expect(findingAnswers(f("safe-area"))).toEqual([]);
  });

  test("a full name saves only a changed, non-blank text", () => {
    expect(fullNameAction("b", "r", "J. Dean", " J. Dean ")).toBeNull();
    expect(fullNameAction("b", "r", "J. Dean", "  ")).toBeNull();
    expect(fullNameAction("b", "r", "J. Dean", " Jo Dean ")).toEqual({
      type: "updateRow",
      blockId: "b",
      rowId: "r",
      patch: { name: "Jo Dean" },
      step: true,
    });
  });

  test("going to a finding focuses the role for titles and the name for name rules", () => {
    expect(findingFocus(f("role-title", { blockId: "b", rowId: "r", fix: { role: "X" } }))).toEqual({
      blockId: "b",
      rowId: "r",
      field: "role",
    });
    expect(findingFocus(f("placeholder-name", { blockId: "b", rowId: "r" }))).toEqual({
      blockId: "b",
      rowId: "r",
      field: "name",
    });
    expect(findingFocus(f("empty-field", { blockId: "b", rowId: "r" }))).toEqual({ blockId: "b", rowId: "r" });
    expect(findingFocus(f("legibility"))).toBeNull();
  });
});

describe("the roll without placeholders", () => {
  test("a removed titled row passes its title to the next untitled row", () => {
    const camera: PairsBlock = {
      id: "cam",
      type: "pairs",
      heading: "CAMERA",
      rows: [
        { id: "r1", role: "Camera Operator", name: "Name" },
        { id: "r2", role: "", name: "Jo Dean" },
        { id: "r3", role: "", name: "Al Pine" },
      ],
    };
    const out = withoutPlaceholders(rollOf([camera]));
    expect((out.roll.blocks[0] as PairsBlock).rows).toEqual([
      { id: "r2", role: "Camera Operator", name: "Jo Dean" },
      { id: "r3", role: "", name: "Al Pine" },
    ]);
    expect([out.credits, out.sections]).toEqual([1, 0]);
  });

  test("emptied sections and cards go, others stay, and nothing removed keeps the same roll", () => {
    const blocks: Block[] = [
      { id: "n", type: "names", heading: "", rows: [{ id: "a", name: "New name" }] },
      { id: "c", type: "card", heading: "", label: "Directed by", lines: ["Name", " "] },
      { id: "k", type: "card", heading: "", label: "Produced by", lines: ["Name", "Bo Dean"] },
      { id: "t", type: "text", heading: "", lines: ["Name"] },
      {
        id: "p",
        type: "pairs",
        heading: "",
        rows: [
          { id: "x", role: "Grip", name: "Name" },
          { id: "y", role: "Gaffer", name: "Cy" },
        ],
      },
    ];
    const out = withoutPlaceholders(rollOf(blocks));
    expect(out.roll.blocks.map((b) => b.id)).toEqual(["k", "t", "p"]);
    expect((out.roll.blocks[0] as { lines: string[] }).lines).toEqual(["Bo Dean"]);
    expect((out.roll.blocks[2] as PairsBlock).rows).toEqual([{ id: "y", role: "Gaffer", name: "Cy" }]);
    expect([out.credits, out.sections]).toEqual([4, 2]);
    expect(placeholderSummary(rollOf(blocks))).toEqual({
      text: "4 credits still say “Name”.",
      tooltip: "Also removes 2 sections or cards left with nothing in them",
    });
    const clean = rollOf([blocks[3]]);
    expect(withoutPlaceholders(clean).roll).toBe(clean);
    expect(placeholderSummary(clean)).toBeNull();
  });
});

describe("intake questions", () => {
  const placed = (personId: string, rowId: string, name: string): PlacedEntry => ({
    personId,
    rowId,
    blockId: "g",
    name,
    role: "",
    heading: "GRIP",
    kind: "crew",
    readRole: "",
    readDepartment: "GRIP",
  });
  const grip: PairsBlock = {
    id: "g",
    type: "pairs",
    heading: "GRIP",
    rows: [
      { id: "r1", role: "Best Boy Grip", name: "Kim Ode" },
      { id: "r2", role: "Grip", name: "Jon Doe" },
      { id: "r3", role: "", name: "Lou Ray" },
      { id: "r4", role: "", name: "J. Moss" },
    ],
  };
  function withIntake(): Roll {
    const intake: IntakeRecord = {
      files: [],
      answers: { "line:lou": "no" },
      leftOut: [],
      asked: [
        {
          q: {
            kind: "role-changed",
            person: "kim",
            from: "Grip",
            to: "best boy grip",
            message: "Kim Ode was Grip for 1 day, and Best Boy Grip for 3 days.",
            likely: "yes",
          },
        },
        {
          q: {
            kind: "same-person",
            people: ["jon", "john"],
            names: ["Jon Doe", "John Doe"],
            days: [4, 2],
            message: "",
            likely: "yes",
          },
        },
        {
          q: {
            kind: "from-line",
            person: "lou",
            name: "Lou Ray",
            file: "a.pdf",
            line: "Lou Ray",
            message: "Lou is only on one sheet.",
            likely: "yes",
          },
        },
        {
          q: {
            kind: "same-person",
            people: ["moss", "jm"],
            names: ["Jan Moss", "J. Moss"],
            initial: true,
            message: "J. Moss on 2 days",
            likely: "yes",
          },
        },
        { q: { kind: "from-line", person: "gone", name: "Ed", file: "a.pdf", line: "Ed", message: "", likely: "yes" } },
        {
          q: { kind: "from-line", person: "done", name: "Di", file: "a.pdf", line: "Di", message: "", likely: "yes" },
          settled: true,
        },
      ],
      placed: [
        placed("kim", "r1", "Kim Ode"),
        placed("jon", "r2", "Jon Doe"),
        placed("lou", "r3", "Lou Ray"),
        placed("moss", "r4", "J. Moss"),
        placed("gone", "rX", "Ed"),
        placed("done", "r2", "Di"),
      ],
    };
    return rollOf([grip], { intake: intake as unknown as Roll["intake"] });
  }

  test("open questions become findings on their rows, worded for the person", () => {
    const found = intakeQuestionFindings(withIntake());
    expect(
      found.map((x) => [x.rowId, x.ask, x.message, x.question?.answer, x.question?.choices.map((c) => c.label)]),
    ).toEqual([
      [
        "r1",
        "Which credit should Kim have?",
        "Kim was Grip for 1 day and Best Boy Grip for 3 days.",
        "yes",
        ["Grip", "Best Boy Grip"],
      ],
      [
        "r2",
        "Are Jon Doe and John Doe one person?",
        "The call sheets spell the name two ways: Jon Doe on 4, John Doe on 2.",
        "yes",
        ["Yes, Jon Doe", "Yes, John Doe", "No, two people"],
      ],
      ["r3", "Should Lou be credited?", "Lou is only on one sheet.", "no", ["Yes, keep the credit", "No, remove it"]],
      [
        "r4",
        "Is J. Moss the same person as Jan Moss?",
        'The call sheets write "J. Moss" on 2 and "Jan Moss" on the rest.',
        "yes",
        ["Yes, Jan Moss", "No, two people"],
      ],
    ]);
    expect(found.every((x) => x.rule === "file-question" && x.severity === "warning")).toBe(true);
  });

  const answer = (key: string, a: "yes" | "no" | "second") =>
    reduceRoll(withIntake(), { type: "answerQuestion", key, answer: a });
  const rows = (r: Roll) => (r.blocks[0] as PairsBlock).rows.map((x) => `${x.role}|${x.name}`);
  const intakeOf = (r: Roll) => r.intake as unknown as IntakeRecord;

  test.each<[string, "yes" | "no" | "second", string[]]>([
    ["role:kim", "yes", ["Best Boy Grip|Kim Ode", "Grip|Jon Doe", "|Lou Ray", "|J. Moss"]],
    ["role:kim", "no", ["Grip|Kim Ode", "Grip|Jon Doe", "|Lou Ray", "|J. Moss"]],
    ["same:jon|john", "yes", ["Best Boy Grip|Kim Ode", "Grip|Jon Doe", "|Lou Ray", "|J. Moss"]],
    ["same:jon|john", "second", ["Best Boy Grip|Kim Ode", "Grip|John Doe", "|Lou Ray", "|J. Moss"]],
    ["same:jon|john", "no", ["Best Boy Grip|Kim Ode", "Grip|Jon Doe", "|John Doe", "|Lou Ray", "|J. Moss"]],
    ["line:lou", "yes", ["Best Boy Grip|Kim Ode", "Grip|Jon Doe", "|Lou Ray", "|J. Moss"]],
    ["line:lou", "no", ["Best Boy Grip|Kim Ode", "Grip|Jon Doe", "|J. Moss"]],
    ["same:moss|jm", "second", ["Best Boy Grip|Kim Ode", "Grip|Jon Doe", "|Lou Ray", "|J. Moss"]],
  ])("answering %s with %s", (key, a, expected) => {
    const next = answer(key, a);
    expect(rows(next)).toEqual(expected);
    expect(intakeOf(next).answers[key]).toBe(a);
    expect(intakeQuestionFindings(next).some((x) => x.question?.key === key)).toBe(false);
  });

  test("a new title is written in its standard form when the row had the standard form", () => {
    const next = answer("role:kim", "no");
    expect(intakeOf(next).placed!.find((p) => p.personId === "kim")!.role).toBe("Grip");
    const back = reduceRoll(next, { type: "answerQuestion", key: "role:kim", answer: "yes" });
    expect(rows(back)[0]).toBe("Best Boy Grip|Kim Ode");
  });
});

test("the additional-crew list", () => {
  const crew: PairsBlock = {
    id: "g",
    type: "pairs",
    heading: "GRIP",
    rows: [
      { id: "r1", role: "Additional Grips", name: "Al Pine", day: { days: 3, of: 30 } },
      { id: "r2", role: "", name: "Bo Dean", day: { days: 1, of: 30 } },
    ],
  };
  const view = additionalCrew(rollOf([crew]))!;
  expect(view.head).toBe(
    "These people worked 3 days or fewer of the 30-day shoot. Untick anyone to leave them off the roll.",
  );
  expect(view.count).toBe("2 of 2 are on the roll.");
  expect(view.groups.map((g) => [g.section, g.people.map((p) => p.name)])).toEqual([["GRIP", ["Al Pine", "Bo Dean"]]]);
  expect(additionalCrew(rollOf([]))).toBeNull();
});
