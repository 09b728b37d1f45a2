// The editor's pure rules: zoom steps, the stored column layout and its gutter
// clamps, which key presses the editor takes, and the delete notice.
import { blockLabel } from "../model/labels";
import type { Block } from "../model/roll";

// ---------------------------------------------------------------- zoom

export const zoomSteps: readonly number[] = Object.freeze(Array.from({ length: 16 }, (_, i) => (i + 1) * 0.25));
const zoomTolerance = 0.000001;

/** null = fitted to the window. */
export type Zoom = number | null;

export function zoomIn(zoom: Zoom, fitZoom: number): Zoom {
  const from = zoom ?? fitZoom;
  return zoomSteps.find((s) => s > from + zoomTolerance) ?? zoom;
}

export function zoomOut(zoom: Zoom, fitZoom: number): Zoom {
  if (zoom === null) return null;
  const below = zoomSteps.filter((s) => s < zoom - zoomTolerance && s > fitZoom + zoomTolerance);
  return below.length > 0 ? below[below.length - 1] : null;
}

export function canZoomIn(zoom: Zoom, fitZoom: number): boolean {
  return zoomIn(zoom, fitZoom) !== zoom;
}

export function zoomText(zoom: Zoom): string {
  return zoom === null ? "Fit" : `${Math.round(zoom * 100)}%`;
}

// ---------------------------------------------------------------- columns

export interface ColumnLayout {
  leftW: number;
  rightW: number;
  leftOpen: boolean;
  rightOpen: boolean;
}

export const columnKeys = {
  leftW: "bw_leftW",
  rightW: "bw_rightW",
  leftOpen: "bw_leftOpen",
  rightOpen: "bw_rightOpen",
} as const;
export const columnDefaults: Readonly<ColumnLayout> = Object.freeze({
  leftW: 340,
  rightW: 320,
  leftOpen: true,
  rightOpen: true,
});
export const columnRanges = { left: [240, 620], right: [240, 560] } as const;
export const railWidth = 34;
export const gutterWidth = 6;

type Storage = Pick<globalThis.Storage, "getItem" | "setItem">;

// A stored width counts when it is a finite number above 0, and is used as stored.
function storedWidth(text: string | null, fallback: number): number {
  if (text === null) return fallback;
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? n : fallback;
}

function storedFlag(text: string | null, fallback: boolean): boolean {
  return text === null ? fallback : text === "true";
}

export function readColumns(storage: Storage): ColumnLayout {
  return {
    leftW: storedWidth(storage.getItem(columnKeys.leftW), columnDefaults.leftW),
    rightW: storedWidth(storage.getItem(columnKeys.rightW), columnDefaults.rightW),
    leftOpen: storedFlag(storage.getItem(columnKeys.leftOpen), columnDefaults.leftOpen),
    rightOpen: storedFlag(storage.getItem(columnKeys.rightOpen), columnDefaults.rightOpen),
  };
}

export function writeColumns(storage: Storage, c: ColumnLayout): void {
  try {
    storage.setItem(columnKeys.leftW, String(c.leftW));
    storage.setItem(columnKeys.rightW, String(c.rightW));
    storage.setItem(columnKeys.leftOpen, String(c.leftOpen));
    storage.setItem(columnKeys.rightOpen, String(c.rightOpen));
  } catch {
    // A full or refused storage only loses the layout, never an edit.
  }
}

/** The width while a gutter is dragged: the left gutter grows its column to the right, the right one to the left. */
export function draggedWidth(side: "left" | "right", startWidth: number, dx: number): number {
  const [min, max] = columnRanges[side];
  const w = side === "left" ? startWidth + dx : startWidth - dx;
  return Math.min(max, Math.max(min, w));
}

export function gridColumns(c: ColumnLayout): string {
  const left = c.leftOpen ? `${c.leftW}px ${gutterWidth}px` : `${railWidth}px`;
  const right = c.rightOpen ? `${gutterWidth}px ${c.rightW}px` : `${railWidth}px`;
  return `${left} minmax(0, 1fr) ${right}`;
}

// ---------------------------------------------------------------- keys

export type EditorKeyAction = "zoomIn" | "zoomOut" | "fit" | "fullscreen" | "undo" | "redo";

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  repeat: boolean;
}

/**
 * What the target of a key press is, as the editor's guards need it: a field
 * whose text is the roll's (the outline's and panels' fields, which write the roll
 * on every keystroke, so the roll's undo is their undo), another text field, a
 * select, or anything else.
 */
export type KeyTarget = "rollField" | "field" | "select" | "other";

/** The full-window overlays that take the keyboard from the editor. */
export const keyboardOverlays =
  ".lib-overlay, .sheet-mode, .intake-overlay, .as-overlay, .sfv-overlay, .pr-overlay, .vs-overlay";

export function editorKeyAction(e: KeyPress, target: KeyTarget, overlayOpen: boolean): EditorKeyAction | null {
  if (e.repeat || !(e.ctrlKey || e.metaKey) || overlayOpen) return null;
  switch (e.key) {
    case "=":
    case "+":
      return "zoomIn";
    case "-":
    case "_":
      return "zoomOut";
    case "0":
      return "fit";
  }
  if (target === "field") return null;
  const k = e.key.toLowerCase();
  if (target === "rollField" && k === "f") return null;
  if (k === "f") return "fullscreen";
  if (k === "z") return e.shiftKey ? "redo" : "undo";
  if (k === "y") return "redo";
  return null;
}

/** Delete or Backspace removes the selected block when nothing else should take the key. */
export function deleteKeyApplies(e: KeyPress, target: KeyTarget, overlayOpen: boolean, hasSelection: boolean): boolean {
  if (e.key !== "Delete" && e.key !== "Backspace") return false;
  if (e.ctrlKey || e.metaKey || e.altKey || e.repeat || overlayOpen) return false;
  return target === "other" && hasSelection;
}

// The editor's columns hold the fields that write the roll; the top bar's name and the search do not.
const rollFieldAreas = ".cols";
const textInputTypes = new Set(["text", "search", "number", ""]);

export function keyTargetOf(target: EventTarget | null): KeyTarget {
  const el = target as HTMLElement | null;
  if (!el || typeof el.tagName !== "string") return "other";
  const tag = el.tagName.toLowerCase();
  if (tag === "select") return "select";
  if (tag === "input" || tag === "textarea" || el.isContentEditable) {
    const typed = tag === "textarea" || el.isContentEditable || textInputTypes.has((el as HTMLInputElement).type);
    return typed && el.closest(rollFieldAreas) && !el.closest(".search-row") ? "rollField" : "field";
  }
  return "other";
}

export function deletedNotice(block: Block, undoKeys: string): string {
  return `Deleted ${blockLabel(block)}. ${undoKeys} to undo.`;
}

// ---------------------------------------------------------------- full screen

export const fullscreenGuardMs = 800;
export const fullscreenSettleMs = 250;
export const fullscreenFailed = "Could not take over the screen. The preview is filling the window instead.";

export const toastMs = 2500;
export const landingIntroMs = 2600;
export const landingRevealMs = 1400;
