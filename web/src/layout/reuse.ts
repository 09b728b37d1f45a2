// What the layout keeps between documents: the items of each block's run, so
// that the engine can tell a block it laid out before from the run's first
// item; and how a document's items and a result's lines are made of such runs,
// so that a copy elsewhere can be sent the runs it does not hold yet.

import type { LayoutItem, LayoutLine } from "./types";

const runs = new WeakMap<LayoutItem, readonly LayoutItem[]>();

/** Marks a block's kept items as one run; the array is never changed afterwards. */
export function markRun(items: readonly LayoutItem[]): void {
  if (items.length > 0) runs.set(items[0], items);
}

/** The kept run that starts at `items[at]` and stands there whole, if any. */
export function runAt(items: readonly LayoutItem[], at: number): readonly LayoutItem[] | undefined {
  const run = runs.get(items[at]);
  if (!run || at + run.length > items.length) return undefined;
  for (let i = 1; i < run.length; i++) if (items[at + i] !== run[i]) return undefined;
  return run;
}

// A list (a document's items, a result's lines) as the arrays it was made of, in order.
const pieces = new WeakMap<readonly object[], readonly (readonly object[])[]>();
// A run's lines laid out anew that equal lines laid out before but for their tops.
const moves = new WeakMap<readonly LayoutLine[], readonly LayoutLine[]>();

/**
 * Remembers `list` as made of the kept arrays given with where each stands
 * ([start, piece], in order, each standing whole at its start); whatever lies
 * between them becomes pieces of its own.
 */
export function notePieces<T extends object>(list: readonly T[], kept: readonly [number, readonly T[]][]): void {
  const made: (readonly T[])[] = [];
  let at = 0;
  for (const [start, piece] of kept) {
    if (start > at) made.push(list.slice(at, start));
    if (piece.length > 0) made.push(piece);
    at = start + piece.length;
  }
  if (list.length > at) made.push(list.slice(at));
  pieces.set(list, made);
}

/** The arrays a list was made of, in order, if it was made as a piece list. */
export function piecesOf<T extends object>(list: readonly T[]): readonly (readonly T[])[] | undefined {
  return pieces.get(list) as readonly (readonly T[])[] | undefined;
}

/** Two lines alike in everything but their top. */
export function sameButTop(a: LayoutLine, b: LayoutLine): boolean {
  if (
    a.text !== b.text ||
    a.ts !== b.ts ||
    a.align !== b.align ||
    a.anchorX !== b.anchorX ||
    a.lineHeight !== b.lineHeight ||
    a.blockId !== b.blockId ||
    a.ref !== b.ref ||
    a.lane !== b.lane
  )
    return false;
  let keys = 0;
  let shared = 0;
  for (const key in a) {
    keys++;
    if (key in b) shared++;
  }
  return shared === keys && keys === Object.keys(b).length;
}

/** Notes that a run's new lines are `before` moved, when they are; answers whether they are. */
export function noteMoved(lines: readonly LayoutLine[], before: readonly LayoutLine[]): boolean {
  if (lines.length !== before.length || !lines.every((l, i) => sameButTop(l, before[i]))) return false;
  moves.set(lines, before);
  // Only the newest lines are asked where they came from: the older need not say, or
  // each would hold the one before it, and a block moved often every layout it had.
  moves.delete(before);
  return true;
}

/** The lines these were laid out from anew, alike but for their tops. */
export function movedFrom(lines: readonly LayoutLine[]): readonly LayoutLine[] | undefined {
  return moves.get(lines);
}
