import { describe, expect, it } from "vitest";
import { capitaliseCaps, partiesFrom, readAudioFile } from "./audioFile";
import { iffChunks, isAudioFile, readAudioTags, readId3Frames, readMp4Tags, tagText } from "./audioTags";
import {
  aiff,
  atom,
  be32,
  chunk,
  concat,
  id3,
  latin1,
  le32,
  m4a,
  mp4FreeItem,
  mp4Item,
  rf64,
  synchsafe,
  textBody,
  unsynchronise,
  utf16,
  utf8,
  wave,
} from "./testAudio";

const comm = (description: string, text: string) => concat([1], "eng", utf16(description), [0, 0], utf16(text));

describe("readId3Frames", () => {
  it("reads a 2.3 tag: encodings, COMM after its description, TXXX, groups and whole-tag unsynchronisation", () => {
    const tag = id3(
      3,
      [
        { id: "TIT2", body: textBody("Caf\u00e9 \u00ff Noir") },
        { id: "TCOM", body: textBody("J\u00f6rg Sm\u00eft", 1) },
        { id: "TPUB", body: textBody("North Songs", 2) },
        { id: "COMM", body: comm("Short", "Cue for the opening") },
        { id: "TXXX", body: concat([0], "CATALOG", [0], "NS-101") },
        { id: "TPE1", body: concat([7], textBody("Grouped Artist", 1)), flags: 0x20 },
        { id: "TALB", body: concat([0, 0, 0, 9], textBody("Compressed")), flags: 0x80 },
      ],
      { unsync: true, extended: true },
    );
    const frames = readId3Frames(tag);
    expect(Object.fromEntries(frames)).toEqual({
      TIT2: ["Caf\u00e9 \u00ff Noir"],
      TCOM: ["J\u00f6rg Sm\u00eft"],
      TPUB: ["North Songs"],
      COMM: ["Cue for the opening"],
      TXXX: ["CATALOG=NS-101"],
      TPE1: ["Grouped Artist"],
    });
  });

  it("reads a 2.4 tag: synchsafe sizes, frame flags and unsynchronisation, multiple values", () => {
    const long = "A".repeat(300) + "\u00ff";
    const text = textBody(long);
    const tag = id3(
      4,
      [
        // A data length indicator, then the text stored unsynchronised: both flagged on the frame.
        { id: "TIT2", body: concat(synchsafe(text.length), unsynchronise(text)), flags: 0x03 },
        { id: "TCOM", body: concat([3], utf8("Ann Lee\u0000Bo Park\u0000")) },
        { id: "TPE1", body: concat([7], textBody("Grouped")), flags: 0x40 },
        { id: "TALB", body: textBody("Squeezed"), flags: 0x08 },
        { id: "TXXX", body: concat([3], utf8("no description here")) },
      ],
      { extended: true },
    );
    expect(Object.fromEntries(readId3Frames(tag))).toEqual({
      TIT2: [long],
      TCOM: ["Ann Lee / Bo Park"],
      TPE1: ["Grouped"],
      TXXX: ["no description here"],
    });
  });

  it("undoes 2.4 unsynchronisation flagged for the whole tag", () => {
    const tag = id3(4, [{ id: "TIT2", body: textBody("\u00ff\u00ffend") }], { unsync: true });
    expect(readId3Frames(tag).get("TIT2")).toEqual(["\u00ff\u00ffend"]);
  });

  it("maps 2.2 frame ids to their later names", () => {
    const tag = id3(2, [
      { id: "TT2", body: textBody("Old Song") },
      { id: "TCM", body: textBody("Old Writer") },
      { id: "COM", body: concat([0], "eng", [0], "said") },
    ]);
    expect(Object.fromEntries(readId3Frames(tag))).toEqual({
      TIT2: ["Old Song"],
      TCOM: ["Old Writer"],
      COMM: ["said"],
    });
  });

  it("stops at a bad frame id and at the tag's end, keeping what came before", () => {
    const good = id3(3, [
      { id: "TIT2", body: textBody("Kept") },
      { id: "tcom", body: textBody("lower-case id") },
    ]);
    expect(Object.fromEntries(readId3Frames(good))).toEqual({ TIT2: ["Kept"] });
    const overlong = concat("ID3", [3, 0, 0], [0, 0, 0, 30], "TIT2", be32(1_000_000), [0, 0, 0], "Cut off");
    expect(readId3Frames(overlong).get("TIT2")).toEqual(["Cut off"]);
    expect(readId3Frames(concat("ID3", [5, 0, 0], [0, 0, 0, 0])).size).toBe(0);
  });
});

