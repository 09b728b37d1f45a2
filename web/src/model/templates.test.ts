import { describe, expect, it } from "vitest";
import { migrateRoll } from "./migrate";
import { newBlock, newRollConfig, type Block, type Roll, type RollConfig } from "./roll";
import {
  blankTemplateRoll,
  blankTemplates,
  buildNewRoll,
  newEpisodeRoll,
  plainCardTiming,
  sectionCount,
  type NewRollKind,
  type NewRollOptions,
} from "./templates";

const uhd: RollConfig = { ...newRollConfig("season"), fps: 24 };
const openingCards = (roll: Roll) => roll.blocks.filter((b) => b.type === "card");
const headings = (roll: Roll) => roll.blocks.map((b) => b.heading);

describe("every new roll is complete", () => {
  const cases: NewRollOptions[] = [
    ...(["full", "simple", "episode", "episodeSimple", "blank"] as NewRollKind[]).map((kind) => ({
      config: uhd,
      kind,
    })),
    { config: uhd, kind: "files", blocks: [newBlock("pairs")] },
    { config: uhd, kind: "files", tv: true, openingCredits: "start" },
    { config: uhd, kind: "full", picture: "animated" },
    { config: uhd, kind: "simple", picture: "documentary", openingCredits: "start" },
  ];
  it.each(cases)("$kind $picture $openingCredits: migrateRoll leaves it unchanged", (options) => {
    const roll = buildNewRoll(options);
    expect(roll.version).toBe(7);
    expect(migrateRoll(roll)).toEqual(roll);
  });
});

describe("opening cards follow openingCredits", () => {
  it("feature templates default to the end and store it", () => {
    const roll = buildNewRoll({ config: uhd, kind: "full" });
    expect(roll.openingCredits).toBe("end");
    expect(openingCards(roll)).toHaveLength(11);
    expect(roll.blocks.slice(0, 11).every((b) => b.type === "card")).toBe(true);
    expect(roll.blocks[0]).toMatchObject({
      label: "Directed by",
      lines: ["Name"],
      card: {},
      showHeading: false,
      spaceBefore: 0,
    });
    expect(roll.layout.showHeadings).toBe("groups");
    expect(roll.cardDefaults).toEqual(plainCardTiming);
  });

  it.each<[NewRollKind, "animated" | "documentary" | undefined, number]>([
    ["full", undefined, 11],
    ["simple", undefined, 2],
    ["full", "animated", 12],
    ["simple", "animated", 12],
    ["full", "documentary", 6],
  ])("%s %s with the end gives %i opening cards, none with the start", (kind, picture, cards) => {
    expect(openingCards(buildNewRoll({ config: uhd, kind, picture, openingCredits: "end" }))).toHaveLength(cards);
    expect(openingCards(buildNewRoll({ config: uhd, kind, picture, openingCredits: "start" }))).toHaveLength(0);
  });

  it("episode templates default to the start", () => {
    for (const kind of ["episode", "episodeSimple"] as const) {
      const roll = buildNewRoll({ config: uhd, kind });
      expect(openingCards(roll)).toHaveLength(0);
      const withCards = buildNewRoll({ config: uhd, kind, openingCredits: "end" });
      expect(openingCards(withCards).map((b) => b.card)).toEqual([{ hold: 2 }, { hold: 2 }]);
      expect(withCards.openingCredits).toBe("end");
    }
  });

  it("the documentary plays FOR NETWORK as a card at the end, else scrolls it after the songs", () => {
    const end = buildNewRoll({ config: uhd, kind: "full", picture: "documentary", openingCredits: "end" });
    const net = end.blocks.find((b) => b.heading === "FOR NETWORK")!;
    expect(end.blocks.indexOf(net)).toBe(3);
    expect(net.card).toEqual({});
    const start = buildNewRoll({ config: uhd, kind: "full", picture: "documentary", openingCredits: "start" });
    const h = headings(start);
    expect(h.indexOf("FOR NETWORK")).toBe(h.indexOf("SONGS") + 1);
    expect(start.blocks[h.indexOf("FOR NETWORK")].card).toBeUndefined();
    expect(start.cardDefaults).toEqual({ fadeIn: 0, fadeOut: 0, hold: 2.25 });
    expect(start.picture).toBe("documentary");
  });
});

