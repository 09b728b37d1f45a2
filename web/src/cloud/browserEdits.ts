// Reading, settling and undoing reviewers' browser edits against the hosted
// copy. The merge itself is pure (stagedMerge); these calls fetch what is open,
// name its authors, and tell the backend which edits were taken, held or let go.
import type { Roll } from "../model/roll";
import type { SourcesRecord } from "../model/sources";
import { mergeSources, stagedEditEvents } from "../reading/sources/records";
import { backendClient } from "./client";
import { ChangedWhileReviewing, StaleDocument } from "./errors";
import { loadCloudLink, updateCloudLink } from "./links";
import { readOpenEdits } from "./status";
import { mergeStagedEdits, type StagedEditOutcome, type StagedMerge } from "./stagedMerge";
import { stagedEditColumns, type StagedEdit } from "./stagedEdits";

export interface BrowserEditsPreview {
  edits: StagedEdit[];
  outcomes: StagedEditOutcome[];
  authors: Record<string, string>;
  merged: Roll;
  held: string[];
}

export interface SettledEdits extends StagedMerge {
  edits: StagedEdit[];
  authors: Record<string, string>;
  empty: boolean;
}

export const undoRaceMessage = "The browser edited one of these cells just now. Try again.";

/** The open browser edits of a hosted production, oldest first; none without a client. */
export async function fetchStagedEdits(hostedId: string): Promise<StagedEdit[]> {
  const c = backendClient();
  if (!c) return [];
  return readOpenEdits<StagedEdit>(c, stagedEditColumns, [hostedId]);
}

/** Display names by user id: the trimmed display name, else the e-mail before "@"; nameless users are left out. */
export async function authorNames(userIds: readonly (string | null)[]): Promise<Record<string, string>> {
  const c = backendClient();
  const ids = [...new Set(userIds.filter((id): id is string => !!id))];
  if (!c || ids.length === 0) return {};
  const { data, error } = await c.from("profiles").select("id, display_name, email").in("id", ids);
  if (error) throw new Error(error.message);
  const out: Record<string, string> = {};
  for (const p of (data ?? []) as { id: string; display_name: string | null; email: string | null }[]) {
    const name = (p.display_name ?? "").trim() || (p.email ?? "").split("@")[0].trim();
    if (name) out[p.id] = name;
  }
  return out;
}

/** The hosted sources record of a production, or null when there is none or it is not one. */
export async function projectSources(hostedId: string): Promise<SourcesRecord | null> {
  const c = backendClient();
  if (!c) return null;
  const { data, error } = await c.from("project_sources").select("sources").eq("project_id", hostedId).maybeSingle();
  if (error) throw new Error(error.message);
  const s = (data as { sources?: Record<string, unknown> } | null)?.sources;
  const lists = s && ["files", "people", "events", "notes"].every((k) => Array.isArray(s[k]));
  return lists ? (s as unknown as SourcesRecord) : null;
}

/** What accepting would do: the open edits merged with those held online kept out. */
export async function previewBrowserEdits(localId: string, roll: Roll): Promise<BrowserEditsPreview | null> {
  const link = await loadCloudLink(localId);
  if (!backendClient() || !link?.projectId) return null;
  const edits = await fetchStagedEdits(link.projectId);
  if (edits.length === 0) return { edits, outcomes: [], authors: {}, merged: roll, held: [] };
  const held = edits.filter((e) => e.held_at).map((e) => e.id);
  const m = mergeStagedEdits(roll, edits, { hold: held });
  const authors = await authorNames(edits.map((e) => e.author_id));
  return { edits, outcomes: m.outcomes, authors, merged: m.roll, held };
}

interface BackendError {
  message: string;
  code?: string;
  details?: string | null;
}

function settleError(e: BackendError): Error {
  if (e.code === "OV409") return new StaleDocument();
  if (e.code === "OV412") {
    const ids = (e.details ?? "")
      .split(",")
      .map((s) => s.trim())
      .filter((s) => s !== "");
    return new ChangedWhileReviewing(ids);
  }
  return new Error(e.message);
}

