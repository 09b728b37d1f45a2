import { describe, expect, it } from "vitest";
import { newRollConfig, type PairsBlock, type Roll } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import type { CreditRead } from "./crew/read";
import type { FileRead } from "./intakeTypes";
import { mergeReads } from "./mergeReads";
import { rollCredits } from "./placementCompare";
import {
  buildRollFromReads,
  defaultChoices,
  rebuildFromReview,
  rollChangedBesidesSources,
  type ReviewRecord,
} from "./rollFromReads";

const crew = (role: string, name: string, department: string): CreditRead => ({
  row: 1,
  kind: "crew",
  role,
  name,
  department,
  departmentFrom: "title",
});
const read = (id: string, credits: CreditRead[], extra: Partial<FileRead> = {}): FileRead => ({
  id,
  name: `${id}.pdf`,
  kind: "pdf",
  cached: false,
  read: { credits, skipped: [], columns: [], questions: [], structure: [] },
  ...extra,
});

const empty = () => buildNewRoll({ config: newRollConfig("film"), kind: "files" });
const opts = { now: "2026-01-01T00:00:00.000Z", tv: false };
const names = (roll: Roll) =>
  rollCredits(roll)
    .map((c) => c.name)
    .sort();

describe("buildRollFromReads", () => {
  const day1 = read(
    "d1",
    [crew("Director of Photography", "Halvard Brix", "CAMERA"), crew("Gaffer", "Rui Santos", "ELECTRIC")],
    { day: "2026-03-02", episodes: [3] },
  );
  const day2 = read("d2", [crew("Key Grip", "Ama Boateng", "GRIP"), crew("Gaffer", "Rui Santos", "ELECTRIC")], {
    day: "2026-03-03",
    episodes: [4],
  });
  const failed = read("bad", [], { error: "This file could not be read." });

  it("places every person of the good files under their departments, leaving out the ones the user unticked", () => {
    const results = [day1, day2, failed];
    const merged = mergeReads(results.filter((r) => !r.error));
    const choices = defaultChoices(merged);
    const built = buildRollFromReads(empty(), results, merged, choices, opts);
    expect(names(built.roll)).toEqual(["Ama Boateng", "Halvard Brix", "Rui Santos"]);
    expect(built.added).toBe(3);
    expect(built.roll.blocks.every((b) => b.type !== "pairs" || (b as PairsBlock).byCredit)).toBe(true);

    const grip = merged.people.find((p) => p.name === "Ama Boateng")!;
    const less = buildRollFromReads(empty(), results, merged, { ...choices, left: [grip.id] }, opts);
    expect(names(less.roll)).toEqual(["Halvard Brix", "Rui Santos"]);
    expect([less.added, less.leftOut]).toEqual([2, 1]);
  });

  it("with an episode keeps the people seen in its files, and with other crew adds crew seen only elsewhere", () => {
    const results = [day1, day2];
    const merged = mergeReads(results);
    const choices = defaultChoices(merged);
    const alone = buildRollFromReads(empty(), results, merged, choices, { ...opts, episode: 3 });
    expect(names(alone.roll)).toEqual(["Halvard Brix", "Rui Santos"]);
    const withOthers = buildRollFromReads(empty(), results, merged, choices, { ...opts, episode: 3, othersCrew: true });
    expect(names(withOthers.roll)).toEqual(["Ama Boateng", "Halvard Brix", "Rui Santos"]);
  });

  it("adds only the people a roll does not have yet", () => {
    const merged = mergeReads([day1]);
    const first = buildRollFromReads(empty(), [day1], merged, defaultChoices(merged), opts).roll;
    const both = mergeReads([day1, day2]);
    const again = buildRollFromReads(first, [day1, day2], both, defaultChoices(both), opts);
    expect(again.added).toBe(1);
    expect(names(again.roll)).toEqual(["Ama Boateng", "Halvard Brix", "Rui Santos"]);
  });

  it("rebuilding a kept review with other answers makes the roll again from the same files", () => {
    const a = read("a", [crew("Gaffer", "Jon Smith", "ELECTRIC")], { day: "2026-03-02" });
    const b = read("b", [crew("Gaffer", "John Smith", "ELECTRIC")], { day: "2026-03-03" });
    const merged = mergeReads([a, b]);
    const q = merged.questions.find((x) => x.kind === "same-person");
    expect(q).toBeDefined();
    const choices = defaultChoices(merged);
    const base = empty();
    const built = buildRollFromReads(base, [a, b], merged, choices, opts).roll;
    const review: ReviewRecord = { baseBlocks: base.blocks, results: [a, b], merged, choices };
    const key = Object.keys(choices.answers)[0];
    const flipped = {
      ...choices,
      answers: { ...choices.answers, [key]: choices.answers[key] === "no" ? "yes" : "no" },
    } as typeof choices;
    const rebuilt = rebuildFromReview(built, review, flipped, opts);
    expect(rollCredits(rebuilt).length).not.toBe(rollCredits(built).length);
  });
});

describe("rollChangedBesidesSources", () => {
  const roll = empty();
  const sources = { files: [], people: [], events: [], notes: [] };
  it.each<[string, Roll, boolean]>([
    ["the same roll", roll, false],
    ["an equal copy", structuredClone(roll), false],
    ["new clips only", { ...roll, sources: { ...sources, clips: [{ kind: "line", key: "k", file: "f" }] } }, true],
    [
      "a changed block list",
      { ...roll, blocks: [...roll.blocks, { id: "b9", type: "pairs", heading: "X", rows: [] }] as Roll["blocks"] },
      true,
    ],
    ["a changed layout", { ...roll, layout: { ...roll.layout, sectionGap: 999 } }, true],
  ])("%s", (_, next, want) => {
    expect(rollChangedBesidesSources(roll, next)).toBe(want);
  });

  it("looks past clips but not past the rest of the sources", () => {
    const withSources = { ...roll, sources };
    expect(
      rollChangedBesidesSources(withSources, {
        ...withSources,
        sources: { ...sources, clips: [{ kind: "line", key: "k", file: "f" }] },
      }),
    ).toBe(false);
    expect(
      rollChangedBesidesSources(withSources, { ...withSources, sources: { ...sources, notes: [{ id: "n1" }] } }),
    ).toBe(true);
  });
});
