import { describe, expect, test } from "vitest";
import { blankRoll, newDefaultRollConfig, type Block, type CardBlock, type PairsBlock, type Roll } from "../model/roll";
import type { Finding } from "./finding";
import { lintRoll } from "./lint";
import { blockSlot, creditOrderTemplate, longestOrderedRun } from "./order";
import { isSourceCredit, isTelevisionRoll, writingCredits, writingForm } from "./writing";

let n = 0;
const id = (p: string) => `${p}${++n}`;

function pairs(heading: string, rows: [string, string][], more: Partial<PairsBlock> = {}): PairsBlock {
  return {
    id: id("b"),
    type: "pairs",
    heading,
    rows: rows.map(([role, name]) => ({ id: id("r"), role, name })),
    ...more,
  };
}

function card(label: string, lines: string[], more: Partial<CardBlock> = {}): CardBlock {
  return { id: id("b"), type: "card", heading: "", label, lines, ...more };
}

function roll(blocks: Block[], patch: Partial<Roll> = {}): Roll {
  return { ...blankRoll(newDefaultRollConfig()), blocks, ...patch };
}

const of = (fs: Finding[], prefix: string) => fs.filter((f) => f.rule.startsWith(prefix));

test.each<[string, boolean, string | null]>([
  ["Written by", true, "written by"],
  ["  SCREENPLAY   BY ", true, "screenplay by"],
  ["Story by", true, "story by"],
  ["Screen Story by", true, "screen story by"],
  ["Teleplay by", true, "teleplay by"],
  ["Television Story by", true, "television story by"],
  ["Adaptation by", true, "adaptation by"],
  ["Narration Written by", true, "narration written by"],
  ["Based on Characters Created by", true, "based on characters created by"],
  ["Additional Literary Material", true, "additional literary material"],
  ["Written and Directed by", true, "written by"],
  ["Written, and Directed by", true, "written by"],
  ["Written & Directed by", true, "written by"],
  ["Written for the Screen and Directed by", true, "screenplay by"],
  ["Written for the Screen by", true, null],
  ["Scenario by", true, null],
  ["Screenplay and Story by", true, null],
  ["Written and Produced by", true, null],
  ["Music Written by", false, null],
  ["Lyrics Written by", false, null],
  ["Theme Written by", false, null],
  ["Story Performed by", false, null],
  ["Based on the novel “Wild Water” by", false, null],
  ["And the Story by", false, null],
  ["Story Editor", false, null],
  ["Directed by", false, null],
])("writing form of %j", (label, writing, form) => {
  expect(writingForm(label)).toEqual({ writing, form });
});

test.each([
  ['Based on the novel "The Long Road Home" by', true],
  ["From the memoir by", false],
  ["from the book by", true],
  ["Based on a True Story by", false],
  ["Based on Characters Created by", false],
  ["Based on the book. Written by", false],
])("source credit %j is %s", (text, source) => {
  expect(isSourceCredit(text)).toBe(source);
});

