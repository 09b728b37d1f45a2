import { buildTimeline } from "../layout/timeline";
import { describe, expect, it } from "vitest";
import { reduceRoll } from "./actions";
import type { RollAction } from "./actionTypes";
import {
  blankRoll,
  newDefaultRollConfig,
  newDefaultStyleSheet,
  type Block,
  type LogoBlock,
  type LogoItem,
  type Roll,
} from "../model/roll";

const logo = (id: string, slot?: number): LogoItem => ({
  id,
  src: `asset:${id}.png`,
  imgWidth: 200,
  imgHeight: 100,
  ...(slot === undefined ? {} : { slot }),
});

function fixture(): Roll {
  const r = blankRoll(newDefaultRollConfig());
  const blocks: Block[] = [
    {
      id: "b1",
      type: "pairs",
      heading: "CAST",
      rows: [{ id: "r1", role: "Ann", name: "Amy" }],
      style: { color: "#ff0000" },
    },
    {
      id: "b2",
      type: "logo",
      heading: "",
      logos: [logo("l1"), logo("l2")],
      columns: 3,
      gridRows: 2,
      cells: 5,
      logoHeight: 200,
      gapX: 10,
      gapY: 10,
      keyBackground: true,
    },
    { id: "b3", type: "pairs", heading: "CREW", rows: [], split: { id: "s1", lane: "left" }, card: { hold: 4 } },
    {
      id: "b4",
      type: "logo",
      picture: true,
      heading: "",
      logos: [logo("p1")],
      columns: 1,
      gridRows: 1,
      logoHeight: 900,
      gapX: 0,
      gapY: 0,
      split: { id: "s1", lane: "right" },
    },
    { id: "b5", type: "card", heading: "", label: "Directed by", lines: ["NAME"], styleRef: "cs1" },
  ];
  return {
    ...r,
    styles: { ...newDefaultStyleSheet(), cs1: { ...newDefaultStyleSheet().name, fontSize: 70 } },
    styleNames: { cs1: "Big" },
    styleOrder: ["cs1"],
    blocks,
    splits: { s1: { ratio: 90 } },
    fitTo: 120,
  };
}

const block = (roll: Roll, id: string) => roll.blocks.find((b) => b.id === id)!;

interface Case {
  name: string;
  action: RollAction;
  same: boolean;
  check?: (next: Roll, prev: Roll) => void;
}

