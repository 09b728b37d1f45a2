import { describe, expect, it } from "vitest";
import { reduceRoll } from "./actions";
import { blankRoll, newDefaultRollConfig, type PairsBlock, type Roll } from "../model/roll";
import type { IntakeRecord, PlacedEntry } from "../model/sources";

const placed = (personId: string, rowId: string, name: string, role = ""): PlacedEntry => ({
  personId,
  rowId,
  blockId: "b",
  name,
  role,
  heading: "GRIP",
  kind: "crew",
  readRole: role,
  readDepartment: "GRIP",
});

function fixture(): Roll {
  const intake: IntakeRecord = {
    files: [],
    answers: {},
    leftOut: [],
    asked: [
      {
        q: {
          kind: "same-person",
          people: ["crew|jon doe|", "crew|john doe|"],
          names: ["Jon Doe", "John Doe"],
          message: "",
          likely: "yes",
        },
      },
      {
        q: { kind: "role-changed", person: "crew|kim|", from: "Grip", to: "Best Boy Grip", message: "", likely: "no" },
      },
      {
        q: {
          kind: "from-line",
          person: "crew|lou|",
          name: "Lou",
          file: "a.pdf",
          line: "Lou",
          message: "",
          likely: "yes",
        },
      },
    ],
    placed: [
      placed("crew|jon doe|", "r1", "Jon Doe", "Grip"),
      placed("crew|kim|", "r2", "Kim", "Grip"),
      placed("crew|lou|", "r3", "Lou"),
    ],
  };
  const block: PairsBlock = {
    id: "b",
    type: "pairs",
    heading: "GRIP",
    rows: [
      { id: "r1", role: "Grip", name: "Jon Doe" },
      { id: "r2", role: "Grip", name: "Kim" },
      { id: "r3", role: "", name: "Lou" },
    ],
  };
  return { ...blankRoll(newDefaultRollConfig()), blocks: [block], intake: intake as unknown as Roll["intake"] };
}

const rows = (r: Roll) => (r.blocks[0] as PairsBlock).rows.map((x) => [x.role, x.name]);
const intakeOf = (r: Roll) => r.intake as unknown as IntakeRecord;

describe("answerQuestion", () => {
  it("two people split the row in two, and the question is settled", () => {
    const next = reduceRoll(fixture(), {
      type: "answerQuestion",
      key: "same:crew|jon doe||crew|john doe|",
      answer: "no",
    });
    expect(rows(next)).toEqual([
      ["Grip", "Jon Doe"],
      ["", "John Doe"],
      ["Grip", "Kim"],
      ["", "Lou"],
    ]);
    expect(intakeOf(next).asked![0].settled).toBe(true);
    expect(intakeOf(next).answers).toEqual({ "same:crew|jon doe||crew|john doe|": "no" });
    expect(intakeOf(next).placed!.at(-1)).toMatchObject({ personId: "crew|john doe|", name: "John Doe", role: "Grip" });
    const merged = reduceRoll(next, {
      type: "answerQuestion",
      key: "same:crew|jon doe||crew|john doe|",
      answer: "second",
    });
    expect(rows(merged)).toEqual([
      ["Grip", "John Doe"],
      ["Grip", "Kim"],
      ["", "Lou"],
    ]);
  });

  it("a new title for yes, and a from-line no removes the row", () => {
    let next = reduceRoll(fixture(), { type: "answerQuestion", key: "role:crew|kim|", answer: "yes" });
    expect(rows(next)[1]).toEqual(["Best Boy Grip", "Kim"]);
    expect(intakeOf(next).placed![1].role).toBe("Best Boy Grip");
    next = reduceRoll(next, { type: "answerQuestion", key: "line:crew|lou|", answer: "no" });
    expect(rows(next)).toHaveLength(2);
    expect(intakeOf(next).placed!.map((p) => p.personId)).toEqual(["crew|jon doe|", "crew|kim|"]);
  });

  it("an unknown question changes nothing", () => {
    const roll = fixture();
    const next = reduceRoll(roll, { type: "answerQuestion", key: "line:nobody", answer: "no" });
    expect(next).toEqual(roll);
  });
});