describe("credit order", () => {
  const feature = creditOrderTemplate("feature")!;
  const slotOf = (b: Block) => (blockSlot(feature, b) >= 0 ? feature.slots[blockSlot(feature, b)].id : null);

  test.each<[Block, string | null]>([
    [pairs("CAMERA DEPARTMENT", []), "camera"],
    [pairs("CAST", []), "cast"],
    [pairs("CASTING", []), "casting"],
    [pairs("STUNTS", []), "stunts"],
    [pairs("POST PRODUCTION", []), "post"],
    [pairs("PRODUCTION", []), "dga"],
    [pairs("", [["Key 2nd AD", "A"]]), "dga"],
    [pairs("PRODUCTION OFFICE", []), "office"],
    [pairs("", [["Post Production Coordinator", "A"]]), "post"],
    [pairs("SET DRESSING", []), "set-dec"],
    [pairs("ELECTRICAL", []), "grip"],
    [pairs("ORCHESTRATORS", []), "music"],
    [card("Directed by", ["A"]), "director"],
    [card("Director", ["A"]), "director"],
    [card("Screenplay by", ["A"]), "writer"],
    [card("Edited by", ["A"]), "head"],
    [card("", ["© 2025 Orvane Films. All rights reserved."]), "legal"],
    [pairs("THE PEOPLE WHO MADE THIS FILM POSSIBLE AND ALL THEIR FRIENDS", [["Camera Operator", "A"]]), null],
    [pairs("THE PEOPLE WHO MADE THIS FILM POSSIBLE AND ALL THEIR FRIENDS", [["©", "A"]]), "legal"],
    [pairs("PEOPLE", [["Camera Operator", "A"]]), "camera"],
    [{ id: "t", type: "text", heading: "", lines: ["x".repeat(61) + " camera"] }, null],
    [{ id: "t", type: "text", heading: "", lines: ["x".repeat(61) + " copyright"] }, "legal"],
    [pairs("MYSTERY", []), null],
  ])("%#: slot of %j", (block, slot) => {
    expect(slotOf(block)).toBe(slot);
  });

  test("the longest non-decreasing run keeps equal ranks and ends last", () => {
    expect(longestOrderedRun([5, 8, 1])).toEqual([0, 1]);
    expect(longestOrderedRun([3, 3, 1, 3])).toEqual([0, 1, 3]);
    expect(longestOrderedRun([2, 1])).toEqual([1]);
    expect(longestOrderedRun([])).toEqual([]);
  });

  const order = (blocks: Block[]) => of(lintRoll(roll(blocks, { creditOrder: "feature" })), "order-template");
  test("Cast, Camera, then Directed by: one finding on the director's block", () => {
    const director = card("Directed by", ["Ann Lee"]);
    const found = order([pairs("CAST", [["Mo", "Al Pine"]]), pairs("CAMERA", [["Gaffer", "Jo Dean"]]), director]);
    expect(found).toHaveLength(1);
    expect(found[0]).toMatchObject({
      blockId: director.id,
      severity: "info",
      message: "In a theatrical feature roll, Directed by usually comes somewhere other than after Camera.",
      ask: "This credit is out of the usual order.",
      source: "Conventional feature order (2,350 films, checked against 88 in 2026)",
    });
  });

  test("Directed by, Cast, Camera gives none; two slotted blocks never give one; no template none", () => {
    expect(
      order([card("Directed by", ["Ann Lee"]), pairs("CAST", [["Mo", "Al"]]), pairs("CAMERA", [["Op", "Jo"]])]),
    ).toEqual([]);
    expect(order([pairs("CAMERA", [["Op", "Jo"]]), card("Directed by", ["Ann Lee"])])).toEqual([]);
    const blocks = [pairs("CAMERA", [["Op", "Jo"]]), pairs("CAST", []), card("Directed by", ["Ann"])];
    expect(of(lintRoll(roll(blocks)), "order-template")).toEqual([]);
  });

  test("a block before the whole run is outside the order", () => {
    const found = order([pairs("CAMERA", []), pairs("CAST", []), pairs("STUNTS", []), pairs("ART", [])]);
    expect(found.map((f) => f.message)).toEqual(["Camera is outside the usual theatrical feature order."]);
    expect(creditOrderTemplate("feature-cast-first")).toBe(creditOrderTemplate("feature"));
  });
});