const cases: Case[] = [
  {
    name: "setConfig",
    action: { type: "setConfig", patch: { fps: 25 } },
    same: false,
    check: (n) => expect(n.config.fps).toBe(25),
  },
  {
    name: "setLayout",
    action: { type: "setLayout", patch: { blockGap: 20 } },
    same: false,
    check: (n) => expect(n.layout).toMatchObject({ blockGap: 20, sectionGap: 84 }),
  },
  {
    name: "setStyle of an unknown key is ignored",
    action: { type: "setStyle", key: "cs9", patch: { fontSize: 1 } },
    same: true,
  },
  {
    name: "setStyle of a missing slot starts from the name style",
    action: { type: "setStyle", key: "song", patch: { weight: 300 } },
    same: false,
    check: (n) => expect(n.styles.song).toEqual({ ...n.styles.name, weight: 300 }),
  },
  {
    name: "setStyle records the edited property as owned",
    action: { type: "setStyle", key: "heading", patch: { italic: true } },
    same: false,
    check: (n) => expect(n.styleOwn!.heading).toEqual(["textCase", "italic"]),
  },
  {
    name: "inheritStyle of base is ignored",
    action: { type: "inheritStyle", key: "base", fields: ["fontSize"] },
    same: true,
  },
  {
    name: "inheritStyle takes a property back from base and drops what base lacks",
    action: { type: "inheritStyle", key: "cs1", fields: ["fontSize", "shadowColor"] },
    same: false,
    check: (n) => {
      expect(n.styles.cs1.fontSize).toBe(64);
      expect("shadowColor" in n.styles.cs1).toBe(false);
      expect(n.styleOwn!.cs1).toEqual(["textCase"]);
    },
  },
  {
    name: "addStyle assigns the new style and drops the slot's override",
    action: { type: "addStyle", label: "Big", assign: { blockId: "b1", slot: "primary" } },
    same: false,
    check: (n) => {
      const key = n.styleOrder!.at(-1)!;
      expect(key).toMatch(/^cs\d+_/);
      expect(n.styleNames![key]).toBe("Big 2");
      expect(block(n, "b1")).toMatchObject({ styleRef: key });
      expect("style" in block(n, "b1")).toBe(false);
      expect(n.styleOwn![key]).toEqual(["textCase"]);
    },
  },
  { name: "renameStyle of a key without a name", action: { type: "renameStyle", key: "name", label: "x" }, same: true },
  {
    name: "renameStyle",
    action: { type: "renameStyle", key: "cs1", label: "Huge" },
    same: false,
    check: (n) => expect(n.styleNames).toEqual({ cs1: "Huge" }),
  },
  { name: "deleteStyle of base", action: { type: "deleteStyle", key: "base" }, same: true },
  { name: "deleteStyle of a slot key", action: { type: "deleteStyle", key: "role" }, same: true },
  {
    name: "deleteStyle of a custom style drops its references",
    action: { type: "deleteStyle", key: "cs1" },
    same: false,
    check: (n) => {
      expect("cs1" in n.styles).toBe(false);
      expect(n.styleOrder).toEqual([]);
      expect("styleRef" in block(n, "b5")).toBe(false);
    },
  },
  {
    name: "assignStyle to a slot the type lacks changes nothing",
    action: { type: "assignStyle", blockId: "b5", slot: "role", key: "cs1" },
    same: false,
    check: (n, p) => expect(block(n, "b5")).toBe(block(p, "b5")),
  },
  {
    name: "assignStyle keeps the override",
    action: { type: "assignStyle", blockId: "b1", slot: "primary", key: "cs1" },
    same: false,
    check: (n) => expect(block(n, "b1")).toMatchObject({ styleRef: "cs1", style: { color: "#ff0000" } }),
  },
  {
    name: "clearOverridesForStyles with none to clear",
    action: { type: "clearOverridesForStyles", styleKeys: ["role"] },
    same: true,
  },
  {
    name: "clearOverridesForStyles",
    action: { type: "clearOverridesForStyles", styleKeys: ["name"] },
    same: false,
    check: (n) => expect("style" in block(n, "b1")).toBe(false),
  },
  {
    name: "setStyleTemplateRef",
    action: { type: "setStyleTemplateRef", id: "st1", name: "Look" },
    same: false,
    check: (n) => expect(n).toMatchObject({ styleTemplateId: "st1", styleTemplateName: "Look" }),
  },
  {
    name: "setStartTimecode",
    action: { type: "setStartTimecode", timecode: "00:59:58:00" },
    same: false,
    check: (n) => expect(n.startTimecode).toBe("00:59:58:00"),
  },
  { name: "clearMusicNotes without notes", action: { type: "clearMusicNotes" }, same: true },
  {
    name: "setCardDefaults",
    action: { type: "setCardDefaults", patch: { fadeIn: 1 } },
    same: false,
    check: (n) => expect(n.cardDefaults).toEqual({ fadeIn: 1 }),
  },
  {
    name: "holdAllCards with −2 stores 0 and drops fitTo and own holds",
    action: { type: "holdAllCards", seconds: -2 },
    same: false,
    check: (n) => {
      expect(n.cardDefaults).toEqual({ hold: 0 });
      expect("fitTo" in n).toBe(false);
      expect(block(n, "b3").card).toEqual({});
    },
  },
  {
    name: "setAllCards false",
    action: { type: "setAllCards", cards: false },
    same: false,
    check: (n) => expect(n.blocks.every((b) => !("card" in b))).toBe(true),
  },
  {
    name: "setFitTo rounds",
    action: { type: "setFitTo", seconds: 89.6 },
    same: false,
    check: (n) => expect(n.fitTo).toBe(90),
  },
  {
    name: "setFitTo keeps a small positive runtime on",
    action: { type: "setFitTo", seconds: 0.3 },
    same: false,
    check: (n) => expect(n.fitTo).toBe(1),
  },
  {
    name: "setFitTo 0 switches it off",
    action: { type: "setFitTo", seconds: 0 },
    same: false,
    check: (n) => expect("fitTo" in n).toBe(false),
  },
  { name: "makeSplit of an unknown block", action: { type: "makeSplit", id: "zz" }, same: true },
  { name: "makeSplit with itself", action: { type: "makeSplit", id: "b1", withId: "b1" }, same: true },
  {
    name: "makeSplit with an existing partner",
    action: { type: "makeSplit", id: "b1", side: "right", withId: "b5" },
    same: false,
    check: (n) => {
      expect(n.blocks.map((b) => [b.id, b.split?.lane])).toEqual([
        ["b5", "left"],
        ["b1", "right"],
        ["b2", undefined],
        ["b3", "left"],
        ["b4", "right"],
      ]);
      expect(n.splits![n.blocks[0].split!.id]).toEqual({});
    },
  },
  {
    name: "makeSplit of a split block puts the record after the split's last block, other lane",
    action: { type: "makeSplit", id: "b3", with: { id: "new", type: "text", heading: "", lines: ["x"] } },
    same: false,
    check: (n) =>
      expect(n.blocks.slice(2, 5).map((b) => [b.id, b.split?.lane])).toEqual([
        ["b3", "left"],
        ["b4", "right"],
        ["new", "right"],
      ]),
  },
  {
    name: "placeBlock of an unknown block",
    action: { type: "placeBlock", id: "zz", index: 0, split: null },
    same: true,
  },
  {
    name: "placeBlock with index −4 puts the block first",
    action: { type: "placeBlock", id: "b5", index: -4, split: null },
    same: false,
    check: (n) => expect(n.blocks[0].id).toBe("b5"),
  },
  {
    name: "placeBlock past the end puts it last and takes it out of its split",
    action: { type: "placeBlock", id: "b3", index: 99, split: null },
    same: false,
    check: (n) => {
      expect(n.blocks.at(-1)).toMatchObject({ id: "b3" });
      expect("split" in n.blocks.at(-1)!).toBe(false);
    },
  },
  {
    name: "sizePicture with a ratio",
    action: { type: "sizePicture", id: "b4", height: 700, ratio: 40 },
    same: false,
    check: (n) => {
      expect(block(n, "b4")).toMatchObject({ logoHeight: 700 });
      expect(n.splits!.s1).toEqual({ ratio: 40 });
    },
  },
  { name: "setSplit without settings", action: { type: "setSplit", id: "s9", patch: { gap: 3 } }, same: true },
  {
    name: "setSplit",
    action: { type: "setSplit", id: "s1", patch: { gap: 3 } },
    same: false,
    check: (n) => expect(n.splits!.s1).toEqual({ ratio: 90, gap: 3 }),
  },
  {
    name: "unsplit removes the split and its settings",
    action: { type: "unsplit", id: "s1" },
    same: false,
    check: (n) => {
      expect(n.blocks.every((b) => !b.split)).toBe(true);
      expect("splits" in n).toBe(false);
    },
  },
  { name: "mirrorSplit without settings", action: { type: "mirrorSplit", id: "s9" }, same: true },
  {
    name: "mirrorSplit of ratio 90 gives 20 and swaps the lanes",
    action: { type: "mirrorSplit", id: "s1" },
    same: false,
    check: (n) => {
      expect(n.splits!.s1.ratio).toBe(20);
      expect(n.blocks.slice(2, 4).map((b) => [b.id, b.split?.lane])).toEqual([
        ["b4", "left"],
        ["b3", "right"],
      ]);
    },
  },
  {
    name: "setLogoGrid with columns drops cells",
    action: { type: "setLogoGrid", id: "b2", patch: { columns: 4 } },
    same: false,
    check: (n) => expect(block(n, "b2")).not.toHaveProperty("cells"),
  },
  {
    name: "addLogos beyond the used cells grows the grid",
    action: { type: "addLogos", id: "b2", logos: [logo("l3")], at: 6 },
    same: false,
    check: (n) => {
      const b = block(n, "b2") as LogoBlock;
      expect(b).not.toHaveProperty("cells");
      expect(b.gridRows).toBe(3);
      expect(b.logos.map((l) => l.slot)).toEqual([0, 1, 6]);
    },
  },
  {
    name: "setLogoInk with no new box",
    action: { type: "setLogoInk", ink: { "asset:zz.png": [0, 0, 1, 1] } },
    same: true,
  },
  {
    name: "setLogoInk",
    action: { type: "setLogoInk", ink: { "asset:l1.png": [0.1, 0, 0.8, 1] } },
    same: false,
    check: (n, p) => {
      expect((block(n, "b2") as LogoBlock).logos[0].ink).toEqual([0.1, 0, 0.8, 1]);
      expect(block(n, "b4")).toBe(block(p, "b4"));
    },
  },
  {
    name: "moveLogo swaps slots",
    action: { type: "moveLogo", id: "b2", logoId: "l1", to: 1 },
    same: false,
    check: (n) =>
      expect((block(n, "b2") as LogoBlock).logos.map((l) => [l.id, l.slot])).toEqual([
        ["l1", 1],
        ["l2", 0],
      ]),
  },
  {
    name: "removeLogo",
    action: { type: "removeLogo", id: "b2", logoId: "l1" },
    same: false,
    check: (n) => expect((block(n, "b2") as LogoBlock).logos.map((l) => l.id)).toEqual(["l2"]),
  },
];

