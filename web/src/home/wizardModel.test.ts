import { describe, expect, it } from "vitest";
import { newRollConfig } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import {
  aspectBox,
  aspectLabel,
  configAfterChoice,
  createButtonLabel,
  failedEpisodesText,
  filmRequest,
  kindAfterFilmType,
  mapKind,
  proposedSeason,
  readyToCreate,
  seasonFailureText,
  seasonRequest,
  templateCards,
  type WizardKind,
} from "./wizardModel";

describe("aspect", () => {
  it.each([
    // The caption names a preset's ratio as the format list does: the nearest listed ratio.
    [2048, 858, "2.39:1"],
    [1998, 1080, "1.85:1"],
    [1000, 700, "1.43:1"],
    [1920, 1080, "16:9"],
    [3840, 1600, "2.40:1"],
    [1920, 800, "2.40:1"],
    [4096, 1716, "2.39:1"],
    [2390, 1000, "2.39:1"],
    [2412, 1000, "2.40:1"],
    [3840, 1920, "2:1"],
    [2048, 1080, "1.90:1"],
    [1080, 1920, "9:16"],
    [1080, 1080, "1:1"],
  ])("%d × %d is %s", (w, h, label) => {
    expect(aspectLabel(w, h)).toBe(label);
  });

  it("scales the preview box into 200 px, never below 24 × 16", () => {
    expect(aspectBox(4096, 1716)).toEqual({ width: 200, height: 84 });
    expect(aspectBox(1080, 1920)).toEqual({ width: 113, height: 200 });
    expect(aspectBox(10000, 16)).toEqual({ width: 200, height: 16 });
  });
});

describe("kinds", () => {
  it.each([
    ["simple", "episodeSimple"],
    ["full", "episode"],
    ["blank", "blank"],
    ["files", "files"],
    [null, null],
  ] as [WizardKind | null, WizardKind | null][])("%s becomes %s for a season and back", (film, season) => {
    expect(mapKind(film, "season")).toBe(season);
    expect(mapKind(mapKind(film, "season"), "film")).toBe(film);
    expect(mapKind(film, "film")).toBe(film);
  });

  it("an animated or documentary film has no essentials template", () => {
    expect(kindAfterFilmType("simple", "animated")).toBe("full");
    expect(kindAfterFilmType("simple", "documentary")).toBe("full");
    expect(kindAfterFilmType("simple", "live")).toBe("simple");
    expect(kindAfterFilmType("blank", "animated")).toBe("blank");
    expect(templateCards("film", "animated").map((c) => c.kind)).toEqual(["full", "blank"]);
    expect(templateCards("film", "live").map((c) => c.kind)).toEqual(["full", "simple", "blank"]);
    expect(templateCards("season", "live").map((c) => c.kind)).toEqual(["episode", "episodeSimple", "blank"]);
  });

  it("counts the sections of each template, cards left out", () => {
    const doc = buildNewRoll({ config: newRollConfig(), kind: "full", picture: "documentary" });
    const cards = templateCards("film", "documentary");
    expect(cards[0].sections).toBe(doc.blocks.filter((b) => b.type !== "card").length);
    expect(cards[0].sections).toBeGreaterThan(0);
    expect(cards[1]).toMatchObject({ kind: "blank", title: "Blank", sections: 1 });
  });
});

describe("default size", () => {
  it.each([
    ["film → season", newRollConfig("film"), "season", "live", [3840, 2160]],
    ["film → documentary", newRollConfig("film"), "film", "documentary", [3840, 2160]],
    ["season → film", newRollConfig("season"), "film", "live", [4096, 1716]],
    ["documentary → animated", newRollConfig("documentary"), "film", "animated", [4096, 1716]],
    [
      "a size the user set stays",
      { ...newRollConfig("film"), width: 1920, height: 1080 },
      "season",
      "live",
      [1920, 1080],
    ],
  ] as const)("%s", (_, config, making, type, size) => {
    const next = configAfterChoice(config, making, type);
    expect([next.width, next.height]).toEqual(size);
  });

  it("takes the default speed with the default size", () => {
    const next = configAfterChoice(newRollConfig("film"), "season", "live");
    expect(next.speed).toEqual(newRollConfig("season").speed);
  });
});

