// Texts of the version history: how long ago a revision was saved, and what
// its row says.
import type { RevisionSummary } from "../../store/revisions";

const monthShort = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

export function revisionAge(stamp: number | null | undefined, now: number): string {
  if (!stamp) return "";
  const seconds = Math.max(0, Math.floor((now - stamp) / 1000));
  if (seconds < 60) return "just now";
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const d = new Date(stamp);
  return `${monthShort[d.getMonth()]} ${d.getDate()}, ${d.getHours()}:${String(d.getMinutes()).padStart(2, "0")}`;
}

/**
 * A named revision: its name over its age; an unnamed one: its age over what it
 * changed (its size, for versions saved before that was kept).
 */
export function revisionLines(rev: RevisionSummary, now: number): [string, string] {
  const age = revisionAge(rev.savedAt, now);
  if (rev.label !== null && rev.label !== "") return [rev.label, age];
  return [age, rev.note ?? `${rev.blocks} blocks`];
}

function clockTime(stamp: number, now: number): string {
  const d = new Date(stamp);
  const time = `${d.getHours()}:${String(d.getMinutes()).padStart(2, "0")}`;
  return new Date(now).toDateString() === d.toDateString()
    ? time
    : `${monthShort[d.getMonth()]} ${d.getDate()}, ${time}`;
}

/** The note of the version a restore makes: which version came back, by its name or the time it was saved. */
export function restoredNote(from: RevisionSummary, now: number): string {
  if (from.label) return `Restored “${from.label}”`;
  return `Restored the version of ${clockTime(from.savedAt, now)}`;
}