describe("style, card, split and logo actions", () => {
  it.each(cases)("$name", ({ action, same, check }) => {
    const prev = fixture();
    const next = reduceRoll(prev, action);
    expect(next === prev).toBe(same);
    check?.(next, prev);
  });

  it("replaceLogo keeps the old slot unless the new logo has one", () => {
    const roll = reduceRoll(fixture(), { type: "moveLogo", id: "b2", logoId: "l1", to: 4 });
    const next = reduceRoll(roll, { type: "replaceLogo", id: "b2", logoId: "l1", logo: logo("l9") });
    expect((block(next, "b2") as LogoBlock).logos[0]).toMatchObject({ id: "l9", slot: 4 });
  });

  it("setAllCards back to the scroll puts back only the blocks it made cards, and the runtime with them", () => {
    const start = fixture();
    const carded = new Set(start.blocks.filter((b) => b.card).map((b) => b.id));
    expect(carded.size).toBeGreaterThan(0);
    const all = reduceRoll(start, { type: "setAllCards", cards: true });
    const back = reduceRoll(all, { type: "setAllCards", cards: false });
    expect(back.blocks.filter((b) => b.card).map((b) => b.id)).toEqual([...carded]);
    expect("madeCards" in back).toBe(false);
    expect(buildTimeline(back).totalDuration).toBeCloseTo(buildTimeline(start).totalDuration, 6);
    // Without the record (the switch never used) every block goes back in the scroll.
    expect(reduceRoll(start, { type: "setAllCards", cards: false }).blocks.every((b) => !("card" in b))).toBe(true);
  });

  it("setAllCards returns the same roll when every block already plays as a card", () => {
    const roll = reduceRoll(fixture(), { type: "setAllCards", cards: true });
    expect(roll.blocks.every((b) => b.card)).toBe(true);
    expect(reduceRoll(roll, { type: "setAllCards", cards: true })).toBe(roll);
  });
});

