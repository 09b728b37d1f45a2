import { describe, expect, it } from "vitest";
import { newBlock, newDefaultRollConfig, newDefaultStyleSheet, type LogoItem, type RollConfig } from "../../model/roll";
import {
  blurWarns,
  columnsFromText,
  deleteStyleQuestion,
  headingSource,
  logoGridEditorSlots,
  maxPerCardFromText,
  ownFigureFromText,
  ownSettingsCount,
  presetPatch,
  ratePatch,
  sizePatch,
  styleUseCount,
  withCaption,
  withPin,
} from "./panelModel";

const logo = (n: number): LogoItem => ({ id: `l${n}`, src: `asset:${n}.png`, imgWidth: 10, imgHeight: 10 });
const config = (height: number, speed: number, fps = 24): RollConfig => ({
  ...newDefaultRollConfig(),
  width: (height * 16) / 9,
  height,
  fps,
  speed: { kind: "pixelsPerFrame", pixelsPerFrame: speed },
});
const speedOf = (p: Partial<RollConfig>) => (p.speed?.kind === "pixelsPerFrame" ? p.speed.pixelsPerFrame : undefined);

describe("typed figures", () => {
  it.each([
    ["columns", columnsFromText, "7", 4],
    ["columns", columnsFromText, "abc", 1],
    ["columns", columnsFromText, "", 1],
    ["columns", columnsFromText, "2.5", 3],
    ["most per card", maxPerCardFromText, "2.6", 3],
    ["most per card", maxPerCardFromText, "", undefined],
    ["most per card", maxPerCardFromText, "-4", 0],
    ["space before", ownFigureFromText, "", undefined],
    ["space before", ownFigureFromText, "  ", undefined],
    ["space before", ownFigureFromText, "abc", 0],
    ["space before", ownFigureFromText, "0", 0],
    ["space before", ownFigureFromText, "35.5", 35.5],
  ] as const)("%s %j gives %j", (_field, parse, text, expected) => {
    expect(parse(text)).toBe(expected);
  });

  it("counts what a section sets for itself", () => {
    const b = {
      ...newBlock("pairs"),
      spaceBefore: 0,
      lineGap: undefined,
      style: { fontSize: 40, color: "#fff" },
      card: {},
    };
    expect(ownSettingsCount(b)).toBe(4);
    const card = { ...newBlock("card"), spaceBefore: 30, boxWidth: 60 };
    expect(ownSettingsCount(card)).toBe(1 + (card.card ? 1 : 0));
  });

  it("a department heading under the groups switch says why it is hidden", () => {
    const b = { ...newBlock("pairs"), heading: "CAMERA DEPARTMENT" };
    expect(headingSource(b, { showHeadings: "groups" })).toBe("hidden: a department");
    expect(headingSource(b, { showHeadings: false })).toBe("hidden globally");
    expect(headingSource({ ...b, heading: "CAST" }, { showHeadings: "groups" })).toBe("from global");
  });
});

describe("logo grid tracks", () => {
  const slots = (logos: number, columns: number, gridRows: number, cells?: number) =>
    logoGridEditorSlots({ logos: Array.from({ length: logos }, (_, i) => logo(i)), columns, gridRows, cells }).slots;

  it.each([
    [
      "4 logos in 3 × 1: two rows, no extra",
      4,
      3,
      1,
      undefined,
      [
        [0, 1],
        [0, 3],
        [0, 5],
        [1, 1],
        [1, 3],
        [1, 5],
      ],
      4,
    ],
    [
      "6 logos in 3 × 2: an extra empty row",
      6,
      3,
      2,
      undefined,
      [
        [0, 1],
        [0, 3],
        [0, 5],
        [1, 1],
        [1, 3],
        [1, 5],
        [2, 1],
        [2, 3],
        [2, 5],
      ],
      6,
    ],
    [
      "5 cells in 3 across: the short row centred",
      0,
      3,
      1,
      5,
      [
        [0, 1],
        [0, 3],
        [0, 5],
        [1, 2],
        [1, 4],
      ],
      0,
    ],
  ] as const)("%s", (_name, count, columns, rows, cells, expected, filled) => {
    const s = slots(count, columns, rows, cells);
    expect(s.map((x) => [x.row, x.track])).toEqual(expected);
    expect(s.filter((x) => x.logo).length).toBe(filled);
  });

  it("an empty caption removes its entry and an empty set goes", () => {
    expect(withCaption({ "0": "A" }, 1, "B")).toEqual({ "0": "A", "1": "B" });
    expect(withCaption({ "0": "A" }, 0, "")).toBeUndefined();
  });
});

describe("speed carried across output changes", () => {
  it.each([
    ["1080 at 3 to the UHD preset", presetPatch(config(1080, 3), 3840, 2160), 6],
    ["2160 at 7 to the HD preset (3.5 goes up)", presetPatch(config(2160, 7), 1920, 1080), 4],
    ["typing height 2160 at 5", sizePatch(config(1080, 5), "height", 2160), 4],
    ["typing height 1080 at 5", sizePatch(config(2160, 5), "height", 1080), 5],
    ["24 to 48 fps at 6, 1080", ratePatch(config(1080, 6), 48), 3],
    ["24 to 48 fps at 6, 2160", ratePatch(config(2160, 6), 48), 4],
    ["25 to 24 fps at 12, 2160: at most 12", ratePatch(config(2160, 12, 25), 24), 12],
    ["60 to 24 fps at 12, 1080: at most 12", ratePatch(config(1080, 12, 60), 24), 12],
  ])("%s", (_name, patch, speed) => {
    expect(speedOf(patch)).toBe(speed);
  });

  it("a speed by runtime is left alone", () => {
    const c: RollConfig = { ...config(1080, 3), speed: { kind: "targetRuntime", seconds: 90 } };
    expect(presetPatch(c, 3840, 2160)).toEqual({ width: 3840, height: 2160 });
    expect(ratePatch(c, 25)).toEqual({ fps: 25 });
  });
});

describe("type pins and styles", () => {
  it("blur 32 does not warn, 33 does", () => {
    expect([blurWarns(32), blurWarns(33), blurWarns(undefined)]).toEqual([false, true, false]);
  });

  it("a value equal to the global one removes the pin; nothing pinned leaves no override", () => {
    const global = newDefaultStyleSheet().name;
    expect(withPin({ fontSize: 40, color: "#f00" }, global, { fontSize: global.fontSize })).toEqual({ color: "#f00" });
    expect(withPin({ fontSize: 40 }, global, { fontSize: undefined })).toBeUndefined();
    expect(withPin(undefined, global, { fontFamily: "" })).toBeUndefined();
    expect(withPin(undefined, { ...global, shadowColor: "#000000" }, { shadowColor: "" })).toEqual({ shadowColor: "" });
    expect(withPin(undefined, global, { italic: true })).toEqual({ italic: true });
  });

  it("deleting a style used by three slots names three sections", () => {
    const a = { ...newBlock("pairs"), styleRef: "cs1", roleStyleRef: "cs1" };
    const b = { ...newBlock("names"), headingStyleRef: "cs1" };
    const uses = styleUseCount({ blocks: [a, b, newBlock("names")] }, "cs1");
    expect(deleteStyleQuestion("Big", uses)).toBe("Delete “Big”? 3 sections will revert to the global default.");
    expect(deleteStyleQuestion("Big", 1)).toBe("Delete “Big”? 1 section will revert to the global default.");
  });
});
