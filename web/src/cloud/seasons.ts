// A show's seasons and their episodes as this computer works with them: a
// season's summary, adding an episode (a copy of this one, or a fresh one in
// its look), renaming the show, scheduling a production's or a season's
// deletion and keeping it, and leaving a production someone else owns.
import { newEpisodeRoll } from "../model/templates";
import { newDocumentId, saveProduction, type Production } from "../store/productions";
import { backendClient, currentUserId, requireClient } from "./client";
import { shareableRoll } from "./contentHash";
import { saveCloudLink } from "./links";
import { startUploadPictures } from "./pictures";

export interface SeasonEpisode {
  id: string;
  name: string;
  number: number | null;
  /** Some version of the episode was signed off. */
  approved: boolean;
}

export interface SeasonSummary {
  seasonId: string;
  seriesId: string;
  seriesName: string;
  seriesOwnerId: string | null;
  number: number;
  episodes: SeasonEpisode[];
}

/** What deleting would destroy: collaborators who accepted, and a signed-off version. */
export interface DeletionFacts {
  others: number;
  approved: boolean;
}

export const ownerAddsMessage = "Only the show's owner adds episodes.";
export const notOnlineYetMessage = "This episode is not online yet.";
export const signInToAddMessage = "Sign in to add an episode.";
export const showNeedsNameMessage = "A show needs a name.";
export const notRenamedMessage = "Only the show's owner renames it.";
export const stillOnMessage = "You are still on this production. Try again in a moment.";

function fail(error: { message: string } | null): void {
  if (error) throw new Error(error.message);
}

// ------------------------------------------------------------------ reading a season

interface SeasonRow {
  id: string;
  number: number;
  series: { id: string; name: string | null; owner_id: string | null } | null;
}

interface EpisodeRow {
  id: string;
  name: string | null;
  episode_number: number | null;
  versions: { approved_at: string | null }[] | null;
}

/** Numbered episodes in order, the unnumbered ones after them. */
export function byEpisodeNumber(a: SeasonEpisode, b: SeasonEpisode): number {
  if (a.number === null || b.number === null) return (a.number === null ? 1 : 0) - (b.number === null ? 1 : 0);
  return a.number - b.number;
}

export async function seasonSummary(seasonId: string): Promise<SeasonSummary | null> {
  const c = backendClient();
  if (!c) return null;
  const [season, episodes] = await Promise.all([
    c.from("seasons").select("id, number, series(id, name, owner_id)").eq("id", seasonId).maybeSingle(),
    c.from("projects").select("id, name, episode_number, versions(approved_at)").eq("season_id", seasonId),
  ]);
  const row = season.data as SeasonRow | null;
  if (season.error || !row) return null;
  fail(episodes.error);
  return {
    seasonId: row.id,
    seriesId: row.series?.id ?? "",
    seriesName: row.series?.name ?? "A series",
    seriesOwnerId: row.series?.owner_id ?? null,
    number: row.number,
    episodes: ((episodes.data as EpisodeRow[] | null) ?? [])
      .map((e) => ({
        id: e.id,
        name: e.name ?? "",
        number: e.episode_number,
        approved: (e.versions ?? []).some((v) => v.approved_at !== null),
      }))
      .sort(byEpisodeNumber),
  };
}

/** The season the hosted production belongs to, or null. */
export async function seasonOfProject(hostedId: string): Promise<SeasonSummary | null> {
  const c = backendClient();
  if (!c) return null;
  const { data, error } = await c.from("projects").select("season_id").eq("id", hostedId).maybeSingle();
  const seasonId = (data as { season_id: string | null } | null)?.season_id;
  if (error || !seasonId) return null;
  return seasonSummary(seasonId);
}

/** "Episode 3", or the episode's own name; "Untitled episode" without either. */
export function episodeDisplayName(episode: Pick<SeasonEpisode, "name" | "number">): string {
  const name = episode.name.trim();
  if (name !== "") return name;
  return episode.number === null ? "Untitled episode" : `Episode ${episode.number}`;
}

// ------------------------------------------------------------------ adding and renaming

/** Why this user cannot add an episode here, or null. */
export function addEpisodeBlocked(
  summary: SeasonSummary,
  userId: string | null,
  hostedId: string | null,
): string | null {
  if (!userId || summary.seriesOwnerId !== userId) return ownerAddsMessage;
  if (!hostedId) return notOnlineYetMessage;
  return null;
}

/** The number a new episode is offered: one above the highest. */
export function nextEpisodeNumber(summary: SeasonSummary): number {
  return Math.max(0, ...summary.episodes.map((e) => e.number ?? 0)) + 1;
}

/** Why the typed number cannot be added, or null. */
export function episodeNumberProblem(summary: SeasonSummary, typed: string): string | null {
  const text = typed.trim();
  const n = /^\d+$/.test(text) ? Number(text) : NaN;
  if (!Number.isInteger(n) || n > 9999) return "Type an episode number.";
  if (summary.episodes.some((e) => e.number === n)) return `Episode ${n} is already in this season.`;
  return null;
}

export interface EpisodeWhere {
  seasonId: string;
  /** The current episode's hosted id. */
  cloudProjectId: string;
}