describe("style inheritance from base", () => {
  // role owns its size (59 against base 64); name does not.
  const table: { style: string; before: number; after: number; own: string[] }[] = [
    { style: "name", before: 64, after: 80, own: ["textCase"] },
    { style: "role", before: 59, after: 59, own: ["weight", "fontSize"] },
    { style: "heading", before: 64, after: 80, own: ["textCase"] },
    { style: "cs1", before: 70, after: 70, own: ["fontSize", "textCase"] },
  ];

  it.each(table)(
    "a new base size reaches $style only when it does not own its size",
    ({ style, before, after, own }) => {
      const prev = fixture();
      expect(prev.styles[style].fontSize).toBe(before);
      const next = reduceRoll(prev, { type: "setStyle", key: "base", patch: { fontSize: 80 } });
      expect(next.styles.base.fontSize).toBe(80);
      expect(next.styles[style].fontSize).toBe(after);
      expect(next.styleOwn![style]).toEqual(own);
    },
  );

  it("a recorded own list holds on the next base edit, and an undefined patch value removes", () => {
    let roll = reduceRoll(fixture(), { type: "setStyle", key: "name", patch: { shadowColor: "#000000" } });
    expect(roll.styleOwn!.name).toEqual(["textCase", "shadowColor"]);
    roll = reduceRoll(roll, { type: "setStyle", key: "base", patch: { shadowColor: "#ffffff", strokeWidth: 2 } });
    expect(roll.styles.name).toMatchObject({ shadowColor: "#000000", strokeWidth: 2 });
    roll = reduceRoll(roll, { type: "setStyle", key: "base", patch: { strokeWidth: undefined } });
    expect("strokeWidth" in roll.styles.name).toBe(false);
    expect("strokeWidth" in roll.styles.base).toBe(false);
  });
});

describe("document fields", () => {
  it("clears the music notes and leaves the start timecode where it is", () => {
    const roll: Roll = { ...fixture(), musicNotes: { "cue.pdf": "two songs unclear" }, startTimecode: "01:00:00:00" };
    const cleared = reduceRoll(roll, { type: "clearMusicNotes" });
    expect("musicNotes" in cleared).toBe(false);
    expect(cleared.blocks).toBe(roll.blocks);
    expect(reduceRoll(cleared, { type: "setStartTimecode", timecode: "01:00:00:00" })).toBe(cleared);
  });
});
