// Starting a television season online: the user's shows for the wizard, and
// creating a season with its first episode, resumable when only the episode failed.
import { backendClient, requireClient } from "./client";

/** One of the user's shows, with the highest season number the user owns in it (0 when none). */
export interface SeriesEntry {
  id: string;
  name: string;
  highest: number;
}

/** Creating a season failed; `seasonId` is the season already made when only its first episode failed. */
export class SeasonSetupError extends Error {
  readonly seasonId: string | null;
  constructor(message: string, seasonId: string | null) {
    super(message);
    this.name = "SeasonSetupError";
    this.seasonId = seasonId;
  }
}

export const isSeasonSetupError = (e: unknown): e is SeasonSetupError => e instanceof SeasonSetupError;

export interface CreateSeasonRequest {
  seriesId: string | null;
  seriesName: string;
  number: number;
  first: number;
  /** The first episode's roll as shared online. */
  doc: unknown;
  /** The season made by an earlier attempt whose episode failed. */
  resume?: string | null;
  onProgress?: (text: string) => void;
}

export interface CreatedSeason {
  seasonId: string;
  episode: string;
}

/** The shows the user owns, by name; empty without a cloud. */
export async function listMySeries(userId: string): Promise<SeriesEntry[]> {
  const c = backendClient();
  if (!c) return [];
  const [series, seasons] = await Promise.all([
    c.from("series").select("id, name").eq("owner_id", userId).order("name", { ascending: true }),
    c.from("seasons").select("number, series(id)").eq("owner_id", userId),
  ]);
  if (series.error) throw new Error(series.error.message);
  const highest = new Map<string, number>();
  const seasonRows = (seasons.data ?? []) as unknown as { number: number; series: { id: string } | null }[];
  for (const s of seasonRows) {
    if (s.series) highest.set(s.series.id, Math.max(highest.get(s.series.id) ?? 0, s.number));
  }
  return ((series.data ?? []) as { id: string; name: string }[]).map((s) => ({
    id: s.id,
    name: s.name,
    highest: highest.get(s.id) ?? 0,
  }));
}

/** The season (unless resuming one) and its first episode, online. */
export async function createSeason(request: CreateSeasonRequest): Promise<CreatedSeason> {
  const c = requireClient();
  let seasonId = request.resume ?? null;
  if (!seasonId) {
    request.onProgress?.("Creating the season");
    const { data, error } = await c.rpc("create_season", {
      p_series: request.seriesId,
      p_series_name: request.seriesId ? null : request.seriesName.trim(),
      p_number: request.number,
    });
    if (error) throw new SeasonSetupError(error.message, null);
    seasonId = data as string;
  }
  request.onProgress?.(`Adding Episode ${request.first}`);
  const { data, error } = await c.rpc("add_episode", {
    p_season: seasonId,
    p_doc: request.doc,
    p_number: request.first,
  });
  if (error) throw new SeasonSetupError(error.message, seasonId);
  return { seasonId, episode: data as string };
}
