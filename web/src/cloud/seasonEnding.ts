// Another episode's ending, so that a new episode's Finish the roll starts
// from the answers and logos the season already settled.
import { endingAnswers, type EndingAnswers, type LogoFile } from "../model/ending";
import { endingLogoFiles } from "../model/endingBuild";
import { migrateRoll } from "../model/migrate";
import type { Roll } from "../model/roll";
import { assetPrefix } from "../render/pictures";
import { invoke } from "../shell/invoke";
import { backendClient } from "./client";

/** Another episode's ending in the same season: its answers, logo files and name. */
export interface SeasonEnding {
  answers: EndingAnswers;
  files: Record<string, LogoFile>;
  from: string;
}

const hasEnding = (doc: unknown): doc is Roll =>
  !!doc && typeof doc === "object" && Array.isArray((doc as Roll).blocks) && !!(doc as Roll).ending;

/** Logo files this computer can show: pictures missing from its store are left out. */
async function filesHere(files: Record<string, LogoFile>): Promise<Record<string, LogoFile>> {
  const names = [
    ...new Set(
      Object.values(files)
        .map((f) => f.src)
        .filter((s) => s.startsWith(assetPrefix))
        .map((s) => s.slice(assetPrefix.length)),
    ),
  ];
  let missing: Set<string>;
  try {
    missing = new Set(names.length > 0 ? await invoke<string[]>("asset_missing", { names }) : []);
  } catch {
    missing = new Set(names);
  }
  return Object.fromEntries(
    Object.entries(files).filter(
      ([, f]) => !f.src.startsWith(assetPrefix) || !missing.has(f.src.slice(assetPrefix.length)),
    ),
  );
}

/** The newest other live episode of the season with an ending; nothing without a cloud or on a failed read. */
export async function findSeasonEnding(seasonId: string, productionId: string): Promise<SeasonEnding | null> {
  const c = backendClient();
  if (!c) return null;
  const { data, error } = await c
    .from("projects")
    .select("name, doc")
    .eq("season_id", seasonId)
    .neq("id", productionId)
    .is("deletion_scheduled_for", null)
    .order("updated_at", { ascending: false });
  if (error || !data) return null;
  const found = (data as { name: string; doc: unknown }[]).find((r) => hasEnding(r.doc));
  if (!found) return null;
  let roll: Roll;
  try {
    roll = migrateRoll(found.doc as Roll);
  } catch {
    return null;
  }
  return {
    answers: endingAnswers(roll, undefined, true),
    files: await filesHere(endingLogoFiles(roll)),
    from: found.name,
  };
}
