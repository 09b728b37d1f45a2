import type { Block } from "../model";
import { parseDelimited } from "./delimitedText";
import {
  gridBlocks,
  headerKey,
  isCreditsSheet,
  parseCreditsGrid,
  previewCreditsSheet,
  sectionToBlocks,
  type CreditsSheetSection,
  type SheetCreditRow,
} from "./creditsGrid";

const headings = (grid: string[][]) => parseCreditsGrid(grid).sections.map((s) => s.heading);
const names = (grid: string[][]) => parseCreditsGrid(grid).sections.map((s) => s.rows.map((r) => r.name));

test.each([
  ["Job Title", "role"],
  ["  Department ", "block_name"],
  ["type — do not edit", "type"],
  ["Full Name", "name"],
  ["Credited To - as billed", "name"],
  ["song_title", "song_title"],
])("header %s reads as %s", (cell, key) => {
  expect(headerKey(cell)).toBe(key);
});

describe("parseCreditsGrid", () => {
  test("a header Department, Position, Person is found by its aliases; sections are the departments", () => {
    const grid = [
      ["Crew list"],
      ["Department", "Position", "Person"],
      ["CAMERA", "Director of Photography", "Jane Smith"],
      ["CAMERA", "Gaffer", "Al Grey"],
      ["SOUND", "Mixer", "Bo Li"],
    ];
    const { sections } = parseCreditsGrid(grid);
    expect(sections.map((s) => [s.heading, s.rows.map((r) => `${r.role}/${r.name}`)])).toEqual([
      ["CAMERA", ["Director of Photography/Jane Smith", "Gaffer/Al Grey"]],
      ["SOUND", ["Mixer/Bo Li"]],
    ]);
  });

  test("a header past the tenth row is not found: column 0 is the section, leading rows skipped to a plausible one", () => {
    const grid = [
      ["FILM CREDITS — HOW TO USE THIS SHEET"],
      ["Type each department in the first column; blocks are for sections", "x"],
      ...Array.from({ length: 9 }, () => ["", ""]),
      ["Department", "Name"],
      ["CAMERA", "Jane Smith"],
      ["", "Al Grey"],
      ["SOUND", "Bo Li"],
    ];
    // The header row itself is read as data: "Department" is a plausible section name.
    expect(headings(grid)).toEqual(["Department", "CAMERA", "SOUND"]);
    expect(names(grid)).toEqual([["Name"], ["Jane Smith", "Al Grey"], ["Bo Li"]]);
  });

  test("a returned workbook: moved rows keep their new place, new rows join, a new name starts a section", () => {
    const grid = [
      ["block_name", "role", "name", "type", "block_id", "row_id"],
      ["CAMERA", "", "", "pairs", "b1", ""],
      ["CAMERA", "DP", "Jane", "pairs", "b1", "r1"],
      ["LIGHTING", "", "", "pairs", "b2", ""],
      ["LIGHTING", "Gaffer", "Al", "pairs", "b2", "r2"],
      ["CAMERA", "Operator", "Moved", "pairs", "b1", "r3"], // moved from CAMERA under LIGHTING
      ["LIGHTING", "Best Boy", "New", "", "", ""], // typed without ids
      ["GRIP", "Key Grip", "Kim", "", "", ""],
    ];
    const { hasIds, sections } = parseCreditsGrid(grid);
    expect(hasIds).toBe(true);
    expect(sections.map((s) => [s.blockId, s.heading, s.rows.map((r) => r.name)])).toEqual([
      ["b1", "CAMERA", ["Jane"]],
      ["b2", "LIGHTING", ["Al", "Moved", "New"]],
      ["", "GRIP", ["Kim"]],
    ]);
    expect(isCreditsSheet(grid)).toBe(true);
  });

  test("+card in the type cell plays the blocks as cards", () => {
    const grid = [
      ["block_name", "role", "name", "blurb", "type", "block_id", "row_id"],
      ["Directed by", "", "", "", "card+card", "b1", ""],
      ["Directed by", "", "Jane Doe", "", "card+card", "b1", "r1"],
      ["MAIN CAST", "", "", "", "pairs+CARD", "b2", ""],
      ["MAIN CAST", "Ann", "Ann Lee", "", "pairs+card", "b2", "r2"],
    ];
    const blocks = gridBlocks(grid);
    expect(blocks.map((b) => [b.type, b.card !== undefined])).toEqual([
      ["card", true],
      ["pairs", true],
    ]);
    expect(blocks[0]).toMatchObject({ label: "Directed by", heading: "", lines: ["Jane Doe"], spaceBefore: 180 });
  });

  test("marker layout: headings, credits with tails, blurbs, card page styles and breaks", () => {
    const grid = [
      ["@head", "@body", "@tail", "@content style", "@page style"],
      ["", "PRODUCTION", "", "heading", ""],
      ["Producer", "Jo {{first}}  Bloggs", "", "credit", ""],
      ["Line Producer", "Sam", "Smith", "", ""],
      ["", "Filmed on location in Malta.", "", "blurb", ""],
      ["", "", "", "", ""],
      ["", "Thanks to all.", "", "", ""],
      ["", "© 2026 Films", "", "", "card"],
      ["Editor", "Pat", "", "credit", ""],
    ];
    const { sections } = parseCreditsGrid(grid);
    expect(
      sections.map((s) => [s.heading, s.type, s.card, s.rows.map((r) => r.blurb || `${r.role}:${r.name}`)]),
    ).toEqual([
      ["PRODUCTION", "", false, ["Producer:Jo Bloggs", "Line Producer:Sam Smith"]],
      ["", "text", false, ["Filmed on location in Malta."]],
      ["", "text", false, ["Thanks to all."]],
      ["", "card", true, ["© 2026 Films"]],
      ["", "", false, ["Editor:Pat"]],
    ]);
  });
});

