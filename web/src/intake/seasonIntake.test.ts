import { describe, expect, it } from "vitest";
import { episodeShareLine, othersQuestion } from "./seasonIntake";

describe("other episodes' words", () => {
  it.each([
    [3, [4], { days: 2, of: 5 }, "Your sheets cover 2 of Episode 3's 5 days. Add people from Episode 4?"],
    [1, [2, 3, 5], null, "Add people from Episodes 2, 3 and 5?"],
    [1, [], null, "Add people from the other episodes?"],
  ] as const)("asks about episode %i's others %j", (episode, others, coverage, text) => {
    expect(othersQuestion(episode, others, coverage)).toBe(text);
  });

  it.each([
    [{ alone: 12, total: 15, choice: "crew" }, "12 from Episode 3's sheets, and 3 crew from Episode 4."],
    [{ alone: 12, total: 20, choice: "all" }, "12 from Episode 3's sheets, and 8 crew and cast from Episode 4."],
    [{ alone: 12, total: 12, choice: "crew" }, "All from Episode 3's sheets."],
    [{ alone: 12, total: 12, choice: "none" }, "All from Episode 3's sheets."],
  ] as const)("tells where the credits came from: %j", (c, text) => {
    expect(episodeShareLine({ episode: 3, others: [4], ...c })).toBe(text);
  });
});
