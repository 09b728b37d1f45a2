// The home screen: the rail, the mast with its count, the featured band with a
// frame of the production, the rows of the rest, the trash of this computer,
// and the new-production wizard. Tells the shell once the home is ready.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { signalAppReady } from "../shell/appReady";
import { appWindow, opener } from "../shell/services";
import { wording } from "../shell/wording";
import { cloudConfigured, lastSeasonEpisode, rememberSeasonEpisode, siteBase } from "../cloud";
import { hostedHomeDeps } from "./hostedHome";
import { gridIcon, plusIcon, trashIcon } from "../ui/icons";
import { BandPicture } from "./BandPicture";
import { bandFrames } from "./bandClient";
import { DamagedFiles } from "./DamagedFiles";
import type { PreviewTiming } from "./bandPreview";
import { useHomeCloudState } from "./homeCloud";
import { useHostedActions } from "./useHostedActions";
import { CardMenu, SeasonMenu, type ItemOps } from "./ItemMenus";
import {
  buildHomeItems,
  homeSections,
  isTrashItem,
  itemAction,
  itemKey,
  mastTitle,
  reviewPageUrl,
  seasonLine,
  seasonPrefix,
  seasonStatusLine,
  statusLine,
  type HomeItem,
  type HomeListEntry,
  type RollStatusLine,
} from "./homeList";
import { formatRuntime } from "../model/labels";
import { creditsSummary, formatLabel, longRelativeTime, resolutionLabel } from "./labels";
import { pageStorage, readTrash, saveTrash, sweepTrash, withRestored, withTrashed } from "./localTrash";
import { NewProductionWizard } from "./NewProductionWizard";
import { episodeStatus, SeasonChips } from "./SeasonChips";
import { AccountChip } from "./AccountChip";
import { LegalLinks } from "../ui/signin/LegalLinks";
import { LegalSheet } from "../ui/signin/LegalSheet";
import type { LegalWhich } from "../ui/signin/legalDocs";
import { rowPitch, rowWindow } from "./rowWindow";
import type { HomeScreenProps } from "./types";
import "./home.css";

/** The site's page where the names are collected online. */
export const collectPageUrl = (site: string) => `${site.replace(/\/$/, "")}/projects?new=1`;

// The live title fades in once per run, not on every return home.
let titleShown = false;

/** Milliseconds since the page started, for the start-up figures. */
function mark(name: string): void {
  if (typeof performance !== "undefined" && performance.getEntriesByName(name).length === 0) performance.mark(name);
}

