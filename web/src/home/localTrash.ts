// This computer's trash of productions: a deleted production waits here with
// its file and revisions until its date, and "Keep it" puts it back. The
// record lives in the web view's local storage; losing it only brings the
// productions back.
export const trashStorageKey = "ov.trash";
export const trashDays = 14;
const day = 24 * 60 * 60 * 1000;

export type TrashRecord = ReadonlyMap<string, number>;
type KeyValue = Pick<Storage, "getItem" | "setItem">;

export function readTrash(storage: KeyValue | null): Map<string, number> {
  const out = new Map<string, number>();
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(trashStorageKey) ?? "{}");
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) {
      for (const [id, until] of Object.entries(parsed)) if (typeof until === "number") out.set(id, until);
    }
  } catch {
    // An unreadable record counts as an empty trash.
  }
  return out;
}

function writeTrash(storage: KeyValue | null, trash: TrashRecord): void {
  try {
    storage?.setItem(trashStorageKey, JSON.stringify(Object.fromEntries(trash)));
  } catch {
    // Storage full or switched off: the trash lasts until the page closes.
  }
}

export function withTrashed(trash: TrashRecord, id: string, now: number): Map<string, number> {
  return new Map(trash).set(id, now + trashDays * day);
}

export function withRestored(trash: TrashRecord, id: string): Map<string, number> {
  const next = new Map(trash);
  next.delete(id);
  return next;
}

export interface TrashSweep {
  /** Stored productions whose date has come: to be deleted for good. */
  due: string[];
  /** The record left once those and the productions no longer stored are gone; null when it stays as it is. */
  kept: Map<string, number> | null;
}

/** What the trash's dates ask for now, given the productions still stored. */
export function sweepTrash(trash: TrashRecord, storedIds: ReadonlySet<string>, now: number): TrashSweep {
  const due = [...trash].filter(([id, until]) => until <= now && storedIds.has(id)).map(([id]) => id);
  const kept = new Map([...trash].filter(([id, until]) => storedIds.has(id) && until > now));
  return { due, kept: kept.size === trash.size ? null : kept };
}

export function pageStorage(): KeyValue | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function saveTrash(trash: TrashRecord, storage: KeyValue | null = pageStorage()): void {
  writeTrash(storage, trash);
}