describe("the DGA card", () => {
  const dga = (blocks: Block[], patch: Partial<Roll> = {}) =>
    of(lintRoll(roll([card("Directed by", ["Ann Lee"]), ...blocks], patch)), "dga-").filter((f) =>
      /^dga-(ad|associate)/.test(f.rule),
    );

  test("UPM, First AD and Second AD on one card with four names", () => {
    const b = pairs(
      "",
      [
        ["Unit Production Manager", "Al Pine"],
        ["First Assistant Director", "Bo Dean"],
        ["Second Assistant Director", "Cy Moss"],
        ["", "Di Holt"],
      ],
      { card: {} },
    );
    expect(dga([b]).map((f) => [f.rule, f.message, f.source])).toEqual([
      [
        "dga-ad-card",
        "It can hold three names. This one holds 4: Unit Production Manager (Al Pine); First Assistant Director (Bo Dean); Second Assistant Director (Cy Moss, Di Holt).",
        "DGA Basic Agreement 2023, §13-209",
      ],
    ]);
  });

  test("out of order, something between, something sharing the card", () => {
    const crawl = pairs("PRODUCTION", [
      ["First AD", "Bo Dean"],
      ["UPM", "Al Pine"],
      ["Caterer", "Ed Ray"],
      ["2nd AD", "Cy Moss"],
    ]);
    expect(dga([crawl]).map((f) => [f.rule, f.message])).toEqual([
      [
        "dga-ad-order",
        'It should read Unit Production Manager, First Assistant Director, then Second Assistant Director. Here "UPM" comes after "First AD".',
      ],
      [
        "dga-ad-card",
        'The UPM and the assistant directors get a card of their own, or the same in a crawl. "Caterer" is between them.',
      ],
    ]);
    const shared = pairs(
      "",
      [
        ["UPM", "Al Pine"],
        ["First AD", "Bo Dean"],
        ["Caterer", "Ed Ray"],
      ],
      { card: {} },
    );
    expect(dga([shared]).map((f) => f.message)).toEqual([
      'It belongs to the UPM and the assistant directors alone. "Caterer" is on it.',
    ]);
  });

  test("an Associate Director outside second unit makes the show multi-camera", () => {
    const b = pairs("PRODUCTION", [
      ["UPM", "Al Pine"],
      ["Assoc. Director", "Bo Dean"],
      ["First AD", "Cy Moss"],
    ]);
    const found = dga([b]);
    expect(found.map((f) => [f.rule, f.message])).toEqual([
      ["dga-associate-director", 'On a multi-camera show this credit reads "Associate Director".'],
    ]);
    expect(found[0].source).toBe("DGA Basic Agreement 2023, §24-406");
    const second = pairs("SECOND UNIT", [["Associate Director", "Bo Dean"]]);
    expect(
      dga([
        pairs("PRODUCTION", [
          ["UPM", "Al"],
          ["First AD", "Cy"],
        ]),
        second,
      ]),
    ).toEqual([]);
  });

  test("switched off with the roll's dga false", () => {
    const b = pairs("PRODUCTION", [
      ["First AD", "Bo Dean"],
      ["UPM", "Al Pine"],
    ]);
    expect(dga([b])).toHaveLength(1);
    expect(dga([b], { dga: false })).toEqual([]);
  });
});

describe("the director's credit", () => {
  const director = (blocks: Block[], patch: Partial<Roll> = {}) =>
    of(lintRoll(roll(blocks, patch)), "dga-").filter((f) =>
      /^dga-(director$|director-form|director-card|size)/.test(f.rule),
    );

  test.each<[string, Block[], Partial<Roll>, string[]]>([
    ["A Film Directed by is the director's credit", [card("A Film Directed by", ["Ann Lee"])], {}, []],
    ["a card labelled Director needs the form", [card("Director", ["Ann Lee"])], {}, ["dga-director-form"]],
    ["Second Unit Directed by is not it", [card("Second Unit Directed by", ["Ann Lee"])], {}, ["dga-director"]],
    ["not first", [pairs("CAST", [["Mo", "Al"]]), card("Directed by", ["Ann"])], {}, ["dga-director"]],
    [
      "not first with opening credits",
      [pairs("CAST", [["Mo", "Al"]]), card("Directed by", ["Ann"])],
      { openingCredits: "start" },
      [],
    ],
    ["none with opening credits", [pairs("CAST", [["Mo", "Al"]])], { openingCredits: "start" }, []],
    [
      "sharing its block",
      [
        pairs("", [
          ["Directed by", "Ann"],
          ["Produced by", "Bo"],
        ]),
      ],
      {},
      ["dga-director-card"],
    ],
    ["in a second unit section", [pairs("SECOND UNIT", [["Directed by", "Ann"]])], {}, ["dga-director"]],
  ])("%s", (_name, blocks, patch, rules) => {
    expect(director(blocks, patch).map((f) => f.rule)).toEqual(rules);
  });

  test("no director at all is a warning without a block, and Directed by must be half the name", () => {
    const [missing] = director([pairs("CAST", [["Mo", "Al"]])]);
    expect(missing).toMatchObject({
      severity: "warning",
      message: 'On a DGA production the director is credited "Directed by" (§8-102).',
    });
    expect(missing.blockId).toBeUndefined();
    const r = roll([card("Directed by", ["Ann Lee"])]);
    const small = { ...r, styles: { ...r.styles, cardLabel: { ...r.styles.cardLabel, fontSize: 40 } } };
    expect(director(small.blocks, { styles: small.styles }).map((f) => f.message)).toEqual([
      "It is 42% of the director's name. The DGA asks for at least half (§8-102).",
    ]);
  });
});

