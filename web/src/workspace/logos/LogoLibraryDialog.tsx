// The logo library: the catalogue of credit logos, searchable, with ready
// files to add for the hosted ones and how to get the others.
import { createPortal } from "react-dom";
import { useEffect, useMemo, useRef, useState } from "react";
import { logoCatalogue, logoGroups, searchLogos, type LogoEntry } from "../../model/logoCatalogue";
import {
  downloadLibraryLogo,
  loadLogoManifest,
  nativeLibraryFetch,
  type LibraryFetch,
  type LogoManifest,
} from "../../store/logoLibrary";
import { useFocusTrap } from "../../ui/useFocusTrap";
import { useLibraryThumb } from "./libraryLogos";
import "../finish/finish.css";

export interface LogoLibraryProps {
  base: string;
  only?: readonly string[];
  /** Takes the downloaded file; a rejection's message shows in the panel. */
  onAdd: (entry: LogoEntry, bytes: Uint8Array) => Promise<void> | void;
  onClose: () => void;
  /** How library files are fetched; the native host's fetch unless a test serves them. */
  get?: LibraryFetch;
}

function Thumb({
  base,
  manifest,
  entry,
  get,
}: {
  base: string;
  manifest: LogoManifest;
  entry: LogoEntry;
  get: LibraryFetch;
}) {
  const m = entry.hosted ? manifest[entry.key] : undefined;
  const url = useLibraryThumb(m ? base + m.file : null, get);
  return (
    <span className={m?.ink === "dark" ? "ll-thumb light" : "ll-thumb"}>
      {url && <img src={url} alt="" draggable={false} />}
    </span>
  );
}

function Row(props: {
  base: string;
  get: LibraryFetch;
  manifest: LogoManifest;
  entry: LogoEntry;
  adding: string | null;
  open: boolean;
  onAdd: (e: LogoEntry) => void;
  onOpen: (key: string | null) => void;
}) {
  const { entry, manifest, adding } = props;
  const ready = entry.hosted && manifest[entry.key] !== undefined;
  return (
    <li className={props.open ? "ll-row open" : "ll-row"}>
      <div className="ll-line">
        <Thumb base={props.base} manifest={manifest} entry={entry} get={props.get} />
        <span className="ll-text">
          <span className="ll-name">{entry.name}</span>
          {entry.hosted && entry.eligible && <span className="ll-eligible">{entry.eligible}</span>}
        </span>
        {entry.hosted ? (
          <button
            type="button"
            className="btn-ghost ll-act"
            disabled={adding !== null || !ready}
            onClick={() => props.onAdd(entry)}
          >
            {adding === entry.key ? "Adding" : "Add"}
          </button>
        ) : (
          <button
            type="button"
            className="btn-quiet ll-act"
            aria-expanded={props.open}
            onClick={() => props.onOpen(props.open ? null : entry.key)}
          >
            How to get it
          </button>
        )}
      </div>
      {props.open && (
        <div className="ll-howto">
          <ol>
            {(entry.howTo ?? []).map((l, i) => (
              <li key={i}>{l}</li>
            ))}
          </ol>
          {entry.contact && <p className="ll-contact">{entry.contact}</p>}
        </div>
      )}
    </li>
  );
}

export function LogoLibraryDialog({ base, only, onAdd, onClose, get = nativeLibraryFetch }: LogoLibraryProps) {
  const trap = useFocusTrap(onClose);
  const [query, setQuery] = useState("");
  const [manifest, setManifest] = useState<LogoManifest>({});
  const [adding, setAdding] = useState<string | null>(null);
  const [error, setError] = useState("");
  const [open, setOpen] = useState<string | null>(null);
  const search = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let live = true;
    void loadLogoManifest(base, get).then((m) => live && setManifest(m));
    return () => {
      live = false;
    };
  }, [base, get]);
  // After the focus trap has placed the focus on the panel.
  useEffect(() => {
    const t = setTimeout(() => search.current?.focus(), 0);
    return () => clearTimeout(t);
  }, []);
  const entries = useMemo(() => {
    const pool = only ? logoCatalogue.filter((e) => only.includes(e.key)) : logoCatalogue;
    return searchLogos(query, pool);
  }, [only, query]);

  const add = async (entry: LogoEntry) => {
    setAdding(entry.key);
    setError("");
    try {
      const bytes = await downloadLibraryLogo(base, entry.key, get);
      await onAdd(entry, bytes);
      onClose();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setAdding(null);
    }
  };

  const row = (e: LogoEntry) => (
    <Row
      key={e.key}
      base={base}
      get={get}
      manifest={manifest}
      entry={e}
      adding={adding}
      open={open === e.key}
      onAdd={(x) => void add(x)}
      onOpen={setOpen}
    />
  );
  const grouped = logoGroups
    .map((g) => ({ ...g, entries: entries.filter((e) => e.group === g.key) }))
    .filter((g) => g.entries.length > 0);

  return createPortal(
    <div className="lib-overlay ll-scrim" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div {...trap} className="ll-panel" aria-label="Logo library">
        <header className="ll-head">
          <h2 className="sheet-title">Logo library</h2>
          <button type="button" className="sheet-close" aria-label="Close" title="Close" onClick={onClose}>
            ×
          </button>
        </header>
        <input
          ref={search}
          className="ti ll-search"
          placeholder="Search logos"
          aria-label="Search logos"
          spellCheck={false}
          value={query}
          onChange={(e) => setQuery(e.target.value)}
        />
        {error && (
          <p className="ll-error" role="alert">
            {error}
          </p>
        )}
        <div className="ll-body">
          {entries.length === 0 ? (
            <p className="ll-empty">No logo by that name. Drop its file on the wall instead.</p>
          ) : query.trim() ? (
            <ul className="ll-list">{entries.map(row)}</ul>
          ) : (
            grouped.map((g) => (
              <section key={g.key} className="ll-group">
                <h3 className="ll-group-title">{g.title}</h3>
                <ul className="ll-list">{g.entries.map(row)}</ul>
              </section>
            ))
          )}
        </div>
      </div>
    </div>,
    document.body,
  );
}