function withEvents(
  roll: Roll,
  hosted: SourcesRecord | null,
  merge: StagedMerge,
  edits: readonly StagedEdit[],
  authors: Record<string, string>,
): Roll {
  const changed = new Set(merge.outcomes.filter((o) => o.kind === "added" || o.kind === "updated").map((o) => o.id));
  const rows = edits
    .filter((e) => changed.has(e.id))
    .map((e) => ({
      id: e.id,
      rowId: e.row_id ?? undefined,
      op: e.op ?? undefined,
      field: e.field,
      oldValue: e.old_value ?? undefined,
      newValue: e.new_value ?? undefined,
      createdAt: e.created_at,
      authorId: e.author_id ?? undefined,
      fromVerification: !!e.from_verification,
    }));
  const events = stagedEditEvents(rows, authors);
  if (!hosted && events.length === 0) return roll;
  let sources = roll.sources as SourcesRecord | undefined;
  if (hosted) sources = mergeSources(sources, hosted);
  if (events.length > 0) sources = mergeSources(sources, { files: [], people: [], events, notes: [] });
  return { ...roll, sources: sources as unknown as Roll["sources"] };
}

/**
 * Takes the edits not held into the roll and tells the backend: applied ones
 * close, held ones stay online, released ones open again. Refused when the
 * hosted copy moved on (`StaleDocument`) or an edit changed meanwhile
 * (`ChangedWhileReviewing`).
 */
export async function settleBrowserEdits(
  localId: string,
  roll: Roll,
  edits: readonly StagedEdit[],
  holdIds: readonly string[],
): Promise<SettledEdits> {
  const c = backendClient();
  const link = await loadCloudLink(localId);
  const none: SettledEdits = {
    roll,
    summary: { updated: 0, added: 0, removed: 0, moved: 0, skipped: 0 },
    appliedIds: [],
    skippedIds: [],
    heldIds: [],
    outcomes: [],
    edits: [],
    authors: {},
    empty: true,
  };
  if (!c || !link?.projectId || edits.length === 0) return none;
  const m = mergeStagedEdits(roll, edits, { hold: holdIds });
  const held = new Set(m.heldIds);
  const release = edits.filter((e) => e.held_at && !held.has(e.id)).map((e) => e.id);
  if (m.appliedIds.length > 0 || m.heldIds.length > 0 || release.length > 0) {
    if (link.docRev === undefined) throw new StaleDocument();
    const byId = new Map(edits.map((e) => [e.id, e]));
    const expected = Object.fromEntries(
      m.appliedIds.map((id) => {
        const e = byId.get(id)!;
        return [id, { new_value: e.new_value ?? null, op: e.op ?? "set", after_row_id: e.after_row_id ?? null }];
      }),
    );
    const { error } = await c.rpc("settle_staged_edits", {
      p_project: link.projectId,
      p_doc_rev: link.docRev,
      p_merged: m.appliedIds,
      p_hold: m.heldIds,
      p_release: release,
      p_expected: expected,
    });
    if (error) throw settleError(error);
    const { data } = await c.from("projects").select("sheet_rev").eq("id", link.projectId).maybeSingle();
    const rev = (data as { sheet_rev?: number } | null)?.sheet_rev;
    if (typeof rev === "number") await updateCloudLink(localId, { appliedRev: rev });
  }
  const authors = await authorNames(edits.map((e) => e.author_id));
  const hosted = m.outcomes.some((o) => o.kind === "added" || o.kind === "updated")
    ? await projectSources(link.projectId)
    : null;
  return { ...m, roll: withEvents(m.roll, hosted, m, edits, authors), edits: [...edits], authors, empty: false };
}

/** Reopens settled edits; the count is of cells the browser wrote again meanwhile, which keep the newer edit. */
export async function unsettleBrowserEdits(localId: string, ids: readonly string[]): Promise<{ skipped: number }> {
  const c = backendClient();
  const link = ids.length > 0 ? await loadCloudLink(localId) : null;
  if (!c || !link?.projectId) return { skipped: 0 };
  const { data, error } = await c.rpc("unsettle_staged_edits", { p_project: link.projectId, p_ids: ids });
  if (error) throw new Error(error.code === "23505" ? undoRaceMessage : error.message);
  return { skipped: Array.isArray(data) ? data.length : 0 };
}
