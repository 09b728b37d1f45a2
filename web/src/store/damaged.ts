// Damaged production files: bringing one back from its newest revision. The
// damaged file goes to the user's trash first, never written over, and the
// production is saved again under its own id so its revisions stay with it.
import type { DamagedProduction, Production } from "./productions";
import type { RevisionSnapshot, RevisionSummary } from "./revisions";

export interface RestoreDeps {
  listRevisions: (projectId: string) => Promise<RevisionSummary[]>;
  readRevision: (projectId: string, revId: string) => Promise<RevisionSnapshot>;
  trashDamagedProduction: (file: string) => Promise<void>;
  saveProduction: (p: Production) => Promise<unknown>;
  now: () => number;
}

export const restoredName = "Restored production";

/** Saves the newest revision as the production; answers it. */
export async function restoreNewestRevision(d: DamagedProduction, deps: RestoreDeps): Promise<Production> {
  if (d.id === "" || d.id.includes("/") || d.id.includes("..")) throw new Error(`${d.file} has no production id`);
  const revisions = await deps.listRevisions(d.id);
  const newest = revisions.reduce<RevisionSummary | null>((a, r) => (!a || r.savedAt > a.savedAt ? r : a), null);
  if (!newest) throw new Error("There is no revision to restore.");
  const snapshot = await deps.readRevision(d.id, newest.revId);
  await deps.trashDamagedProduction(d.file);
  const p: Production = { id: d.id, name: d.name || restoredName, updatedAt: deps.now(), roll: snapshot.roll };
  await deps.saveProduction(p);
  return p;
}
