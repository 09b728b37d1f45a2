// The data behind the home screen: local and hosted productions merged into
// items, episodes gathered into seasons, the featured choice, and the status
// line, season texts and action of each. Pure over plain records.
import type { ProductionSummary } from "../store/productions";
import { wording } from "../shell/wording";
import { longMonthDay, numberWord } from "./labels";

export interface HostedApproval {
  user_id: string;
  /** "pending" until the reviewer decides. */
  status: string;
}

export interface HostedVersion {
  n: number;
  approved_at?: string | null;
  /** Seconds, when known. */
  duration?: number | null;
  approvals?: HostedApproval[];
}

export interface HostedSeason {
  id: string;
  number: number;
  series_name?: string | null;
  deletion_scheduled_for?: string | null;
}

/** One row of the account's hosted projects. */
export interface HostedProject {
  id: string;
  name: string;
  updated_at: string;
  owner_id: string;
  role?: string | null;
  archived_at?: string | null;
  deletion_scheduled_for?: string | null;
  episode_number?: number | null;
  season?: HostedSeason | null;
  versions?: HostedVersion[];
  /** Review notes not resolved, not replies and not deleted. */
  open_notes?: number | null;
}

export interface HomeItem {
  kind: "local" | "cloud";
  meta?: ProductionSummary;
  cloud: HostedProject | null;
  pending: number;
  awaitingMe: boolean;
  updated: number;
  /** Milliseconds; a local production waiting in this computer's trash. */
  trashedUntil?: number;
}

export interface SeasonInfo {
  id: string;
  number: number;
  seriesName: string;
  deletionScheduledFor: string | null;
}

export type HomeListEntry =
  | { kind: "roll"; item: HomeItem }
  | {
      kind: "season";
      season: SeasonInfo;
      episodes: HomeItem[];
      signedOff: number;
      inReview: number;
      awaitingMe: boolean;
      pending: number;
      updated: number;
    };

export type SeasonEntry = Extract<HomeListEntry, { kind: "season" }>;

export interface RollStatusLine {
  dot: "filled" | "cue" | "approved";
  waiting: boolean;
  label: string;
}

export type ReviewState =
  | { kind: "collecting" }
  | { kind: "approved"; n: number }
  | { kind: "rendered"; n: number }
  | { kind: "in-review"; n: number; asked: number; decided: number };

export type RemovalKind = "owner" | "member" | "detached" | "unreachable" | "local";

// ------------------------------------------------------------------ versions

function latestVersion(row: HostedProject | null): HostedVersion | null {
  let best: HostedVersion | null = null;
  for (const v of row?.versions ?? []) if (!best || v.n > best.n) best = v;
  return best;
}

export function reviewState(row: HostedProject | null): ReviewState {
  const v = latestVersion(row);
  if (!v) return { kind: "collecting" };
  if (v.approved_at) return { kind: "approved", n: v.n };
  const asked = v.approvals?.length ?? 0;
  if (asked === 0) return { kind: "rendered", n: v.n };
  const decided = (v.approvals ?? []).filter((a) => a.status !== "pending").length;
  return { kind: "in-review", n: v.n, asked, decided };
}

function awaitsUser(row: HostedProject | null, userId: string | null): boolean {
  const v = latestVersion(row);
  if (!v || v.approved_at || !userId) return false;
  return (v.approvals ?? []).some((a) => a.user_id === userId && a.status === "pending");
}

/** Milliseconds of a hosted time text, 0 when it does not parse. */
function millis(text: string | null | undefined): number {
  const t = text ? Date.parse(text) : NaN;
  return Number.isFinite(t) ? t : 0;
}

/** When the item goes: its hosted deletion date, else its local trash date. */
export function deletionDate(item: HomeItem): number | null {
  const hosted = item.cloud?.deletion_scheduled_for;
  if (hosted) return millis(hosted) || null;
  return item.trashedUntil ?? null;
}

export const isTrashItem = (item: HomeItem) => deletionDate(item) !== null;

export function itemKey(item: HomeItem): string {
  return item.kind === "local" ? item.meta!.id : `cloud:${item.cloud!.id}`;
}

// ------------------------------------------------------------------ items

export interface HomeItemsInput {
  locals: readonly ProductionSummary[];
  rows: readonly HostedProject[];
  /** Hosted id to local id. */
  links: ReadonlyMap<string, string>;
  /** Hosted id to edits waiting. */
  pending: ReadonlyMap<string, number>;
  userId: string | null;
  /** Local id to the time it leaves this computer's trash. */
  trash?: ReadonlyMap<string, number>;
}