export function HomeScreen(props: HomeScreenProps) {
  const { onOpen, onCreate, onDelete, onRename, onDuplicate, onRefresh } = props;
  // A new list is drawn in slices React may pause between frames, so a long list never holds one frame.
  const listed = useDeferredValue(
    useMemo(
      () => ({ projects: props.projects, projectsRead: props.projectsRead ?? true }),
      [props.projects, props.projectsRead],
    ),
  );
  const { projects, projectsRead } = listed;
  const [trash, setTrash] = useState(() => readTrash(pageStorage()));
  // A production deleted online waits in this computer's trash, as any deleted here does.
  const trashHere = useCallback(
    (id: string) =>
      setTrash((t) => {
        const next = withTrashed(t, id, Date.now());
        saveTrash(next);
        return next;
      }),
    [],
  );
  const cloudDeps = useMemo(() => (cloudConfigured ? hostedHomeDeps(async (id) => trashHere(id)) : null), [trashHere]);
  const cloud = useHomeCloudState(projects, onRefresh, cloudDeps);
  const [view, setView] = useState<"live" | "trash">("live");
  const [wizard, setWizard] = useState(false);
  const [legal, setLegal] = useState<LegalWhich | null>(null);
  const [timing, setTiming] = useState<{ key: string; t: PreviewTiming } | null>(null);
  const [previewDone, setPreviewDone] = useState<string | null>(null);
  const [blurIn] = useState(() => !titleShown);

  // The band's worker starts while the list is read.
  useEffect(() => {
    let release: (() => void) | null = null;
    let gone = false;
    void bandFrames().then((frames) => {
      if (!gone) release = frames.hold();
    });
    return () => {
      gone = true;
      release?.();
    };
  }, []);

  const updateTrash = useCallback((next: Map<string, number>) => {
    saveTrash(next);
    setTrash(next);
  }, []);

  // Productions whose date in the trash has come are deleted for good.
  useEffect(() => {
    if (!projectsRead) return;
    const { due, kept } = sweepTrash(trash, new Set(projects.map((p) => p.id)), Date.now());
    for (const id of due) onDelete(id);
    if (kept) updateTrash(kept);
  }, [projects, projectsRead, trash, onDelete, updateTrash]);

  const items = useMemo(() => {
    const locals = projects.filter((p) => cloud.visible.has(p.id));
    return buildHomeItems({
      locals,
      rows: cloud.rows ?? [],
      links: cloud.links,
      pending: cloud.pending,
      userId: cloud.userId,
      trash,
    });
  }, [projects, cloud.visible, cloud.rows, cloud.links, cloud.pending, cloud.userId, trash]);

  const trashCount = items.filter(isTrashItem).length;
  const inTrash = view === "trash";
  const { featured, rest } = useMemo(() => homeSections(items, inTrash), [items, inTrash]);
  const entryCount = rest.length + (featured ? 1 : 0);
  const settled = projectsRead && !cloud.loading && (!cloud.signedIn || cloud.rows !== null);
  const featuredKey = featured ? itemKey(featured.item) : null;
  const featuredLocal = featured?.item.kind === "local";

  useEffect(() => {
    if (!settled) return;
    mark("home-list");
    if (!featuredLocal || (featuredKey !== null && previewDone === featuredKey)) signalAppReady();
  }, [settled, featuredLocal, featuredKey, previewDone]);

  useEffect(() => {
    if (settled && !inTrash) titleShown = true;
  }, [settled, inTrash]);

  const open = useCallback(
    (item: HomeItem, reviewEdits = false) => {
      if (item.kind !== "local") return;
      const season = item.cloud?.season;
      if (season) rememberSeasonEpisode(season.id, item.meta!.id);
      onOpen(item.meta!.id, { reviewEdits });
    },
    [onOpen],
  );

  const act = useCallback(
    (item: HomeItem) => {
      const action = itemAction(item);
      if (action === "Open review" && item.cloud) {
        const url = reviewPageUrl(siteBase, item.cloud.id);
        if (url) void opener.openUrl(url).catch(() => {});
        return;
      }
      open(item, action === "Review edits");
    },
    [open],
  );

  const hosted = useHostedActions({
    cloud,
    trashLocal: trashHere,
    onDelete,
    onRefresh,
    onOpen: (id) => onOpen(id, {}),
  });

  const ops: ItemOps = {
    hosted,
    rename: onRename,
    duplicate: onDuplicate,
    trash: (id) => updateTrash(withTrashed(trash, id, Date.now())),
    keep: (id) => updateTrash(withRestored(trash, id)),
    act,
    linked: cloud.linked,
    rowsRead: cloud.rows !== null,
    failed: cloud.failed,
    syncing: cloud.syncing,
  };

  const title = settled || !cloud.signedIn ? mastTitle(entryCount, inTrash) : "";
  const removed = cloud.removed;

  return (
    <div className="home">
      <aside
        className="home-rail"
        aria-label="Orvane"
        onMouseDown={(e) => {
          if (e.button === 0 && e.target === e.currentTarget) void appWindow.startDragging().catch(() => {});
        }}
      >
        <div className="home-brand">Orvane</div>
        <button
          type="button"
          className={`home-rail-btn${inTrash ? "" : " on"}`}
          aria-current={inTrash ? undefined : "page"}
          onClick={() => setView("live")}
        >
          {gridIcon()}
          <span>Your productions</span>
        </button>
        <button type="button" className="home-rail-btn" onClick={() => setWizard(true)}>
          {plusIcon()}
          <span>New production</span>
        </button>
        <div className="home-rail-gap" />
        {(trashCount > 0 || inTrash) && (
          <button
            type="button"
            className={`home-rail-btn${inTrash ? " on" : ""}`}
            title="Deleted productions. Each is deleted on its date; Keep it puts one back."
            aria-current={inTrash ? "page" : undefined}
            onClick={() => setView("trash")}
          >
            {trashIcon()}
            <span>Trash, {trashCount} deleted</span>
          </button>
        )}
        <AccountChip />
      </aside>

      <main className="home-main">
        <header className="home-mast">
          <div>
            <div className="home-eyebrow">{inTrash ? "Trash" : "Your productions"}</div>
            <h1 key={view} className={`home-title${!inTrash && blurIn ? " ov-blur-in" : ""}`}>
              {title}
            </h1>
          </div>
          {!inTrash && (
            <button type="button" className="btn-create home-new" onClick={() => setWizard(true)}>
              {plusIcon(14)}
              New production
            </button>
          )}
        </header>

        {removed.length > 0 && (
          <div className="home-notices" role="status">
            <div className="home-notice">
              {removed.join(", ")} {removed.length === 1 ? "was" : "were"} deleted online, so{" "}
              {removed.length === 1 ? "it waits" : "they wait"} in the Trash on {wording.thisComputer}.
            </div>
          </div>
        )}

        {featured && (
          <Band
            key={featuredKey}
            entry={featured.entry}
            item={featured.item}
            timing={timing?.key === featuredKey ? timing.t : null}
            onTiming={(t) => setTiming({ key: featuredKey!, t })}
            onPreviewDone={() => setPreviewDone(featuredKey)}
            ops={ops}
          />
        )}

        {(cloud.error || hosted.notice) && (
          <div className="home-notices" role="alert">
            {cloud.error && <div className="home-notice error">{cloud.error}</div>}
            {hosted.notice && <div className="home-notice error">{hosted.notice}</div>}
          </div>
        )}

        {rest.length > 0 && (
          <RowList entries={rest} view={view}>
            {(entry, top) => (
              <EntryRow
                key={entryKey(entry)}
                top={top}
                entry={entry}
                ops={ops}
                onOpenSeason={(e) => open(lastEpisode(e))}
              />
            )}
          </RowList>
        )}

        {projectsRead && !inTrash && <DamagedFiles listed={projects} onChanged={onRefresh} />}

        {projectsRead && !featured && rest.length === 0 && !inTrash && (
          <button type="button" className="home-empty" onClick={() => setWizard(true)}>
            <span className="home-empty-plus">{plusIcon(22)}</span>
            <span className="home-empty-title">New production</span>
            <span className="home-empty-text">Build it here, or collect the names online.</span>
          </button>
        )}

        <footer className="home-foot">
          <LegalLinks onOpen={setLegal} />
        </footer>
      </main>

      {hosted.sheets}
      {legal && <LegalSheet which={legal} onClose={() => setLegal(null)} />}
      {wizard && (
        <NewProductionWizard
          onCancel={() => setWizard(false)}
          onCollect={() => void opener.openUrl(collectPageUrl(siteBase)).catch(() => {})}
          onCreate={(request) => {
            setWizard(false);
            onCreate(request);
          }}
        />
      )}
    </div>
  );
}

