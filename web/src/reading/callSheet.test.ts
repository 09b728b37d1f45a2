import { describe, expect, it } from "vitest";
import { callSheetDate, findEpisodes, readEpisodeDays } from "./callSheet";

describe("callSheetDate", () => {
  it.each<[string, string[][], string | undefined]>([
    ["month name, ordinal, year", [["CALL SHEET", "Monday, Mar 3rd, 2025"]], "2025-03-03"],
    ["full month name with a dot-less day", [["Date: September 14 2024"]], "2024-09-14"],
    ["numeric, month first", [["Call", "3/4/25"]], "2025-03-04"],
    ["numeric with a month past twelve", [["13/2/2025"]], undefined],
    ["the earlier of a named and a numeric date", [["Printed 1/2/2025"], ["Shoot Mar 3, 2025"]], "2025-01-02"],
    ["month and day with a year standing alone elsewhere", [["Tuesday June 10"], ["Season 2025 call"]], "2025-06-10"],
    ["month and an ordinal day further on", [["Wed, July - shoot day the 22nd"], ["2026"]], "2026-07-22"],
    ["month and day without any year", [["June 10"]], undefined],
    ["a date past the first fifteen rows", [...Array(15).fill(["x"]), ["Mar 3, 2025"]], undefined],
  ])("%s", (_, grid, day) => {
    expect(callSheetDate(grid)).toBe(day);
  });
});

describe("episodes", () => {
  it.each<[string, string[][], string, number[] | undefined]>([
    ["a list in the first row", [["Episodes 3, 4 & 5"]], "", [3, 4, 5]],
    ["a season-episode code", [["Show S1E03 call sheet"]], "", [3]],
    ["numbers of a hundred or more", [["Ep. #104 / 105"]], "", [4, 5]],
    ["episode 100, which is none", [["Episode 100"]], "", undefined],
    ["a time after the word is no episode", [["Ep 1:30 call"]], "", undefined],
    ["episode-day lines when the text names none", [["Block 2", "103 - 2 of 8\n104 \u2013 1 of 6"]], "", [3, 4]],
    ["the file name last", [["Crew"]], "Crew_list-ep_07.xlsx", [7]],
    ["the sheet before the file name", [["Episode 2"]], "Crew S1E07.xlsx", [2]],
  ])("%s", (_, grid, name, episodes) => {
    expect(findEpisodes(grid, name)).toEqual(episodes);
  });

  it("reads day-of lines, first per episode, skipping episode 0", () => {
    expect(
      readEpisodeDays([
        ["103 - 2 of 8", "103 - 3 of 8"],
        ["200-1 of 4", "Unit 1 - 2 of 3"],
      ]),
    ).toEqual([{ episode: 3, day: 2, of: 8 }]);
  });
});
