import { describe, expect, it } from "vitest";
import { nameKey } from "./nameKeys";
import { sortNamesBySurname, surnameKey } from "./surnameSort";
import { addSourceClips } from "./sources";
import type { PairsBlock } from "./roll";

describe("nameKey", () => {
  it.each([
    ["José  O'Brien-Smith", "jose obriensmith"],
    ["Ann (uncredited) Lee", "ann lee"],
    ["J.R. Ewing, Jr.", "jr ewing jr"],
    ["Zoë_2nd  Unit", "zoe nd unit"],
  ])("%s → %s", (name, key) => expect(nameKey(name)).toBe(key));
});

describe("sortNamesBySurname", () => {
  it.each([
    ["Ludwig van Beethoven", "van Beethoven Ludwig"],
    ["Martin Luther King Jr.", "King Martin Luther"],
    ["Cher", "Cher"],
  ])("surname key of %s", (name, key) => expect(surnameKey(name)).toBe(key));

  it("sorts within each role run, moving the role to the new first row", () => {
    const block: PairsBlock = {
      id: "b",
      type: "pairs",
      heading: "",
      rows: [
        { id: "1", role: "Grip", name: "Zed Young" },
        { id: "2", role: "", name: "" },
        { id: "3", role: "", name: "Amy de la Cruz" },
        { id: "4", role: "Gaffer", name: "Solo" },
      ],
    };
    const { block: out, report } = sortNamesBySurname(block);
    expect(out.type === "pairs" && out.rows.map((r) => [r.id, r.role])).toEqual([
      ["3", "Grip"],
      ["1", ""],
      ["2", ""],
      ["4", "Gaffer"],
    ]);
    expect(report).toEqual({ groups: 1, names: 3 });
    expect(sortNamesBySurname(out).block).toBe(out);
  });
});

describe("addSourceClips", () => {
  it("starts empty sources and keeps the first clip of a kind, key and file", () => {
    const one = addSourceClips(undefined, [{ kind: "crew", key: "a", file: "f", n: 1 }]);
    const two = addSourceClips(one, [
      { kind: "crew", key: "a", file: "f", n: 2 },
      { kind: "cast", key: "a", file: "f" },
    ]);
    expect(two.clips).toEqual([
      { kind: "crew", key: "a", file: "f", n: 1 },
      { kind: "cast", key: "a", file: "f" },
    ]);
    expect(two.files).toEqual([]);
  });
});
