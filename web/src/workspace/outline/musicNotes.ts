// The music notes box: song rows still missing credits and the notes left by
// music files read into the roll.
import type { Roll, SongBlock, SongRow } from "../../model/roll";

export interface MusicNoteLine {
  title: string;
  text: string;
  items: string[];
}

export const musicKindTexts: Readonly<Record<string, string>> = Object.freeze({
  "music log": "A music log: tracks named, no writers or publishers. Ask the music supervisor for the cue sheet.",
  "untagged audio": "An audio file with no song details written into it.",
  "cue sheet": "A cue sheet with cues that name no writers.",
  "clearance log": "A clearance log with songs not cleared yet.",
  "songs left off": "Songs left off. Add a SONGS section to credit them.",
});

const shownItems = 4;

interface NoteRecord {
  file?: unknown;
  tab?: unknown;
  kind?: unknown;
  todo?: unknown;
}

const filled = (s: string | undefined) => (s ?? "").trim() !== "";

// A template's "Song title" (in any quotes), or an empty title with no writer and no performer.
function isPlaceholderSong(row: SongRow): boolean {
  const bare = row.title.trim().replace(/^["'“‘”’]+|["'“‘”’]+$/g, "");
  if (bare === "Song title") return true;
  return !filled(row.title) && !filled(row.writtenBy) && !filled(row.performedBy);
}

export function songGaps(block: SongBlock): MusicNoteLine[] {
  const out: MusicNoteLine[] = [];
  for (const row of block.rows) {
    if (isPlaceholderSong(row)) continue;
    const missing: string[] = [];
    if (!filled(row.writtenBy) && !filled(row.performedBy)) missing.push("Written by");
    if (!filled(row.performedBy) && !filled(row.courtesyOf)) missing.push("Performed by or Courtesy of");
    if (missing.length > 0)
      out.push({ title: row.title.trim() || "Untitled song", text: `needs ${missing.join(" and ")}`, items: [] });
  }
  return out;
}

export function musicNoteLines(roll: Roll, block?: SongBlock): MusicNoteLine[] {
  const out = block ? songGaps(block) : [];
  const notes = (roll.musicNotes as { notes?: unknown } | undefined)?.notes;
  if (!Array.isArray(notes)) return out;
  for (const n of notes as NoteRecord[]) {
    const file = typeof n.file === "string" ? n.file : "";
    const tab = typeof n.tab === "string" && n.tab !== "" ? ` · ${n.tab}` : "";
    const todo = Array.isArray(n.todo) ? n.todo.filter((t): t is string => typeof t === "string") : [];
    const items = todo.slice(0, shownItems);
    if (todo.length > shownItems) items.push(`And ${todo.length - shownItems} more to check.`);
    out.push({ title: file + tab, text: musicKindTexts[String(n.kind)] ?? "", items });
  }
  return out;
}
