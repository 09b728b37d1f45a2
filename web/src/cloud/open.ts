// Reading hosted productions: the hosted copy of a linked one, opening a
// hosted production on this computer, the home screen's listing, and what the
// local copies of other episodes taught the intake.
import { migrateRoll } from "../model/migrate";
import { blankRoll, newRollConfig, type Roll, type RollConfig } from "../model/roll";
import type { IntakeRecord } from "../model/sources";
import { gatherLearned, type Learned } from "../reading/intakeRecords";
import { storeInlinePictures } from "../render/pictures";
import { wording } from "../shell/wording";
import {
  deleteProduction,
  listProductions,
  newDocumentId,
  readProduction,
  saveProduction,
  type Production,
} from "../store/productions";
import { backendClient, currentUserId, fetchAllPages, getSiteBase, requireClient } from "./client";
import { hasBlocks, importCloudRevisions } from "./history";
import { linkMatches, loadCloudLink, saveCloudLink } from "./links";
import { singleFlight } from "./online";
import { startDownloadPictures } from "./pictures";

export interface CloudCopy {
  roll: Roll;
  name: string;
  docRev: number;
}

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

export const notOnlineMessage = "This production is not online.";
export const unreadableCopyMessage = "The cloud copy of this production could not be read.";
export const notAvailableMessage = "That production is not available.";
export const accountChangedMessage = `The account changed on ${wording.thisComputer}.`;
export const notRenamedMessage = "This production could not be renamed online.";

/** What a member who may only review is told: review in the browser. */
export function reviewOnlyMessage(): string {
  let host = getSiteBase();
  try {
    host = new URL(host).hostname;
  } catch {
    // a site base that is no address is shown as it is
  }
  return `Review this production on ${host}.`;
}

interface HostedDoc {
  name: string | null;
  doc: unknown;
  doc_rev: number;
}

// The roll of a hosted doc with its inline pictures stored and the others on their way.
async function rollFromDoc(hostedId: string, doc: unknown): Promise<Roll> {
  const config = (doc as { config?: RollConfig } | null)?.config;
  const roll = await storeInlinePictures(
    hasBlocks(doc) ? migrateRoll(doc) : migrateRoll(blankRoll(config ?? newRollConfig("film"))),
  );
  startDownloadPictures(hostedId, roll);
  return roll;
}

export async function fetchCloudCopy(localId: string): Promise<CloudCopy> {
  const c = backendClient();
  const link = await loadCloudLink(localId);
  if (!c || !link) throw new Error(notOnlineMessage);
  const { data, error } = await c.from("projects").select("name, doc, doc_rev").eq("id", link.projectId!).maybeSingle();
  if (error) throw new Error(error.message);
  const row = data as HostedDoc | null;
  if (!row || !hasBlocks(row.doc)) throw new Error(unreadableCopyMessage);
  return { roll: await rollFromDoc(link.projectId!, row.doc), name: row.name ?? "", docRev: row.doc_rev };
}

// This account's local copies of hosted productions, as (local id, hosted id, save time).
async function linkedLocals(account: string | null) {
  const out: { id: string; projectId: string; updatedAt: number }[] = [];
  for (const p of await listProductions()) {
    const link = await loadCloudLink(p.id);
    if (link && (account === null ? true : linkMatches(link, link.projectId!, account))) {
      out.push({ id: p.id, projectId: link.projectId!, updatedAt: p.updatedAt });
    }
  }
  return out;
}

const opening = new Map<string, Promise<string>>();

async function openOnce(hostedId: string): Promise<string> {
  const account = await currentUserId();
  if (account) {
    const known = (await linkedLocals(account)).find((l) => l.projectId === hostedId);
    if (known) return known.id;
  }
  const c = requireClient();
  const { data, error } = await c.from("projects").select("id, name, doc, doc_rev").eq("id", hostedId).maybeSingle();
  if (error) throw new Error(error.message);
  const row = data as HostedDoc | null;
  if (!row) throw new Error(notAvailableMessage);
  const role = await c.rpc("my_role", { p_project: hostedId });
  if (role.error || (role.data !== "owner" && role.data !== "editor")) throw new Error(reviewOnlyMessage());
  const production: Production = {
    id: newDocumentId(),
    name: row.name || "Untitled",
    updatedAt: Date.now(),
    roll: await rollFromDoc(hostedId, row.doc),
  };
  await saveProduction(production);
  const now = await currentUserId();
  if (!account || now !== account) {
    await deleteProduction(production.id).catch(() => undefined);
    throw new Error(accountChangedMessage);
  }
  await saveCloudLink(production.id, { projectId: hostedId, docRev: row.doc_rev, account });
  await importCloudRevisions(hostedId, production.id).catch(() => 0);
  return production.id;
}

/** The local id of this account's copy of a hosted production, made when there is none. */
export function openCloudProduction(hostedId: string): Promise<string> {
  return singleFlight(opening, hostedId, () => openOnce(hostedId));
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

// Productions read for their intake, kept while their save time stays the same.
const learnedCache = new Map<string, { updatedAt: number; production: Production }>();

async function readCached(id: string, updatedAt: number): Promise<Production> {
  const hit = learnedCache.get(id);
  if (hit && hit.updatedAt === updatedAt) return hit.production;
  const production = await readProduction(id);
  learnedCache.set(id, { updatedAt, production });
  return production;
}

/** What the intakes of this account's local copies of those episodes taught, older ones first. */
export async function learnedFromEpisodes(hostedIds: readonly string[]): Promise<Learned> {
  const account = await currentUserId();
  const wanted = new Set(hostedIds);
  const sources: { intake: IntakeRecord; roll: Roll; at: number }[] = [];
  if (account) {
    for (const l of await linkedLocals(account)) {
      if (!wanted.has(l.projectId)) continue;
      const p = await readCached(l.id, l.updatedAt).catch(() => null);
      if (p?.roll.intake)
        sources.push({ intake: p.roll.intake as unknown as IntakeRecord, roll: p.roll, at: l.updatedAt });
    }
  }
  sources.sort((a, b) => a.at - b.at);
  return gatherLearned(sources);
}

/** True when the hosted name changed; false when not linked or no cloud. */
export async function renameCloudProduction(localId: string, name: string): Promise<boolean> {
  const c = backendClient();
  const link = c ? await loadCloudLink(localId) : null;
  if (!c || !link) return false;
  const { data, error } = await c
    .from("projects")
    .update({ name: name || "Untitled" })
    .eq("id", link.projectId!)
    .select("id");
  if (error) throw new Error(error.message);
  if (!(data as unknown[] | null)?.length) throw new Error(notRenamedMessage);
  return true;
}
