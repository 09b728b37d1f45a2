import { describe, expect, it } from "vitest";
import { migrateRoll, scaleRollToReference, upgradeLegacyBlock } from "./migrate";
import { defaultRollConfig, styleSlotKeys, type LogoBlock, type PairsBlock } from "./roll";

const modernStyles = { name: { fontSize: 64 } };
const modernLayout = { gutterGap: 56, blockGap: 17, sectionGap: 84, headingGap: 57 };

describe("version 0", () => {
  const v0 = {
    config: { width: 1920, height: 1080, fps: 24, speed: { kind: "pixelsPerFrame", pixelsPerFrame: 2 } },
    globalStyle: { fontFamily: "Rye", fontSize: 34, blockGap: 44, color: "#ffffff" },
    blocks: [
      { id: "b1", type: "pairs", heading: "CAST", spaceBefore: 10, style: { fontSize: 20 }, phase: 3, rows: [] },
      { id: "b2", type: "card", lines: ["Directed by", "Jo Bloggs"], card: {} },
      { id: "b3", type: "logo", src: "data:image/png;base64,AA", imgWidth: 200, imgHeight: 50, scale: 2 },
    ],
    somethingOld: true,
  };
  const roll = migrateRoll(v0);

  it("builds styles and layout from the global style and scales to the reference frame", () => {
    for (const key of [...styleSlotKeys, "base"]) {
      expect(roll.styles[key]).toMatchObject({ fontFamily: "Rye", fontSize: 68, color: "#ffffff" });
    }
    expect(roll.layout).toEqual({ gutterGap: 80, blockGap: 88, sectionGap: 84, headingGap: 88 });
    expect(roll.version).toBe(7);
    expect("somethingOld" in roll).toBe(false);
    expect("globalStyle" in roll).toBe(false);
  });

  it("upgrades and scales the blocks", () => {
    const [pairs, card, logo] = roll.blocks as [PairsBlock, never, LogoBlock];
    expect(pairs).toMatchObject({ spaceBefore: 20, style: { fontSize: 40 } });
    expect("phase" in pairs).toBe(false);
    expect(card).toMatchObject({ label: "Directed by", lines: ["Jo Bloggs"], card: { paginate: false } });
    expect(logo).toMatchObject({ columns: 1, gridRows: 1, logoHeight: 200, gapX: 120, gapY: 80, spaceBefore: 120 });
    expect(logo.logos).toHaveLength(1);
    expect(logo.logos[0]).toMatchObject({ src: "data:image/png;base64,AA", imgWidth: 200, imgHeight: 50 });
    expect(logo.logos[0].id).toMatch(/^r\d+_/);
    expect("scale" in logo).toBe(false);
    expect(roll.splits).toEqual({});
  });

  it("does not change the stored value", () => {
    expect(v0.blocks[0].spaceBefore).toBe(10);
    expect(v0.blocks[1]).not.toHaveProperty("label");
  });
});

describe("version 1", () => {
  it("is not rescaled at the reference height", () => {
    const roll = migrateRoll({
      version: 1,
      config: { ...defaultRollConfig, height: 2160 },
      styles: { name: { fontSize: 64 } },
      layout: { gutterGap: 50, blockGap: 20 },
      blocks: [],
    });
    expect(roll.styles.name.fontSize).toBe(64);
    expect(roll.layout).toMatchObject({ gutterGap: 50, blockGap: 20, sectionGap: 84, headingGap: 20 });
  });

  it("scales by 2160 / height otherwise", () => {
    const roll = migrateRoll({
      version: 1,
      config: { ...defaultRollConfig, height: 720 },
      styles: { name: { fontSize: 20 } },
      layout: { gutterGap: 10, blockGap: 5, sectionGap: 30, headingGap: 4 },
      blocks: [{ id: "l", type: "logo", logos: [], columns: 1, gridRows: 1, logoHeight: 50, gapX: 2, gapY: 3 }],
    });
    expect(roll.styles.name.fontSize).toBe(60);
    // The section gap is never scaled; the heading gap then gains the block gap.
    expect(roll.layout).toMatchObject({ gutterGap: 30, blockGap: 15, sectionGap: 30, headingGap: 27 });
    expect(roll.blocks[0]).toMatchObject({ logoHeight: 150, gapX: 6, gapY: 9 });
  });
});

