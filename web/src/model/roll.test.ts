import { describe, expect, it } from "vitest";
import { newId } from "./ids";
import {
  blankRoll,
  copyBlock,
  defaultStyleSheet,
  framePresets,
  frameRates,
  newBlock,
  newDefaultRollConfig,
  newRollConfig,
  type Block,
  type LogoBlock,
  type PairRow,
  type Roll,
} from "./roll";
import { defaultScrollSpeed, nudgeScrollSpeed, rescaleScrollSpeed } from "./speed";
import { cardSettingsFor } from "./cards";
import { blockLabel, isHeadingShown } from "./labels";
import { inlineLayoutFor, largeRollLayout, listSeparator, roleRuns, spaceProductionSections } from "./lists";

describe("newId", () => {
  it("has the prefix, a rising counter and five base-36 characters", () => {
    const a = newId("b");
    const b = newId("b");
    const m1 = /^b(\d+)_([0-9a-z]{5})$/.exec(a);
    const m2 = /^b(\d+)_([0-9a-z]{5})$/.exec(b);
    expect(m1).not.toBeNull();
    expect(m2).not.toBeNull();
    expect(Number(m2![1])).toBe(Number(m1![1]) + 1);
    expect(newId()).toMatch(/^x\d+_[0-9a-z]{5}$/);
  });

  it("varies the random part so ids stay apart across runs", () => {
    const tails = new Set(Array.from({ length: 200 }, () => newId("r").split("_")[1]));
    expect(tails.size).toBeGreaterThan(190);
  });
});

describe("frame presets and rates", () => {
  it("offers 14 presets and 9 rates, with sizes matching their labels", () => {
    expect(framePresets).toHaveLength(14);
    expect(frameRates).toEqual([23.976, 24, 25, 29.97, 30, 48, 50, 59.94, 60]);
    for (const p of framePresets) expect(p.label).toContain(`${p.width}×${p.height}`);
  });
});

describe("defaultScrollSpeed", () => {
  it.each([
    // step 2: r = 9 lies between 8 and 10, the lower wins
    [2160, 24, undefined, 8],
    // step 2: r = 7.15, nearer 8
    [1716, 24, undefined, 8],
    // step 1: 4.275 rounds to 4
    [1080, 24, undefined, 4],
    // documentary at UHD: 7.29, nearest even 8
    [2160, 24, "documentary", 8],
    // step 1: 0.095 × 1000 / 19 = 5, the maximum round(5 × 1000 / 1080) = 5
    [1000, 19, undefined, 5],
    // 0.095 × 1080 / 18 = 5.7 → 6, clamped to the maximum round(5 × 1080 / 1080) = 5
    [1080, 18, undefined, 5],
    // odd height ≥ 1440 keeps step 1: 0.095 × 1441 / 24 = 5.70 → 6
    [1441, 24, undefined, 6],
    // tiny frames never go below 1
    [100, 60, undefined, 1],
    // step 2 never below 2
    [1440, 120, undefined, 2],
    // step 2 rounds the frame rate: 23.976 counts as 24
    [2160, 23.976, undefined, 8],
    // step 2 clamps to the even part of the maximum: max(2160) = 10
    [2160, 1, undefined, 10],
  ])("height %i at %f fps (%s) gives %i", (height, fps, kind, expected) => {
    expect(defaultScrollSpeed(height, fps, kind)).toBe(expected);
  });

  it("rounds a half down on step 1", () => {
    // 0.095 × 1000 / 38 = 2.5 → 2
    expect(defaultScrollSpeed(1000, 38)).toBe(2);
  });
});

describe("nudge and rescale", () => {
  it.each([
    [3, 1, 1080, 4],
    [1, -1, 1080, 1],
    [8, 1, 2160, 10],
    [7, 1, 2160, 8],
    [7, -1, 2160, 6],
    [2, -1, 2160, 2],
  ])("nudge %i by %i at %i gives %i", (speed, dir, height, expected) => {
    expect(nudgeScrollSpeed(speed, dir, height)).toBe(expected);
  });

  it.each([
    [4, 1080, 2160, 8],
    [8, 2160, 1080, 4],
    [10, 1080, 2160, 12],
    [1, 2160, 1080, 1],
    [3, 1080, 2160, 6],
  ])("rescale %i from %i to %i gives %i", (speed, from, to, expected) => {
    expect(rescaleScrollSpeed(speed, from, to)).toBe(expected);
  });
});

describe("factories", () => {
  it("newRollConfig picks the frame by kind and a fitting speed", () => {
    expect(newRollConfig()).toMatchObject({ width: 4096, height: 1716, fps: 24 });
    expect(newRollConfig("film").speed).toEqual({ kind: "pixelsPerFrame", pixelsPerFrame: 8 });
    expect(newRollConfig("season")).toMatchObject({ width: 3840, height: 2160 });
    expect(newRollConfig("documentary").speed).toEqual({ kind: "pixelsPerFrame", pixelsPerFrame: 8 });
  });

  it("copyBlock gives new block, row and logo ids and keeps the rest", () => {
    const pairs = { ...newBlock("pairs"), rows: [{ id: "r1_old", role: "Role", name: "Name" }] };
    const copied = copyBlock(pairs);
    expect(copied.id).not.toBe(pairs.id);
    expect(copied.rows[0].id).not.toBe(pairs.rows[0].id);
    expect(copied.rows[0]).toMatchObject({ role: "Role", name: "Name" });
    const logo: LogoBlock = {
      ...newBlock("logo"),
      logos: [{ id: "r1_old", src: "asset:a.png", imgWidth: 1, imgHeight: 1 }],
    };
    const logoCopy = copyBlock(logo);
    expect(logoCopy.logos[0].id).toMatch(/^l\d+_/);
    expect(logo.logos[0].id).toBe("r1_old");
  });

  it("blankRoll holds a directed-by card and a cast section", () => {
    const roll = blankRoll(newDefaultRollConfig());
    expect(roll.version).toBe(7);
    expect(roll.blocks.map((b) => b.type)).toEqual(["card", "pairs"]);
    expect(roll.styles).toEqual(defaultStyleSheet);
    expect(roll.styles).not.toBe(defaultStyleSheet);
  });
});