describe("tagText", () => {
  it("drops trailing NULs, turns inner ones into separators and collapses spaces", () => {
    expect(tagText("  A\u0000B\u0000\u0000 C \u0000\u0000")).toBe("A / B / C");
  });
});

describe("readAudioTags", () => {
  it("prefers iXML in a WAV, then embedded ID3, then INFO and bext", () => {
    const ixml =
      "<BWFXML><SONGTITLE>Night &amp; Day</SONGTITLE><COMPOSER>Ann Lee</COMPOSER><NOTES>Mix 2</NOTES></BWFXML>";
    const info = concat(
      "INFO",
      chunk("INAM", latin1("Info Title\0")),
      chunk("IART", latin1("Info Artist\0")),
      chunk("ICMT", latin1("From INFO")),
    );
    const file = wave([
      chunk("fmt ", new Uint8Array(16)),
      chunk("LIST", info),
      chunk(
        "id3 ",
        id3(3, [
          { id: "TIT2", body: textBody("ID3 Title") },
          { id: "TPUB", body: textBody("ID3 Publisher") },
        ]),
      ),
      chunk("iXML", utf8(ixml)),
      chunk("bext", concat(latin1("Broadcast description"), new Uint8Array(300))),
      chunk("data", new Uint8Array(11)),
    ]);
    expect(readAudioTags(file)).toEqual({
      title: "Night & Day",
      composer: "Ann Lee",
      publisher: "ID3 Publisher",
      artist: "Info Artist",
      notes: ["Mix 2", "From INFO", "Broadcast description"],
    });
  });

  it("takes INAM from a WAV with only INFO tags", () => {
    const file = wave([
      chunk("LIST", concat("INFO", chunk("INAM", latin1("Only Info")), chunk("ICOP", latin1("(c) 2024")))),
    ]);
    expect(readAudioTags(file)).toEqual({ title: "Only Info", copyright: "(c) 2024", notes: [] });
  });

  it("reads an RF64 whose chunks follow the audio, by the size its ds64 chunk gives", () => {
    const file = rf64([chunk("fmt ", new Uint8Array(16))], new Uint8Array(1001).fill(0xff), [
      chunk("iXML", utf8("<BWFXML><TRACKTITLE>After Audio</TRACKTITLE></BWFXML>")),
    ]);
    expect(readAudioTags(file).title).toBe("After Audio");
  });

  it("reads AIFF chunks and an embedded ID3 tag in chunk order", () => {
    const file = aiff([
      chunk("COMM", new Uint8Array(18), false),
      chunk(
        "ID3 ",
        id3(4, [
          { id: "TIT2", body: textBody("From ID3", 3) },
          { id: "TCOM", body: textBody("Bo Park") },
        ]),
        false,
      ),
      chunk("NAME", latin1("From NAME"), false),
      chunk("AUTH", latin1("Aiff Author"), false),
      chunk("ANNO", latin1("An annotation"), false),
    ]);
    expect(readAudioTags(file)).toEqual({
      title: "From ID3",
      composer: "Bo Park",
      artist: "Aiff Author",
      notes: ["An annotation"],
    });
  });

  it("reads an M4A atom tree, with a free-form item named publisher", () => {
    const file = m4a([
      mp4Item("\u00a9nam", "Harbour Lights"),
      mp4Item("\u00a9ART", "The Tides"),
      mp4Item("\u00a9wrt", "Cy Moss"),
      mp4Item("aART", "Various"),
      mp4FreeItem("publisher", "Harbour Music"),
      mp4FreeItem("ISRC", "GBAAA2400001"),
      mp4Item("\u00a9cmt", "Radio edit"),
    ]);
    expect(Object.fromEntries(readMp4Tags(file))).toMatchObject({
      "\u00a9nam": "Harbour Lights",
      publisher: "Harbour Music",
    });
    expect(readAudioTags(file)).toEqual({
      title: "Harbour Lights",
      artist: "The Tides",
      composer: "Cy Moss",
      albumArtist: "Various",
      publisher: "Harbour Music",
      isrc: "GBAAA2400001",
      notes: ["Radio edit"],
    });
  });

  it("walks IFF chunks with odd sizes padded and sizes past the end cut", () => {
    const b = concat("HEAD1234", chunk("ab c", latin1("xyz")), "next", le32(100), "short");
    expect(iffChunks(b, true, 8).map((c) => [c.id, c.body.length])).toEqual([
      ["ab c", 3],
      ["next", 5],
    ]);
  });
});

