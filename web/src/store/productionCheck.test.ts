import { describe, expect, it } from "vitest";
import { DamagedFileError, parseProductionText, productionProblem } from "./productionCheck";

describe("productionProblem", () => {
  it.each([
    [{ id: "a", name: "A", updatedAt: 5, roll: { blocks: [{ rows: [{}] }], config: {} } }, null],
    // Lenient where nothing is lost: a fraction or negative stamp, null name and stamp, no rows, no roll.
    [{ id: "a", name: null, updatedAt: -1.5, roll: { blocks: [{}] } }, null],
    [{ id: "a" }, null],
    [[{ id: "a" }], "wrong type: the document is an array, not an object"],
    ["text", "wrong type: the document is a string, not an object"],
    [{ id: 7 }, 'wrong type: "id" is a number, not a string'],
    // The first wrong field, in the file's order.
    [{ id: "a", updatedAt: "yesterday", name: 42 }, 'wrong type: "updatedAt" is a string, not a number'],
    [{ id: "a", name: 42, updatedAt: "yesterday", roll: "credits" }, 'wrong type: "name" is a number, not a string'],
    [{ id: "a", roll: null }, 'wrong type: "roll" is null, not an object'],
    [{ id: "a", roll: { blocks: "many" } }, 'wrong type: "roll.blocks" is a string, not an array'],
    [{ id: "a", roll: { blocks: [{}, 3] } }, 'wrong type: "roll.blocks[1]" is a number, not an object'],
    [
      { id: "a", roll: { blocks: [{ rows: { a: 1 } }] } },
      'wrong type: "roll.blocks[0].rows" is an object, not an array',
    ],
    [{ id: "a", roll: { config: [1920, 1080], blocks: [] } }, 'wrong type: "roll.config" is an array, not an object'],
  ])("%j: %s", (value, problem) => {
    expect(productionProblem(value)).toBe(problem);
  });
});

describe("parseProductionText", () => {
  it.each([
    ["", "the file is empty"],
    ["\u0089PNG\r\n\u001a\n", "not JSON: "],
    ['{"id":"a","roll":{"blocks":[', "not JSON: "],
    ['{"id":"a","roll":"x"}', 'wrong type: "roll" is a string, not an object'],
  ])("refuses %j as damaged: %s", (text, detail) => {
    let caught: unknown = null;
    try {
      parseProductionText(text);
    } catch (e) {
      caught = e;
    }
    expect(caught).toBeInstanceOf(DamagedFileError);
    expect((caught as DamagedFileError).message).toBe("This file is damaged and could not be opened.");
    expect((caught as DamagedFileError).detail.startsWith(detail)).toBe(true);
  });
});
