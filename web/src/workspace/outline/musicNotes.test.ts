import { describe, expect, it } from "vitest";
import { blankRoll, newDefaultRollConfig, type Roll, type SongBlock } from "../../model/roll";
import { musicNoteLines } from "./musicNotes";

const song = (rows: Partial<SongBlock["rows"][0]>[]): SongBlock => ({
  id: "s",
  type: "song",
  heading: "SONGS",
  columns: 1,
  rows: rows.map((r, i) => ({ id: `r${i}`, title: "", details: "", writtenBy: "", performedBy: "", ...r })),
});

describe("music notes box", () => {
  it("lists song rows missing credits, skipping placeholders", () => {
    const roll = blankRoll(newDefaultRollConfig());
    const lines = musicNoteLines(
      roll,
      song([
        { title: "“Song title”" },
        {},
        { title: "Blue Moon" },
        { title: "Red Sky", writtenBy: "A. Writer" },
        { writtenBy: "W" },
        { title: "Done", writtenBy: "W", courtesyOf: "Label" },
      ]),
    );
    expect(lines.map((l) => [l.title, l.text])).toEqual([
      ["Blue Moon", "needs Written by and Performed by or Courtesy of"],
      ["Red Sky", "needs Performed by or Courtesy of"],
      ["Untitled song", "needs Performed by or Courtesy of"],
    ]);
  });

  it("a note with 6 open items shows 4 and how many more", () => {
    const roll: Roll = {
      ...blankRoll(newDefaultRollConfig()),
      musicNotes: {
        at: 1,
        notes: [{ file: "cues.xlsx", tab: "Reel 1", kind: "cue sheet", todo: ["a", "b", "c", "d", "e", "f"] }],
      },
    };
    expect(musicNoteLines(roll)).toEqual([
      {
        title: "cues.xlsx · Reel 1",
        text: "A cue sheet with cues that name no writers.",
        items: ["a", "b", "c", "d", "And 2 more to check."],
      },
    ]);
  });
});