// A small deterministic generator, so any failure is reproducible.
function random(seed: number) {
  return () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x80000000;
  };
}

describe("hostile and truncated files", () => {
  const samples = [
    id3(
      3,
      [
        { id: "TIT2", body: textBody("Title") },
        { id: "COMM", body: comm("d", "t") },
      ],
      { unsync: true },
    ),
    id3(4, [{ id: "TIT2", body: concat([0, 0, 0, 5], textBody("Title")), flags: 0x01 }], { extended: true }),
    wave([
      chunk("iXML", utf8("<A><SONGTITLE>x</SONGTITLE></A>")),
      chunk("LIST", concat("INFO", chunk("INAM", latin1("y")))),
    ]),
    rf64([], new Uint8Array(8), [chunk("id3 ", id3(2, [{ id: "TT2", body: textBody("z") }]))]),
    aiff([chunk("NAME", latin1("n"), false), chunk("ID3 ", id3(3, [{ id: "TIT2", body: textBody("t") }]), false)]),
    m4a([mp4Item("\u00a9nam", "m"), mp4FreeItem("publisher", "p")]),
  ];

  it("reads every truncation of every sample without throwing", () => {
    for (const sample of samples) {
      for (let n = 0; n <= sample.length; n++) {
        const cut = sample.subarray(0, n);
        expect(() => readAudioTags(cut)).not.toThrow();
        expect(() => readAudioFile("cut", cut)).not.toThrow();
      }
    }
  });

  it("survives random damage to every sample", () => {
    const next = random(7);
    for (const sample of samples) {
      for (let round = 0; round < 300; round++) {
        const b = sample.slice();
        for (let k = 0; k < 1 + Math.floor(next() * 6); k++)
          b[Math.floor(next() * b.length)] = Math.floor(next() * 256);
        expect(() => readAudioFile("damaged", b)).not.toThrow();
      }
    }
  });

  it("ends quickly on sizes that point past the end, zero sizes and deep or looping atom trees", () => {
    const t0 = performance.now();
    // An atom whose size is 0 runs to the end of its parent; one smaller than its header ends the walk.
    const zero = concat(atom("ftyp", "M4A "), be32(0), "moov", be32(0), "udta", be32(4), "meta");
    expect(readAudioTags(zero).notes).toEqual([]);
    // A hundred thousand moov atoms nested inside each other.
    const depth = 100_000;
    const nested = new Uint8Array(16 + depth * 8);
    nested.set(atom("ftyp", "M4A "), 0);
    for (let i = 0; i < depth; i++) nested.set(concat(be32(nested.length - 16 - i * 8), "moov"), 16 + i * 8);
    expect(readAudioTags(nested).title).toBeUndefined();
    // A 64-bit size far past the end, and IFF and ID3 sizes of all ones.
    expect(readMp4Tags(concat(atom("ftyp", "M4A "), be32(1), "moov", [0xff, 0, 0, 0, 0, 0, 0, 0]))).toEqual(new Map());
    expect(
      readAudioTags(concat("RIFF", [0xff, 0xff, 0xff, 0xff], "WAVE", "iXML", [0xff, 0xff, 0xff, 0xff], "<A>")).title,
    ).toBeUndefined();
    expect(
      readAudioTags(concat("ID3", [4, 0, 0], [0x7f, 0x7f, 0x7f, 0x7f], "TIT2", [0x7f, 0x7f, 0x7f, 0x7f, 0, 0])).title,
    ).toBeUndefined();
    // Thousands of empty frames and chunks.
    const empties = Array.from({ length: 1600 }, () => concat("TIT2", [0, 0, 0, 0, 0, 0]));
    expect(readId3Frames(concat("ID3", [3, 0, 0], synchsafe(16000), ...empties)).size).toBe(0);
    expect(performance.now() - t0).toBeLessThan(2000);
  });
});

