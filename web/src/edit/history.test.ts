import { describe, expect, it } from "vitest";
import { coalescingKey, historyStep, newHistory, type EditHistory, type HistoryAction } from "./history";
import { blankRoll, newDefaultRollConfig, type LogoBlock, type PairsBlock, type Roll } from "../model/roll";

function fixture(): Roll {
  const r = blankRoll(newDefaultRollConfig());
  return {
    ...r,
    blocks: [
      { id: "b1", type: "pairs", heading: "CAST", rows: [{ id: "r1", role: "", name: "" }] },
      {
        id: "g",
        type: "logo",
        heading: "",
        logos: [{ id: "l1", src: "asset:a.png", imgWidth: 10, imgHeight: 10 }],
        columns: 1,
        gridRows: 1,
        logoHeight: 100,
        gapX: 0,
        gapY: 0,
      },
    ],
  };
}

const type = (field: "role" | "name", text: string): HistoryAction[] =>
  [...text].map((_, i) => ({
    type: "updateRow",
    blockId: "b1",
    rowId: "r1",
    patch: { [field]: text.slice(0, i + 1) },
  }));

const row = (roll: Roll) => (roll.blocks[0] as PairsBlock).rows[0];

function run(actions: HistoryAction[]): EditHistory {
  return actions.reduce(historyStep, newHistory(fixture()));
}

const ink: HistoryAction = { type: "setLogoInk", ink: { "asset:a.png": [0, 0, 1, 1] } };

const scripts: {
  name: string;
  actions: HistoryAction[];
  past: number;
  future?: number;
  check?: (h: EditHistory) => void;
}[] = [
  {
    name: "typing into one field is one step",
    actions: type("role", "abc"),
    past: 1,
    check: (h) => expect(row(h.present).role).toBe("abc"),
  },
  { name: "typing role then name is two steps", actions: [...type("role", "ab"), ...type("name", "cd")], past: 2 },
  {
    name: "step true never merges",
    actions: [
      { type: "setBlockMeta", id: "b1", patch: { heading: "A" } },
      { type: "setBlockMeta", id: "b1", patch: { heading: "AB" }, step: true },
      { type: "setBlockMeta", id: "b1", patch: { heading: "ABC" } },
    ],
    past: 3,
  },
  {
    name: "an action that changes nothing keeps the merge going",
    actions: [
      ...type("name", "ab"),
      { type: "duplicateBlock", id: "zz" },
      { type: "updateRow", blockId: "b1", rowId: "r1", patch: { name: "abc" } },
    ],
    past: 1,
  },
  {
    name: "a value equal to the current one merges with the same field",
    actions: [...type("name", "ab"), { type: "updateRow", blockId: "b1", rowId: "r1", patch: { name: "ab" } }],
    past: 1,
  },
  {
    name: "a toggle is its own step",
    actions: [
      { type: "setBlockMeta", id: "b1", patch: { showHeading: true } },
      { type: "setBlockMeta", id: "b1", patch: { showHeading: false } },
    ],
    past: 2,
  },
  {
    name: "the oldest of 101 steps is dropped",
    actions: Array.from(
      { length: 101 },
      (_, i) => ({ type: "setConfig", patch: { fps: i + 1 }, step: true }) as HistoryAction,
    ),
    past: 100,
    check: (h) => expect(h.past[0].config.fps).toBe(1),
  },
  {
    name: "undo takes back the whole word; a new edit empties the future",
    actions: [
      ...type("role", "abc"),
      { type: "undo" },
      { type: "setLayout", patch: { blockGap: 1 } },
      { type: "redo" },
    ],
    past: 1,
    future: 0,
    check: (h) => expect(row(h.present).role).toBe(""),
  },
  {
    name: "ink found after two undos survives the redos",
    actions: [
      { type: "setLayout", patch: { blockGap: 1 }, step: true },
      { type: "setLayout", patch: { blockGap: 2 }, step: true },
      { type: "undo" },
      { type: "undo" },
      ink,
      { type: "redo" },
      { type: "redo" },
    ],
    past: 2,
    check: (h) => {
      for (const roll of [...h.past, h.present])
        expect((roll.blocks[1] as LogoBlock).logos[0].ink).toEqual([0, 0, 1, 1]);
    },
  },
  {
    name: "ink and clips become no step and keep the merge",
    actions: [
      ...type("name", "a"),
      ink,
      { type: "addClips", clips: [{ kind: "crew", key: "a", file: "f" }] },
      ...type("name", "ab").slice(1),
    ],
    past: 1,
  },
  { name: "undo and redo with nothing to do", actions: [{ type: "undo" }, { type: "redo" }], past: 0, future: 0 },
  {
    name: "replaceRoll never merges",
    actions: [
      { type: "replaceRoll", roll: fixture() },
      { type: "replaceRoll", roll: fixture() },
    ],
    past: 2,
  },
];

describe("edit history", () => {
  it.each(scripts)("$name", ({ actions, past, future, check }) => {
    const h = run(actions);
    expect(h.past).toHaveLength(past);
    if (future !== undefined) expect(h.future).toHaveLength(future);
    check?.(h);
  });

  it("undo returns the roll before the first keystroke, itself", () => {
    const start = newHistory(fixture());
    const h = type("role", "abc").reduce(historyStep, start);
    expect(historyStep(h, { type: "undo" }).present).toBe(start.present);
  });

  it.each([
    [{ type: "updateRow", blockId: "b1", rowId: "r1", patch: { name: "x" } }, "row:b1:r1:name"],
    [{ type: "setBlockMeta", id: "b1", patch: { card: { hold: 3 } } }, null],
    [{ type: "setBlockMeta", id: "b1", patch: { heading: "CAST" } }, "meta:b1:heading"],
    [{ type: "setStyle", key: "name", patch: { fontSize: 70, textCase: "lower" } }, null],
    [{ type: "setStyle", key: "name", patch: { fontSize: 70 } }, "style:name:fontSize"],
    [
      {
        type: "setLogoGrid",
        id: "g",
        patch: { logos: [{ id: "l1", src: "asset:a.png", imgWidth: 10, imgHeight: 10, name: "A" }] },
      },
      "logogrid:g:logos[l1].name",
    ],
    [{ type: "setLogoGrid", id: "g", patch: { logos: [{ id: "l1" }, { id: "l2" }] } }, null],
    [{ type: "setListLayout", id: "b1", patch: { colSpacing: 40 } }, "list:b1:colSpacing"],
    [{ type: "setListLayout", id: "b1", patch: { columns: 2 } }, null],
    [{ type: "setBoxWidth", id: "b1" }, null],
    [{ type: "setCardLines", id: "c", lines: [] }, "cardlines:c"],
  ] as [HistoryAction, string | null][])("key of %o is %s", (action, key) => {
    expect(coalescingKey(action as never, fixture())).toBe(key);
  });

  it("a nested record patch is keyed by its paths and a removed field stops merging", () => {
    const roll = { ...fixture(), cardDefaults: { hold: 2 } };
    const withCard = { ...roll, blocks: [{ ...roll.blocks[0], card: { hold: 2, fadeIn: 1 } }, roll.blocks[1]] };
    expect(coalescingKey({ type: "setBlockMeta", id: "b1", patch: { card: { hold: 3, fadeIn: 1 } } }, withCard)).toBe(
      "meta:b1:card.hold",
    );
    expect(coalescingKey({ type: "setBlockMeta", id: "b1", patch: { card: { hold: 3 } } }, withCard)).toBeNull();
  });
});
