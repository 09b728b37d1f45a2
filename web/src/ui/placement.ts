// Where the floating parts of the widgets go, from the window's size and the box
// of what they hang from: the hint bubble, the "⋯" menu, the date pop-over, the
// font picker's panel and the role suggestions. Pure, so each rule is a table.

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface WindowSize {
  width: number;
  height: number;
}

const right = (b: Box) => b.left + b.width;
const bottom = (b: Box) => b.top + b.height;
const clamp = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), hi);

export const hintBubbleWidth = 230;
export const hintBubbleWideWidth = 262;

// Either edge can hold the bubble: above the button it hangs from its bottom
// edge, so its height need not be known.
export type VerticalPlace = { top: number } | { bottom: number };

export interface HintPlace {
  left: number;
  width: number;
  place: VerticalPlace;
}

export function placeHintBubble(button: Box, win: WindowSize, wide: boolean): HintPlace {
  const width = wide ? hintBubbleWideWidth : hintBubbleWidth;
  const centred = button.left + button.width / 2 - width / 2;
  const left = Math.max(8, Math.min(centred, win.width - 8 - width));
  const place: VerticalPlace = button.top < 90 ? { top: bottom(button) + 7 } : { bottom: win.height - button.top + 7 };
  return { left, width, place };
}

export interface MenuPlace {
  left: number;
  top: number;
}

// Right-aligned with its button, under it; above it when it would come within
// 8 px of the window's bottom; and when above leaves under 8 px at the top, it
// stays under the button moved up just enough.
export function placeMoreMenu(button: Box, win: WindowSize, menu: { width: number; height: number }): MenuPlace {
  const left = right(button) - menu.width;
  const below = bottom(button) + 4;
  if (below + menu.height <= win.height - 8) return { left, top: below };
  const above = button.top - 4 - menu.height;
  if (above >= 8) return { left, top: above };
  return { left, top: Math.max(8, win.height - 8 - menu.height) };
}

// 8 px under the field, or above it when it does not fit 12 px above the
// window's bottom and there is room above; from the field's left, 12 px inside.
export function placeDatePopover(field: Box, win: WindowSize, pop: { width: number; height: number }): MenuPlace {
  const below = bottom(field) + 8;
  const above = field.top - 8 - pop.height;
  const top = below + pop.height > win.height - 12 && above >= 12 ? above : below;
  const left = clamp(field.left, 12, Math.max(12, win.width - 12 - pop.width));
  return { left, top };
}

export interface PanelPlace {
  left: number;
  top: number;
  width: number;
}

// At least 280 px and at most the window less 16 px wide, 4 px under the
// button, kept 8 px inside the window.
export function placeFontPanel(button: Box, win: WindowSize): PanelPlace {
  const width = Math.max(0, Math.min(Math.max(280, button.width), win.width - 16));
  const left = clamp(button.left, 8, Math.max(8, win.width - 8 - width));
  return { left, top: bottom(button) + 4, width };
}

export function placeRoleSuggestions(input: Box): { left: number; top: number; minWidth: number } {
  return { left: input.left, top: bottom(input) + 2, minWidth: input.width };
}

export function boxOf(el: Element): Box {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

export function windowSize(): WindowSize {
  return { width: window.innerWidth, height: window.innerHeight };
}
