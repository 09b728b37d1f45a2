// A person's changed name in the other episodes of a season: where it still
// stands (in the hosted roll or in a browser edit waiting on it), and the
// staged edits that fix it there.
import type { Roll } from "../model/roll";
import { backendClient, getSessionOrOffline, noCloudMessage } from "./client";
import { readOpenEdits, type Client } from "./status";

/** An open staged edit as the name search reads it (the backend's columns). */
export interface OpenEdit {
  id: string;
  block_id: string;
  row_id: string | null;
  field: string;
  old_value: string | null;
  new_value: string | null;
  op: string | null;
}

/** One cell that carries the name: the hosted value (null for a row only an edit creates) and its edit. */
export interface NameMatch {
  blockId: string;
  rowId: string;
  field: "role" | "name";
  published: string | null;
  edit: OpenEdit | null;
}

export interface EpisodeRef {
  id: string;
  name: string;
}

/** An episode that still carries the old name. */
export interface EpisodeWithName extends EpisodeRef {
  episodeNumber: number | null;
}

export const signInToFixMessage = "Sign in to fix other episodes.";

/** Names of the rows of `pairs` and `names` blocks, by "<blockId>:<rowId>". */
export function rollRowNames(roll: Pick<Roll, "blocks">): Map<string, string> {
  const out = new Map<string, string>();
  for (const b of roll.blocks) {
    if (b.type !== "pairs" && b.type !== "names") continue;
    for (const r of b.rows) out.set(`${b.id}:${r.id}`, r.name);
  }
  return out;
}

/**
 * Adds to `remembered` (row key → its first old name) every row whose name
 * differs between the two rolls; a row already remembered keeps its first old
 * name. Answers the same map.
 */
export function rememberNameChanges(
  before: ReadonlyMap<string, string>,
  after: ReadonlyMap<string, string>,
  remembered: Map<string, string>,
): Map<string, string> {
  for (const [key, name] of after) {
    const old = before.get(key);
    if (old !== undefined && old !== name && !remembered.has(key)) remembered.set(key, old);
  }
  return remembered;
}

/** The first remembered change whose old and current names, trimmed, are both set and differ. */
export function pickNameChange(
  remembered: ReadonlyMap<string, string>,
  current: ReadonlyMap<string, string>,
): { find: string; replace: string } | null {
  for (const [key, old] of remembered) {
    const find = old.trim();
    const replace = (current.get(key) ?? "").trim();
    if (find && replace && find !== replace) return { find, replace };
  }
  return null;
}

type Loose = Record<string, unknown>;
const fieldsOf = { pairs: ["role", "name"], names: ["name"] } as const;
const isSet = (e: OpenEdit) => e.op === null || e.op === "set";
const text = (v: unknown) => (typeof v === "string" ? v : "");

/** The cells of a hosted roll, read through its open browser edits, whose role or name is `name`. */
export function findNameInDoc(doc: unknown, openEdits: readonly OpenEdit[], name: string): NameMatch[] {
  const wanted = name.trim();
  const blocks = (doc as { blocks?: unknown } | null)?.blocks;
  if (!wanted || !Array.isArray(blocks)) return [];
  const deleted = (blockId: string, rowId: string) =>
    openEdits.some((e) => e.op === "delete" && e.block_id === blockId && (e.row_id === null || e.row_id === rowId));
  const setEdit = (blockId: string, rowId: string, field: string) =>
    openEdits.findLast((e) => isSet(e) && e.block_id === blockId && e.row_id === rowId && e.field === field) ?? null;
  const out: NameMatch[] = [];
  const typeOf = new Map<string, string>();
  const rowsInDoc = new Set<string>();
  for (const b of blocks as Loose[]) {
    const blockId = text(b.id);
    typeOf.set(blockId, text(b.type));
    const fields = fieldsOf[b.type as keyof typeof fieldsOf];
    if (!fields || !Array.isArray(b.rows)) continue;
    for (const r of b.rows as Loose[]) {
      const rowId = text(r.id);
      rowsInDoc.add(`${blockId}:${rowId}`);
      if (deleted(blockId, rowId)) continue;
      for (const field of fields) {
        const edit = setEdit(blockId, rowId, field);
        const value = edit ? text(edit.new_value) : text(r[field]);
        if (value.trim() === wanted) out.push({ blockId, rowId, field, published: text(r[field]), edit });
      }
    }
  }
  // Rows the browser added that the hosted roll does not have yet.
  const newHeading = (blockId: string) =>
    openEdits.some((e) => isSet(e) && e.block_id === blockId && e.row_id === null && e.field === "heading");
  for (const e of openEdits) {
    if (!isSet(e) || e.row_id === null || e.old_value || (e.field !== "role" && e.field !== "name")) continue;
    if (rowsInDoc.has(`${e.block_id}:${e.row_id}`) || deleted(e.block_id, e.row_id)) continue;
    const type = typeOf.get(e.block_id) ?? (newHeading(e.block_id) ? "pairs" : undefined);
    if (type !== "pairs" && !(type === "names" && e.field === "name")) continue;
    if (text(e.new_value).trim() === wanted) {
      out.push({ blockId: e.block_id, rowId: e.row_id, field: e.field, published: null, edit: e });
    }
  }
  return out;
}

