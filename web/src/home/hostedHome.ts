// The hosted service as the home list reads it: the session, the links, the
// account's hosted productions in the list's own shape, productions deleted
// online, the browser edits waiting per production, and bringing a hosted
// production onto this computer.
import {
  backendClient,
  countStagedCells,
  fetchAllPages,
  getSessionOrOffline,
  listCloudProjects,
  openCloudProduction,
  readCloudLinkRaw,
  type CloudProjectRow,
  type OpenEditCell,
} from "../cloud";
import { saveCloudLink } from "../cloud/links";
import { readProduction, saveProduction } from "../store/productions";
import type { HomeCloudDeps } from "./homeCloud";
import type { HostedProject } from "./homeList";

/** A listing row in the home list's shape. */
export function homeRow(row: CloudProjectRow): HostedProject {
  return {
    id: row.id,
    name: row.name,
    updated_at: row.updated_at,
    owner_id: row.owner_id,
    role: row.role,
    archived_at: row.archived_at,
    deletion_scheduled_for: row.deletion_scheduled_for,
    episode_number: row.episode_number,
    season: row.season && {
      id: row.season.id,
      number: row.season.number,
      series_name: row.season.series?.name ?? null,
      deletion_scheduled_for: row.season.deletion_scheduled_for,
    },
    versions: row.versions.map((v) => ({
      n: v.n,
      approved_at: v.approved_at,
      duration: v.duration_seconds,
      approvals: v.approvals.map((a) => ({ user_id: a.approver_id, status: a.status })),
    })),
  };
}

/** Cells waiting per hosted production, from its open edits; productions with none are left out. */
export function waitingByProject(edits: readonly (OpenEditCell & { project_id: string })[]): Map<string, number> {
  const byProject = new Map<string, OpenEditCell[]>();
  for (const e of edits) byProject.set(e.project_id, [...(byProject.get(e.project_id) ?? []), e]);
  const out = new Map<string, number>();
  for (const [id, cells] of byProject) {
    const { pending } = countStagedCells(cells);
    if (pending > 0) out.set(id, pending);
  }
  return out;
}

function client() {
  const c = backendClient();
  if (!c) throw new Error("This build has no cloud configured.");
  return c;
}

async function session() {
  const s = (await getSessionOrOffline()).session;
  if (!s) return null;
  const email = s.user.email ?? "";
  const named = (s.user.user_metadata as { display_name?: unknown } | undefined)?.display_name;
  return { userId: s.user.id, who: typeof named === "string" && named !== "" ? named : email, email };
}

async function projectsGone(ids: string[]): Promise<string[]> {
  const { data, error } = await client().rpc("projects_gone", { p_ids: ids });
  if (error) throw new Error(error.message);
  return (data ?? []) as string[];
}

async function pendingCounts(ids: string[]): Promise<Map<string, number>> {
  if (ids.length === 0) return new Map();
  const c = client();
  const rows = await fetchAllPages<OpenEditCell & { project_id: string }>((from, to) =>
    c
      .from("staged_edits")
      .select("project_id, block_id, row_id, held_at")
      .in("project_id", ids)
      .is("applied_at", null)
      .order("created_at")
      .order("id")
      .range(from, to),
  );
  return waitingByProject(rows);
}

async function renameLocal(localId: string, name: string): Promise<void> {
  const p = await readProduction(localId);
  await saveProduction({ ...p, name });
}

/** The home list's hosted side; `trashLocal` moves a production to this computer's trash. */
export function hostedHomeDeps(trashLocal: (localId: string) => Promise<void>): HomeCloudDeps {
  return {
    session,
    readLink: readCloudLinkRaw,
    // The list writes whole records: who a production belongs to, and a gone one's link cleared.
    writeLink: (localId, link) => saveCloudLink(localId, link),
    listProjects: async () => (await listCloudProjects()).map(homeRow),
    projectsGone,
    pendingCounts,
    renameLocal,
    bringIn: (row) => openCloudProduction(row.id),
    trashLocal,
  };
}
