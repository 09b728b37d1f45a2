import { describe, expect, it } from "vitest";
import {
  endingAnswers,
  endingHints,
  endingNeeds,
  matchNeed,
  summarizeEndingAnswers,
  type EndingAnswers,
} from "./ending";
import { buildEnding, editedEndingBlocks, endingLogoFiles, endingStatus, layoutEnding } from "./endingBuild";
import { logosForCompany, logosForNeed, searchLogos } from "./logoCatalogue";
import { blockGroups, groupCardBlock } from "./splits";
import { buildNewRoll } from "./templates";
import { newRollConfig, type Block, type LogoBlock, type Roll, type TextBlock } from "./roll";

function feature(): Roll {
  return buildNewRoll({ config: newRollConfig("film"), kind: "full" });
}

function answers(over: Partial<EndingAnswers> = {}): EndingAnswers {
  return {
    owner: "Lantern Pictures",
    year: "2026",
    story: "fiction",
    rated: true,
    mpa: "",
    iatse: true,
    sag: true,
    places: [],
    helped: [],
    animals: false,
    humane: false,
    humaneNo: "",
    vendors: [],
    otherVendors: [],
    series: false,
    ...over,
  };
}

const byHeading = (roll: Roll, heading: string) => roll.blocks.filter((b) => b.heading === heading);
const file = { src: "asset:" + "a".repeat(64) + ".png", imgWidth: 400, imgHeight: 200 };

describe("building and rebuilding the ending", () => {
  it("keeps a hand-edited VENDORS block in place and rebuilds the rest", () => {
    const first = buildEnding(feature(), answers({ vendors: ["arri", "dolby"] }), {});
    const vendors = byHeading(first, "VENDORS")[0] as LogoBlock;
    expect(editedEndingBlocks(first)).toEqual([]);

    // The user widens the grid and gives it a caption by hand.
    const handEdited: Roll = {
      ...first,
      blocks: first.blocks.map((b) =>
        b.id === vendors.id ? { ...b, columns: 2, captions: { "0": "Our friends" } } : b,
      ),
    };
    expect(editedEndingBlocks(handEdited)).toEqual([vendors.id]);
    // A logo dropped into a slot is not a hand edit of the section.
    const withLogo: Roll = {
      ...first,
      blocks: first.blocks.map((b) =>
        b.id === vendors.id ? { ...vendors, logos: [{ ...file, id: "l1_aaaaa", slot: 0 }] } : b,
      ),
    };
    expect(editedEndingBlocks(withLogo)).toEqual([]);

    const legalBefore = byHeading(handEdited, "LEGAL")[0];
    const rebuilt = buildEnding(
      handEdited,
      answers({ vendors: ["arri", "dolby"], owner: "Harbour Light Films", sag: false, places: ["Texas"] }),
      {},
    );
    const keptVendors = byHeading(rebuilt, "VENDORS");
    expect(keptVendors).toHaveLength(1);
    expect(keptVendors[0].id).toBe(vendors.id);
    expect((keptVendors[0] as LogoBlock).captions).toEqual({ "0": "Our friends" });
    expect(editedEndingBlocks(rebuilt)).toEqual([vendors.id]);
    // The others are made again from the new answers.
    const legal = byHeading(rebuilt, "LEGAL")[0] as TextBlock;
    expect(legal.id).not.toBe(legalBefore.id);
    expect(legal.lines.at(-1)).toBe("© 2026 Harbour Light Films. All Rights Reserved.");
    expect(byHeading(rebuilt, "UNIONS")).toHaveLength(1);
    // Nothing of the old ending is left over, and the kept block sits where VENDORS goes.
    const ending = rebuilt.ending as { blocks: string[] };
    expect(rebuilt.blocks.filter((b) => ending.blocks.includes(b.id)).map((b) => b.heading)).toEqual([
      "WHERE IT WAS MADE",
      "VENDORS",
      "UNIONS",
      "RATING",
      "LEGAL",
    ]);
    expect(rebuilt.blocks.length).toBe(first.blocks.length);
  });

  it("keeps legal lines the user wrote and replaces the template's", () => {
    const roll = feature();
    const templateLegal = roll.blocks.filter((b) => b.type === "text" && b.lines.some((l) => l.includes("©")));
    const own: TextBlock = {
      id: "b900_zzzzz",
      type: "text",
      heading: "",
      lines: ["Portions © 2019 Archive House. Used by permission."],
    };
    const built = buildEnding({ ...roll, blocks: [...roll.blocks, own] }, answers(), {});
    expect(built.blocks.some((b) => b.id === own.id)).toBe(true);
    for (const b of templateLegal) expect(built.blocks.some((x) => x.id === b.id)).toBe(false);
    // And again on a rebuild.
    const again = buildEnding(built, answers({ owner: "Other" }), {});
    expect(again.blocks.some((b) => b.id === own.id)).toBe(true);
  });

  it("carries a hand-edited legal text into the answers", () => {
    const built = buildEnding(feature(), answers(), {});
    const legal = byHeading(built, "LEGAL")[0] as TextBlock;
    const edited = {
      ...built,
      blocks: built.blocks.map((b) =>
        b.id === legal.id ? { ...legal, lines: ["Our own words.", "", "", "", "© Us"] } : b,
      ),
    };
    expect(endingAnswers(edited).legal).toBe("Our own words.\n\n© Us");
    expect(endingAnswers(built).legal).toBeUndefined();
  });
});

