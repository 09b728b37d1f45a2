// A person's changed name in the other episodes of a season: where it still
// stands (in the hosted roll or in a browser edit waiting on it), and the
// staged edits that fix it there.
import type { Roll } from "../model/roll";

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

/** An episode that still carries the old name, with the cells to fix. */
export interface EpisodeWithName extends EpisodeRef {
  episodeNumber: number | null;
}

const notBuilt = (): never => {
  throw new Error("not built yet");
};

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

export function findNameInDoc(_doc: unknown, _openEdits: readonly OpenEdit[], _name: string): NameMatch[] {
  return notBuilt();
}

/** The other episodes of the season whose roll still says `oldName` and that the user may edit. */
export async function episodesWithName(
  _seasonId: string,
  _hostedId: string,
  _oldName: string,
): Promise<EpisodeWithName[]> {
  return notBuilt();
}

/** Stages `newName` over every cell of those episodes that still says `oldName`. */
export async function fixNameInEpisodes(
  _episodes: readonly EpisodeRef[],
  _oldName: string,
  _newName: string,
): Promise<void> {
  return notBuilt();
}