describe("version 4", () => {
  it("turns the old heading switch round and drops it elsewhere", () => {
    const roll = migrateRoll({
      version: 4,
      config: defaultRollConfig,
      styles: modernStyles,
      layout: modernLayout,
      blocks: [
        { id: "a", type: "pairs", heading: "CAST", showHeading: false, rows: [] },
        { id: "b", type: "pairs", heading: "", showHeading: true, rows: [] },
        { id: "c", type: "pairs", heading: "CREW", showHeading: true, phase: 2, rows: [] },
        { id: "d", type: "pairs", rows: [] },
      ],
    });
    expect(roll.blocks[0].showHeading).toBe(true);
    expect("showHeading" in roll.blocks[1]).toBe(false);
    expect("showHeading" in roll.blocks[2]).toBe(false);
    // Version 4 keeps phases; only versions before 4 used the old numbering.
    expect(roll.blocks[2].phase).toBe(2);
    expect(roll.blocks[3].heading).toBe("");
    expect(roll.layout.headingGap).toBe(74);
  });
});

describe("version 5", () => {
  it("turns a lane beside a picture into a split", () => {
    const picture = { id: "l1", src: "asset:p.png", imgWidth: 100, imgHeight: 100 };
    const roll = migrateRoll({
      version: 5,
      config: defaultRollConfig,
      styles: modernStyles,
      layout: modernLayout,
      blocks: [
        { id: "top", type: "text", heading: "", lines: ["x"] },
        { id: "b", type: "pairs", heading: "CAST", rows: [], lane: { at: "right", width: 90, picture } },
        { id: "c", type: "names", heading: "CREW", rows: [], lane: { at: "left", pictureSize: 5 } },
      ],
    });
    expect(roll.blocks.map((b) => b.id)[0]).toBe("top");
    const [, pic, block, other] = roll.blocks;
    expect(pic).toMatchObject({ type: "logo", picture: true, logoHeight: 1600, logos: [picture] });
    expect(pic.split!.lane).toBe("left");
    expect(block.id).toBe("b");
    expect(block.split).toEqual({ id: pic.split!.id, lane: "right" });
    expect("lane" in block).toBe(false);
    expect(roll.splits![block.split!.id]).toEqual({ ratio: 20 });
    expect(other.split!.lane).toBe("left");
    expect(other.split!.id).not.toBe(block.split!.id);
    expect(roll.splits![other.split!.id]).toEqual({ ratio: 50 });
    expect(roll.blocks).toHaveLength(4);
  });

  it("scales the picture by its size, clamped to 10 … 100", () => {
    const roll = migrateRoll({
      version: 5,
      config: defaultRollConfig,
      styles: modernStyles,
      layout: modernLayout,
      blocks: [
        {
          id: "b",
          type: "pairs",
          heading: "",
          rows: [],
          lane: { at: "left", width: 10, pictureSize: 5, picture: { id: "l" } },
        },
      ],
    });
    expect(roll.blocks[1]).toMatchObject({ logoHeight: 160, split: { lane: "right" } });
    expect(Object.values(roll.splits!)).toEqual([{ ratio: 20 }]);
  });
});

