import { beforeEach, expect, test } from "vitest";
import { setMeasureContext } from "../layout/measure";
import { newRollConfig, type Block, type Roll } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import { resetNameMemo } from "./names";
import { countsWithSpelling, findingCounts, rollCountsOf, rollFindingsOf, withSpelling } from "./rollFindings";

setMeasureContext(null);
beforeEach(resetNameMemo);

const starter = (kind: "full" | "simple" | "episode") => buildNewRoll({ config: newRollConfig("film"), kind });

const withNames = (roll: Roll, list: string[], patch: Partial<Roll> = {}): Roll => ({
  ...roll,
  ...patch,
  blocks: [
    {
      id: "crew",
      type: "pairs",
      heading: "CREW",
      rows: list.map((name, i) => ({ id: `c${i}`, role: i === 0 ? "Gafer" : "", name })),
    },
    ...roll.blocks,
  ],
});

const logoOnly: Block = {
  id: "lg",
  type: "logo",
  heading: "",
  logos: [],
  columns: 1,
  gridRows: 1,
  logoHeight: 50,
  gapX: 0,
  gapY: 0,
};

// The top bar's counts skip making the near-spelling findings; they must still add up to the list.
test.each<[string, () => Roll]>([
  ["the full starter", () => starter("full")],
  ["the episode starter", () => starter("episode")],
  [
    "near names, one pair kept as two people, two initials apart",
    () =>
      withNames(
        starter("simple"),
        ["Person Number 11", "Person Number 12", "Person Number 13", "J. Arkwell", "K. Arkwell", "Ann Lee", "Anne Lee"],
        {
          namesKept: ["Ann Lee\u0001Anne Lee", "Ann Lee\u0001Nobody Here"],
        },
      ),
  ],
  ["a roll of logos only", () => ({ ...starter("simple"), blocks: [logoOnly] })],
])("counted findings of %s equal the listed ones", (_name, make) => {
  const words = new Set(["key", "grip", "camera", "operator"]);
  const counted = rollCountsOf(make());
  const listed = rollFindingsOf(make());
  expect(counted.counts).toEqual(findingCounts(listed));
  expect(countsWithSpelling(make(), counted, words)).toEqual(findingCounts(withSpelling(make(), listed, words)));
});
