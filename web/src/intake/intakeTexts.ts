// The words of the intake screens: counts with their nouns, the review's
// eyebrow, heading and apply button, the wizard's status lines, the landing
// note, the host's report after applying, and the lines of the music list.
import type { MusicVerdict } from "../reading/music/types";

/** A number in the user's locale. */
export const num = (n: number): string => n.toLocaleString();

/** "1 file", "2 files"; `plural` for nouns that change more than an s. */
export function count(n: number, noun: string, plural = `${noun}s`): string {
  return `${num(n)} ${n === 1 ? noun : plural}`;
}

export const people = (n: number) => count(n, "person", "people");

/** "a", "a and b", "a, b and c". */
export function joinAnd(items: readonly string[]): string {
  if (items.length <= 1) return items.join("");
  return `${items.slice(0, -1).join(", ")} and ${items[items.length - 1]}`;
}

// ---------------------------------------------------------------- review

export type ReviewMode = "start" | "add";

export interface ReviewCounts {
  files: number;
  good: number;
  days: number;
  people: number;
  songs: number;
  /** Files read before: recorded in the intake record, or answered by the cache. */
  before: number;
  recorded: boolean;
  /** People not on the sheet yet, and differently written ones. */
  added: number;
  different: number;
  /** Good results that are all music files. */
  musicOnly: boolean;
}

export function reviewEyebrow(c: ReviewCounts): string {
  // Files that could not be read are not counted as read: the heading says why.
  if (c.good === 0) return c.files === 1 ? "1 file, not read" : `${count(c.files, "file")}, none read`;
  let out = c.good < c.files ? `${num(c.good)} of ${count(c.files, "file")} read` : `${count(c.files, "file")} read`;
  if (c.days > 1) out += ` · ${num(c.days)} shoot days`;
  out += ` · ${people(c.people)}`;
  if (c.songs > 0) out += ` · ${count(c.songs, "song")}`;
  if (c.before > 0) out += ` · ${num(c.before)} ${c.recorded ? "checked before" : "read before"}`;
  return out;
}

export function reviewHeading(mode: ReviewMode, c: ReviewCounts): string {
  if (c.good === 0) return c.files === 1 ? "This file could not be read" : "None of these files could be read";
  if (c.people === 0 && c.songs > 0) return mode === "start" ? "Here are your songs" : "What these files add";
  if (c.people === 0 && c.musicOnly) return "Not enough for song credits";
  if (c.people === 0) return "No names in these files";
  if (mode === "start") return "Here is your crew";
  if (c.added > 0 || c.different > 0) return "What these files add";
  return "The sheet already has everyone";
}

export interface ApplyCounts {
  added: number;
  updated: number;
  songs: number;
  busy: boolean;
}

export function applyLabel(mode: ReviewMode, c: ApplyCounts): string {
  if (c.busy) return "Adding";
  const songsTail = c.songs > 0 ? ` and ${count(c.songs, "song")}` : "";
  if (mode === "start") {
    if (c.added > 0) return `Start with ${people(c.added)}${songsTail}`;
    if (c.songs > 0) return `Start with ${count(c.songs, "song")}`;
    return "Nobody picked";
  }
  if (c.added > 0 && c.updated > 0) return `Add ${people(c.added)} and update ${num(c.updated)}${songsTail}`;
  if (c.updated > 0) return `Update ${count(c.updated, "credit")}${songsTail}`;
  if (c.added > 0) return `Add ${people(c.added)}${songsTail}`;
  if (c.songs > 0) return `Add ${count(c.songs, "song")}`;
  return "Nothing to add";
}

/** What the editor says after applying a review. */
export function appliedNotice(added: number, songs: number): string {
  const parts = [added > 0 ? people(added) : "", songs > 0 ? count(songs, "song") : ""].filter(Boolean);
  return parts.length ? `Added ${parts.join(" and ")}` : "Credits updated";
}

export function questionsLine(n: number): string {
  return `${n === 1 ? "One question" : `${num(n)} questions`} answered the likely way.`;
}

// ---------------------------------------------------------------- wizard and landing

export function landingLine(c: { credits: number; songs: number; sections: number; files: number }): string {
  const songs = c.songs > 0 ? ` and ${count(c.songs, "song")}` : "";
  return `${count(c.credits, "credit")}${songs} in ${count(c.sections, "section")}, from ${count(c.files, "file")}.`;
}

export function cardBuiltLine(credits: number, files: number): string {
  return `${count(credits, "credit")} read from ${count(files, "file")}.`;
}

/** "Runs 42 seconds." under 90 seconds, else "Runs about 3 minutes.". */
export function runsLine(seconds: number): string {
  if (seconds < 90) return `Runs ${num(Math.round(seconds))} seconds.`;
  return `Runs about ${count(Math.round(seconds / 60), "minute")}.`;
}

export type FilesPhase = "opening" | "reading" | "merging" | "building" | "done";

