// The hosted side of the home list: which local productions this account sees,
// their links, edits waiting and names changed online, and hosted productions
// brought onto this computer. Without a hosted service every local production
// is visible and nothing else happens.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { ProductionSummary } from "../store/productions";
import type { HostedProject } from "./homeList";

export interface HomeLink {
  projectId?: string;
  account?: string;
  pendingOnline?: boolean;
}

/** What the reload needs of the hosted service; a build with the service supplies it. */
export interface HomeCloudDeps {
  session(): Promise<{ userId: string; who: string; email: string } | null>;
  readLink(localId: string): Promise<HomeLink | null>;
  writeLink(localId: string, link: HomeLink): Promise<void>;
  listProjects(): Promise<HostedProject[]>;
  projectsGone(hostedIds: string[]): Promise<string[]>;
  pendingCounts(hostedIds: string[]): Promise<Map<string, number>>;
  renameLocal(localId: string, name: string): Promise<void>;
  bringIn(row: HostedProject): Promise<string>;
  /** Moves a local production to this computer's trash. */
  trashLocal(localId: string): Promise<void>;
  /** Resolves once productions being put online are linked to their hosted copies. */
  linkingSettled?(): Promise<void>;
}

export interface HomeCloudState {
  configured: boolean;
  loading: boolean;
  signedIn: boolean;
  userId: string | null;
  who: string | null;
  email: string | null;
  rows: HostedProject[] | null;
  links: Map<string, string>;
  linked: Set<string>;
  pending: Map<string, number>;
  error: string | null;
  syncing: Set<string>;
  failed: Map<string, string>;
  answered: boolean;
  /** Names of local productions whose hosted copy was deleted online. */
  removed: string[];
  visible: Set<string>;
  restore(hostedId: string): Promise<void>;
  reload(): Promise<void>;
}

export type ReloadResult = Pick<
  HomeCloudState,
  "signedIn" | "userId" | "who" | "email" | "rows" | "links" | "linked" | "pending" | "visible" | "removed" | "error"
> & {
  /** The local list changed: read it again. */
  refresh: boolean;
};

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** One pass of the reload; bringing hosted productions in is left to the caller. */
export async function reloadHomeCloud(
  deps: HomeCloudDeps,
  locals: readonly ProductionSummary[],
): Promise<ReloadResult> {
  const empty: ReloadResult = {
    signedIn: false,
    userId: null,
    who: null,
    email: null,
    rows: null,
    links: new Map(),
    linked: new Set(),
    pending: new Map(),
    visible: new Set(),
    removed: [],
    refresh: false,
    error: null,
  };
  const session = await deps.session().catch(() => null);
  if (!session) return empty;
  await deps.linkingSettled?.();
  const base = { ...empty, signedIn: true, userId: session.userId, who: session.who, email: session.email };
  try {
    const linkOf = new Map<string, HomeLink | null>();
    await Promise.all(locals.map(async (p) => linkOf.set(p.id, await deps.readLink(p.id).catch(() => null))));
    const rows = await deps.listProjects();
    const rowIds = new Set(rows.map((r) => r.id));

    // A production deleted online stays here: it moves to the trash, unlinked, and the user is told.
    const missing = locals.filter((p) => {
      const id = linkOf.get(p.id)?.projectId;
      return id !== undefined && !rowIds.has(id);
    });
    if (missing.length > 0) {
      const gone = new Set(await deps.projectsGone(missing.map((p) => linkOf.get(p.id)!.projectId!)));
      const removed: string[] = [];
      for (const p of missing) {
        const link = linkOf.get(p.id)!;
        if (!gone.has(link.projectId!) || (link.account && link.account !== session.userId)) continue;
        await deps.writeLink(p.id, { account: session.userId });
        await deps.trashLocal(p.id);
        removed.push(p.name || "Untitled");
      }
      if (removed.length > 0) return { ...base, rows, removed, refresh: true };
    }

    const owned = new Map(rows.map((r) => [r.id, r.owner_id === session.userId]));
    const visible = new Set<string>();
    const links = new Map<string, string>();
    for (const p of locals) {
      let link = linkOf.get(p.id) ?? null;
      // Put online since its link was read: the account is written into that link, not over it.
      if (!link?.account) link = (await deps.readLink(p.id).catch(() => null)) ?? link;
      if (link?.account) {
        if (link.account !== session.userId) continue;
      } else if (link?.projectId) {
        if (!owned.get(link.projectId)) continue;
        await deps.writeLink(p.id, { ...link, account: session.userId });
      } else {
        await deps.writeLink(p.id, { ...(link ?? {}), account: session.userId });
      }
      visible.add(p.id);
      if (link?.projectId) links.set(link.projectId, p.id);
    }
    const pending = await deps.pendingCounts([...links.keys()]).catch(() => new Map<string, number>());

    let renamed = false;
    const rowById = new Map(rows.map((r) => [r.id, r]));
    for (const [hosted, localId] of links) {
      const name = rowById.get(hosted)?.name ?? "";
      const local = locals.find((p) => p.id === localId);
      if (name !== "" && local && local.name !== name) {
        await deps.renameLocal(localId, name);
        renamed = true;
      }
    }
    return { ...base, rows, links, linked: new Set(links.values()), pending, visible, refresh: renamed };
  } catch (e) {
    return { ...base, error: message(e) };
  }
}