describe("sectionToBlocks", () => {
  type Fields = Partial<SheetCreditRow>;
  const row = (f: Fields): SheetCreditRow => ({
    rowId: "",
    role: "",
    name: "",
    title: "",
    writtenBy: "",
    performedBy: "",
    publishedBy: "",
    courtesyOf: "",
    licensedBy: "",
    details: "",
    blurb: "",
    ...f,
  });
  const section = (type: CreditsSheetSection["type"], heading: string, rows: Fields[]): CreditsSheetSection => ({
    blockId: "",
    type,
    heading,
    card: false,
    rows: rows.map(row),
  });
  const shape = (blocks: Block[]) =>
    blocks.map((b) => ({
      type: b.type,
      heading: b.heading,
      ...("label" in b ? { label: b.label } : {}),
      ...("lines" in b ? { lines: b.lines } : {}),
    }));

  test.each<[string, CreditsSheetSection, object[]]>([
    ["a text section of only empty lines makes no block", section("text", "NOTES", [{ blurb: "" }, { name: "" }]), []],
    [
      "a text section takes blurbs, else names, without heading",
      section("text", "NOTES", [{ blurb: "One" }, { name: "Two" }, {}]),
      [{ type: "text", heading: "", lines: ["One", "Two"] }],
    ],
    [
      "untyped blurbs make a card that keeps its heading",
      section("", "LEGAL", [{ blurb: "© 2026" }]),
      [{ type: "card", heading: "LEGAL", label: "", lines: ["© 2026"] }],
    ],
    [
      "a typed LEGAL card gets neither label nor heading",
      section("card", "LEGAL", [{ blurb: "© 2026" }, { blurb: "" }]),
      [{ type: "card", heading: "", label: "", lines: ["© 2026", ""] }],
    ],
    [
      "a typed card with names is labelled",
      section("card", "Produced by", [{ name: "Jo" }]),
      [{ type: "card", heading: "", label: "Produced by", lines: ["Jo"] }],
    ],
    [
      "untyped rows without roles make a names block",
      section("", "THANKS", [{ name: "Jo" }]),
      [{ type: "names", heading: "THANKS" }],
    ],
    [
      "untyped songs and credits make a song block then a pairs block",
      section("", "MUSIC", [
        { title: "Tune", writtenBy: "Al" },
        { role: "Composer", name: "Bo" },
      ]),
      [
        { type: "song", heading: "MUSIC" },
        { type: "pairs", heading: "MUSIC" },
      ],
    ],
    ["a logo section makes nothing", section("logo", "LOGOS", [{ name: "Acme" }]), []],
  ])("%s", (_, sec, expected) => {
    expect(shape(sectionToBlocks(sec))).toEqual(expected);
  });

  test("song rows keep only the credit fields they have; the card mark plays every block as a card", () => {
    const sec = { ...section("song", "SONGS", [{ title: "Tune", writtenBy: "Al", licensedBy: "Label" }]), card: true };
    const [song] = sectionToBlocks(sec);
    expect(song.type === "song" && song.rows[0]).toMatchObject({
      title: "Tune",
      writtenBy: "Al",
      performedBy: "",
      licensedBy: "Label",
    });
    expect(song.type === "song" && "courtesyOf" in song.rows[0]).toBe(false);
    expect(song.card).toEqual({});
  });
});

test("preview: samples, counts and the no-roles warning", () => {
  const grid = [["Section", "Who", "Phone"], ...Array.from({ length: 5 }, (_, i) => ["CREW", `Person ${i}`, "555"])];
  const preview = previewCreditsSheet(grid);
  // "Section" and "Who" are not known columns: no header; column 1 is the name.
  expect(preview.sections.map((s) => [s.heading, s.type, s.count, s.samples])).toEqual([
    ["Section", "names", 1, ["Who"]],
    ["CREW", "names", 5, ["Person 0", "Person 1", "Person 2"]],
  ]);
  expect(preview.counts).toEqual({ names: 2 });
  expect(preview.warning).toMatch(
    /^This sheet has 6 rows with two or more filled columns, but no roles were recognized/,
  );
  const long = previewCreditsSheet([
    ["block_name", "name", "type"],
    ["NOTE", "x".repeat(80), "text"],
  ]);
  expect(long.sections[0].samples[0]).toBe(`${"x".repeat(69)}…`);
  expect(long.warning).toBeNull();
});

test.each([
  ["three fields, the middle quoted with doubled quotes", 'a,"say ""hi"", then",c', [["a", 'say "hi", then', "c"]]],
  ["CRLF and lone CR end lines; one trailing empty line dropped", "a,b\r\nc\rd\n", [["a", "b"], ["c"], ["d"]]],
  ["one tab anywhere makes the whole text tab-separated", "a,b\tc\nd,e", [["a,b", "c"], ["d,e"]]],
  ["empty cells stay", "a,,b,", [["a", "", "b", ""]]],
])("parseDelimited: %s", (_, text, grid) => {
  expect(parseDelimited(text)).toEqual(grid);
});