export function filesStatus(
  phase: FilesPhase,
  c: { done?: number; total?: number; sections: number; songs: number; files: number },
): string {
  switch (phase) {
    case "reading":
      return `Reading ${num(c.done ?? 0)} of ${count(c.total ?? 0, "file")}`;
    case "merging":
      return "Putting the crew together";
    case "building":
      return "Building the credits";
    case "opening":
      return "Opening your files";
    case "done": {
      const where =
        c.sections > 0
          ? `In ${count(c.sections, "section")}${c.songs > 0 ? ` and ${count(c.songs, "song")}` : ""}`
          : "In the SONGS section";
      return `${where}, from ${count(c.files, "file")}.`;
    }
  }
}

/** "Episode 4", "Episodes 4, 5 and 6", or "the other episodes" when none are named. */
export function episodesPhrase(episodes: readonly number[]): string {
  if (episodes.length === 0) return "the other episodes";
  if (episodes.length === 1) return `Episode ${episodes[0]}`;
  return `Episodes ${joinAnd(episodes.map(String))}`;
}

/** The note under the wizard's file chips: what kinds of files were read, set aside, and which episodes. */
export function filesNote(c: {
  callSheets: number;
  pdfs: number;
  sheets: number;
  music: number;
  rollSheets: number;
  setAside: number;
  episodes: readonly number[];
  failed: readonly { name: string; error: string }[];
}): string[] {
  const kinds = [
    c.callSheets ? count(c.callSheets, "call sheet") : "",
    c.pdfs ? count(c.pdfs, "PDF") : "",
    c.sheets ? count(c.sheets, "spreadsheet") : "",
    c.music ? count(c.music, "music file") : "",
    c.rollSheets ? count(c.rollSheets, "roll spreadsheet") : "",
  ].filter(Boolean);
  const out: string[] = [];
  if (kinds.length) out.push(kinds.join(" · "));
  if (c.setAside === 1) out.push("One earlier version of a day was set aside.");
  else if (c.setAside > 1) out.push(`${num(c.setAside)} earlier versions of a day were set aside.`);
  const eps = [...c.episodes].sort((a, b) => a - b);
  if (eps.length === 1) out.push(`Call sheets for episode ${eps[0]}.`);
  else if (eps.length > 1) {
    const consecutive = eps.every((e, i) => i === 0 || e === eps[i - 1] + 1);
    out.push(
      `Call sheets for ${consecutive ? `episodes ${eps[0]} to ${eps[eps.length - 1]}.` : `episodes ${joinAnd(eps.map(String))}.`}`,
    );
  }
  for (const f of c.failed) out.push(`${f.name}: ${f.error}`);
  return out;
}

/** Departments no section covers: the first ten, then how many more. */
export function notInFilesLine(departments: readonly string[]): string {
  const first = departments.slice(0, 10).join(", ");
  const more = departments.length > 10 ? ` and ${num(departments.length - 10)} more` : "";
  return `${first}${more}.`;
}

// ---------------------------------------------------------------- music files

export function musicVerdictLine(v: MusicVerdict): { head: string; body: string } {
  switch (v.kind) {
    case "cue sheet":
      return {
        head: "Cue sheet",
        body: `${count(v.cues, "cue")}, ${v.cues - v.withWriters > 0 ? `${num(v.cues - v.withWriters)} with no writers named` : "each with its writers"}.`,
      };
    case "clearance log": {
      const credited = v.read.cues.filter((c) => c.screenCredit).length;
      const credit =
        credited === v.songs && v.songs > 0
          ? ", each with its screen credit"
          : credited > 0
            ? `, ${num(credited)} with its screen credit`
            : "";
      const todo = v.todo.length > 0 ? ` ${count(v.todo.length, "song")} not cleared yet.` : "";
      return { head: "Clearance log", body: `${count(v.songs, "song")}${credit}.${todo}` };
    }
    case "library list":
      return {
        head: "Library list",
        body: `${count(v.tracks, "track")} with their writers${v.read.library ? `, from ${v.read.library}` : ""}.`,
      };
    case "music log":
      return {
        head: "Music log",
        body:
          `${count(v.tracks, "track")} named, but no writers or publishers. This is not enough for song credits: ask the music supervisor for the cue sheet.` +
          (v.references > 0 ? ` ${count(v.references, "reference track")} left out.` : ""),
      };
    case "audio": {
      const cue = v.read.cues[0];
      const writers =
        cue && cue.parties.some((p) => p.role === "composer")
          ? ", with its writers"
          : ", with no writers written into it";
      return {
        head: v.stem ? "Stem" : "Audio file",
        body: `\u201c${cue?.title ?? ""}\u201d${writers}${v.read.library ? `, from ${v.read.library}` : ""}.`,
      };
    }
    case "untagged audio":
      return {
        head: "Audio file",
        body: "No song details are written into this file, and its name alone is not enough for a song credit.",
      };
    case "sound effect":
      return { head: "Sound effect", body: "Its tags say it is a sound effect, which is not a song credit." };
    case "empty":
      return { head: "Empty", body: "Nothing in it yet." };
    case "set aside":
      return { head: "Set aside", body: v.why };
  }
}
