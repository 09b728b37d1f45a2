import { describe, expect, it } from "vitest";
import type { EndingAnswers } from "../../model/ending";
import { logoEntry } from "../../model/logoCatalogue";
import {
  endingRowText,
  finishSteps,
  handEditedNote,
  takeVendor,
  unmatchedNote,
  vendorSuggestions,
} from "./finishModel";

const base: EndingAnswers = {
  owner: "",
  year: "2026",
  story: "fiction",
  rated: true,
  mpa: "",
  iatse: false,
  sag: false,
  places: [],
  helped: [],
  animals: false,
  humane: false,
  humaneNo: "",
  vendors: [],
  otherVendors: [],
  series: false,
};

describe("finish the roll dialog", () => {
  it("asks only the steps that apply", () => {
    expect(finishSteps(base, false, "")).toEqual([
      "owner",
      "story",
      "rating",
      "unions",
      "places",
      "vendors",
      "legal",
      "logos",
    ]);
    expect(finishSteps({ ...base, story: "none", places: ["Texas"] }, true, "Kit Moss, Animal Trainer")).toEqual([
      "owner",
      "unions",
      "places",
      "helped",
      "animals",
      "vendors",
      "legal",
      "logos",
    ]);
  });

  it("writes its counts into sentences", () => {
    expect(unmatchedNote(["a.png"])).toBe("Not recognised: a.png. Drop it on its box.");
    expect(unmatchedNote(["a.png", "b.png"])).toBe("Not recognised: a.png, b.png. Drop them on their boxes.");
    expect(handEditedNote(1)).toBe("One ending section was changed by hand. It stays as you left it.");
    expect(handEditedNote(3)).toBe("3 ending sections were changed by hand. They stay as you left them.");
    expect(endingRowText(false, 0)).toEqual({ title: "Finish the roll", text: "Copyright, logos and the legal lines" });
    expect(endingRowText(true, 1).text).toBe("1 logo still to add · Edit answers");
    expect(endingRowText(true, 0).text).toBe("All logos added · Edit answers");
  });

  it("suggests catalogue companies not yet chosen and takes them as marks or other vendors", () => {
    expect(vendorSuggestions("arri", base).map((e) => e.key)).toEqual(["arri-alexa-35"]);
    expect(vendorSuggestions("arri", { ...base, vendors: ["arri"] })).toEqual([]);
    expect(vendorSuggestions("keslow", { ...base, otherVendors: ["keslow camera"] })).toEqual([]);
    expect(takeVendor(base, logoEntry("arri-alexa-lf")!).vendors).toEqual(["arri"]);
    expect(takeVendor({ ...base, otherVendors: ["Keslow Camera"] }, logoEntry("keslow")!).otherVendors).toEqual([
      "Keslow Camera",
    ]);
    expect(takeVendor(base, logoEntry("red")!).otherVendors).toEqual(["RED"]);
  });
});
