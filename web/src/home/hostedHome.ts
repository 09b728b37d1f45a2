// The hosted service as the home list reads it: the session, the links, the
// account's hosted productions in the list's own shape, productions deleted
// online, the browser edits waiting per production, and bringing a hosted
// production onto this computer; the queries are the cloud listing's.
import {
  getSessionOrOffline,
  listCloudProjects,
  openCloudProduction,
  pendingCounts,
  projectsGone,
  readCloudLinkRaw,
  type CloudProjectRow,
} from "../cloud";
import { saveCloudLink } from "../cloud/links";
import { linkingSettled } from "../cloud/online";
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

async function session() {
  const s = (await getSessionOrOffline()).session;
  if (!s) return null;
  const email = s.user.email ?? "";
  const named = (s.user.user_metadata as { display_name?: unknown } | undefined)?.display_name;
  return { userId: s.user.id, who: typeof named === "string" && named !== "" ? named : email, email };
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
    linkingSettled,
  };
}