export function buildHomeItems(input: HomeItemsInput): HomeItem[] {
  const { locals, rows, links, pending, userId } = input;
  const rowById = new Map(rows.map((r) => [r.id, r]));
  const hostedOf = new Map<string, string>();
  for (const [hosted, local] of links) hostedOf.set(local, hosted);
  const visible = new Set(locals.map((p) => p.id));
  const items: HomeItem[] = [];
  for (const meta of locals) {
    const hosted = hostedOf.get(meta.id);
    const row = hosted ? (rowById.get(hosted) ?? null) : null;
    const item: HomeItem = {
      kind: "local",
      meta,
      cloud: row,
      pending: hosted ? (pending.get(hosted) ?? 0) : 0,
      awaitingMe: awaitsUser(row, userId),
      updated: meta.updatedAt,
    };
    const until = input.trash?.get(meta.id);
    if (until !== undefined) item.trashedUntil = until;
    items.push(item);
  }
  for (const row of rows) {
    const local = links.get(row.id);
    if (local !== undefined && visible.has(local)) continue;
    if (row.archived_at) continue;
    if (row.owner_id !== userId && row.role !== "editor") continue;
    items.push({
      kind: "cloud",
      cloud: row,
      pending: pending.get(row.id) ?? 0,
      awaitingMe: awaitsUser(row, userId),
      updated: millis(row.updated_at),
    });
  }
  return items.sort((a, b) => b.updated - a.updated);
}

// ------------------------------------------------------------------ list

function seasonOf(item: HomeItem): HostedSeason | null {
  return item.cloud?.season ?? null;
}

function seasonEntry(season: HostedSeason, episodes: HomeItem[]): SeasonEntry {
  const ordered = [...episodes].sort((a, b) => {
    const ea = a.cloud?.episode_number;
    const eb = b.cloud?.episode_number;
    if (ea === eb) return 0;
    if (ea === null || ea === undefined) return 1;
    if (eb === null || eb === undefined) return -1;
    return ea - eb;
  });
  return {
    kind: "season",
    season: {
      id: season.id,
      number: season.number,
      seriesName: season.series_name ?? "",
      deletionScheduledFor: season.deletion_scheduled_for ?? null,
    },
    episodes: ordered,
    signedOff: ordered.filter((e) => reviewState(e.cloud).kind === "approved").length,
    inReview: ordered.filter((e) => reviewState(e.cloud).kind === "in-review").length,
    awaitingMe: ordered.some((e) => e.awaitingMe),
    pending: ordered.reduce((s, e) => s + e.pending, 0),
    updated: Math.max(0, ...ordered.map((e) => e.updated)),
  };
}

export function entryUpdated(entry: HomeListEntry): number {
  return entry.kind === "roll" ? entry.item.updated : entry.updated;
}

/** The entries of the live list, or of the trash. */
export function buildHomeList(items: readonly HomeItem[], trash = false): HomeListEntry[] {
  const view = items.filter((i) => isTrashItem(i) === trash);
  const seasons = new Map<string, { season: HostedSeason; episodes: HomeItem[] }>();
  const entries: HomeListEntry[] = [];
  for (const item of view) {
    const season = seasonOf(item);
    if (!season || (trash && !season.deletion_scheduled_for)) {
      entries.push({ kind: "roll", item });
      continue;
    }
    const group = seasons.get(season.id);
    if (group) group.episodes.push(item);
    else seasons.set(season.id, { season, episodes: [item] });
  }
  for (const { season, episodes } of seasons.values()) entries.push(seasonEntry(season, episodes));
  return entries.sort((a, b) => entryUpdated(b) - entryUpdated(a));
}

export interface HomeSections {
  /** The band: a roll, or a season with the featured episode. */
  featured: { entry: HomeListEntry; item: HomeItem } | null;
  rest: HomeListEntry[];
}

export function featuredItem(items: readonly HomeItem[]): HomeItem | null {
  const live = items.filter((i) => !isTrashItem(i));
  return (
    live.find((i) => i.pending > 0) ??
    live.find((i) => i.awaitingMe) ??
    live.find((i) => i.kind === "local") ??
    live[0] ??
    null
  );
}

/** The featured band and the list below it; the trash has no band. */
export function homeSections(items: readonly HomeItem[], trash = false): HomeSections {
  const entries = buildHomeList(items, trash);
  const item = trash ? null : featuredItem(items);
  if (!item) return { featured: null, rest: entries };
  const entry = entries.find((e) => (e.kind === "roll" ? e.item === item : e.episodes.includes(item)))!;
  return { featured: { entry, item }, rest: entries.filter((e) => e !== entry) };
}

// ------------------------------------------------------------------ texts

export interface StatusContext {
  /** Hosted ids whose bringing-in failed. */
  failed?: ReadonlyMap<string, string>;
}