describe("ending layout", () => {
  it("puts Georgia and New Mexico before the crawl and side by side in the tail", () => {
    const roll = feature();
    const built = buildEnding(
      roll,
      answers({ places: ["Georgia", "New Mexico"], helped: ["Georgia", "New Mexico"] }),
      {},
    );
    const pre = byHeading(built, "INCENTIVE LOGO");
    expect(pre.map((b) => b.card?.hold)).toEqual([5, 3]);
    // Right after the opening cards.
    const groups = blockGroups(roll.blocks);
    let opening = 0;
    for (const g of groups) {
      if (!groupCardBlock(g)) break;
      opening += g.length;
    }
    expect(built.blocks.indexOf(pre[0])).toBe(opening);
    const made = byHeading(built, "WHERE IT WAS MADE");
    expect(made).toHaveLength(4);
    const split = made[0].split!.id;
    expect(made.every((b) => b.split?.id === split)).toBe(true);
    expect(made.map((b) => b.split!.lane)).toEqual(["left", "left", "right", "right"]);
    expect(built.splits?.[split]).toBeDefined();
  });

  it("measures from the names style and starts an unhelped place 2G below the credits", () => {
    const roll = feature();
    roll.styles = { ...roll.styles, name: { ...roll.styles.name, fontSize: 60 } };
    const laid = layoutEnding(
      roll,
      answers({ places: ["Texas"], vendors: ["arri"], rated: false, iatse: false, sag: false }),
      {},
    );
    const [first, vendors] = laid.tail as [TextBlock, LogoBlock];
    expect(first.lines).toEqual(["Filmed on location in Texas"]);
    expect(first.spaceBefore).toBe(2 * 204);
    expect(vendors.logoHeight).toBe(282);
    expect(vendors.spaceBefore).toBe(204);
  });

  it("leaves an empty MPA slot with a blank certificate number until a file and number come", () => {
    const laid = layoutEnding(feature(), answers({ sag: false, iatse: false }), {});
    const rating = laid.tail.find((b) => b.heading === "RATING") as LogoBlock;
    expect(rating.logos).toEqual([]);
    expect(rating.slotNames).toEqual({ "0": "MPA" });
    expect(rating.captionsBelow).toEqual({ "0": "No. _____" });
    const filled = layoutEnding(feature(), answers({ sag: false, iatse: false, mpa: "51234" }), {
      mpa: file,
    }).tail.find((b) => b.heading === "RATING") as LogoBlock;
    expect(filled.slotNames).toBeUndefined();
    expect(filled.logos[0]).toMatchObject({ ...file, slot: 0 });
    expect(filled.captionsBelow).toEqual({ "0": "No. 51234" });
  });

  it("makes every tail block a card on an all-cards roll and holds the end card 3 s", () => {
    const roll = feature();
    const cards: Roll = { ...roll, blocks: roll.blocks.map((b): Block => (b.card ? b : { ...b, card: {} })) };
    const laid = layoutEnding(cards, answers({ places: ["Texas"] }), {});
    expect(laid.tail.every((b) => b.card !== undefined)).toBe(true);
    expect(laid.tail.find((b) => b.heading === "UNIONS")!.card).toEqual({ hold: 3 });
    expect(layoutEnding(roll, answers(), {}).tail.find((b) => b.heading === "UNIONS")!.card).toEqual({ hold: 4 });
  });

  it("reports built and missing logos, and reads the files back", () => {
    const roll = feature();
    expect(endingStatus(roll)).toEqual({ built: false, missing: 0 });
    const built = buildEnding(roll, answers({ vendors: ["arri"] }), { arri: file });
    expect(endingStatus(built)).toEqual({ built: true, missing: 3 });
    expect(endingLogoFiles(built)).toEqual({ arri: file });
  });
});