describe("isAudioFile", () => {
  it.each<[string, Uint8Array, boolean]>([
    ["song.mp3", latin1("%PDF-1.7 ..."), false],
    ["take.bin", concat("RIFF", le32(4), "WAVE"), true],
    ["take.wav", concat("RF64", le32(4), "WAVE"), true],
    ["sound", concat("FORM", be32(4), "AIFC"), true],
    ["x.dat", id3(3, []), true],
    ["frame.mp3", Uint8Array.from([0xff, 0xfb, 0x90, 0x00]), true],
    ["frame.bin", Uint8Array.from([0xff, 0xfb, 0x90, 0x00]), false],
    ["movie.mp4", concat(be32(20), "ftypisom"), false],
    ["track.M4A", concat(be32(20), "ftypM4A "), true],
    ["odd.aiff", latin1("junk"), true],
    ["empty.wav", new Uint8Array(0), false],
    ["notes.txt", latin1("hello"), false],
  ])("%s", (name, bytes, want) => {
    expect(isAudioFile(name, bytes)).toBe(want);
  });
});

describe("readAudioFile", () => {
  const mp3 = (frames: [string, string][]) =>
    id3(
      3,
      frames.map(([id, text]) => ({ id, body: textBody(text) })),
    );

  it("tells sound effects and untagged files", () => {
    expect(
      readAudioFile(
        "a.mp3",
        mp3([
          ["TIT2", "Door Slam"],
          ["TALB", "Big Soundeffects Vol 2"],
        ]),
      ).kind,
    ).toBe("sound effect");
    expect(
      readAudioFile(
        "b.mp3",
        mp3([
          ["TIT2", "Door Slam"],
          ["TPE1", "SFX"],
        ]),
      ).kind,
    ).toBe("sound effect");
    expect(readAudioFile("c.mp3", mp3([["TCOM", "Ann Lee"]]))).toEqual({ tab: "c.mp3", kind: "untagged audio" });
  });

  it("turns the tags into one library cue with its parties", () => {
    const noted = id3(3, [
      { id: "TIT2", body: textBody("RISING TIDE - 30 sec") },
      { id: "TCOM", body: textBody("ANN LEE (ASCAP) 50% / Bo McKay [PRS] 50%; unknown") },
      { id: "TPUB", body: textBody("Publisher: Extreme Music (BMI)") },
      { id: "TPE1", body: textBody("Ann Lee & Bo McKay") },
      { id: "TSRC", body: textBody("GBAAA2400002") },
      { id: "TIT3", body: textBody("Stem: drums only") },
      { id: "TXXX", body: concat([0], "US Sub Pub: Harbour (ASCAP)") },
      { id: "TIT1", body: textBody("Underscore, 30 sec") },
    ]);
    expect(readAudioFile("rising.mp3", noted)).toEqual({
      tab: "rising.mp3",
      kind: "audio",
      stem: true,
      read: {
        library: "Extreme Music",
        skipped: [],
        cues: [
          {
            row: 0,
            title: "Rising Tide",
            origin: "library",
            isrc: "GBAAA2400002",
            parties: [
              { role: "composer", name: "Ann Lee", society: "ASCAP" },
              { role: "composer", name: "Bo McKay", society: "PRS" },
              { role: "publisher", name: "Extreme Music", society: "BMI" },
              { role: "sub-publisher", name: "Harbour", society: "ASCAP" },
            ],
          },
        ],
      },
    });
  });

  it("keeps an artist who is not just the composers, and cuts a trailing 'by' album", () => {
    const v = readAudioFile(
      "s.mp3",
      mp3([
        ["TIT2", "Blue by Night Sessions"],
        ["TALB", "Night Sessions"],
        ["TCOM", "Ann Lee"],
        ["TPE1", "THE HARBOUR BAND (LIVE)"],
      ]),
    );
    expect(v.kind === "audio" && v.read.cues[0]).toMatchObject({ title: "Blue", artist: "The Harbour Band" });
  });
});

describe("partiesFrom and capitaliseCaps", () => {
  it("reads societies, drops percentages and empty names", () => {
    expect(partiesFrom("Original Pub: Tide Songs (Public Domain), N/A, Sea Works [sesac] 25 %", "publisher")).toEqual([
      { role: "publisher", name: "Tide Songs", society: "PD" },
      { role: "publisher", name: "Sea Works", society: "SESAC" },
    ]);
  });

  it.each<[string, string]>([
    ["THE SOUND OF THE SEA", "The Sound of the Sea"],
    ["ROCKY II AND VI", "Rocky II and Vi"],
    ["MCDONALD'S FARM", "McDonald's Farm"],
    ["LOVE (IN THE DARK) - THE END", "Love (In the Dark) - The End"],
    ["Already Mixed", "Already Mixed"],
    ["A", "A"],
  ])("%j -> %j", (text, want) => {
    expect(capitaliseCaps(text)).toBe(want);
  });
});