describe("template looks", () => {
  it("every episode section plays as a card in the episode look", () => {
    const roll = buildNewRoll({ config: uhd, kind: "episode" });
    expect(roll.blocks.every((b) => b.card !== undefined)).toBe(true);
    expect(roll.styles.name.fontSize).toBe(72);
    expect(roll.styles.role.fontSize).toBe(66);
    expect(roll.layout).toMatchObject({
      gutterGap: 64,
      showHeadings: false,
      blockGap: 12,
      sectionGap: 88,
      headingGap: 52,
    });
    expect(roll.cardDefaults).toEqual({ fadeIn: 0, hold: 1.25, fadeOut: 0 });
  });

  it("the animated template shows headings and pins LIGHTING to the post phase", () => {
    const roll = buildNewRoll({ config: uhd, kind: "simple", picture: "animated" });
    expect(roll.picture).toBe("animated");
    expect(roll.layout.showHeadings).toBe(true);
    expect(roll.blocks.find((b) => b.heading === "LIGHTING")!.phase).toBe(5);
  });
});

describe("rolls from files", () => {
  const blocks: Block[] = [newBlock("pairs")];
  it("without openingCredits keep the default layout and no card defaults", () => {
    const roll = buildNewRoll({ config: uhd, kind: "files", blocks });
    expect(roll.layout.showHeadings).toBeUndefined();
    expect(roll.cardDefaults).toBeUndefined();
    expect(roll.blocks).toEqual(blocks);
    expect(roll.blocks).not.toBe(blocks);
  });

  it("with openingCredits take groups headings and feature card timing; a series takes the episode look", () => {
    const film = buildNewRoll({ config: uhd, kind: "files", blocks, openingCredits: "start" });
    expect(film).toMatchObject({
      openingCredits: "start",
      layout: { showHeadings: "groups" },
      cardDefaults: plainCardTiming,
    });
    const series = buildNewRoll({ config: uhd, kind: "files", blocks, openingCredits: "start", tv: true });
    expect(series.layout.showHeadings).toBe(false);
    expect(series.cardDefaults).toEqual({ fadeIn: 0, hold: 1.25, fadeOut: 0 });
  });

  it("an animated picture shows headings; intake records are copied", () => {
    const intake = { files: [1] };
    const roll = buildNewRoll({
      config: uhd,
      kind: "files",
      blocks,
      picture: "animated",
      intake,
      sources: {},
      musicNotes: {},
    });
    expect(roll.layout.showHeadings).toBe(true);
    expect(roll.intake).toEqual(intake);
    expect(roll.intake).not.toBe(intake);
    expect(roll.sources).toEqual({});
  });
});

describe("speed", () => {
  it.each<[RollConfig, "documentary" | undefined, number]>([
    [{ ...uhd, speed: { kind: "targetRuntime", seconds: 60 } }, undefined, 8],
    [uhd, "documentary", 8],
    [{ ...uhd, width: 1920, height: 1080 }, undefined, 4],
    [{ ...uhd, width: 1920, height: 1080 }, "documentary", 4],
  ])("%# is set from the frame", (config, picture, ppf) => {
    const roll = buildNewRoll({ config, kind: "simple", picture });
    expect(roll.config.speed).toEqual({ kind: "pixelsPerFrame", pixelsPerFrame: ppf });
  });

  it("the documentary factor changes the speed where it matters", () => {
    const speedOf = (config: RollConfig, picture?: "documentary") =>
      buildNewRoll({ config, kind: "blank", picture }).config.speed;
    const hd = { ...uhd, width: 1920, height: 1080, fps: 20 };
    // 0.095 × 1080 / 20 = 5.13 against 0.081 × 1080 / 20 = 4.37
    expect(speedOf(hd)).toEqual({ kind: "pixelsPerFrame", pixelsPerFrame: 5 });
    expect(speedOf(hd, "documentary")).toEqual({ kind: "pixelsPerFrame", pixelsPerFrame: 4 });
    const tall = { ...uhd, fps: 25 };
    // 0.1 × 2160 / 25 = 8.64 → 8 against 0.081 × 2160 / 25 = 7.00 → 6 (nearer the lower even value)
    expect(speedOf(tall)).toEqual({ kind: "pixelsPerFrame", pixelsPerFrame: 8 });
    expect(speedOf(tall, "documentary")).toEqual({ kind: "pixelsPerFrame", pixelsPerFrame: 6 });
  });
});

