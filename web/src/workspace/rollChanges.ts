// Which parts of the roll an edit touched, so that the parts of the editor that
// do not show a section's credits can leave a keystroke in a name alone.
import type { Block, Roll } from "../model/roll";

function sameExcept<T extends object>(a: T, b: T, skip: string): boolean {
  const ka = Object.keys(a);
  if (ka.length !== Object.keys(b).length) return false;
  for (const k of ka) {
    if (k === skip) continue;
    if ((a as Record<string, unknown>)[k] !== (b as Record<string, unknown>)[k]) return false;
  }
  return true;
}

function sameBlockBesidesRows(a: Block, b: Block): boolean {
  return a === b || (a.id === b.id && sameExcept(a, b, "rows"));
}

/**
 * Whether `next` differs from `prev` only inside the rows of its sections
 * (what typing a credit changes): the same sections in the same order with the
 * same settings, and every other part of the roll the same object.
 */
export function onlyRowsChanged(prev: Roll, next: Roll): boolean {
  if (prev === next) return true;
  if (!sameExcept(prev, next, "blocks")) return false;
  const a = prev.blocks;
  const b = next.blocks;
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!sameBlockBesidesRows(a[i], b[i])) return false;
  return true;
}