describe("writing credits", () => {
  const wga = (blocks: Block[], patch: Partial<Roll> = {}) =>
    of(lintRoll(roll([card("Directed by", ["Ann Lee"]), ...blocks], patch)), "wga-");

  test("units, names and separators", () => {
    const [three] = writingCredits([card("Screenplay by", ["Al Pine and Bo Dean and Cy Moss"])]);
    expect(three.units).toEqual([["Al Pine"], ["Bo Dean"], ["Cy Moss"]]);
    expect(three.separator).toBe("and");
    const [team] = writingCredits([card("Screenplay by", ["A & B & C & D"])]);
    expect(team.units).toEqual([["A", "B", "C", "D"]]);
    const [joined] = writingCredits([card("Story by", ["Al Pine", "& Bo Dean", "Cy Moss"])]);
    expect(joined.names).toEqual(["Al Pine", "Bo Dean", "Cy Moss"]);
    expect(joined.units).toEqual([["Al Pine", "Bo Dean"], ["Cy Moss"]]);
  });

  test("three writers is an arbitration note, a team of four needs a waiver, and needs an ampersand", () => {
    expect(
      wga([card("Screenplay by", ["Al Pine and Bo Dean and Cy Moss"])]).map((f) => [f.rule, f.severity, f.message]),
    ).toEqual([
      ["wga-max-writers", "info", 'The WGA allows three on "Screenplay by" only after arbitration.'],
      ["wga-ampersand", "info", '"and" means they wrote separately. Writers who worked as a team share an "&".'],
    ]);
    expect(wga([card("Screenplay by", ["A & B & C & D"])]).map((f) => [f.rule, f.message])).toEqual([
      ["wga-team-size", '"A & B & C & D" is one team of 4. A team of more than three needs a waiver (Section I.C).'],
    ]);
    expect(wga([card("Story by", ["A, B and C"])]).map((f) => [f.rule, f.severity])).toEqual([
      ["wga-max-writers", "warning"],
      ["wga-ampersand", "info"],
    ]);
  });

  test("forms the Guild does not have", () => {
    expect(wga([card("Written and Produced by", ["Al Pine"])]).map((f) => f.message)).toEqual([
      '"Written and Produced by" is two credits in one. The WGA allows some combinations only with a waiver.',
    ]);
    expect(wga([card("Scenario by", ["Al Pine"])])[0].ask).toBe("This is not a WGA writing credit.");
  });

  test("no writer, opening credits and documentaries", () => {
    const cast = pairs("CAST", [["Mo", "Al"]]);
    expect(wga([cast]).map((f) => f.rule)).toEqual(["wga-writer"]);
    expect(wga([cast], { openingCredits: "start" })).toEqual([]);
    expect(wga([cast], { picture: "documentary" })).toEqual([]);
    expect(wga([cast], { wga: false })).toEqual([]);
  });

  test("Written by over source material and a source card between screenplay and director", () => {
    const blocks = [
      card("Written by", ["Al Pine"]),
      pairs("CAST", [["Mo", "Al"]]),
      card("Based on the novel by", ["Zed Quill"]),
    ];
    expect(wga(blocks).map((f) => f.rule)).toEqual(["wga-written-by-source"]);
    const between = [
      pairs("CAST", [["Mo", "Al"]]),
      card("Based on the novel by", ["Zed Quill"]),
      card("Screenplay by", ["Al Pine"]),
    ];
    expect(wga(between).map((f) => f.rule)).toEqual(["wga-source-card"]);
  });

  test("a television roll uses the television manual and orders teleplay before story", () => {
    const blocks = [card("Story by", ["Al Pine"]), card("Teleplay by", ["Bo Dean"])];
    expect(isTelevisionRoll(roll(blocks))).toBe(true);
    const found = wga(blocks);
    expect(found.map((f) => [f.rule, f.message, f.source])).toEqual([
      [
        "wga-tv-order",
        'On television the WGA puts "Teleplay by" before "Story by".',
        "WGA Television Credits Manual (2020)",
      ],
    ]);
  });

  test("a writing card shared with another credit, and the screenwriter's size", () => {
    const shared = pairs(
      "",
      [
        ["Story by", "Al Pine"],
        ["Screenplay by", "Bo Dean"],
        ["Edited by", "Cy Moss"],
      ],
      { card: {} },
    );
    expect(wga([shared]).map((f) => f.message)).toEqual([
      "The WGA gives the screenwriter the size of the director or the producer, whichever is larger.",
      '"Edited by" is on it. Only source material may share a writing credit\'s card.',
      'On a shared card the WGA puts "Screenplay by" before "Story by".',
    ]);
    const smaller = pairs("", [["Screenplay by", "Bo Dean"]], { style: { fontSize: 60 } });
    expect(wga([smaller]).map((f) => f.message)).toEqual([
      "The WGA gives the screenwriter the size of the director or the producer, whichever is larger.",
    ]);
  });

  test("Created by beside a writing credit or not", () => {
    expect(wga([card("Created by", ["Al Pine"]), card("Written by", ["Bo Dean"])])).toEqual([]);
    expect(
      wga([card("Created by", ["Al Pine"]), pairs("CAST", [["Mo", "Al"]]), card("Written by", ["Bo"])]).map(
        (f) => f.rule,
      ),
    ).toEqual(["wga-created-by"]);
  });
});