describe("answers, needs and hints", () => {
  it("reads owner, places, vendors and the animal trainer from the credits", () => {
    const roll = feature();
    const extra: Block[] = [
      {
        id: "b1_aaaaa",
        type: "pairs",
        heading: "NEW MEXICO UNIT",
        rows: [{ id: "r1_a", role: "Key Grip", name: "Ana Ruiz" }],
      },
      {
        id: "b2_aaaaa",
        type: "pairs",
        heading: "SECOND UNIT",
        rows: [{ id: "r2_a", role: "Director", name: "Bo Lind" }],
      },
      {
        id: "b3_aaaaa",
        type: "pairs",
        heading: "EQUIPMENT AND SERVICES",
        rows: [
          { id: "r3_a", role: "Cameras by", name: "ARRI Rental" },
          { id: "r3_b", role: "Grip", name: "Cinelease" },
          { id: "r3_c", role: "", name: "cinelease" },
        ],
      },
      {
        id: "b4_aaaaa",
        type: "pairs",
        heading: "ANIMALS",
        rows: [{ id: "r4_a", role: "Animal Trainer", name: "Kit Moss" }],
      },
      { id: "b5_aaaaa", type: "text", heading: "", lines: ["© 2025 Lantern Pictures. All Rights Reserved."] },
    ];
    const hints = endingHints({ blocks: [...roll.blocks, ...extra] });
    expect(hints).toMatchObject({
      owner: "Lantern Pictures",
      year: "2025",
      places: ["New Mexico"],
      otherVendors: ["Cinelease"],
      animalTrainer: "Kit Moss, Animal Trainer",
    });
    expect(hints.vendors).toContain("arri");
  });

  it("orders the needs and matches files by name", () => {
    const a = answers({
      places: ["Georgia", "Texas"],
      helped: ["Georgia"],
      vendors: ["dolby", "arri"],
      otherVendors: ["Cinelease Inc"],
      animals: true,
      humane: true,
    });
    const needs = endingNeeds(a);
    expect(needs.map((n) => n.key)).toEqual([
      "place:Georgia",
      "arri",
      "dolby",
      "other:Cinelease Inc",
      "humane",
      "sag",
      "iatse",
      "mpa",
    ]);
    const cases: [string, string | undefined][] = [
      ["GA_film_logo.png", "place:Georgia"],
      ["georgia.png", "place:Georgia"],
      ["Dolby-Atmos.png", "dolby"],
      ["cinelease.png", "other:Cinelease Inc"],
      ["IA_bug.png", "iatse"],
      ["mpaa-rating.png", "mpa"],
      ["garage.png", undefined],
    ];
    for (const [name, key] of cases) expect(matchNeed(name, needs, {})?.key, name).toBe(key);
    // A second ARRI file goes to the first ARRI need without one.
    expect(matchNeed("arri.png", needs, { arri: file })?.key).toBe("arri");
    expect(summarizeEndingAnswers(a)).toBe("© 2026 Lantern Pictures · Georgia, Texas · 8 logos");
  });
});

describe("logo catalogue", () => {
  it("searches by name first, then by company and words", () => {
    const table: [string, string[]][] = [
      ["alexa", ["arri-alexa-35", "arri-alexa-lf", "arri-alexa-mini"]],
      ["shot red", ["red", "red-v-raptor", "red-komodo", "red-monstro", "red-helium", "red-gemini", "red-dragon"]],
      ["münchen", []],
      ["munich", ["movietech", "fff-bayern"]],
    ];
    for (const [q, keys] of table)
      expect(
        searchLogos(q).map((e) => e.key),
        q,
      ).toEqual(keys);
  });

  it("finds entries for a company or a need", () => {
    expect(logosForCompany("Keslow Camera Rentals Inc").map((e) => e.key)).toEqual(["keslow"]);
    expect(logosForCompany("Camera Rentals")).toEqual([]);
    expect(logosForNeed("place:Georgia").map((e) => e.name)).toEqual(["Georgia Film Office"]);
    expect(logosForNeed("other:Panavision").map((e) => e.key)).toEqual(["panavision"]);
    expect(logosForNeed("other:Panavision Hollywood")).toEqual([]);
  });
});
