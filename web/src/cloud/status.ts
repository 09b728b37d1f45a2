// The sync state of the open production, as the editor's chip shows it. The
// roll's content hash is kept per roll object, so the periodic check hashes a
// roll once, not every time it runs.
import type { Roll } from "../model/roll";
import { backendClient, fetchAllPages, getSessionOrOffline } from "./client";
import { rollContentHash } from "./contentHash";
import { loadCloudLink } from "./links";
import { adoptLostPush } from "./push";
import { waitCloudQueue } from "./queue";

export type CloudState =
  "local-only" | "signed-out" | "offline" | "stale" | "cloud-edits" | "unpublished" | "up-to-date";

export interface CloudStatus {
  state: CloudState;
  /** Cells with open browser edits that are not held back. */
  pending: number;
  /** Cells whose every open edit is held back. */
  held: number;
  /** The hosted sheet_rev, when read. */
  cloudRev: number | null;
  projectId: string | null;
}

export const localOnlyStatus: Readonly<CloudStatus> = Object.freeze({
  state: "local-only",
  pending: 0,
  held: 0,
  cloudRev: null,
  projectId: null,
});

/** An open browser edit as the state reads it. */
export interface OpenEditCell {
  block_id: string;
  row_id: string | null;
  held_at: string | null;
}

/** Cells (block and row) with open edits: held when every edit of the cell is held, else pending. */
export function countStagedCells(edits: readonly OpenEditCell[]): { pending: number; held: number } {
  const cells = new Map<string, boolean>();
  for (const e of edits) {
    const key = JSON.stringify([e.block_id, e.row_id]);
    cells.set(key, (cells.get(key) ?? true) && e.held_at !== null);
  }
  let held = 0;
  for (const isHeld of cells.values()) if (isHeld) held++;
  return { pending: cells.size - held, held };
}

const hashes = new WeakMap<Roll, Promise<string>>();

/** The content hash of this very roll object, computed once. */
export function memoRollHash(roll: Roll): Promise<string> {
  let hash = hashes.get(roll);
  if (!hash) {
    hash = rollContentHash(roll);
    hashes.set(roll, hash);
    hash.catch(() => hashes.delete(roll));
  }
  return hash;
}

export type Client = NonNullable<ReturnType<typeof backendClient>>;

async function hostedRevs(c: Client, projectId: string) {
  const { data, error } = await c.from("projects").select("sheet_rev, doc_rev").eq("id", projectId).maybeSingle();
  return error ? null : (data as { sheet_rev: number; doc_rev: number } | null);
}

/** True when another computer wrote the hosted copy, after this computer's own writes settled. */
export async function checkStale(localId: string): Promise<boolean> {
  await waitCloudQueue(localId);
  const c = backendClient();
  const link = c ? await loadCloudLink(localId) : null;
  if (!c || !link) return false;
  const row = await hostedRevs(c, link.projectId!);
  if (!row || row.doc_rev === link.docRev) return false;
  // A push of this computer whose answer was lost is no other computer's copy.
  return !(await adoptLostPush(c, localId, link));
}

/** The open browser edits of these productions, every page, in the order they were made. */
export function readOpenEdits<T>(c: Client, columns: string, projectIds: readonly string[]): Promise<T[]> {
  return fetchAllPages<T>(
    (from, to) =>
      c
        .from("staged_edits")
        .select(columns)
        .in("project_id", [...projectIds])
        .is("applied_at", null)
        .order("created_at", { ascending: true })
        .order("id", { ascending: true })
        .range(from, to) as unknown as PromiseLike<{ data: T[] | null; error: { message: string } | null }>,
  );
}

export async function cloudStatus(localId: string, roll: Roll): Promise<CloudStatus> {
  const c = backendClient();
  const link = c ? await loadCloudLink(localId) : null;
  if (!c || !link) return { ...localOnlyStatus };
  const projectId = link.projectId!;
  const at = (state: CloudState, more: Partial<CloudStatus> = {}): CloudStatus => ({
    ...localOnlyStatus,
    projectId,
    state,
    ...more,
  });
  if (!(await getSessionOrOffline()).session) return at("signed-out");
  const row = await hostedRevs(c, projectId);
  if (!row) return at("offline");
  const edits = await readOpenEdits<OpenEditCell>(c, "block_id, row_id, held_at", [projectId]).catch(() => []);
  const counts = countStagedCells(edits);
  const base = { ...counts, cloudRev: row.sheet_rev };
  // This computer's own push may be on its way: only a doc_rev that still differs once it landed is another's.
  if (row.doc_rev !== link.docRev && (await checkStale(localId))) return at("stale", base);
  if (counts.pending + counts.held > 0) return at("cloud-edits", base);
  const published = link.lastHash && (await memoRollHash(roll)) === link.lastHash;
  return at(published ? "up-to-date" : "unpublished", base);
}
