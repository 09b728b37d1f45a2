import { describe, expect, it } from "vitest";
import { blankRoll, newBlock, newDefaultRollConfig, type Roll, type SongBlock, type SongRow } from "../../model/roll";
import { readMusicTabs } from "./log";
import type { MusicRead, MusicVerdict } from "./types";
import {
  cuesToSongs,
  mergeSongs,
  musicTodos,
  musicVerdicts,
  parseCreditLine,
  songCount,
  songsFromMusic,
  songsLeftOff,
  songsMissingCredits,
  songTitleKey,
  updateMusicNotes,
  type MusicResult,
} from "./songs";

const cueSheet = [
  ["#", "Cue Title", "Usage", "Duration", "Composer", "Publisher", "Artist", "Label", "ISRC"],
  ["1", "Main Titles", "MT", "0:45", "Cy Moss (PRS)", "Harbour Music (PRS)", "", "", ""],
  ["2", "Chase", "BI", "1:10", "Cy Moss (PRS)", "Harbour Music (PRS)", "", "", ""],
  ["3", "Night Harbour", "BI", "0:30", "Cy Moss (PRS)", "", "", "", ""],
  [
    "4",
    "Blue Water (Instrumental)",
    "VV",
    "2:10",
    "Ann Lee (ASCAP) / Bo Park (BMI)",
    "Tide Songs (ASCAP) / Administrator: Sea Admin",
    "The Tides",
    "Harbour Records",
    "USAAA2400001",
  ],
  ["5", "Rising Tide", "BI", "0:20", "Dee Roy", "Deep Tracks", "", "DTL 042", ""],
  ["6", "Studio Logo", "Logo", "0:05", "Cy Moss", "", "", "", ""],
  ["7", "Sea Shanty", "Source", "0:40", "PD", "", "", "", ""],
];
const clearances = [
  ["Song Title", "ISRC", "Screen Credit", "Status"],
  [
    "Blue Water",
    "USAAA2400001",
    "\u201cBlue Water\u201d\nWritten by Ann Lee and Bo Park\nPerformed by The Tides\nCourtesy of Harbour Records",
    "Pending",
  ],
  ["Red Sky", "", "Red Sky, written by Cy Moss, performed by The Reds, courtesy of Red Label", "Denied by label"],
];
const results: MusicResult[] = [
  {
    id: "h1",
    name: "music.xlsx",
    music: readMusicTabs([
      { name: "Cues", rows: cueSheet },
      { name: "Clearances", rows: clearances },
    ]),
  },
];

const withoutIds = (rows: SongRow[]) => rows.map(({ id: _id, ...rest }) => rest);

describe("songs from a cue sheet and a clearance log", () => {
  it("gives the expected song credits, score and notes", () => {
    const songs = songsFromMusic(results);
    expect(withoutIds(songs.map((s) => s.row))).toEqual([
      {
        title: "\u201cBlue Water\u201d",
        details: "",
        writtenBy: "Ann Lee and Bo Park",
        performedBy: "The Tides",
        publishedBy: "Tide Songs (ASCAP), administered by Sea Admin",
        courtesyOf: "Harbour Records",
      },
      { title: "\u201cRising Tide\u201d", details: "", writtenBy: "Dee Roy", performedBy: "", courtesyOf: "DTL 042" },
      { title: "\u201cSea Shanty\u201d", details: "", writtenBy: "Traditional", performedBy: "" },
      {
        title: "\u201cRed Sky\u201d",
        details: "",
        writtenBy: "Cy Moss",
        performedBy: "The Reds",
        courtesyOf: "Red Label",
      },
    ]);
    expect(songs.map((s) => [s.kind, s.missing, s.from])).toEqual([
      [
        "licensed",
        [],
        [
          { read: 0, row: 4 },
          { read: 1, row: 1 },
        ],
      ],
      ["library", [], [{ read: 0, row: 5 }]],
      ["public domain", ["performedBy", "courtesyOf"], [{ read: 0, row: 7 }]],
      ["licensed", [], [{ read: 1, row: 2 }]],
    ]);
    expect(songs[3]).toMatchObject({
      status: "Denied by label",
      optional: "Marked \u201cDenied by label\u201d on a clearance log.",
    });

    const reads = musicVerdicts(results).map((e) => (e.verdict as { read: MusicRead }).read);
    const { score, logos } = cuesToSongs(reads);
    expect(score).toEqual([
      { title: "Main Titles", composers: ["Cy Moss"] },
      { title: "Chase", composers: ["Cy Moss"] },
      { title: "Night Harbour", composers: ["Cy Moss"] },
    ]);
    expect(logos).toBe(1);

    expect(musicTodos(results)).toEqual([
      { file: "music.xlsx", hash: "h1", tab: "Cues", kind: "cue sheet", todo: ["1 of 7 cues name no writers."] },
      {
        file: "music.xlsx",
        hash: "h1",
        tab: "Clearances",
        kind: "clearance log",
        todo: ["\u201cBlue Water\u201d: Pending", "\u201cRed Sky\u201d: Denied by label"],
      },
    ]);
    expect(songsLeftOff(results, songs.slice(0, 2))).toEqual([
      {
        file: "music.xlsx",
        hash: "h1",
        kind: "songs left off",
        todo: ["\u201cSea Shanty\u201d", "\u201cRed Sky\u201d"],
      },
    ]);
  });
});

