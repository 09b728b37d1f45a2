import { describe, expect, it, vi } from "vitest";
import { blankRoll, newDefaultRollConfig } from "../model";
import type { FontFaceData } from "../shell/nativeBridge";
import { createFontLoader, probeFamily, rollFontFamilies, type FontEnvironment } from "./fonts";

const face = (weight: number, italic = false, text = "font"): FontFaceData => ({ weight, italic, b64: btoa(text) });

function fakeEnvironment(catalogue: Record<string, FontFaceData[] | Error>, drawable: string[] = []) {
  const added: { family: string; text: string; weight: string; style: string }[] = [];
  const env: FontEnvironment = {
    loadFontFamily: vi.fn(async (family: string) => {
      await Promise.resolve();
      const v = catalogue[family];
      if (v === undefined) throw `no family "${family}": no installed font has this family name`;
      if (v instanceof Error) throw v.message;
      return v;
    }),
    isFontInstalled: vi.fn((family: string) => drawable.includes(family)),
    addFace: vi.fn(async (family, bytes, d) => {
      const text = new TextDecoder().decode(bytes);
      if (text === "bad") throw new Error("not a font");
      added.push({ family, text, weight: d.weight, style: d.style });
      return true;
    }),
  };
  return { env, added };
}

describe("ensureFontFamily", () => {
  it("answers generic, empty and drawable families without the host", async () => {
    const { env } = fakeEnvironment({}, ["Geist"]);
    const fonts = createFontLoader(env);
    expect(await fonts.ensureFontFamily("  Sans-Serif  ")).toBe(true);
    expect(await fonts.ensureFontFamily("   ")).toBe(true);
    expect(await fonts.ensureFontFamily("Geist")).toBe(true);
    expect(await fonts.ensureFontFamily(" Geist ")).toBe(true);
    expect(env.loadFontFamily).not.toHaveBeenCalled();
    expect(env.isFontInstalled).toHaveBeenCalledTimes(1);
  });

  it("shares one load between simultaneous calls and adds every face", async () => {
    const { env, added } = fakeEnvironment({ Inter: [face(400, false, "r"), face(700, true, "bi")] });
    const fonts = createFontLoader(env);
    const loadedNames: string[] = [];
    fonts.onFontLoaded((f) => loadedNames.push(f));
    const [a, b] = await Promise.all([fonts.ensureFontFamily("Inter"), fonts.ensureFontFamily(" Inter")]);
    expect([a, b]).toEqual([true, true]);
    expect(env.loadFontFamily).toHaveBeenCalledTimes(1);
    expect(added).toEqual([
      { family: "Inter", text: "r", weight: "400", style: "normal" },
      { family: "Inter", text: "bi", weight: "700", style: "italic" },
    ]);
    expect(loadedNames).toEqual(["Inter"]);
    expect(await fonts.ensureFontFamily("Inter")).toBe(true);
    expect(env.loadFontFamily).toHaveBeenCalledTimes(1);
  });

  it("marks failures missing, answers false without the host until cleared, and tells listeners", async () => {
    const { env } = fakeEnvironment({ Empty: [], Broken: [face(400, false, "bad")] });
    const fonts = createFontLoader(env);
    const changes: string[][] = [];
    const stop = fonts.onMissingFontsChange((m) => changes.push(m));
    expect(await fonts.ensureFontFamily("Avenir")).toBe(false);
    expect(await fonts.ensureFontFamily("Empty")).toBe(false);
    // Every face failing as a font face counts as missing though the host answered.
    expect(await fonts.ensureFontFamily("Broken")).toBe(false);
    expect(fonts.missingFonts()).toEqual(["Avenir", "Empty", "Broken"]);
    expect(fonts.isMissing(" Avenir ")).toBe(true);
    expect(await fonts.ensureFontFamily("Avenir")).toBe(false);
    expect(env.loadFontFamily).toHaveBeenCalledTimes(3);
    expect(changes).toEqual([["Avenir"], ["Avenir", "Empty"], ["Avenir", "Empty", "Broken"]]);

    fonts.clearMissingFonts();
    expect(changes.at(-1)).toEqual([]);
    expect(fonts.missingFonts()).toEqual([]);
    expect(await fonts.ensureFontFamily("Avenir")).toBe(false);
    expect(env.loadFontFamily).toHaveBeenCalledTimes(4);
    stop();
    fonts.clearMissingFonts();
    expect(changes).toHaveLength(5);
  });

  it("keeps a family whose some faces fail, and ensureFonts never rejects", async () => {
    const { env, added } = fakeEnvironment({ Mixed: [face(400, false, "bad"), face(700)] });
    const fonts = createFontLoader(env);
    await expect(fonts.ensureFonts(["Mixed", "Mixed", "Nope"])).resolves.toBeUndefined();
    expect(added.map((a) => a.weight)).toEqual(["700"]);
    expect(fonts.missingFonts()).toEqual(["Nope"]);
    expect(env.loadFontFamily).toHaveBeenCalledTimes(2);

    const broken = fakeEnvironment({}).env;
    broken.isFontInstalled = () => {
      throw new Error("probe broke");
    };
    await expect(createFontLoader(broken).ensureFonts(["Any"])).resolves.toBeUndefined();
  });
});

describe("probeFamily", () => {
  it("compares the family's width with the fallback's", () => {
    const widths: Record<string, number> = {
      '72px "__orvane_no_such_family__"': 900,
      '72px "Rye", "__orvane_no_such_family__"': 1020,
      '72px "Odd \\"Name\\"", "__orvane_no_such_family__"': 900.005,
    };
    const ctx = { font: "", measureText: () => ({ width: widths[ctx.font] ?? 900 }) };
    expect(probeFamily(ctx, "Rye")).toBe(true);
    expect(probeFamily(ctx, 'Odd "Name"')).toBe(false);
    expect(probeFamily(ctx, "Nothing")).toBe(false);
  });
});

describe("rollFontFamilies", () => {
  it("lists the style sheet's families, then the blocks' overrides, trimmed and once each", () => {
    const roll = blankRoll(newDefaultRollConfig());
    const sheetFamilies = [...new Set(Object.values(roll.styles).map((s) => s.fontFamily.trim()))];
    roll.blocks = [
      { ...roll.blocks[0], style: { fontFamily: " Rye " }, headingStyle: { fontFamily: "Cinzel" } },
      { ...roll.blocks[0], roleStyle: { fontFamily: "" }, detailsStyle: { fontFamily: "Rye" } },
    ] as typeof roll.blocks;
    expect(rollFontFamilies(roll)).toEqual([...sheetFamilies, "Rye", "Cinzel"]);
  });
});