function entryKey(entry: HomeListEntry): string {
  return entry.kind === "roll" ? itemKey(entry.item) : `season:${entry.season.id}`;
}

function lastEpisode(entry: Extract<HomeListEntry, { kind: "season" }>): HomeItem {
  const last = lastSeasonEpisode(entry.season.id);
  return entry.episodes.find((e) => e.meta?.id === last) ?? entry.episodes[0];
}

/** The rows in view of the scrolling main column, each at its place in the whole list. */
function RowList({
  entries,
  view,
  children,
}: {
  entries: HomeListEntry[];
  view: string;
  children: (entry: HomeListEntry, top: number) => ReactNode;
}) {
  const list = useRef<HTMLUListElement>(null);
  const [frame, setFrame] = useState({
    scrollTop: 0,
    height: typeof window === "undefined" ? 800 : window.innerHeight,
    listTop: 0,
  });
  useEffect(() => {
    const ul = list.current;
    const scroller = ul?.closest(".home-main") as HTMLElement | null;
    if (!ul || !scroller) return;
    let queued = 0;
    const measure = () => {
      queued = 0;
      const next = { scrollTop: scroller.scrollTop, height: scroller.clientHeight, listTop: ul.offsetTop };
      setFrame((f) =>
        f.scrollTop === next.scrollTop && f.height === next.height && f.listTop === next.listTop ? f : next,
      );
    };
    const later = () => {
      if (!queued) queued = requestAnimationFrame(measure);
    };
    measure();
    scroller.addEventListener("scroll", later, { passive: true });
    const watch = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(later);
    watch?.observe(scroller);
    return () => {
      scroller.removeEventListener("scroll", later);
      watch?.disconnect();
      if (queued) cancelAnimationFrame(queued);
    };
  }, [view]);
  const { start, end } = rowWindow(frame.scrollTop, frame.height, frame.listTop, entries.length);
  return (
    <ul
      ref={list}
      className="home-list"
      aria-label={view === "trash" ? "Deleted productions" : "Productions"}
      style={{ height: entries.length * rowPitch }}
    >
      {entries.slice(start, end).map((entry, k) => children(entry, (start + k) * rowPitch))}
    </ul>
  );
}