export function statusLine(item: HomeItem, ctx: StatusContext = {}): RollStatusLine | null {
  const due = deletionDate(item);
  if (due !== null) return { dot: "filled", waiting: false, label: `Deleting ${longMonthDay(due)}` };
  if (item.pending > 0) {
    return {
      dot: "cue",
      waiting: true,
      label: `${item.pending} edit${item.pending === 1 ? "" : "s"} waiting to merge`,
    };
  }
  const latest = latestVersion(item.cloud);
  if (item.awaitingMe && latest) return { dot: "cue", waiting: true, label: `v${latest.n} awaiting your signature` };
  if (item.kind === "cloud") {
    return {
      dot: "filled",
      waiting: false,
      label: ctx.failed?.has(item.cloud!.id) ? `Not on ${wording.thisComputer}` : "Syncing",
    };
  }
  if (!item.cloud) return null;
  const state = reviewState(item.cloud);
  switch (state.kind) {
    case "collecting":
      return null;
    case "approved":
      return { dot: "approved", waiting: false, label: `v${state.n} approved for final` };
    case "in-review":
      return { dot: "filled", waiting: false, label: `v${state.n} in review` };
    case "rendered":
      return { dot: "filled", waiting: false, label: `v${state.n} published` };
  }
}

export function seasonStatusLine(entry: SeasonEntry): RollStatusLine | null {
  const due = entry.season.deletionScheduledFor ? Date.parse(entry.season.deletionScheduledFor) : NaN;
  if (Number.isFinite(due)) return { dot: "filled", waiting: false, label: `Deleting ${longMonthDay(due)}` };
  if (entry.pending > 0) {
    return {
      dot: "cue",
      waiting: true,
      label: `${entry.pending} edit${entry.pending === 1 ? "" : "s"} waiting to merge`,
    };
  }
  if (entry.awaitingMe) return { dot: "cue", waiting: true, label: "A signature is waiting on you" };
  if (entry.episodes.length > 0 && entry.signedOff === entry.episodes.length) {
    return { dot: "approved", waiting: false, label: "Every episode signed off" };
  }
  return null;
}

export function seasonSummary(entry: SeasonEntry): string {
  const n = entry.episodes.length;
  if (n === 0) return "No episodes yet";
  const head = `${n} episode${n === 1 ? "" : "s"}`;
  if (entry.inReview > 0) return `${head} · ${entry.inReview} awaiting sign-off`;
  if (entry.signedOff === n) return `${head} · all signed off`;
  if (entry.signedOff > 0) return `${head} · ${entry.signedOff} of ${n} signed off`;
  return head;
}

/** An episode's short label: "E" and its two-digit number, else its name. */
export function episodeLabel(item: HomeItem): string {
  const n = item.cloud?.episode_number;
  if (n !== null && n !== undefined) return `E${String(n).padStart(2, "0")}`;
  return item.meta?.name || item.cloud?.name || "Untitled";
}

export function seasonLine(entry: SeasonEntry): string {
  return `Season ${entry.season.number} · ${seasonSummary(entry)}`;
}

/** "Night Shift, Season 2, episode 3. " before a hosted production's texts. */
export function seasonPrefix(row: HostedProject | null): string {
  const season = row?.season;
  if (!season) return "";
  const series = season.series_name?.trim() || "A series";
  const episode =
    row.episode_number !== null && row.episode_number !== undefined ? `, episode ${row.episode_number}` : "";
  return `${series}, Season ${season.number}${episode}. `;
}

export type ItemAction = "Review edits" | "Open review" | "Open";

export function itemAction(item: HomeItem): ItemAction {
  if (item.pending > 0) return "Review edits";
  if (item.awaitingMe && item.cloud) return "Open review";
  return "Open";
}

/** What Delete means for a local item. */
export function removalKind(
  item: HomeItem,
  opts: { linked: boolean; rowsRead: boolean; userId: string | null },
): RemovalKind {
  if (!opts.linked) return "local";
  if (!opts.rowsRead) return "unreachable";
  if (!item.cloud) return "detached";
  return item.cloud.owner_id === opts.userId ? "owner" : "member";
}

/** "Nothing yet", "Three in flight", "12 in flight"; in the trash "Two deleted", "None deleted". */
export function mastTitle(count: number, trash = false): string {
  if (!trash && count === 0) return "Nothing yet";
  return `${numberWord(count)} ${trash ? "deleted" : "in flight"}`;
}

/** The review page of a hosted production, only under the site's own https origin. */
export function reviewPageUrl(siteBase: string, hostedId: string): string | null {
  let base: URL;
  try {
    base = new URL(siteBase);
  } catch {
    return null;
  }
  if (base.protocol !== "https:" || hostedId.trim() === "") return null;
  const url = new URL(`/p/${encodeURIComponent(hostedId)}`, base.origin);
  return url.origin === base.origin ? url.href : null;
}
