// Marks the outline's blocks and rows that are on screen while the preview
// plays or rests, and keeps the playing row in view unless the user is busy
// in the list.
import { revealItem } from "../../ui/windowed";

export interface PlayingSet {
  blocks: string[];
  rows: string[];
  playing: boolean;
}

const attr = "data-playing";
const quietMs = 4000;
let current: PlayingSet = { blocks: [], rows: [], playing: false };
let marked: HTMLElement[] = [];
let lastTouch = 0;
let watching = false;

function watchList(): void {
  if (watching || typeof document === "undefined") return;
  watching = true;
  const touched = (e: Event) => {
    if ((e.target as HTMLElement | null)?.closest?.(".col-scroll")) lastTouch = Date.now();
  };
  for (const type of ["wheel", "pointerdown", "keydown", "touchstart"])
    document.addEventListener(type, touched, { capture: true, passive: true });
}

function editingIn(list: Element): boolean {
  const el = document.activeElement as HTMLElement | null;
  if (!el || !list.contains(el)) return false;
  return el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.isContentEditable;
}

function elementsOf(set: PlayingSet): HTMLElement[] {
  const out: HTMLElement[] = [];
  for (const id of set.blocks) {
    const el = document.getElementById(`blk-${id}`);
    if (el) out.push(el);
  }
  for (const id of set.rows) {
    const el = document.getElementById(`row-${id}`);
    if (el) out.push(el);
  }
  return out;
}

/** Whether the element sits comfortably inside the list's view. */
export function comfortablyVisible(top: number, bottom: number, listTop: number, listHeight: number): boolean {
  const sixth = listHeight / 6;
  return top >= listTop + sixth && Math.min(top + 40, bottom) <= listTop + listHeight - sixth;
}

function follow(set: PlayingSet, drawn = false): void {
  const rowId = set.rows[set.rows.length - 1];
  // A row of a long section is drawn only near the view: it is drawn first, then followed.
  if (!drawn && rowId !== undefined && !document.getElementById(`row-${rowId}`)) {
    revealItem(rowId);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => current.rows[current.rows.length - 1] === rowId && follow(set, true)),
    );
    return;
  }
  const target =
    (set.rows.length > 0 ? document.getElementById(`row-${set.rows[set.rows.length - 1]}`) : null) ??
    (set.blocks.length > 0 ? document.getElementById(`blk-${set.blocks[0]}`) : null);
  const list = target?.closest(".col-scroll");
  if (!target || !list) return;
  if (Date.now() - lastTouch < quietMs || editingIn(list)) return;
  const l = list.getBoundingClientRect();
  const r = target.getBoundingClientRect();
  if (comfortablyVisible(r.top, r.bottom, l.top, l.height)) return;
  list.scrollTo({ top: list.scrollTop + (r.top - l.top) - l.height / 3, behavior: "smooth" });
}

export function markPlaying(set: PlayingSet): void {
  watchList();
  const changed = set.blocks.join() !== current.blocks.join() || set.rows.join() !== current.rows.join();
  current = { blocks: [...set.blocks], rows: [...set.rows], playing: set.playing };
  reapplyPlayingMarks();
  if (set.playing && changed) follow(set);
}

/** Puts the marks back after the list has drawn itself again. */
export function reapplyPlayingMarks(): void {
  if (typeof document === "undefined") return;
  const next = elementsOf(current);
  const value = current.playing ? "on" : "paused";
  for (const el of marked) if (!next.includes(el)) el.removeAttribute(attr);
  for (const el of next) if (el.getAttribute(attr) !== value) el.setAttribute(attr, value);
  marked = next;
}