describe("create", () => {
  it.each([
    [{ making: "film" }, "Create production"],
    [{ making: "season", firstEpisode: 4 }, "Create Episode 4"],
    [{ making: "season", firstEpisode: 1, otherEpisodes: [3, 2] }, "Create Episodes 1, 2 and 3"],
    [{ making: "season", firstEpisode: 2, otherEpisodes: [5] }, "Create Episodes 2 and 5"],
    [{ making: "film", progress: "Saving…" }, "Saving…"],
  ] as const)("%o reads %s", (input, label) => {
    expect(createButtonLabel(input)).toBe(label);
  });

  it.each([
    [{ kind: null }, false],
    [{ kind: "full" }, true],
    [{ kind: "full", creating: true }, false],
    [{ kind: "full", leaving: true }, false],
    [{ kind: "files", filesRoll: null }, false],
    [{ kind: "files", filesRoll: { credits: 0, songs: 0, songQuestionsOpen: 0 } }, false],
    [{ kind: "files", filesRoll: { credits: 0, songs: 2, songQuestionsOpen: 1 } }, false],
    [{ kind: "files", filesRoll: { credits: 5, songs: 0, songQuestionsOpen: 0 } }, true],
  ] as const)("ready %o: %s", (input, ready) => {
    expect(readyToCreate({ leaving: false, creating: false, ...input })).toBe(ready);
  });

  it("hands over the trimmed name or the kind's default, the config and the film's type", () => {
    const config = newRollConfig("film");
    expect(filmRequest({ kind: "full", name: "  Dune  ", config, openingCredits: "end", filmType: "live" })).toEqual({
      kind: "full",
      name: "Dune",
      config,
      openingCredits: "end",
    });
    const blank = filmRequest({ kind: "blank", name: " ", config, openingCredits: "start", filmType: "animated" });
    expect(blank).toMatchObject({ kind: "blank", name: "Untitled", picture: "animated", openingCredits: "start" });
    expect(filmRequest({ kind: "episode", name: "", config, openingCredits: "end", filmType: "live" }).name).toBe(
      "Untitled Credits",
    );
  });
});

describe("season", () => {
  const shows = [
    { id: "a", name: "Harbour Lights", highest: 3 },
    { id: "b", name: "Tidewater", highest: 0 },
  ];
  it.each([
    ["  harbour LIGHTS ", 4],
    ["Tidewater", 1],
    ["A new show", 1],
    ["", 1],
  ])("proposes the season after the user's highest of %j: %i", (name, n) => {
    expect(proposedSeason(shows, name)).toBe(n);
  });

  const ready = { signedIn: true, seriesName: "Harbour Lights", season: "4", first: "1" };
  it.each([
    [{}, true],
    [{ signedIn: false }, false],
    [{ seriesName: "   " }, false],
    [{ season: "1000" }, false],
    [{ season: "2.5" }, false],
    [{ season: "0", first: "0" }, true],
    [{ first: "9999" }, true],
    [{ first: "10000" }, false],
    [{ first: "" }, false],
  ])("is ready for a season with %j: %s", (change, want) => {
    expect(readyToCreate({ kind: "episode", leaving: false, creating: false, season: { ...ready, ...change } })).toBe(
      want,
    );
  });

  it("names the first episode and marks the request as a season", () => {
    const request = seasonRequest({ kind: "simple", config: newRollConfig("season"), openingCredits: "start" }, 3);
    expect(request).toMatchObject({ kind: "episodeSimple", name: "Episode 3", tv: true, openingCredits: "start" });
  });

  it("says when the season was made without its episode, and which further episodes failed", () => {
    expect(seasonFailureText(2, "Network down.", true)).toBe("The season was made, but not Episode 2. Network down.");
    expect(seasonFailureText(2, "A show needs a name.", false)).toBe("A show needs a name.");
    expect(failedEpisodesText(1, [3])).toBe(
      "Episode 1 was made. Episode 3 was not: add it from the season's episode list.",
    );
    expect(failedEpisodesText(1, [4, 2])).toBe(
      "Episode 1 was made. Episodes 2, 4 were not: add them from the season's episode list.",
    );
  });
});
