// Revisions of a production: full copies of its roll, unnamed (autosave and
// restore points) or named versions, stored by the native host, which thins
// the unnamed ones after every save. Named versions of a linked production are
// mirrored to its hosted copy when a hosted backend is configured.
import { invoke as hostInvoke } from "../shell/invoke";
import { migrateRoll } from "../model/migrate";
import type { Roll } from "../model/roll";

export interface RevisionSummary {
  revId: string;
  savedAt: number;
  label: string | null;
  blocks: number;
  /** What an unnamed version changed; null for versions saved before notes were kept. */
  note: string | null;
}

export interface RevisionSnapshot {
  revId: string;
  savedAt: number;
  label: string | null;
  roll: Roll;
}

interface RevMeta {
  rev_id: string;
  saved_at: number;
  label: string | null;
  blocks: number;
  note?: string | null;
}

// The hosted copy of a production's revisions.
export interface RevisionMirror {
  mirrorRevision(projectId: string, revId: string, label: string, savedAt: number, roll: Roll): Promise<unknown>;
  deleteCloudRevision(projectId: string, revId: string): Promise<unknown>;
}

export interface RevisionStoreDeps {
  invoke: <T>(name: string, args?: Record<string, unknown>) => Promise<T>;
  // null: no hosted backend in this build, nothing to mirror to.
  mirror: RevisionMirror | null;
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

async function ignoreFailure(work: () => Promise<unknown>): Promise<void> {
  try {
    await work();
  } catch {
    // The hosted copy catches up on a later change; the local store is what counts.
  }
}

export function revisionStore(deps: RevisionStoreDeps) {
  async function listRevisions(projectId: string): Promise<RevisionSummary[]> {
    const metas = await deps.invoke<RevMeta[]>("list_revisions", { projectId });
    return metas.map((m) => ({
      revId: m.rev_id,
      savedAt: m.saved_at,
      label: m.label,
      blocks: m.blocks,
      note: m.note ?? null,
    }));
  }

  // Answers the time the native host stamped.
  function saveRevision(
    projectId: string,
    revId: string,
    label: string | null,
    roll: Roll,
    note?: string,
  ): Promise<number> {
    const record = note ? { label: label ?? null, note, roll } : { label: label ?? null, roll };
    return deps.invoke<number>("save_revision", { projectId, revId, json: JSON.stringify(record) });
  }

  async function readRevision(projectId: string, revId: string): Promise<RevisionSnapshot> {
    const parsed: unknown = JSON.parse(await deps.invoke<string>("read_revision", { projectId, revId }));
    const rec = isRecord(parsed) ? parsed : {};
    return {
      revId: typeof rec.revId === "string" ? rec.revId : revId,
      savedAt: typeof rec.savedAt === "number" ? rec.savedAt : 0,
      label: typeof rec.label === "string" ? rec.label : null,
      roll: migrateRoll(rec.roll),
    };
  }

  async function deleteRevision(projectId: string, revId: string): Promise<void> {
    await deps.invoke<null>("delete_revision", { projectId, revId });
    const mirror = deps.mirror;
    if (mirror) await ignoreFailure(() => mirror.deleteCloudRevision(projectId, revId));
  }

  async function renameRevision(projectId: string, revId: string, label: string | null): Promise<void> {
    await deps.invoke<null>("rename_revision", { projectId, revId, label });
    const mirror = deps.mirror;
    if (!mirror) return;
    const trimmed = (label ?? "").trim();
    await ignoreFailure(async () => {
      if (trimmed === "") return mirror.deleteCloudRevision(projectId, revId);
      const rev = await readRevision(projectId, revId);
      return mirror.mirrorRevision(projectId, revId, trimmed, rev.savedAt, rev.roll);
    });
  }

  return { listRevisions, saveRevision, readRevision, deleteRevision, renameRevision };
}

export const defaultRevisionDeps: RevisionStoreDeps = { invoke: hostInvoke, mirror: null };

export const { listRevisions, saveRevision, readRevision, deleteRevision, renameRevision } =
  revisionStore(defaultRevisionDeps);

export interface Page<T> {
  data: T[] | null;
  error: { message: string } | null;
}

const pageSize = 1000;

// Reads every row of a hosted query, one page of 1000 rows at a time (the
// hosted backend caps each answer), until a page comes back short.
export async function fetchAllPages<T>(fetchPage: (from: number, to: number) => PromiseLike<Page<T>>): Promise<T[]> {
  const rows: T[] = [];
  for (let from = 0; ; from += pageSize) {
    const { data, error } = await fetchPage(from, from + pageSize - 1);
    if (error) throw new Error(error.message);
    const page = data ?? [];
    rows.push(...page);
    if (page.length < pageSize) return rows;
  }
}