export interface EpisodeOptions {
  fresh: boolean;
  number: number | null;
}

/**
 * A new episode of the season, online and here: a copy of the current one's
 * credits as they are shared online, or a fresh roll in its look.
 */
export async function addEpisode(
  production: Pick<Production, "roll"> & { name?: string },
  where: EpisodeWhere,
  options: EpisodeOptions,
): Promise<Production> {
  const c = requireClient();
  const account = await currentUserId();
  if (!account) throw new Error(signInToAddMessage);
  const roll = shareableRoll(options.fresh ? newEpisodeRoll(production.roll) : production.roll);
  const added = await c.rpc("add_episode", {
    p_season: where.seasonId,
    p_from: where.cloudProjectId,
    p_doc: roll,
    p_number: options.number,
  });
  fail(added.error);
  const hostedId = added.data as string;
  const row = await c.from("projects").select("name, doc_rev").eq("id", hostedId).single();
  fail(row.error);
  const { name, doc_rev } = row.data as { name: string | null; doc_rev: number };
  const made: Production = { id: newDocumentId(), name: name || "New episode", updatedAt: Date.now(), roll };
  await saveProduction(made);
  await saveCloudLink(made.id, { projectId: hostedId, docRev: doc_rev, account });
  startUploadPictures(hostedId, roll);
  return made;
}

export async function renameSeries(seriesId: string, name: string): Promise<void> {
  const c = requireClient();
  const trimmed = name.trim();
  if (trimmed === "") throw new Error(showNeedsNameMessage);
  const { data, error } = await c.from("series").update({ name: trimmed }).eq("id", seriesId).select("id");
  fail(error);
  // The row rules answer no row rather than an error to anyone but the owner.
  if (!(data as unknown[] | null)?.length) throw new Error(notRenamedMessage);
}

// ------------------------------------------------------------------ deleting and leaving

/** True when the deletion was scheduled; false when the production was removed at once. */
export async function requestProductionDeletion(hostedId: string): Promise<boolean> {
  const { data, error } = await requireClient().rpc("request_project_deletion", { p_project: hostedId });
  fail(error);
  return !!data;
}

export async function cancelProductionDeletion(hostedId: string): Promise<void> {
  fail((await requireClient().rpc("cancel_project_deletion", { p_project: hostedId })).error);
}

export async function requestSeasonDeletion(seasonId: string): Promise<void> {
  fail((await requireClient().rpc("request_season_deletion", { p_season: seasonId })).error);
}

export async function cancelSeasonDeletion(seasonId: string): Promise<void> {
  fail((await requireClient().rpc("cancel_season_deletion", { p_season: seasonId })).error);
}

// The owner's own row is no collaborator: it goes with the production.
async function factsOf(projectIds: readonly string[], count: boolean): Promise<DeletionFacts> {
  const c = requireClient();
  if (projectIds.length === 0) return { others: 0, approved: false };
  const members = c
    .from("project_members")
    .select("id", count ? { count: "exact" } : undefined)
    .in("project_id", projectIds)
    .neq("role", "owner")
    .not("accepted_at", "is", null);
  const [m, v] = await Promise.all([
    count ? members : members.limit(1),
    c.from("versions").select("id").in("project_id", projectIds).not("approved_at", "is", null).limit(1),
  ]);
  fail(m.error);
  fail(v.error);
  return { others: count ? (m.count ?? 0) : (m.data ?? []).length, approved: (v.data ?? []).length > 0 };
}

/** How many collaborators would lose the production, and whether a signed-off version goes with it. */
export function productionDeletionFacts(hostedId: string): Promise<DeletionFacts> {
  return factsOf([hostedId], true);
}

/** Whether anyone is on one of the episodes (1) or not (0), and whether one of them was signed off. */
export function seasonDeletionFacts(episodeIds: readonly string[]): Promise<DeletionFacts> {
  return factsOf(episodeIds, false);
}

/** Takes the user off a production someone else owns; checked by reading again. */
export async function leaveProduction(hostedId: string, userId: string): Promise<void> {
  const c = requireClient();
  const mine = () => c.from("project_members").select("id").eq("project_id", hostedId).eq("user_id", userId);
  const before = await mine();
  fail(before.error);
  const ids = ((before.data as { id: string }[] | null) ?? []).map((r) => r.id);
  if (ids.length > 0) fail((await c.from("project_members").delete().in("id", ids)).error);
  const after = await mine();
  fail(after.error);
  if ((after.data ?? []).length > 0) throw new Error(stillOnMessage);
}

// ------------------------------------------------------------------ the last episode opened

const seasonKey = (seasonId: string) => `ov.season.${seasonId}`;

/** Remembers the episode last opened in a season; a storage that refuses is no matter. */
export function rememberSeasonEpisode(seasonId: string, localId: string): void {
  try {
    localStorage.setItem(seasonKey(seasonId), localId);
  } catch {
    // the last episode is a convenience only
  }
}

export function lastSeasonEpisode(seasonId: string): string | null {
  try {
    return localStorage.getItem(seasonKey(seasonId));
  } catch {
    return null;
  }
}
