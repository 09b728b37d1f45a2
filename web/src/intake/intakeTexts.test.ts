import { describe, expect, it } from "vitest";
import {
  applyLabel,
  appliedNotice,
  filesNote,
  landingLine,
  reviewEyebrow,
  reviewHeading,
  runsLine,
  type ReviewCounts,
} from "./intakeTexts";

const counts = (c: Partial<ReviewCounts>): ReviewCounts => ({
  files: 3,
  good: 3,
  days: 1,
  people: 5,
  songs: 0,
  before: 0,
  recorded: false,
  added: 5,
  different: 0,
  musicOnly: false,
  ...c,
});

describe("review texts", () => {
  it.each<[string, "start" | "add", Partial<ReviewCounts>, string]>([
    ["one file failed", "add", { files: 1, good: 0 }, "This file could not be read"],
    ["all failed", "start", { good: 0 }, "None of these files could be read"],
    ["songs only, start", "start", { people: 0, songs: 2 }, "Here are your songs"],
    ["songs only, add", "add", { people: 0, songs: 2 }, "What these files add"],
    ["music without songs", "add", { people: 0, musicOnly: true }, "Not enough for song credits"],
    ["no names", "add", { people: 0 }, "No names in these files"],
    ["start", "start", {}, "Here is your crew"],
    ["new people", "add", { added: 2 }, "What these files add"],
    ["nothing new", "add", { added: 0, different: 0 }, "The sheet already has everyone"],
  ])("heading: %s", (_, mode, c, want) => {
    expect(reviewHeading(mode, counts(c))).toBe(want);
  });

  it.each<["start" | "add", { added: number; updated: number; songs: number; busy?: boolean }, string]>([
    ["start", { added: 1, updated: 0, songs: 0 }, "Start with 1 person"],
    ["start", { added: 1200, updated: 0, songs: 3 }, `Start with ${(1200).toLocaleString()} people and 3 songs`],
    ["start", { added: 0, updated: 0, songs: 1 }, "Start with 1 song"],
    ["start", { added: 0, updated: 0, songs: 0 }, "Nobody picked"],
    ["add", { added: 0, updated: 0, songs: 0 }, "Nothing to add"],
    ["add", { added: 2, updated: 1, songs: 0 }, "Add 2 people and update 1"],
    ["add", { added: 0, updated: 1, songs: 0 }, "Update 1 credit"],
    ["add", { added: 0, updated: 3, songs: 1 }, "Update 3 credits and 1 song"],
    ["add", { added: 1, updated: 0, songs: 2 }, "Add 1 person and 2 songs"],
    ["add", { added: 0, updated: 0, songs: 2 }, "Add 2 songs"],
    ["add", { added: 4, updated: 0, songs: 0, busy: true }, "Adding"],
  ])("apply button (%s, %j)", (mode, c, want) => {
    expect(applyLabel(mode, { busy: false, ...c })).toBe(want);
  });

  it("eyebrow: days, people, songs and files seen before", () => {
    expect(reviewEyebrow(counts({ files: 1, days: 1, people: 1 }))).toBe("1 file read · 1 person");
    expect(reviewEyebrow(counts({ days: 2, songs: 1, before: 2, recorded: true }))).toBe(
      "3 files read · 2 shoot days · 5 people · 1 song · 2 checked before",
    );
    expect(reviewEyebrow(counts({ before: 1 }))).toBe("3 files read · 5 people · 1 read before");
    // A file that could not be read is not counted as read, nor its nobody as people.
    expect(reviewEyebrow(counts({ files: 1, good: 0, people: 0 }))).toBe("1 file, not read");
    expect(reviewEyebrow(counts({ files: 3, good: 0, people: 0 }))).toBe("3 files, none read");
    expect(reviewEyebrow(counts({ files: 3, good: 2 }))).toBe("2 of 3 files read · 5 people");
  });

  it("the host's notice and the landing line", () => {
    expect([appliedNotice(1, 0), appliedNotice(0, 2), appliedNotice(3, 1), appliedNotice(0, 0)]).toEqual([
      "Added 1 person",
      "Added 2 songs",
      "Added 3 people and 1 song",
      "Credits updated",
    ]);
    expect(landingLine({ credits: 1, songs: 0, sections: 1, files: 1 })).toBe("1 credit in 1 section, from 1 file.");
    expect(landingLine({ credits: 40, songs: 2, sections: 6, files: 4 })).toBe(
      "40 credits and 2 songs in 6 sections, from 4 files.",
    );
    expect([runsLine(42.4), runsLine(90), runsLine(200)]).toEqual([
      "Runs 42 seconds.",
      "Runs about 2 minutes.",
      "Runs about 3 minutes.",
    ]);
  });

  it("files note: kinds, sheets set aside, episodes and failures", () => {
    const note = filesNote({
      callSheets: 2,
      pdfs: 0,
      sheets: 1,
      music: 1,
      rollSheets: 0,
      setAside: 1,
      episodes: [5, 3, 4],
      failed: [{ name: "x.pdf", error: "Broken." }],
    });
    expect(note).toEqual([
      "2 call sheets · 1 spreadsheet · 1 music file",
      "One earlier version of a day was set aside.",
      "Call sheets for episodes 3 to 5.",
      "x.pdf: Broken.",
    ]);
    expect(
      filesNote({
        callSheets: 0,
        pdfs: 1,
        sheets: 0,
        music: 0,
        rollSheets: 0,
        setAside: 2,
        episodes: [1, 4, 6],
        failed: [],
      }),
    ).toEqual(["1 PDF", "2 earlier versions of a day were set aside.", "Call sheets for episodes 1, 4 and 6."]);
  });
});