const openEdits = (c: Client, projectId: string) =>
  readOpenEdits<OpenEdit>(c, "id, block_id, row_id, field, old_value, new_value, op", [projectId]);

interface EpisodeRow {
  id: string;
  name: string;
  episode_number: number | null;
  doc: unknown;
}

async function mayEdit(c: Client, projectId: string): Promise<boolean> {
  const { data, error } = await c.rpc("my_role", { p_project: projectId });
  return !error && (data === "owner" || data === "editor");
}

/** The other episodes of the season whose roll still says `oldName` and that the user may edit; [] on failure. */
export async function episodesWithName(
  seasonId: string,
  hostedId: string,
  oldName: string,
): Promise<EpisodeWithName[]> {
  const c = backendClient();
  if (!c) return [];
  try {
    const { data, error } = await c
      .from("projects")
      .select("id, name, episode_number, doc")
      .eq("season_id", seasonId)
      .neq("id", hostedId)
      .is("deletion_scheduled_for", null)
      .order("episode_number", { ascending: true });
    if (error) return [];
    const out: EpisodeWithName[] = [];
    for (const row of (data as EpisodeRow[] | null) ?? []) {
      const matches = findNameInDoc(row.doc, await openEdits(c, row.id), oldName);
      if (matches.length && (await mayEdit(c, row.id))) {
        out.push({ id: row.id, name: row.name, episodeNumber: row.episode_number });
      }
    }
    return out;
  } catch {
    return [];
  }
}

const fail = (error: { message: string } | null) => {
  if (error) throw new Error(error.message);
};

/** Stages `newName` over every cell of those episodes that still says `oldName`. */
export async function fixNameInEpisodes(
  episodes: readonly EpisodeRef[],
  oldName: string,
  newName: string,
): Promise<void> {
  const c = backendClient();
  if (!c) throw new Error(noCloudMessage);
  const user = (await getSessionOrOffline()).session?.user.id;
  if (!user) throw new Error(signInToFixMessage);
  const value = newName.trim();
  for (const episode of episodes) {
    const { data, error } = await c.from("projects").select("doc").eq("id", episode.id).maybeSingle();
    fail(error);
    const doc = (data as { doc: unknown } | null)?.doc;
    for (const m of findNameInDoc(doc, await openEdits(c, episode.id), oldName)) {
      if (m.edit) {
        fail(
          (await c.from("staged_edits").update({ new_value: value }).eq("id", m.edit.id).is("applied_at", null)).error,
        );
      } else {
        const edit = {
          project_id: episode.id,
          author_id: user,
          block_id: m.blockId,
          row_id: m.rowId,
          field: m.field,
          old_value: m.published,
          new_value: value,
        };
        fail((await c.from("staged_edits").insert(edit)).error);
      }
    }
  }
}