describe("SAG-AFTRA, the word Director and the p.g.a. mark", () => {
  const rules = (blocks: Block[], prefix: string, patch: Partial<Roll> = {}) =>
    of(lintRoll(roll([card("Directed by", ["Ann Lee"]), card("Written by", ["Al Pine"]), ...blocks], patch)), prefix);

  test("cast list and logo", () => {
    expect(rules([], "sag-", { sagAftra: true }).map((f) => f.ask)).toEqual([
      "There is no cast list.",
      "The SAG-AFTRA logo is missing.",
    ]);
    const names = {
      id: "bn",
      type: "names" as const,
      heading: "CAST IN ORDER OF APPEARANCE",
      rows: [{ id: "rn", name: "Al Pine" }],
    };
    expect(rules([names], "sag-cast", { sagAftra: true }).map((f) => [f.message, f.rowId])).toEqual([
      [
        '"CAST IN ORDER OF APPEARANCE" names performers without their roles. SAG-AFTRA asks for both, except for stunt performers.',
        "rn",
      ],
    ]);
    expect(rules([{ ...names, heading: "STUNT CAST" }], "sag-cast", { sagAftra: true })).toEqual([]);
    expect(rules([], "sag-")).toEqual([]);
  });

  test.each([
    ["Director of Photography", "CAMERA", 0],
    ["Art Director", "ART", 0],
    ["Casting Director", "CASTING", 0],
    ["Music Director", "MUSIC", 0],
    ["Senior Creative Director", "CREW", 0],
    ["Creative Director", "CREW", 1],
    ["Creative Director", "SPECIAL THANKS", 0],
    ["Creative Director", "FOR NETWORK", 0],
  ])("%s in %s", (role, heading, count) => {
    expect(rules([pairs(heading, [[role, "Jo Dean"]])], "dga-director-word")).toHaveLength(count);
  });

  test("several titles with the word are listed in one finding; animated pictures are exempt", () => {
    const crew = pairs("CREW", [
      ["Creative Director", "A"],
      ["Lighting Director", "B"],
      ["creative director", "C"],
      ["Stage Direction", "D"],
      ["Voice Directing", "E"],
    ]);
    const [f] = rules([crew], "dga-director-word");
    expect(f.message).toBe(
      "“Creative Director”, “Lighting Director”, “Stage Direction” and 1 more. The DGA keeps the word for the director, apart from titles earlier agreements allow, such as Director of Photography.",
    );
    expect(f.ask).toBe("Can these titles use the word “Director”?");
    expect(rules([crew], "dga-director-word", { picture: "animated" })).toEqual([]);
  });

  test("the p.g.a. mark", () => {
    const exec = pairs("", [["Executive Producer", "Jane Doe, p.g.a."]]);
    expect(rules([exec], "pga-").map((f) => f.message)).toEqual([
      'It goes after "Produced by" only. Here it follows "Executive Producer".',
    ]);
    expect(rules([card("Produced by", ["Jane Doe, p. g. a."])], "pga-")).toEqual([]);
    expect(rules([exec], "pga-", { dga: false })).toHaveLength(1);
  });
});
