import { expect, test } from "vitest";
import { rollLayoutDoc } from "../layout/blocks";
import { layoutDoc } from "../layout/engine";
import { setMeasureContext, sharedMeasurer } from "../layout/measure";
import { buildTimeline } from "../layout/timeline";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../model/roll";
import { findingAsk, guildRuleOn } from "./finding";
import { lintRoll, locateFindings } from "./lint";
import { resetNameMemo } from "./names";

setMeasureContext(null);

function rollOf(blocks: Block[], patch: Partial<Roll> = {}): Roll {
  const base = blankRoll(newDefaultRollConfig());
  return {
    ...base,
    blocks,
    ...patch,
    config: {
      ...base.config,
      width: 1920,
      height: 2160,
      speed: { kind: "pixelsPerFrame", pixelsPerFrame: 9 },
      ...patch.config,
    },
  };
}

const logo = (name: string): Block => ({
  id: "bl",
  type: "logo",
  heading: "",
  logos: [{ id: "l1", src: "asset:a.png", imgWidth: 100, imgHeight: 100, name }],
  columns: 1,
  gridRows: 1,
  logoHeight: 50,
  gapX: 0,
  gapY: 0,
});

test("one run over a real layout and timeline gives the rules in their fixed order", () => {
  resetNameMemo();
  const blocks: Block[] = [
    { id: "cast", type: "pairs", heading: "CAST", rows: [{ id: "c1", role: "Mo", name: "Ann Lee" }] },
    {
      id: "cam",
      type: "pairs",
      heading: "CAMERA",
      rows: [
        { id: "k1", role: "Camera Operator", name: "SOMEBODY WITH A VERY LONG NAME THAT RUNS FAR PAST THE SAFE AREA" },
        { id: "k2", role: "", name: "Name" },
        { id: "k3", role: "Executive Producer", name: "Jane Doe, p.g.a." },
      ],
    },
    { id: "dir", type: "card", heading: "", label: "Directed by", lines: ["Anne Lee"] },
    logo("IATSE"),
  ];
  const styled = rollOf(blocks, { creditOrder: "feature" });
  const layout = layoutDoc(rollLayoutDoc(styled), sharedMeasurer);
  const timeline = buildTimeline(styled);
  const ids = lintRoll(styled, layout, timeline).map((f) => f.rule);
  expect(ids).toEqual([
    "safe-area",
    "iatse-size",
    "even-speed",
    "placeholder-name",
    "no-copyright",
    "order-template",
    "dga-director",
    "wga-writer",
    "pga-mark",
    "name-consistency",
  ]);
  const noGuild = lintRoll({ ...styled, dga: false, wga: false }, layout, timeline).map((f) => f.rule);
  expect(noGuild).toEqual(ids.filter((r) => !r.startsWith("dga-") && !r.startsWith("wga-")));
  expect(noGuild).toContain("iatse-size");
  expect(noGuild).toContain("pga-mark");
});

test("a roll of logo blocks only ends before the director, writing and name rules", () => {
  const roll = rollOf([logo("Studio")], { sagAftra: true });
  expect(lintRoll(roll).map((f) => f.rule)).toEqual([]);
  const withText = rollOf([logo("Studio"), { id: "t", type: "text", heading: "", lines: ["Thanks"] }], {
    sagAftra: true,
  });
  expect(lintRoll(withText).map((f) => f.rule)).toEqual(["dga-director", "wga-writer", "sag-cast"]);
});

test.each<[string, Block, string | undefined, string]>([
  [
    "a blank second row",
    {
      id: "b",
      type: "pairs",
      heading: "CAMERA",
      rows: [
        { id: "r1", role: "Op", name: "Al" },
        { id: "r2", role: "", name: " " },
      ],
    },
    "r2",
    "CAMERA, row 2 (blank)",
  ],
  [
    "a described row",
    { id: "b", type: "pairs", heading: "CAMERA", rows: [{ id: "r1", role: " Op ", name: "Al" }] },
    "r1",
    "CAMERA: Op, Al",
  ],
  ["a row that is gone", { id: "b", type: "pairs", heading: "CAMERA", rows: [] }, "r9", "CAMERA"],
  [
    "an untitled song",
    {
      id: "b",
      type: "song",
      heading: "",
      columns: 1,
      rows: [{ id: "s", title: "", details: "", writtenBy: "", performedBy: "" }],
    },
    "s",
    "Song: untitled",
  ],
  [
    "a card by its first line",
    { id: "b", type: "card", heading: "", label: "", lines: ["", "Ann Lee"] },
    undefined,
    "Card: Ann Lee",
  ],
  ["an empty card", { id: "b", type: "card", heading: "", label: " ", lines: [] }, undefined, "Card: untitled"],
  ["an empty text block", { id: "b", type: "text", heading: "", lines: [""] }, undefined, "Text: empty"],
  [
    "a names block without heading",
    { id: "b", type: "names", heading: "", rows: [{ id: "n", name: "Al" }] },
    "n",
    "Name list: Al",
  ],
])("location of %s", (_name, block, rowId, where) => {
  const [f] = locateFindings(rollOf([block]), [
    { rule: "x", severity: "info", message: "m", blockId: "b", ...(rowId ? { rowId } : {}) },
  ]);
  expect(f.where).toBe(where);
});

test("findings without a block, with a gone block or already located are left alone; asks default", () => {
  const roll = rollOf([]);
  const plain = { rule: "x", severity: "info" as const, message: "m" };
  expect(
    locateFindings(roll, [plain, { ...plain, blockId: "gone" }, { ...plain, blockId: "gone", where: "Here" }]),
  ).toEqual([plain, { ...plain, blockId: "gone" }, { ...plain, blockId: "gone", where: "Here" }]);
  expect(findingAsk({ rule: "made-up" })).toBe("Check this.");
  expect(findingAsk({ rule: "safe-area", ask: "Own." })).toBe("Own.");
  expect([
    guildRuleOn({ dga: false }, "dga-x"),
    guildRuleOn({ wga: false }, "dga-x"),
    guildRuleOn({ wga: false }, "wga-x"),
    guildRuleOn({ dga: false }, "iatse-size"),
  ]).toEqual([false, true, false, true]);
});
