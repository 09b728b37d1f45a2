import { describe, expect, it } from "vitest";
import { clearanceTodos, episodeNumber, musicSeconds, namesInCell, readCueSheet } from "./cueSheet";
import { findMusicLibrary, librariesIn, musicCell, musicKey } from "./libraries";
import { discardedWhy, musicLegend, readMusicLog, readMusicTabs, tagMusicVerdict } from "./log";

// A cue sheet with one row per interested party.
export const partySheet = [
  ["MUSIC CUE SHEET"],
  ["Program Title:", "", "Harbour Lights"],
  ["Episode Title:", "Pilot", "Episode #:", "104"],
  ["Classification:", "[enter]", "Date:", "x"],
  ["Date Prepared:", "3/4/24"],
  [],
  ["Seq", "Cue Title", "Usage", "Duration", "", "Role", "Name", "Affiliation", "%"],
  ["", "", "", "min", "sec", "", "", "", ""],
  ["1", "Harbour Theme", "MT", "0", "45", "C", "Ann Lee", "ascap", "50%"],
  ["1", "Harbour Theme", "", "", "", "C", "Bo Park", "BMI", "50%"],
  ["", "", "", "", "", "E", "Tide Songs", "ASCAP", "100%"],
  ["", "", "", "", "", "C", "Ann Lee", "ASCAP", ""],
  ["2", "Harbour Theme", "Background Instrumental", "1", "10", "CA", "Ann Lee", "ASCAP", ""],
  ["3", "Sea Shanty", "vv", "", "", "CA", "PD", "", ""],
  ["", "Cue Title", "", "", "", "", "", "", ""],
  ["", "Total Music Time", "", "2", "35", "", "", "", ""],
  ["---", "", "0%"],
];

describe("readCueSheet", () => {
  it("reads head fields, cues spread over party rows, split timings and usage codes", () => {
    const read = readCueSheet(partySheet)!;
    expect(read).toMatchObject({
      production: "Harbour Lights",
      episodeTitle: "Pilot",
      episode: "104",
      prepared: "3/4/24",
      skipped: [15],
    });
    expect(read.classification).toBeUndefined();
    expect(read.clearance).toBeUndefined();
    expect(read.cues).toEqual([
      {
        row: 8,
        title: "Harbour Theme",
        seq: "1",
        usage: "MT",
        seconds: 45,
        parties: [
          { role: "composer", name: "Ann Lee", society: "ASCAP" },
          { role: "composer", name: "Bo Park", society: "BMI" },
          { role: "publisher", name: "Tide Songs", society: "ASCAP" },
        ],
      },
      {
        row: 12,
        title: "Harbour Theme",
        seq: "2",
        usage: "BI",
        seconds: 70,
        parties: [{ role: "composer", name: "Ann Lee", society: "ASCAP" }],
      },
      { row: 13, title: "Sea Shanty", seq: "3", usage: "VV", origin: "public domain", parties: [] },
    ]);
  });

  it("reads composer and publisher columns with their societies", () => {
    const read = readCueSheet([
      ["#", "Title", "Composer(s)", "PRO", "Publisher", "PRO", "Usage", "Time In", "Duration", "Origin"],
      [
        "1",
        "Night Drive",
        "Ann Lee (ASCAP) / Bo Park (BMI)",
        "",
        "Composer: Ann Lee\nTide Songs 50%",
        "ascap",
        "BI",
        "01:02:03:12",
        "2:30",
        "",
      ],
      ["2", "Old Hymn", "PD", "", "", "", "SRC", "", "45 sec", ""],
      ["3", "Main Titles", "Cy Moss", "PRS", "[publisher]", "", "Opening Theme", "", "1m 5s", "Commissioned"],
      ["4", "Night Drive", "Ann Lee (PD); Bo Park [pd]", "", "", "", "", "", "", ""],
    ])!;
    expect(read.cues).toEqual([
      {
        row: 1,
        title: "Night Drive",
        seq: "1",
        usage: "BI",
        start: 3723,
        seconds: 150,
        parties: [
          { role: "composer", name: "Ann Lee", society: "ASCAP" },
          { role: "composer", name: "Bo Park", society: "BMI" },
          { role: "publisher", name: "Tide Songs", society: "ASCAP" },
        ],
      },
      { row: 2, title: "Old Hymn", seq: "2", usage: "Source", seconds: 45, origin: "public domain", parties: [] },
      {
        row: 3,
        title: "Main Titles",
        seq: "3",
        usage: "MT",
        seconds: 65,
        origin: "commissioned",
        parties: [{ role: "composer", name: "Cy Moss", society: "PRS" }],
      },
      {
        row: 4,
        title: "Night Drive",
        seq: "4",
        origin: "public domain",
        parties: [
          { role: "composer", name: "Ann Lee", society: "PD" },
          { role: "composer", name: "Bo Park", society: "PD" },
        ],
      },
    ]);
  });

  it("is no cue sheet without a header of titles and cue-sheet words", () => {
    expect(
      readCueSheet([
        ["Position", "Name"],
        ["Key Grip", "Ann Lee"],
      ]),
    ).toBeNull();
    expect(
      readCueSheet([
        ["Title", "Artist"],
        ["Blue", "The Tides"],
      ]),
    ).toBeNull();
    expect(readCueSheet([])).toBeNull();
  });

  it("keeps long cells cheap", () => {
    const long = "Ann Lee (ASCAP) / ".repeat(5000) + "x".repeat(100_000);
    const t0 = performance.now();
    const read = readCueSheet([
      ["Title", "Composer"],
      ["Big", long],
      [long, "y"],
    ])!;
    expect(read.cues.length).toBe(2);
    expect(performance.now() - t0).toBeLessThan(1000);
  });
});