const cue = (title: string, more: Partial<MusicRead["cues"][number]> = {}) => ({ row: 1, title, parties: [], ...more });
const composer = (name: string) => ({ role: "composer" as const, name });

describe("cuesToSongs", () => {
  it("gives a production-music library as Courtesy of and no Published by", () => {
    const read: MusicRead = {
      library: "Extreme Music",
      cues: [
        cue("Rising", { parties: [composer("Dee Roy"), { role: "publisher", name: "Extreme Music", society: "BMI" }] }),
      ],
      skipped: [],
    };
    const [song] = cuesToSongs([read]).songs;
    expect(song.kind).toBe("library");
    expect(song.row).toMatchObject({ courtesyOf: "Extreme Music", writtenBy: "Dee Roy" });
    expect(song.row.publishedBy).toBeUndefined();
  });

  it("groups by ISRC across reads, by title only without conflicting artists or writers", () => {
    const a: MusicRead = {
      cues: [cue("Blue", { isrc: "X1", artist: "A" }), cue("Red", { artist: "The Reds", parties: [composer("Cy")] })],
      skipped: [],
    };
    const b: MusicRead = {
      cues: [
        cue("Blue Remix", { isrc: "x1 " }),
        cue("Red (30 sec)", { artist: "the reds" }),
        cue("Red", { artist: "Others" }),
        cue("red", { parties: [composer("Di")] }),
      ],
      skipped: [],
    };
    const { songs } = cuesToSongs([a, b]);
    expect(songs.map((s) => [s.row.title, s.from.map((f) => f.read)])).toEqual([
      ["\u201cBlue\u201d", [0, 1]],
      ["\u201cRed\u201d", [0, 1]],
      // "red" shares no writer with the first Red, and the second names none.
      ["\u201cRed\u201d", [1, 1]],
    ]);
  });

  it("orders a read's cues by start, else by seq, else by row", () => {
    const read: MusicRead = {
      cues: [
        cue("B", { seq: "10", artist: "x" }),
        cue("A", { seq: "9", artist: "x" }),
        cue("C", { seq: "#2", artist: "x" }),
      ],
      skipped: [],
    };
    expect(cuesToSongs([read]).songs.map((s) => s.row.title)).toEqual([
      "\u201cC\u201d",
      "\u201cA\u201d",
      "\u201cB\u201d",
    ]);
  });
});

describe("parseCreditLine and songTitleKey", () => {
  it("fills writer, performer and courtesy from one comma-separated line", () => {
    expect(
      parseCreditLine("Blue, Written by Ann Lee, Performed by The Tides, Courtesy of Harbour Records.", "Blue"),
    ).toEqual({
      writtenBy: "Ann Lee",
      performedBy: "The Tides",
      courtesyOf: "Harbour Records",
    });
    expect(
      parseCreditLine("Written and Performed by Cy Moss; By arrangement with Sea Music; Remastered 2020", "x"),
    ).toEqual({
      writtenBy: "Cy Moss",
      performedBy: "Cy Moss",
      licensedBy: "By arrangement with Sea Music",
      details: "Remastered 2020",
    });
  });

  it.each<[string, string]>([
    ["\u201cBlue Water (Instrumental)\u201d", "blue water"],
    ["'Blue Water' [30 sec]", "blue water"],
    ["Blue Water (Alt Mix 2)", "blue water"],
    ["Blue Water (Live)", "blue water live"],
    ["Blue-Water!", "blue water"],
  ])("songTitleKey(%j)", (title, key) => {
    expect(songTitleKey(title)).toBe(key);
  });
});

