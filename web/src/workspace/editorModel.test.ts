import { describe, expect, it } from "vitest";
import { newBlock } from "../model/roll";
import {
  canZoomIn,
  deleteKeyApplies,
  deletedNotice,
  draggedWidth,
  editorKeyAction,
  gridColumns,
  readColumns,
  zoomIn,
  zoomOut,
  zoomText,
  type KeyPress,
  type KeyTarget,
} from "./editorModel";

describe("zoom steps", () => {
  it.each([
    ["in at fit 0.6", zoomIn, null, 0.6, 0.75],
    ["in from 0.75", zoomIn, 0.75, 0.6, 1],
    ["in at the top stays", zoomIn, 4, 0.6, 4],
    ["in at fit above the top stays fitted", zoomIn, null, 4.2, null],
    ["out from 0.75 with fit 0.6 returns to fit", zoomOut, 0.75, 0.6, null],
    ["out from 2 with fit 0.6", zoomOut, 2, 0.6, 1.75],
    ["out at fit does nothing", zoomOut, null, 0.6, null],
    ["out never goes below the fit zoom", zoomOut, 1, 0.8, null],
    ["in within the tolerance of a step skips it", zoomIn, 1.0000000001, 0.5, 1.25],
  ] as const)("%s", (_name, fn, zoom, fit, want) => {
    expect(fn(zoom, fit)).toBe(want);
  });

  it("labels and the zoom-in guard", () => {
    expect([zoomText(null), zoomText(0.75), zoomText(1 / 3)]).toEqual(["Fit", "75%", "33%"]);
    expect(canZoomIn(4, 0.5)).toBe(false);
    expect(canZoomIn(null, 0.5)).toBe(true);
  });
});

describe("columns", () => {
  const storage = (items: Record<string, string>) => ({ getItem: (k: string) => items[k] ?? null, setItem: () => {} });

  it("reads stored widths as stored, flags only from 'true', defaults when absent or unusable", () => {
    expect(readColumns(storage({}))).toEqual({ leftW: 340, rightW: 320, leftOpen: true, rightOpen: true });
    expect(
      readColumns(storage({ bw_leftW: "900", bw_rightW: "-5", bw_leftOpen: "false", bw_rightOpen: "yes" })),
    ).toEqual({
      leftW: 900,
      rightW: 320,
      leftOpen: false,
      rightOpen: false,
    });
    expect(readColumns(storage({ bw_leftW: "Infinity", bw_rightW: "abc" }))).toMatchObject({ leftW: 340, rightW: 320 });
  });

  it.each([
    ["left 50 px right from 340", "left", 340, 50, 390],
    ["left 500 px left from 340", "left", 340, -500, 240],
    ["a stored 900 clamps to 620 on the first drag", "left", 900, 0, 620],
    ["right gutter moved left widens the design column", "right", 320, -100, 420],
    ["right gutter clamps at 560", "right", 320, -400, 560],
    ["right gutter clamps at 240", "right", 320, 200, 240],
  ] as const)("gutter: %s", (_n, side, start, dx, want) => {
    expect(draggedWidth(side, start, dx)).toBe(want);
  });

  it("grid tracks: rails replace closed columns and their gutters", () => {
    expect(gridColumns({ leftW: 340, rightW: 320, leftOpen: true, rightOpen: true })).toBe(
      "340px 6px minmax(0, 1fr) 6px 320px",
    );
    expect(gridColumns({ leftW: 340, rightW: 320, leftOpen: false, rightOpen: true })).toBe(
      "34px minmax(0, 1fr) 6px 320px",
    );
  });
});

describe("editor keys", () => {
  const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
    key,
    ctrlKey: true,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    repeat: false,
    ...mods,
  });
  const cases: [string, KeyPress, KeyTarget, boolean, string | null][] = [
    ["Ctrl+Z on the page", press("z"), "other", false, "undo"],
    ["Ctrl+Shift+Z", press("Z", { shiftKey: true }), "other", false, "redo"],
    ["Ctrl+Y", press("y"), "other", false, "redo"],
    ["Ctrl+Z in the name or search field leaves the field its own undo", press("z"), "field", false, null],
    ["Ctrl+Z in a credit's field undoes the roll", press("z"), "rollField", false, "undo"],
    ["Ctrl+Shift+Z in a credit's field redoes", press("Z", { shiftKey: true }), "rollField", false, "redo"],
    ["Ctrl+F in a credit's field stays the field's", press("f"), "rollField", false, null],
    ["Ctrl+F", press("F"), "other", false, "fullscreen"],
    ["Ctrl+F in a field", press("f"), "field", false, null],
    ["Ctrl+= zooms in even while typing", press("="), "field", false, "zoomIn"],
    ["Ctrl++", press("+"), "other", false, "zoomIn"],
    ["Ctrl+-", press("-"), "field", false, "zoomOut"],
    ["Ctrl+_", press("_"), "other", false, "zoomOut"],
    ["Ctrl+0", press("0"), "other", false, "fit"],
    ["a select is no text field", press("z"), "select", false, "undo"],
    ["without Ctrl", press("z", { ctrlKey: false }), "other", false, null],
    ["meta counts like Ctrl", press("z", { ctrlKey: false, metaKey: true }), "other", false, "undo"],
    ["a repeat", press("z", { repeat: true }), "other", false, null],
    ["an overlay takes Ctrl+Z", press("z"), "other", true, null],
    ["an overlay takes zoom", press("="), "other", true, null],
    ["an overlay takes Ctrl+F", press("f"), "other", true, null],
    ["other keys", press("s"), "other", false, null],
  ];
  it.each(cases)("%s", (_n, e, target, overlay, want) => {
    expect(editorKeyAction(e, target, overlay)).toBe(want);
  });

  const plain = (key: string, mods: Partial<KeyPress> = {}) => press(key, { ctrlKey: false, ...mods });
  it.each([
    ["Delete on the page with a selection", plain("Delete"), "other", false, true, true],
    ["Backspace", plain("Backspace"), "other", false, true, true],
    ["without a selection", plain("Delete"), "other", false, false, false],
    ["in a field", plain("Backspace"), "field", false, true, false],
    ["in a credit's field", plain("Backspace"), "rollField", false, true, false],
    ["in a select", plain("Delete"), "select", false, true, false],
    ["under an overlay", plain("Delete"), "other", true, true, false],
    ["with Ctrl", plain("Delete", { ctrlKey: true }), "other", false, true, false],
    ["with Alt", plain("Delete", { altKey: true }), "other", false, true, false],
    ["repeating", plain("Delete", { repeat: true }), "other", false, true, false],
  ] as const)("delete: %s", (_n, e, target, overlay, sel, want) => {
    expect(deleteKeyApplies(e, target, overlay, sel)).toBe(want);
  });
});

describe("delete notice", () => {
  it.each([
    [
      "a card with no heading, label or lines",
      { ...newBlock("card"), lines: [""], label: "" },
      "Deleted Card. Ctrl+Z to undo.",
    ],
    ["a pairs block without a heading", { ...newBlock("pairs"), heading: "" }, "Deleted Role + Name. Ctrl+Z to undo."],
    [
      "a block with a heading",
      { ...newBlock("names"), heading: "SPECIAL THANKS" },
      "Deleted SPECIAL THANKS. Ctrl+Z to undo.",
    ],
  ])("%s", (_n, block, want) => {
    expect(deletedNotice(block, "Ctrl+Z")).toBe(want);
  });
});