describe("cardSettingsFor", () => {
  it("lays roll defaults, then the block's own, over the built-in ones; undefined never overrides", () => {
    const roll = { cardDefaults: { hold: 4, fadeIn: 0 } };
    expect(cardSettingsFor(roll, { card: { hold: undefined, fadeOut: 1 } })).toMatchObject({
      hold: 4,
      fadeIn: 0,
      fadeOut: 1,
      paginate: true,
      contd: "suffix",
      fill: 0.8,
    });
    expect(cardSettingsFor({}, {}).hold).toBe(2.5);
  });
});

describe("labels and heading visibility", () => {
  const card = (label: string, lines: string[]): Block => ({ id: "b", type: "card", heading: "", label, lines });
  it.each<[Block, string]>([
    [{ ...newBlock("pairs"), heading: "CAMERA" }, "CAMERA"],
    [card("Directed by", ["A"]), "Directed by"],
    [card(" ", ["", " Jo Bloggs "]), "Jo Bloggs"],
    [card("", []), "Card"],
    [{ ...newBlock("logo") }, "Logo"],
    [{ ...newBlock("logo"), picture: true }, "Picture"],
    [{ id: "t", type: "text", heading: "", lines: ["", "x".repeat(50)] }, "x".repeat(40)],
    [{ id: "t", type: "text", heading: "", lines: [" "] }, "Text"],
    [{ ...newBlock("song"), heading: " " }, "Song"],
  ])("blockLabel %#", (block, label) => {
    expect(blockLabel(block)).toBe(label);
  });

  it.each<[Partial<Block>, Roll["layout"]["showHeadings"], boolean]>([
    [{ heading: "" }, true, false],
    [{ heading: "  ", showHeading: true }, true, false],
    [{ heading: "CAMERA", showHeading: false }, "groups", false],
    [{ heading: "CAMERA", showHeading: true }, false, true],
    [{ heading: "CAMERA" }, "groups", false],
    [{ heading: "CAST" }, "groups", true],
    [{ heading: "CAMERA" }, undefined, true],
    [{ heading: "CAMERA" }, false, false],
  ])("isHeadingShown %#", (patch, showHeadings, shown) => {
    const block = { ...newBlock("pairs"), ...patch } as Block;
    expect(isHeadingShown(block, { showHeadings })).toBe(shown);
  });

  it("groups mode shows names and song headings even when they name a department", () => {
    expect(isHeadingShown({ ...newBlock("names"), heading: "CAMERA" }, { showHeadings: "groups" })).toBe(true);
  });
});

describe("role runs and list defaults", () => {
  const row = (role: string, name = "N"): PairRow => ({ id: newId("r"), role, name });

  it("joins rows with an empty or repeated role to the run", () => {
    const rows = [row(""), row("Grip"), row(" "), row("Grip "), row("Gaffer")];
    const runs = roleRuns(rows);
    expect(runs.map((r) => [r.title?.role, r.names.length])).toEqual([
      [undefined, 1],
      ["Grip", 3],
      ["Gaffer", 1],
    ]);
  });

  it("listSeparator falls back by inline mode", () => {
    expect(listSeparator({ inline: "runin" })).toBe("comma");
    expect(listSeparator({})).toBe("bullet");
    expect(listSeparator({ separator: "slash", inline: "runin" })).toBe("slash");
  });

  it("inlineLayoutFor stacks long lists of long runs only", () => {
    const long = Array.from({ length: 100 }, (_, i) => row(i % 4 === 0 ? `R${i}` : ""));
    expect(inlineLayoutFor(long)).toEqual({ inline: "stacked" });
    const short = Array.from({ length: 100 }, (_, i) => row(i % 3 === 0 ? `R${i}` : ""));
    expect(inlineLayoutFor(short)).toEqual({});
    expect(inlineLayoutFor(long.slice(0, 96))).toEqual({});
  });

  it("spaceProductionSections spaces only imported scrolling PRODUCTION sections after a scrolling block", () => {
    const a = { ...newBlock("pairs"), heading: "CAST" };
    const p = { ...newBlock("pairs"), heading: "Production" };
    const out = spaceProductionSections([a, p], [p.id], true);
    expect(out[1].spaceBefore).toBe(250);
    const same = [a, p];
    expect(spaceProductionSections(same, [], true)).toBe(same);
    expect(spaceProductionSections([{ ...a, card: {} }, p], [p.id], true)[1].spaceBefore).toBeUndefined();
    expect(spaceProductionSections([p], [p.id], true)[0].spaceBefore).toBeUndefined();
  });

  it("largeRollLayout widens section gaps and shows headings in very large rolls", () => {
    const layout = { gutterGap: 1, blockGap: 1, sectionGap: 84, headingGap: 1, showHeadings: "groups" as const };
    const names = { ...newBlock("names"), rows: Array.from({ length: 1500 }, () => ({ id: "r", name: "A" })) };
    expect(largeRollLayout({ layout, blocks: [] })).toMatchObject({ sectionGap: 126, showHeadings: "groups" });
    expect(largeRollLayout({ layout, blocks: [names] }).showHeadings).toBe(true);
    expect(largeRollLayout({ layout: { ...layout, sectionGap: 90 }, blocks: [] }).sectionGap).toBe(90);
  });
});
