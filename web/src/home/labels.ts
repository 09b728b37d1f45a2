// Small label functions shared by the home screen and other screens: relative
// times, names and initials, season and episode marks, durations and formats.
import { roundHalfUp } from "../layout/timeline";
import { formatRuntime } from "../model/labels";

const minute = 60_000;
const shortDate = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" });
const longDate = new Intl.DateTimeFormat("en-US", { month: "long", day: "numeric" });

const plural = (n: number, unit: string) => `${n} ${unit}${n === 1 ? "" : "s"}`;

/** Rounded units: "just now", "5 minutes ago", "2 hours ago", "yesterday", "3 days ago", "Mar 4". */
export function relativeTime(at: number, now: number = Date.now()): string {
  const minutes = roundHalfUp((now - at) / minute);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${plural(minutes, "minute")} ago`;
  const hours = roundHalfUp(minutes / 60);
  if (hours < 24) return `${plural(hours, "hour")} ago`;
  const days = roundHalfUp(hours / 24);
  if (days === 1) return "yesterday";
  if (days < 7) return `${days} days ago`;
  return shortDate.format(at);
}

/** Whole units in short form: "never", "just now", "5m ago", "2h ago", "3d ago", "Mar 4". */
export function compactRelativeTime(at: number | null | undefined, now: number = Date.now()): string {
  if (at === null || at === undefined || !Number.isFinite(at)) return "never";
  const seconds = Math.floor((now - at) / 1000);
  if (seconds < 60) return "just now";
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d ago`;
  return shortDate.format(at);
}

/** The long form rows and bands show: whole units, fractions dropped. */
export function longRelativeTime(at: number | null | undefined, now: number = Date.now()): string {
  if (at === null || at === undefined || !at || !Number.isFinite(at)) return "never";
  const minutes = Math.floor((now - at) / minute);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${plural(minutes, "minute")} ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${plural(hours, "hour")} ago`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${plural(days, "day")} ago`;
  return longDate.format(at);
}

/** "March 14". */
export function longMonthDay(at: number): string {
  return longDate.format(at);
}

/** The part of an e-mail before "@", the text itself otherwise, "Someone" when empty. */
export function displayNameOf(who: string | null | undefined): string {
  const t = (who ?? "").trim();
  if (t === "") return "Someone";
  const at = t.indexOf("@");
  return at > 0 ? t.slice(0, at) : t;
}

/** Two capitals from the first two words of a name or an e-mail's local part. */
export function initialsOf(name: string | null | undefined, fallback = ""): string {
  const source = (name ?? "").trim() || fallback.trim();
  const local = source.split("@")[0];
  const parts = local.split(/[\s._-]+/).filter((p) => p !== "");
  if (parts.length >= 2) return (parts[0][0] + parts[1][0]).toUpperCase();
  const first = parts[0] ?? "";
  return first === "" ? "?" : [...first].slice(0, 2).join("").toUpperCase();
}

/** "S2" or "S2 E05". */
export function seasonEpisodeLabel(season: number, episode?: number | null): string {
  if (episode === null || episode === undefined) return `S${season}`;
  return `S${season} E${String(episode).padStart(2, "0")}`;
}

/** "12 credits", with the duration when it is known. */
export function creditsSummary(credits: number, duration?: number | null): string {
  const head = `${credits} credit${credits === 1 ? "" : "s"}`;
  return duration === null || duration === undefined ? head : `${head} · ${formatRuntime(duration)}`;
}

export function resolutionLabel(width: number, height: number): string {
  if (width >= 3800) return "4K";
  if (width >= 1990) return "2K";
  if (width >= 1900) return "HD";
  if (width >= 1260) return "720";
  return `${width}×${height}`;
}

/** Whole rates as they are, others to two decimals. */
export function rateLabel(rate: number): string {
  return Number.isInteger(rate) ? String(rate) : rate.toFixed(2);
}

export function formatLabel(width: number, height: number, rate: number): string {
  return `${resolutionLabel(width, height)} · ${rateLabel(rate)}p`;
}

/** The link names that hosted production and that account. */
export function linkMatches(
  link: { projectId?: string | null; account?: string | null } | null | undefined,
  hostedId: string,
  account: string | null | undefined,
): boolean {
  if (!link || !account) return false;
  return link.projectId === hostedId && link.account === account;
}

const numberWords = ["None", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"];

/** "None" to "Nine", then digits. */
export function numberWord(n: number): string {
  return numberWords[n] ?? String(n);
}
