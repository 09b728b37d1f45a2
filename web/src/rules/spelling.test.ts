import { describe, expect, it } from "vitest";
import { reduceRoll } from "../edit/actions";
import { newRollConfig, type Roll } from "../model/roll";
import { findingAnswers, findingSection } from "./compliance";
import { spellingFindings } from "./spelling";

const words = new Set(["gaffer", "key", "grip", "best", "boy", "camera", "operator"]);

function rollOf(roles: string[]): Roll {
  return {
    version: 7,
    config: newRollConfig(),
    styles: {},
    layout: {},
    blocks: [
      {
        id: "b1",
        type: "pairs",
        heading: "CAMERA",
        rows: roles.map((role, i) => ({ id: `r${i}`, role, name: `Person ${i}` })),
      },
    ],
  } as unknown as Roll;
}

describe("misspelt roles as findings", () => {
  it("finds each misspelt role once, in the titles section, with Use and Keep answers", () => {
    const roll = rollOf(["Key Gafer", "Best Boy Grip", "Camra Opertor", ""]);
    const found = spellingFindings(roll, words);
    expect(found.map((f) => [f.rowId, f.ask])).toEqual([
      ["r0", "Did you mean “Gaffer”?"],
      ["r2", "Did you mean “Camera”?"],
    ]);
    expect(findingSection(found[0])).toBe("titles");
    const answers = findingAnswers(found[0]);
    expect(answers.map((a) => a.label)).toEqual(["Use “Key Gaffer”", "Keep “Key Gafer”"]);
    const fixed = reduceRoll(roll, (answers[0] as unknown as { action: never }).action);
    expect(spellingFindings(fixed, words).map((f) => f.rowId)).toEqual(["r2"]);
    const kept = reduceRoll(roll, (answers[1] as unknown as { action: never }).action);
    expect(spellingFindings(kept, words).map((f) => f.rowId)).toEqual(["r2"]);
  });

  it("offers only keeping a word with nothing close, and finds nothing without a word list", () => {
    const roll = rollOf(["Zzxqv"]);
    const [only] = spellingFindings(roll, words);
    expect(findingAnswers(only).map((a) => a.label)).toEqual(["Keep “Zzxqv”"]);
    expect(spellingFindings(roll, null)).toEqual([]);
  });
});