describe("musicVerdicts", () => {
  const sheet = (production: string, classification: string, prepared: string, titles: string[]): MusicVerdict => ({
    tab: "Cues",
    kind: "cue sheet",
    read: {
      production,
      classification,
      prepared,
      episode: "Episode 4",
      cues: titles.map((t, i) => cue(t, { row: i, episode: 4 })),
      skipped: [],
    },
    cues: titles.length,
    withWriters: 0,
  });

  it("sets aside a cue sheet replaced by a later revision of the same episode", () => {
    const earlier = { id: "a", name: "cues v1.xlsx", music: [sheet("Harbour", "Original", "3/4/24", ["A", "B"])] };
    const later = { id: "b", name: "cues v2.xlsx", music: [sheet("HARBOUR", "Revised", "3/20/24", ["A", "B", "C"])] };
    const other = { id: "c", name: "other.xlsx", music: [sheet("Another Show", "Revised", "4/1/24", ["A"])] };
    const entries = musicVerdicts([
      earlier,
      later,
      other,
      { id: "d", name: "bad", error: "Unreadable", music: [sheet("x", "", "", [])] },
    ]);
    expect(entries.map((e) => [e.file, e.verdict.kind])).toEqual([
      ["cues v1.xlsx", "set aside"],
      ["cues v2.xlsx", "cue sheet"],
      ["other.xlsx", "cue sheet"],
    ]);
    expect(entries[0].verdict).toEqual({
      tab: "Cues",
      kind: "set aside",
      why: "Replaced by the revision in cues v2.xlsx.",
    });
    expect(musicVerdicts([earlier, later], 5)).toEqual([]);
  });

  it("keeps only an episode's cues and recomputes the counts", () => {
    const mixed: MusicResult = {
      id: "m",
      name: "log.xlsx",
      music: [
        {
          tab: "Log",
          kind: "clearance log",
          read: {
            cues: [cue("A", { episode: 1, status: "Pending" }), cue("B", { episode: 2, status: "Pending" })],
            skipped: [],
            clearance: true,
          },
          songs: 2,
          todo: [],
        },
      ],
    };
    expect(musicVerdicts([mixed], 2)[0].verdict).toMatchObject({ songs: 1, todo: ["\u201cB\u201d: Pending"] });
  });
});

describe("updateMusicNotes", () => {
  const note = (file: string, hash: string, todo: string[]) => ({ file, hash, kind: "cue sheet", todo });
  it("keeps notes of files not read again and returns an unchanged record as it was", () => {
    const earlier = { at: "t0", notes: [note("a", "h1", ["old"]), note("b", "h2", ["kept"])] };
    const read = [{ id: "h1", name: "a" }];
    expect(updateMusicNotes(earlier, read, [note("a", "h1", ["new"])], "t1")).toEqual({
      at: "t1",
      notes: [note("b", "h2", ["kept"]), note("a", "h1", ["new"])],
    });
    const same = { at: "t0", notes: [note("b", "h2", ["kept"]), note("a", "h1", ["old"])] };
    expect(updateMusicNotes(same, read, [note("a", "h1", ["old"])], "t2")).toBe(same);
    expect(updateMusicNotes(undefined, read, [], "t3")).toBeUndefined();
  });
});

describe("the SONGS block", () => {
  function roll(blocks: Roll["blocks"]): Roll {
    return { ...blankRoll(newDefaultRollConfig()), blocks };
  }
  const song = (title: string, more: Partial<SongRow> = {}): SongRow => ({
    id: "r" + title,
    title,
    details: "",
    writtenBy: "",
    performedBy: "",
    ...more,
  });

  it("fills an empty field of a song already credited and adds nothing", () => {
    const block: SongBlock = {
      ...newBlock("song"),
      rows: [song("\u201cBlue Water\u201d", { writtenBy: "Ann Lee and Bo Park", performedBy: "The Tides" })],
    };
    const before = roll([block]);
    const plan = songsFromMusic(results)[0];
    const out = mergeSongs(before, [plan]);
    expect([out.added, out.filled]).toEqual([0, 1]);
    expect((out.roll.blocks[0] as SongBlock).rows[0]).toMatchObject({
      publishedBy: "Tide Songs (ASCAP), administered by Sea Admin",
      courtesyOf: "Harbour Records",
    });
    expect(mergeSongs(out.roll, [plan]).roll).toBe(out.roll);
  });

  it("places a new SONGS block after the departments ranked before it", () => {
    const camera = { ...newBlock("pairs"), heading: "Camera" };
    const thanks = { ...newBlock("pairs"), heading: "SPECIAL THANKS" };
    const out = mergeSongs(roll([newBlock("card"), camera, thanks]), songsFromMusic(results).slice(0, 2));
    expect(out.roll.blocks.map((b) => b.type)).toEqual(["card", "pairs", "song", "pairs"]);
    expect(out.added).toBe(2);
    const only = mergeSongs(roll([thanks]), songsFromMusic(results).slice(0, 1));
    expect(only.roll.blocks.map((b) => b.type)).toEqual(["song", "pairs"]);
  });

  it("counts real songs and lists what they lack", () => {
    const block: SongBlock = {
      ...newBlock("song"),
      rows: [
        song("\u201cSong Title\u201d"),
        song(""),
        song("\u201cBlue\u201d", { courtesyOf: "Label" }),
        song("", { writtenBy: "Ann" }),
      ],
    };
    expect(songCount(roll([block, { ...block, id: "b2" }]))).toBe(4);
    expect(songsMissingCredits(block)).toEqual([
      { rowId: "r\u201cBlue\u201d", title: "\u201cBlue\u201d", missing: ["Written by"] },
      { rowId: "r", title: "Untitled song", missing: ["Performed by or Courtesy of"] },
    ]);
  });
});