// ------------------------------------------------------------------ pieces

function StatusLine({ line }: { line: RollStatusLine | null }) {
  // An empty cell keeps the row's columns in place.
  if (!line) return <span className="roll-status" />;
  return (
    <span className={`roll-status ${line.dot}${line.waiting ? " waiting" : ""}`}>
      <span className="roll-dot" aria-hidden="true" />
      {line.label}
    </span>
  );
}

/** The in-place rename of a local production's name. */
function useRename(id: string | undefined, ops: ItemOps) {
  const [editing, setEditing] = useState(false);
  return {
    editing,
    start: () => setEditing(true),
    done: (next: string | null) => {
      setEditing(false);
      if (next !== null && id) ops.rename(id, next);
    },
  };
}

interface NameProps {
  name: string;
  editing: boolean;
  onDone: (name: string | null) => void;
  className: string;
}

/** The name, or its in-place field while renaming: Enter or leaving commits, Escape restores. */
function ItemName({ name, editing, onDone, className }: NameProps) {
  const [text, setText] = useState(name);
  const done = useRef(false);
  useEffect(() => {
    if (editing) {
      setText(name);
      done.current = false;
    }
  }, [editing, name]);
  if (!editing) return <span className={className}>{name}</span>;
  const finish = (value: string | null) => {
    if (done.current) return;
    done.current = true;
    const t = value?.trim() ?? "";
    onDone(value !== null && t !== "" && t !== name ? t : null);
  };
  return (
    <input
      className={`ti row-rename ${className}`}
      aria-label="Name"
      autoFocus
      value={text}
      onFocus={(e) => e.currentTarget.select()}
      onClick={(e) => e.stopPropagation()}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") finish(text);
        else if (e.key === "Escape") finish(null);
      }}
      onBlur={() => finish(text)}
    />
  );
}

interface BandProps {
  entry: HomeListEntry;
  item: HomeItem;
  timing: PreviewTiming | null;
  onTiming: (t: PreviewTiming) => void;
  onPreviewDone: () => void;
  ops: ItemOps;
}

function Figure({ label, value, title }: { label: string; value: string; title?: string }) {
  return (
    <div className="stat" title={title}>
      <div className="stat-label">{label}</div>
      <div className="stat-value">{value}</div>
    </div>
  );
}