describe("version 7 and every load", () => {
  it.each([
    [24, 4],
    [25, 4],
    [0, 4],
    [undefined, 4],
    [60, 2],
    [1000, 1],
  ])("96 px/s at %s fps becomes %i px/frame", (fps, ppf) => {
    const roll = migrateRoll({
      version: 7,
      config: { ...defaultRollConfig, fps, speed: { kind: "pixelsPerSecond", pixelsPerSecond: 96 } },
      styles: modernStyles,
      layout: modernLayout,
      blocks: [],
    });
    expect(roll.config.speed).toEqual({ kind: "pixelsPerFrame", pixelsPerFrame: ppf });
  });

  it("keeps a newer version and runs only the steps for every load", () => {
    const stored = {
      version: 9,
      config: { ...defaultRollConfig, speed: { kind: "pixelsPerSecond", pixelsPerSecond: 48 } },
      styles: { name: { fontSize: 64 } },
      layout: { gutterGap: 56, blockGap: 17, headingGap: 5 },
      blocks: [
        { id: "a", type: "pairs", heading: "CAST", showHeading: false, phase: 1, rows: [], card: {} },
        { id: "b", type: "pairs", heading: "", rows: [], lane: { at: "left" } },
      ],
      futureKey: { kept: true },
    };
    const roll = migrateRoll(stored);
    expect(roll.version).toBe(9);
    expect(roll.blocks[0]).toEqual(stored.blocks[0]);
    expect(roll.blocks[1]).toEqual(stored.blocks[1]);
    expect(roll.layout).toEqual({ gutterGap: 56, blockGap: 17, headingGap: 5, sectionGap: 84 });
    expect(roll.config.speed).toEqual({ kind: "pixelsPerFrame", pixelsPerFrame: 2 });
    expect(roll.styles.base.fontSize).toBe(64);
    expect((roll as unknown as Record<string, unknown>).futureKey).toEqual({ kept: true });
    expect("splits" in roll).toBe(false);
  });

  it("gives a roll without config the default configuration and survives junk", () => {
    const roll = migrateRoll({ version: 7, styles: modernStyles, layout: modernLayout });
    expect(roll.config).toEqual(defaultRollConfig);
    expect(roll.blocks).toEqual([]);
    const partial = migrateRoll({ version: 7, config: { width: 3840, height: 2160 }, styles: {}, layout: {} });
    expect(partial.config).toMatchObject({ width: 3840, height: 2160, fps: 24, background: "#000000" });
    const junk = migrateRoll("not a roll");
    expect(junk.version).toBe(7);
    expect(junk.config).toEqual(defaultRollConfig);
    expect(Object.keys(junk.styles)).toHaveLength(9);
    expect(migrateRoll({ blocks: [null, 3, { id: "a", type: "names", rows: [] }] }).blocks).toHaveLength(1);
  });

  it("gives a hand-written roll the spacings it left out", () => {
    const bare = migrateRoll({ version: 7, config: { width: 1920, height: 1080, fps: 24 }, blocks: [] });
    expect(bare.layout).toMatchObject({ sectionGap: 84, headingGap: 57 });
    const given = migrateRoll({
      version: 7,
      styles: modernStyles,
      layout: { gutterGap: 30, blockGap: "wide", sectionGap: 90 },
    });
    expect(given.layout).toMatchObject({ gutterGap: 30, blockGap: 17, sectionGap: 90, headingGap: 57 });
  });
});

describe("legacy blocks", () => {
  it.each([
    [["Directed by", "Jo"], "Directed by", ["Jo"]],
    [["Jo"], "", ["Jo"]],
    [undefined, "", []],
  ])("card lines %j give label %j", (lines, label, rest) => {
    expect(upgradeLegacyBlock({ id: "c", type: "card", heading: "", lines })).toMatchObject({ label, lines: rest });
  });

  it("a single logo without picture size gets height 100 and no logos without a source", () => {
    const out = upgradeLegacyBlock({ id: "l", type: "logo", heading: "LOGOS", showHeading: true, card: { hold: 1 } });
    expect(out).toEqual({
      id: "l",
      type: "logo",
      heading: "LOGOS",
      showHeading: true,
      spaceBefore: 60,
      logos: [],
      columns: 1,
      gridRows: 1,
      logoHeight: 100,
      gapX: 60,
      gapY: 40,
      card: { hold: 1 },
    });
  });

  it("scaleRollToReference does nothing at factor 1 or below 0", () => {
    const roll = { styles: {}, layout: { gutterGap: 1, blockGap: 1, sectionGap: 1, headingGap: 1 }, blocks: [] };
    expect(scaleRollToReference(roll, 1)).toBe(roll);
    expect(scaleRollToReference(roll, -2)).toBe(roll);
  });
});
