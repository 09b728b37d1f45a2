// What the editor says about the hosted copy: the chip of each sync state and
// the texts of the stale notice, in this build's wording.
import { wording } from "../../shell/wording";

import type { CloudState } from "../../cloud";

export type { CloudState };

export interface ChipCounts {
  pending: number;
  held: number;
}

export interface Chip {
  text: string;
  title: string;
  /** The chip opens the review of the browser's edits. */
  opensReview: boolean;
}

const another = wording.anotherComputer;
const here = wording.thisComputer;
const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

const fixed: Partial<Record<CloudState, Omit<Chip, "opensReview">>> = {
  stale: { text: `Newer copy on ${another}`, title: `${capital(another)} wrote a newer copy of this production` },
  "up-to-date": { text: "Up to date", title: "This production matches the version your team is reviewing" },
  unpublished: { text: "Local changes not published", title: "Publish a version to put these in front of your team" },
  "signed-out": { text: "Signed out", title: "Sign in from Review to sync" },
  offline: { text: "Offline", title: "No connection. Local work is unaffected." },
};

export function editsWaitingText({ pending, held }: ChipCounts): string {
  const parts: string[] = [];
  if (pending > 0) parts.push(`${pending} ${pending === 1 ? "edit" : "edits"} waiting`);
  if (held > 0) parts.push(`${held} held`);
  return parts.join(" · ");
}

/** The chip of a state; null where none shows. `reading`: a preview of the browser's edits is being read. */
export function chipFor(state: CloudState, counts: ChipCounts, reading = false): Chip | null {
  if (state === "cloud-edits") {
    const text = reading ? "Reading the changes" : editsWaitingText(counts);
    return { text, title: "See what the browser changed", opensReview: true };
  }
  const chip = fixed[state];
  return chip ? { ...chip, opensReview: false } : null;
}

export const staleTitle = `This production changed on ${another}`;
export const staleText =
  `Your work is still saving here, and nothing on ${here} has been written over the newer copy. ` +
  `Get the newer copy to review changes, render or publish from ${here}. What you have now is kept in History.`;
export const takeNewerButton = "Get the newer copy";
export const takingNewer = "Getting it";
export const beforeTakingLabel = "Before taking the newer copy";
export const newerTakenNotice = "Newer copy taken. Yours is in History";

/** What the last sync of the browser's edits did. */
export interface PullCounts {
  updated: number;
  added: number;
  removed: number;
  skipped: number;
}

export const syncedTitle = "Synced from the browser";

export function syncedLine(pull: PullCounts): string {
  let line = `${pull.updated} updated, ${pull.added} added`;
  if (pull.removed > 0) line += `, ${pull.removed} removed`;
  if (pull.skipped > 0) line += `, ${pull.skipped} still waiting (nothing here to apply them to yet)`;
  return `${line}.`;
}
