import { placeDatePopover, placeFontPanel, placeHintBubble, placeMoreMenu, type Box } from "./placement";

const win = { width: 1200, height: 730 };
const box = (left: number, top: number, width = 20, height = 20): Box => ({ left, top, width, height });

describe("hint bubble", () => {
  it.each([
    ["centred above a button in the middle", box(590, 400), false, { left: 485, width: 230, place: { bottom: 337 } }],
    ["below a button near the top", box(590, 89), false, { left: 485, width: 230, place: { top: 116 } }],
    ["above at exactly 90 px from the top", box(590, 90), false, { left: 485, width: 230, place: { bottom: 647 } }],
    ["kept 8 px inside the left side", box(4, 400), false, { left: 8, width: 230, place: { bottom: 337 } }],
    ["kept 8 px inside the right side", box(1190, 400, 10), false, { left: 962, width: 230, place: { bottom: 337 } }],
    ["wider with a diagram", box(590, 400), true, { left: 469, width: 262, place: { bottom: 337 } }],
  ])("%s", (_, button, wide, expected) => {
    expect(placeHintBubble(button, win, wide)).toEqual(expected);
  });
});

describe("more menu", () => {
  const menu = { width: 200, height: 150 };
  it.each([
    ["under the button, right-aligned", box(500, 100, 26, 24), { left: 326, top: 128 }],
    ["still under when it ends exactly 8 px above the bottom", box(500, 544, 26, 24), { left: 326, top: 572 }],
    ["above the button near the bottom", box(500, 600, 26, 24), { left: 326, top: 446 }],
    [
      "moved up just enough when above would leave under 8 px",
      box(500, 100, 26, 24),
      { left: 326, top: 42 },
      { width: 1200, height: 200 },
    ],
  ])("%s", (_, button, expected, w = win) => {
    expect(placeMoreMenu(button, w, menu)).toEqual(expected);
  });
});

describe("date pop-over", () => {
  const pop = { width: 260, height: 300 };
  it.each([
    ["8 px under the field", box(100, 100, 160, 28), { left: 100, top: 136 }],
    ["above when it does not fit below and there is room", box(100, 500, 160, 28), { left: 100, top: 192 }],
    ["below when it fits neither way", box(100, 300, 160, 28), { left: 100, top: 336 }, { width: 1200, height: 600 }],
    ["kept 12 px inside the left side", box(2, 100, 160, 28), { left: 12, top: 136 }],
    ["kept 12 px inside the right side", box(1100, 100, 160, 28), { left: 928, top: 136 }],
  ])("%s", (_, field, expected, w = win) => {
    expect(placeDatePopover(field, w, pop)).toEqual(expected);
  });
});

describe("font panel", () => {
  it.each([
    ["at least 280 px wide", box(100, 100, 200, 28), win, { left: 100, top: 132, width: 280 }],
    ["as wide as a wider button", box(100, 100, 400, 28), win, { left: 100, top: 132, width: 400 }],
    ["kept 8 px inside the right side", box(1000, 100, 200, 28), win, { left: 912, top: 132, width: 280 }],
    [
      "no wider than the window less 16 px",
      box(0, 100, 200, 28),
      { width: 250, height: 500 },
      { left: 8, top: 132, width: 234 },
    ],
  ])("%s", (_, button, w, expected) => {
    expect(placeFontPanel(button, w)).toEqual(expected);
  });
});
