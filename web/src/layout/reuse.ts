// What the layout keeps between documents: the items of each block's run, so
// that the engine can tell a block it laid out before from the run's first item.

import type { LayoutItem } from "./types";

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