/** Hosted rows to bring onto this computer. */
export function rowsToBringIn(
  rows: readonly HostedProject[],
  userId: string,
  links: ReadonlyMap<string, string>,
  busy: ReadonlySet<string>,
  failedAt: ReadonlyMap<string, string>,
): HostedProject[] {
  return rows.filter(
    (r) =>
      (r.owner_id === userId || r.role === "editor") &&
      !r.archived_at &&
      !r.deletion_scheduled_for &&
      !links.has(r.id) &&
      !busy.has(r.id) &&
      failedAt.get(r.id) !== r.updated_at,
  );
}

export function useHomeCloudState(
  projects: readonly ProductionSummary[],
  onRefresh: () => Promise<void>,
  deps: HomeCloudDeps | null = null,
): HomeCloudState {
  const [result, setResult] = useState<ReloadResult | null>(null);
  const [loading, setLoading] = useState(deps !== null);
  const [syncing, setSyncing] = useState<Set<string>>(() => new Set());
  const [failed, setFailed] = useState<Map<string, string>>(() => new Map());
  const failedAt = useRef(new Map<string, string>());
  const projectsRef = useRef(projects);
  projectsRef.current = projects;

  const bringIn = useCallback(
    async (rows: HostedProject[]) => {
      if (!deps || rows.length === 0) return;
      setSyncing((s) => new Set([...s, ...rows.map((r) => r.id)]));
      let any = false;
      for (const row of rows) {
        try {
          await deps.bringIn(row);
          any = true;
          setFailed((f) => {
            const n = new Map(f);
            n.delete(row.id);
            return n;
          });
        } catch (e) {
          failedAt.current.set(row.id, row.updated_at);
          setFailed((f) => new Map(f).set(row.id, message(e)));
        }
        setSyncing((s) => {
          const n = new Set(s);
          n.delete(row.id);
          return n;
        });
      }
      if (any) await onRefresh();
    },
    [deps, onRefresh],
  );

  const reload = useCallback(async () => {
    if (!deps) return;
    setLoading(true);
    const r = await reloadHomeCloud(deps, projectsRef.current);
    setResult((prev) => (r.error && prev ? { ...prev, error: r.error } : r));
    setLoading(false);
    if (r.refresh) {
      await onRefresh();
      return;
    }
    if (r.rows && r.userId) void bringIn(rowsToBringIn(r.rows, r.userId, r.links, syncing, failedAt.current));
  }, [deps, onRefresh, bringIn, syncing]);

  useEffect(() => {
    if (!deps) return;
    void reload();
    const onFocus = () => void reload();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
    // The list changing is what asks for a new pass.
  }, [deps, projects]);

  const restore = useCallback(
    async (hostedId: string) => {
      const row = result?.rows?.find((r) => r.id === hostedId);
      failedAt.current.delete(hostedId);
      if (row) await bringIn([row]);
    },
    [result, bringIn],
  );

  return useMemo<HomeCloudState>(() => {
    if (!deps) {
      return {
        configured: false,
        loading: false,
        signedIn: false,
        userId: null,
        who: null,
        email: null,
        rows: null,
        links: new Map(),
        linked: new Set(),
        pending: new Map(),
        error: null,
        syncing: new Set(),
        failed: new Map(),
        answered: false,
        removed: [],
        visible: new Set(projects.map((p) => p.id)),
        restore: async () => {},
        reload: async () => {},
      };
    }
    const r = result;
    return {
      configured: true,
      loading,
      signedIn: r?.signedIn ?? false,
      userId: r?.userId ?? null,
      who: r?.who ?? null,
      email: r?.email ?? null,
      rows: r?.rows ?? null,
      links: r?.links ?? new Map(),
      linked: r?.linked ?? new Set(),
      pending: r?.pending ?? new Map(),
      error: r?.error ?? null,
      syncing,
      failed,
      answered: !!r && r.signedIn && !r.error && r.rows !== null,
      removed: r?.removed ?? [],
      visible: r?.visible ?? new Set(),
      restore,
      reload,
    };
  }, [deps, projects, result, loading, syncing, failed, restore, reload]);
}