describe("cell values", () => {
  it.each<[string, number | undefined]>([
    ["1:02:03", 3723],
    ["01:02:03:12", 3723],
    ["2:30", 150],
    ["125:00", 7500],
    ["02:30.12", 150],
    ["2m 30s", 150],
    ["2 min. 30 sec.", 150],
    ["45 sec", 45],
    ["3m", 180],
    [":30", undefined],
    ["soon", undefined],
    ["", undefined],
  ])("musicSeconds(%j) = %j", (text, want) => {
    expect(musicSeconds(text)).toBe(want);
  });

  it.each<[unknown, number | undefined]>([
    ["S02E07", 7],
    ["Harbour S1 E104", 4],
    ["Episode 104", 4],
    ["Ep. #3", 3],
    ["ep12", 12],
    [7, 7],
    ["100", undefined],
    ["Pilot", undefined],
  ])("episodeNumber(%j) = %j", (cell, want) => {
    expect(episodeNumber(cell)).toBe(want);
  });

  it("keys, placeholders and libraries", () => {
    expect(musicKey("  Composer(s)*: ")).toBe("composer s");
    expect(["[tbd]", "0.0 %", "---", " Song "].map(musicCell)).toEqual(["", "", "", "Song"]);
    expect(findMusicLibrary("UPM_ABC_12_Run.wav")).toBe("Universal Production Music");
    expect(findMusicLibrary("see www.apmmusic.com")).toBe("APM Music");
    expect(findMusicLibrary("Art-list licence")).toBe("Artlist");
    expect(findMusicLibrary("Smart list")).toBeUndefined();
    expect(librariesIn("AudioNetwork and Megatrax")).toEqual(["Audio Network", "Megatrax"]);
  });

  it("splits composer cells at separators after societies and percentages only", () => {
    expect(namesInCell("Lee, Ann (ASCAP) 50%, Park, Bo [BMI]\nWriters:\nAdministrator: Sea Admin", false)).toEqual([
      { name: "Lee, Ann", society: "ASCAP" },
      { name: "Park, Bo", society: "BMI" },
      { name: "Sea Admin", admin: true },
    ]);
  });
});