function Band({ entry, item, timing, onTiming, onPreviewDone, ops }: BandProps) {
  const meta = item.meta;
  const rename = useRename(meta?.id, ops);
  const name = meta?.name ?? item.cloud?.name ?? "Untitled";
  const line = statusLine(item, { failed: ops.failed });
  const action = itemAction(item);
  const season = entry.kind === "season" ? entry : null;
  const runs = timing ? formatRuntime(timing.duration) : "—";

  useEffect(() => {
    // Nothing to draw for a production that is not on this computer.
    if (item.kind !== "local") onPreviewDone();
  }, [item.kind, onPreviewDone]);

  const button = item.kind === "cloud" ? (ops.failed.has(item.cloud!.id) ? "Try again" : "Syncing") : action;
  const activate = () => ops.act(item);

  return (
    <section
      className="band"
      role="button"
      tabIndex={0}
      aria-label={`${action} ${name}`}
      onClick={activate}
      onKeyDown={(e) => {
        if (e.target !== e.currentTarget) return;
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          activate();
        }
      }}
    >
      <div className="band-frame">
        {meta ? (
          <BandPicture id={meta.id} updatedAt={meta.updatedAt} name={name} onTiming={onTiming} onDone={onPreviewDone} />
        ) : (
          <div
            className={`band-mark edge-${line?.waiting ? "amber" : line?.dot === "approved" ? "approved" : "accent"}`}
          >
            {name}
          </div>
        )}
      </div>
      <div className="band-body">
        {season ? (
          <>
            <div className="band-series">{season.season.seriesName || "A series"}</div>
            <div className="band-sentence">
              {seasonLine(season)} · updated {longRelativeTime(season.updated)}
            </div>
            <SeasonChips episodes={season.episodes} featured={item} failed={ops.failed} onOpen={ops.act} />
          </>
        ) : null}
        <StatusLine line={season ? episodeStatus(item, line) : line} />
        <ItemName className="band-name" name={name} editing={rename.editing} onDone={rename.done} />
        <p className="band-sentence">
          {meta
            ? `Edited ${longRelativeTime(meta.updatedAt)}.`
            : `Started in the browser. Coming onto ${wording.thisComputer} now.`}
        </p>
        <div className="band-foot">
          <div className="band-figures">
            {season && <Figure label="Episodes" value={String(season.episodes.length)} />}
            {item.pending > 0 ? (
              <>
                <Figure label="Credits" value={String(meta?.credits ?? 0)} />
                <Figure label="Runs" value={runs} />
              </>
            ) : meta ? (
              <>
                <Figure label="Runs" value={runs} />
                <Figure label="Credits" value={String(meta.credits)} />
                <Figure
                  label="Format"
                  value={
                    timing ? formatLabel(meta.width, meta.height, timing.fps) : resolutionLabel(meta.width, meta.height)
                  }
                  title={`${meta.width} × ${meta.height}`}
                />
              </>
            ) : (
              <Figure label="Runs" value={runs} />
            )}
          </div>
          <div className="band-actions">
            {season ? (
              <SeasonMenu entry={season} ops={ops} />
            ) : (
              <CardMenu item={item} ops={ops} onRename={rename.start} />
            )}
            <button
              type="button"
              className="btn-primary band-go"
              onClick={(e) => {
                e.stopPropagation();
                activate();
              }}
            >
              {button}
            </button>
          </div>
        </div>
      </div>
    </section>
  );
}

interface RowProps {
  entry: HomeListEntry;
  top: number;
  ops: ItemOps;
  onOpenSeason: (entry: Extract<HomeListEntry, { kind: "season" }>) => void;
}

function EntryRow({ entry, top, ops, onOpenSeason }: RowProps) {
  const rename = useRename(entry.kind === "roll" ? entry.item.meta?.id : undefined, ops);
  if (entry.kind === "season") {
    return (
      <li className="home-row season" style={{ top }}>
        <button type="button" className="home-row-open" onClick={() => onOpenSeason(entry)}>
          <span className="home-row-name">{entry.season.seriesName || "A series"}</span>
          <span className="home-row-text">{seasonLine(entry)}</span>
        </button>
        <StatusLine line={seasonStatusLine(entry)} />
        <span className="home-row-time">{longRelativeTime(entry.updated)}</span>
        <SeasonMenu entry={entry} ops={ops} />
      </li>
    );
  }
  const { item } = entry;
  const meta = item.meta;
  const name = meta?.name ?? item.cloud?.name ?? "Untitled";
  const text = meta
    ? `${seasonPrefix(item.cloud)}${creditsSummary(meta.credits)}`
    : `${seasonPrefix(item.cloud)}${ops.failed.get(item.cloud!.id) ?? `Started in the browser. Coming onto ${wording.thisComputer}.`}`;
  return (
    <li
      className="home-row"
      style={{ top }}
      onClick={() => !rename.editing && ops.act(item)}
      onKeyDown={(e) => {
        if (e.target === e.currentTarget && (e.key === "Enter" || e.key === " ")) {
          e.preventDefault();
          ops.act(item);
        }
      }}
      tabIndex={0}
      aria-label={name}
    >
      <span className="home-row-open">
        <ItemName className="home-row-name" name={name} editing={rename.editing} onDone={rename.done} />
        <span className="home-row-text">{text}</span>
      </span>
      <StatusLine line={statusLine(item, { failed: ops.failed })} />
      <span className="home-row-time">{longRelativeTime(item.updated)}</span>
      <CardMenu item={item} ops={ops} onRename={rename.start} />
    </li>
  );
}
