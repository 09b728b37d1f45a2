// The numbered review versions of a hosted production: the next number, the
// one insert that claims it (retried once when another member took it first),
// and whether the roll still matches the newest signed-off version.
import type { Roll } from "../model/roll";
import { backendClient, noCloudMessage } from "./client";
import { rollContentHash } from "./contentHash";
import { loadCloudLink } from "./links";

export interface VersionRow {
  id: string;
  project_id: string;
  created_by: string;
  doc_snapshot: Roll;
  doc_hash: string;
  storage_path: string;
  duration_seconds: number;
  fps: number;
  row_timecodes: Record<string, number>;
  motion: unknown;
  renditions: unknown[] | null;
  lint_findings: unknown[];
}

function client() {
  const c = backendClient();
  if (!c) throw new Error(noCloudMessage);
  return c;
}

/** One above the production's highest version number; 1 for its first. */
export async function nextVersionNumber(hostedId: string): Promise<number> {
  const { data, error } = await client()
    .from("versions")
    .select("n")
    .eq("project_id", hostedId)
    .order("n", { ascending: false })
    .limit(1);
  if (error) throw new Error(error.message);
  const top = (data as { n: number }[] | null)?.[0]?.n;
  return typeof top === "number" ? top + 1 : 1;
}

const takenNumber = /duplicate key|unique constraint/i;

/** Inserts the version under the next free number and answers that number. */
export async function recordVersion(row: VersionRow): Promise<number> {
  const c = client();
  for (let attempt = 0; ; attempt++) {
    const n = await nextVersionNumber(row.project_id);
    const { data, error } = await c
      .from("versions")
      .insert({ ...row, n })
      .select("n")
      .single();
    if (!error) return (data as { n: number }).n;
    // another member's publish took this number a moment ago
    if (attempt === 0 && takenNumber.test(error.message)) continue;
    throw new Error(error.message);
  }
}

export interface VersionDrift {
  version: number;
  drifted: boolean;
}

/** The newest signed-off version and whether the roll has moved on from it; null when there is none. */
export async function approvedVersionDrift(localId: string, roll: Roll): Promise<VersionDrift | null> {
  const c = backendClient();
  const link = c ? await loadCloudLink(localId) : null;
  if (!c || !link?.projectId) return null;
  const { data, error } = await c
    .from("versions")
    .select("n, doc_hash, approved_at")
    .eq("project_id", link.projectId)
    .not("approved_at", "is", null)
    .order("n", { ascending: false })
    .limit(1);
  if (error) throw new Error(error.message);
  const top = (data as { n: number; doc_hash: string | null }[] | null)?.[0];
  if (!top) return null;
  return { version: top.n, drifted: (await rollContentHash(roll)) !== top.doc_hash };
}