describe("blank templates", () => {
  it("empty every placeholder and keep roles, headings, labels and closing texts", () => {
    const roll = blankTemplateRoll("full", { openingCredits: "end" });
    expect(roll.config).toMatchObject({ width: 4096, height: 1716, background: null });
    for (const b of roll.blocks) {
      if (b.type === "pairs") {
        expect(b.rows.every((r) => r.name === "" && r.role !== "")).toBe(true);
      } else if (b.type === "names") {
        expect(b.rows.every((r) => r.name === "")).toBe(true);
      } else if (b.type === "card") {
        expect(b.lines).toEqual([""]);
        expect(b.label).not.toBe("");
      } else if (b.type === "song") {
        for (const r of b.rows) {
          expect(r).toMatchObject({ title: "", writtenBy: "", performedBy: "", courtesyOf: "" });
          expect("publishedBy" in r).toBe(false);
        }
      } else if (b.type === "text") {
        expect(b.lines.at(-1)).toBe("© 2026 Production Company. All Rights Reserved.");
      }
    }
    expect(migrateRoll(roll)).toEqual(roll);
  });

  it("picks the frame by kind and picture", () => {
    expect(blankTemplateRoll("episode").config).toMatchObject({ width: 3840, height: 2160, background: null });
    const doc = blankTemplateRoll("simple", { picture: "documentary" });
    expect(doc.config).toMatchObject({ width: 3840, height: 2160 });
    expect(doc.picture).toBe("documentary");
    expect(blankTemplateRoll("episode", { picture: "animated" }).picture).toBeUndefined();
  });

  it("counts the sections of the built rolls, cards left out", () => {
    for (const entry of [...blankTemplates.film, ...blankTemplates.season]) {
      expect(entry.sections).toBe(sectionCount(blankTemplateRoll(entry.kind)));
    }
    expect(blankTemplates.film.map((e) => e.sections)).toEqual([35, 4]);
    expect(blankTemplates.season.map((e) => [e.kind, e.title])).toEqual([
      ["episode", "Every department"],
      ["episodeSimple", "Just the essentials"],
    ]);
  });
});

describe("newEpisodeRoll", () => {
  it("without a source gives the blank full episode on a transparent frame", () => {
    const roll = newEpisodeRoll();
    expect(roll.config.background).toBeNull();
    expect(openingCards(roll)).toHaveLength(0);
    expect(headings(roll)).toEqual(headings(blankTemplateRoll("episode")));
    const pairs = roll.blocks.filter((b) => b.type === "pairs");
    expect(pairs.flatMap((b) => b.rows.map((r) => r.name)).every((n) => n === "")).toBe(true);
  });

  it("copies the season's look and timing and follows its opening credits", () => {
    const source: Roll = {
      ...buildNewRoll({ config: { ...uhd, width: 1920, height: 1080 }, kind: "episodeSimple", openingCredits: "end" }),
      styleTemplateId: "st1_abcde",
      styleTemplateName: "Season look",
      fitTo: 45,
      cardDefaults: { hold: 9 },
    };
    const roll = newEpisodeRoll(source, "episodeSimple");
    expect(roll.config).toEqual(source.config);
    expect(roll.styles).toEqual(source.styles);
    expect(roll.layout).toEqual(source.layout);
    expect(roll).toMatchObject({
      styleTemplateId: "st1_abcde",
      styleTemplateName: "Season look",
      fitTo: 45,
      cardDefaults: { hold: 9 },
    });
    expect(openingCards(roll)).toHaveLength(2);
    expect(roll.blocks[0].id).not.toBe(source.blocks[0].id);
    expect(roll.blocks.find((b) => b.type === "pairs")!).toMatchObject({
      rows: [{ name: "" }, { name: "" }, { name: "" }],
    });
  });
});
