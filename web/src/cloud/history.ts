// Named versions of a production's history, mirrored to its hosted copy, and
// brought back when a hosted production is opened on this computer.
import { migrateRoll } from "../model/migrate";
import type { Roll } from "../model/roll";
import { defaultRevisionDeps, saveRevision } from "../store/revisions";
import { backendClient, cloudConfigured, fetchAllPages, getSessionOrOffline, requireClient } from "./client";
import { shareableRoll } from "./contentHash";
import { loadCloudLink } from "./links";

type Client = NonNullable<ReturnType<typeof backendClient>>;

// The client, the hosted id and the user when all three are there.
async function linkedContext(localId: string): Promise<{ c: Client; projectId: string; user: string } | null> {
  const c = backendClient();
  if (!c) return null;
  const link = await loadCloudLink(localId);
  if (!link) return null;
  const { session } = await getSessionOrOffline();
  return session ? { c, projectId: link.projectId!, user: session.user.id } : null;
}

const fail = (error: { message: string } | null) => {
  if (error) throw new Error(error.message);
};

export async function mirrorRevision(
  localId: string,
  revId: string,
  label: string,
  savedAt: number,
  roll: Roll,
): Promise<void> {
  const ctx = await linkedContext(localId);
  if (!ctx) return;
  const { c, projectId, user } = ctx;
  const row = {
    project_id: projectId,
    rev_id: revId,
    label,
    roll: shareableRoll(roll),
    saved_at: new Date(savedAt).toISOString(),
    saved_by: user,
  };
  fail((await c.from("revisions").upsert(row, { onConflict: "project_id,rev_id", ignoreDuplicates: true })).error);
  // A version mirrored before keeps its roll; only its name follows the rename.
  fail((await c.from("revisions").update({ label }).eq("project_id", projectId).eq("rev_id", revId)).error);
}

export async function deleteCloudRevision(localId: string, revId: string): Promise<void> {
  const ctx = await linkedContext(localId);
  if (!ctx) return;
  fail((await ctx.c.from("revisions").delete().eq("project_id", ctx.projectId).eq("rev_id", revId)).error);
}

interface HostedRevision {
  rev_id: string;
  label: string | null;
  roll: unknown;
  saved_at: string;
}

const hasBlocks = (doc: unknown): boolean =>
  !!doc && typeof doc === "object" && Array.isArray((doc as { blocks?: unknown }).blocks);

/** How many hosted versions were stored as local revisions; each is stamped with the time of this import. */
export async function importCloudRevisions(hostedId: string, localId: string): Promise<number> {
  const c = requireClient();
  const rows = await fetchAllPages<HostedRevision>((from, to) =>
    c
      .from("revisions")
      .select("rev_id, label, roll, saved_at")
      .eq("project_id", hostedId)
      .order("saved_at", { ascending: true })
      .order("rev_id", { ascending: true })
      .range(from, to),
  );
  let stored = 0;
  for (const row of rows) {
    if (!hasBlocks(row.roll)) continue;
    try {
      await saveRevision(localId, row.rev_id, row.label, shareableRoll(migrateRoll(row.roll)));
      stored++;
    } catch {
      // one unreadable version does not keep the others out
    }
  }
  return stored;
}

export { hasBlocks };

// Named versions saved, renamed or deleted here follow to the hosted copy.
if (cloudConfigured) defaultRevisionDeps.mirror = { mirrorRevision, deleteCloudRevision };