describe("readMusicTabs", () => {
  const clearance = [
    ["Song Title", "Artist", "Screen Credit", "Master Owner", "Status"],
    [
      "Blue Water",
      "The Tides",
      '"Blue Water"\n  Written by Ann Lee \n\nCourtesy of Harbour Records',
      "Harbour Records",
      "Pending",
    ],
    ["Red Sky", "", "", "", "Cleared"],
  ];
  const library = [
    ["Track Title", "Composer", "Publisher", "Label"],
    ["Night Run", "Cy Moss", "Extreme Music", "XCD 101"],
  ];
  const log = [
    ["TC In", "Music Cue", "Source", "Type", "Clearance Status", "Notes"],
    ["01:00:10", "Opening", "Temp Song.wav", "TEMP", "", ""],
    ["01:02:00", "Chase", "1m04 Chase", "", "", ""],
    ["01:03:00", "Run", "BMGPM_ABC_123_Night_Run___Ann_Lee.wav", "", "", ""],
    ["01:04:00", "Song", "Harbour Song", "AL", "Pending", "Needs end credit"],
    ["01:05:00", "Waves", "Waves", "S", "", "L = Lagoon credits"],
    ["", "", "", "", "", ""],
    ["AL = Abigail Lee", "S = Sea Stock Co"],
  ];

  it("tells cue sheets, clearance logs, library lists, music logs and set-aside tabs", () => {
    const verdicts = readMusicTabs([
      { name: "Cues", rows: partySheet },
      { name: "Clearances", rows: clearance },
      { name: "Library", rows: library },
      { name: "Music Log", rows: log },
      { name: "Cue Sheet OLD", rows: partySheet },
      {
        name: "Crew",
        rows: [
          ["Position", "Name"],
          ["Gaffer", "Ann Lee"],
        ],
      },
      {
        name: "Empty",
        rows: [
          ["Cue Title", "Usage"],
          ["Total", ""],
        ],
      },
      { name: "Blank", rows: [["", " "]] },
    ]);
    expect(verdicts.map((v) => [v.tab, v.kind])).toEqual([
      ["Cues", "cue sheet"],
      ["Clearances", "clearance log"],
      ["Library", "library list"],
      ["Music Log", "music log"],
      ["Cue Sheet OLD", "set aside"],
      ["Empty", "empty"],
    ]);
    expect(verdicts[0]).toMatchObject({ cues: 3, withWriters: 2 });
    expect(verdicts[1]).toMatchObject({ songs: 2, todo: ["\u201cBlue Water\u201d: Pending"] });
    const cl = verdicts[1].kind === "clearance log" ? verdicts[1].read : undefined;
    expect(cl?.cues[0]).toMatchObject({
      artist: "The Tides",
      label: "Harbour Records",
      screenCredit: '"Blue Water"\nWritten by Ann Lee\nCourtesy of Harbour Records',
    });
    expect(verdicts[2]).toMatchObject({ tracks: 1, read: { library: "Extreme Music" } });
    expect(verdicts[3]).toMatchObject({ tracks: 4, references: 1 });
    expect(verdicts[4]).toEqual({
      tab: "Cue Sheet OLD",
      kind: "set aside",
      why: "The tab is marked as an old version.",
    });
  });

  it("reads a music log's kinds, library file names, legend and to-dos", () => {
    const legend = musicLegend(log);
    expect(Object.fromEntries(legend)).toEqual({ al: "Abigail Lee", l: "Lagoon credits", s: "Sea Stock Co" });
    expect(readMusicLog(log, new Map())?.entries).toEqual([
      { row: 1, title: "Temp Song", kind: "reference", start: 3610, todo: [] },
      { row: 2, title: "1m04 Chase", kind: "score", start: 3720, todo: [] },
      {
        row: 3,
        title: "Night Run",
        kind: "library",
        source: "BMG Production Music",
        composers: ["Ann Lee"],
        start: 3780,
        todo: [],
      },
      {
        row: 4,
        title: "Harbour Song",
        kind: "score",
        composers: ["Abigail Lee"],
        start: 3840,
        todo: ["Clearance: Pending", "Needs end credit"],
      },
      { row: 5, title: "Waves", kind: "stock", source: "Sea Stock Co", start: 3900, todo: [] },
    ]);
    expect(readMusicLog([["Name", "Role"]], legend)).toBeNull();
  });

  it("lists open clearances", () => {
    const cue = (title: string, status?: string) => ({ row: 0, title, status, parties: [] });
    expect(clearanceTodos([cue("A", "OK"), cue("B", "denied"), cue("C"), cue("D", " Cleared ")])).toEqual([
      "\u201cB\u201d: denied",
    ]);
  });
});

describe("set-aside names", () => {
  it.each<[string, string | null]>([
    ["Cue Sheet OLD", "The tab is marked as an old version."],
    ["OLD cue sheet.xlsx", "The tab is marked as an old version."],
    ["old_cues", "The tab is marked as an old version."],
    ["cues (old).pdf", "The tab is marked as an old version."],
    ["cues [OLD] v2", "The tab is marked as an old version."],
    ["cues-old)]", "The tab is marked as an old version."],
    ["Cues DO NOT USE", "The tab says DO NOT USE."],
    ["donotuse.csv", "The tab says DO NOT USE."],
    ["Oldham cues", null],
    ["Bold", null],
    ["Golden Oldies", null],
  ])("%j", (name, why) => {
    expect(discardedWhy(name)).toBe(why);
  });

  it("sets aside documents but never audio", () => {
    expect(tagMusicVerdict({ tab: "", kind: "empty" }, "OLD")).toEqual({
      tab: "OLD",
      kind: "set aside",
      why: "The tab is marked as an old version.",
    });
    expect(tagMusicVerdict({ tab: "", kind: "untagged audio" }, "OLD")).toEqual({ tab: "OLD", kind: "untagged audio" });
    expect(tagMusicVerdict({ tab: "", kind: "empty" }, "cues.csv")).toEqual({ tab: "cues.csv", kind: "empty" });
  });
});
