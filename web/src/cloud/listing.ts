// The home screen's hosted half: the productions the account sees, which
// local productions are their copies, which hosted ones are gone, and the
// browser edits waiting on each.
import { backendClient, currentUserId, fetchAllPages } from "./client";
import { linkMatches, loadCloudLink } from "./links";
import { countStagedCells, readOpenEdits, type OpenEditCell } from "./status";

export interface CloudVersionSummary {
  n: number;
  approved_at: string | null;
  approval_requested_at: string | null;
  duration_seconds: number | null;
  approvals: { approver_id: string; status: string }[];
}

/** One hosted production as the home screen lists it; `role` is null when the user is no member. */
export interface CloudProjectRow {
  id: string;
  name: string;
  updated_at: string;
  owner_id: string;
  archived_at: string | null;
  deletion_scheduled_for: string | null;
  episode_number: number | null;
  season: {
    id: string;
    number: number;
    deletion_scheduled_for: string | null;
    series: { name: string } | null;
  } | null;
  versions: CloudVersionSummary[];
  role: string | null;
}

const listing =
  "id, name, updated_at, owner_id, archived_at, deletion_scheduled_for, episode_number, " +
  "season:seasons(id, number, deletion_scheduled_for, series(name)), " +
  "versions(n, approved_at, approval_requested_at, duration_seconds, approvals(approver_id, status))";

/** The hosted productions the user sees, newest first, each with the user's role. */
export async function listCloudProjects(): Promise<CloudProjectRow[]> {
  const c = backendClient();
  const user = await currentUserId();
  if (!c || !user) return [];
  const rows = await fetchAllPages<Omit<CloudProjectRow, "role">>(
    (from, to) =>
      c
        .from("projects")
        .select(listing)
        .order("updated_at", { ascending: false })
        .order("id", { ascending: true })
        .range(from, to) as unknown as PromiseLike<{
        data: Omit<CloudProjectRow, "role">[] | null;
        error: { message: string } | null;
      }>,
  );
  const members = await c.from("project_members").select("project_id, role").eq("user_id", user);
  const roles = new Map(
    ((members.data as { project_id: string; role: string }[] | null) ?? []).map((m) => [m.project_id, m.role]),
  );
  return rows.map((r) => ({ ...r, role: roles.get(r.id) ?? null }));
}

/** Hosted id → local id, for the given local productions linked by the signed-in account. */
export async function localIdsByCloudId(localIds: readonly string[]): Promise<Map<string, string>> {
  const account = await currentUserId();
  const out = new Map<string, string>();
  for (const id of localIds) {
    const link = await loadCloudLink(id);
    if (!link || out.has(link.projectId!)) continue;
    if (account === null || linkMatches(link, link.projectId!, account)) out.set(link.projectId!, id);
  }
  return out;
}

/** The hosted ids among these that no longer exist. */
export async function projectsGone(hostedIds: readonly string[]): Promise<string[]> {
  const c = backendClient();
  if (!c || hostedIds.length === 0) return [];
  const { data, error } = await c.rpc("projects_gone", { p_ids: hostedIds });
  if (error) throw new Error(error.message);
  return (data as string[] | null) ?? [];
}

/** Hosted id → cells with browser edits waiting (none left out as 0); nothing when the read fails. */
export async function pendingCounts(hostedIds: readonly string[]): Promise<Map<string, number>> {
  const c = backendClient();
  const out = new Map<string, number>();
  if (!c || hostedIds.length === 0) return out;
  type Row = OpenEditCell & { project_id: string };
  let rows: Row[];
  try {
    rows = await readOpenEdits<Row>(c, "project_id, block_id, row_id, held_at", hostedIds);
  } catch {
    return out;
  }
  const byProject = new Map<string, OpenEditCell[]>();
  for (const r of rows) byProject.set(r.project_id, [...(byProject.get(r.project_id) ?? []), r]);
  for (const [id, edits] of byProject) {
    const { pending } = countStagedCells(edits);
    if (pending > 0) out.set(id, pending);
  }
  return out;
}
