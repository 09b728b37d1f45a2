// A credit's sources: the files read into the production that name the
// person (titles, spellings, files with a way to open each), the history of
// who added or changed the credit, and notes about deal memos and contracts.
// The panel works out the credit's sources from the roll and opens the viewer.
import { useEffect, useMemo, useState } from "react";
import type { RollAction } from "../edit/actionTypes";
import { newId } from "../model/ids";
import type { Roll } from "../model/roll";
import type { SourceClip, SourceFile, SourceNote, SourcesRecord } from "../model/sources";
import { backendClient, clipUrls as signClipUrls, useSession } from "../cloud";
import { chooseFileBytes, locateSourceFile } from "../reading/fileSources";
import { loadDocumentLibraries, numbersToXlsx, pdfWorkerUrl } from "../reading/intakeReader";
import { rollCredits } from "../reading/placementCompare";
import { recognizeText } from "../reading/recognize";
import { noteKindLabel, sourceNoteKinds } from "../reading/sources/find";
import { addSourceNote, creditSources, removeSourceNote, type CreditSourceView } from "../reading/sources/records";
import { CollapsibleSection } from "../ui/CollapsibleSection";
import { SelectField } from "../ui/fields";
import { count, num } from "./intakeTexts";
import { SourceFileViewer } from "./SourceFileViewer";

export const unknownChange = "Nothing records who changed it, or when.";
const shownFiles = 6;

function when(at: string | undefined): string {
  if (!at) return "No time recorded";
  const d = new Date(at);
  if (Number.isNaN(d.getTime())) return "No time recorded";
  const thisYear = d.getFullYear() === new Date().getFullYear();
  const day = d.toLocaleDateString(undefined, {
    month: "short",
    day: "numeric",
    ...(thisYear ? {} : { year: "numeric" }),
  });
  return `${day} · ${d.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" })}`;
}

function filesPhrase(names: readonly string[]): string {
  if (names.length === 0) return "files";
  if (names.length === 1) return names[0];
  if (names.length === 2) return `${names[0]} and ${names[1]}`;
  return `${names[0]} and ${num(names.length - 1)} other files`;
}

type HistoryItem = CreditSourceView["history"][number];

function HistoryLine({ e, you, name }: { e: HistoryItem; you?: string; name: string }) {
  if (e.what === "changed") {
    return (
      <>
        The {e.field === "role" ? "title" : "name"} changed <s>{e.from}</s> → {e.to}. {unknownChange}
      </>
    );
  }
  const actor = e.by && e.by === you ? "You" : (e.byName ?? "");
  const lead = (verb: string) => (actor ? `${actor} ${verb}` : verb.charAt(0).toUpperCase() + verb.slice(1));
  if (e.what === "files") {
    const names = "fileNames" in e ? (e.fileNames ?? []) : [];
    return (
      <>
        {lead("added")} {e.to || name || "this credit"}
        {e.role ? ` as ${e.role}` : ""} from {filesPhrase(names)}
      </>
    );
  }
  const field = e.field === "role" ? "title" : "name";
  if (e.from && e.to)
    return (
      <>
        {lead("changed")} the {field} <s>{e.from}</s> → {e.to}
      </>
    );
  if (e.from)
    return (
      <>
        {lead("cleared")} the {field} <s>{e.from}</s>
      </>
    );
  return (
    <>
      {lead("typed")} the {field} {e.to}
    </>
  );
}

export interface SourcesViewProps {
  view: CreditSourceView | null;
  credit: { name: string; role: string } | null;
  loading?: boolean;
  you?: string;
  canNote: boolean;
  onAddNote: (kind: SourceNote["what"], text: string) => void;
  onRemoveNote: (id: string) => void;
  onOpenFile: (file: SourceFile, person: string) => void;
  onClose: () => void;
  /** The person's own answer to an ask about this credit. */
  verification?: { line: string; comment?: string | null } | null;
  /** Signed addresses of the clip pictures, by object path. */
  clipUrls?: Record<string, string>;
}

/** A file's clip: its picture, or the lines of the spreadsheet row. */
function ClipOf({ clip, url, credit }: { clip: SourceClip; url?: string; credit: { name: string; role: string } }) {
  if (Array.isArray(clip.cells)) {
    return (
      <div className="src-clip src-cells" aria-label={`${credit.role} ${credit.name}, as the file writes it`.trim()}>
        {(clip.cells as string[]).map((line, i) => (
          <div key={i}>{line}</div>
        ))}
      </div>
    );
  }
  if (!url) return null;
  return <img className="src-clip" src={url} alt={`Where the file names ${clip.name ?? credit.name}`} />;
}

export function SourcesView({
  view,
  credit,
  loading = false,
  you,
  canNote,
  onAddNote,
  onRemoveNote,
  onOpenFile,
  onClose,
  verification,
  clipUrls = {},
}: SourcesViewProps) {
  const [kind, setKind] = useState<SourceNote["what"]>("deal-memo");
  const [text, setText] = useState("");
  const [all, setAll] = useState(false);
  const name = credit?.name ?? "";
  return (
    <aside className="sources" aria-label="Sources">
      <header className="src-head">
        <div className="src-titles">
          <div className="sheet-eyebrow">Sources</div>
          {credit ? (
            <h2 className="src-name">
              {credit.name || "No name"} <span className="src-role">{credit.role}</span>
            </h2>
          ) : (
            <h2 className="src-name">Pick a credit</h2>
          )}
        </div>
        <button
          type="button"
          className="sheet-close"
          aria-label="Close sources"
          title="Close sources"
          onClick={onClose}
        >
          ✕
        </button>
      </header>
      <div className="src-body">
        {!credit && <p className="src-empty">Select a name or a title in the sheet to see where it came from.</p>}
        {credit && view && (
          <>
            {verification && (
              <div className="src-verified" role="note">
                <p>{verification.line}</p>
                {verification.comment && <p>Their comment: {verification.comment}</p>}
              </div>
            )}
            {view.unsourced && !loading && !verification && (
              <p className="src-empty">Nothing read, recorded or noted says where this credit came from yet.</p>
            )}
            <CollapsibleSection
              title="In the files"
              note={num(new Set(view.found.flatMap((f) => f.files.map((x) => x.hash))).size)}
              scope="sources"
            >
              {view.found.length === 0 && view.near.length === 0 && (
                <p className="src-empty">No file read into this production names {name || "this credit"}.</p>
              )}
              {view.near.map((n) => (
                <p key={n.name} className="src-empty">
                  No file names {name} exactly. {n.name} is on {count(n.files, "file")}.
                </p>
              ))}
              {view.found.map((f) => (
                <div key={f.name + f.department} className="src-person">
                  <p>
                    <b>{num(f.files.length)}</b> of {count(f.total, "file")}{" "}
                    <span className="intake-chip">{f.department}</span>
                  </p>
                  <p className="src-titles-line">
                    {f.titles.map((t) => `${t.role || "No title"} (${num(t.files)})`).join(", ")}
                  </p>
                  {f.titleMatches === false && (
                    <p className="src-empty">
                      No file gives {name} the title {credit.role}.
                    </p>
                  )}
                  {f.spellings.length > 1 && (
                    <p className="src-empty">
                      Spelled {f.spellings.map((s) => `${s.name} (${num(s.files)})`).join(", ")}.
                    </p>
                  )}
                  <ul className="src-files">
                    {(all ? f.files : f.files.slice(0, shownFiles)).map((file) => (
                      <li key={file.hash} className="src-file">
                        <span
                          className="src-file-name"
                          title={file.picture ? `${file.name}. Read from a picture: check the spelling.` : undefined}
                        >
                          {file.name}
                        </span>
                        <span className="src-file-day">
                          {[file.day, file.picture ? "Picture" : ""].filter(Boolean).join(" · ")}
                        </span>
                        <button
                          type="button"
                          className="btn-quiet"
                          aria-label={`Open ${file.name}`}
                          title="Open"
                          onClick={() => onOpenFile(file, f.name)}
                        >
                          Open
                        </button>
                        {(f.clips[file.hash] ?? []).slice(0, 1).map((clip) => (
                          <ClipOf
                            key={String(clip.id ?? clip.file)}
                            clip={clip}
                            url={typeof clip.path === "string" ? clipUrls[clip.path] : undefined}
                            credit={credit}
                          />
                        ))}
                      </li>
                    ))}
                  </ul>
                  {!all && f.files.length > shownFiles && (
                    <button type="button" className="btn-quiet" onClick={() => setAll(true)}>
                      Show all {num(f.files.length)}
                    </button>
                  )}
                </div>
              ))}
            </CollapsibleSection>
            <CollapsibleSection title="History" note={num(view.history.length)} scope="sources">
              {loading ? (
                <p className="src-empty">Reading the history</p>
              ) : view.history.length === 0 ? (
                <p className="src-empty">No recorded changes to this row.</p>
              ) : (
                <ol className="src-history">
                  {view.history.map((e, i) => (
                    <li key={i}>
                      <span className="src-when">{when("at" in e ? e.at : undefined)}</span>{" "}
                      <HistoryLine e={e} you={you} name={name} />
                    </li>
                  ))}
                </ol>
              )}
            </CollapsibleSection>
            <CollapsibleSection title="Notes" note={num(view.notes.length)} scope="sources">
              {view.notes.length === 0 && <p className="src-empty">No deal memo or contract noted yet.</p>}
              {view.notes.map((n) => (
                <div key={n.id} className="src-note">
                  <p>
                    <b>{noteKindLabel(n.what)}</b>. {n.text}
                  </p>
                  <p className="src-empty">
                    {[n.by && n.by === you ? "You" : n.byName, new Date(n.at).toLocaleString()]
                      .filter(Boolean)
                      .join(", ")}
                    {canNote && (
                      <>
                        {" "}
                        <button type="button" className="btn-quiet" onClick={() => onRemoveNote(n.id)}>
                          Remove
                        </button>
                      </>
                    )}
                  </p>
                </div>
              ))}
              {canNote && name && (
                <form
                  className="src-form"
                  onSubmit={(e) => {
                    e.preventDefault();
                    const t = text.trim();
                    if (!t) return;
                    onAddNote(kind, t);
                    setText("");
                  }}
                >
                  <SelectField
                    label="Kind of source"
                    value={kind}
                    options={sourceNoteKinds.map((k) => ({ value: k.kind, label: k.label }))}
                    onChange={(v) => setKind(v as SourceNote["what"])}
                  />
                  <input
                    className="ti"
                    aria-label="Note"
                    placeholder="What it says, where it is"
                    value={text}
                    onChange={(e) => setText(e.target.value)}
                  />
                  <button type="submit" className="btn-ghost" disabled={!text.trim()}>
                    Add
                  </button>
                </form>
              )}
            </CollapsibleSection>
          </>
        )}
      </div>
    </aside>
  );
}

/** Signed addresses for the clip pictures of the view, read from the hosted storage while signed in. */
function useClipAddresses(view: CreditSourceView | null): Record<string, string> {
  const { session } = useSession();
  const [urls, setUrls] = useState<Record<string, string>>({});
  const paths = useMemo(
    () =>
      (view?.found ?? [])
        .flatMap((f) => Object.values(f.clips).flat())
        .map((c) => c.path)
        .filter((p): p is string => typeof p === "string"),
    [view],
  );
  const key = paths.join("\n");
  useEffect(() => {
    const client = backendClient();
    if (!client || !session || paths.length === 0) return;
    let live = true;
    void signClipUrls(client, paths).then((got) => live && setUrls(got));
    return () => {
      live = false;
    };
    // the paths by their text: a new view with the same clips signs nothing again
  }, [key, session]);
  return urls;
}

export function CreditSourcesPanel({
  roll,
  rowId,
  dispatch,
  account,
  onClose,
  verification,
}: {
  roll: Roll;
  rowId: string;
  dispatch: (a: RollAction) => void;
  account?: { id: string; name: string };
  onClose: () => void;
  verification?: { line: string; comment?: string | null } | null;
}) {
  const [viewing, setViewing] = useState<{ file: SourceFile; person: string } | null>(null);
  const credit = useMemo(
    () => rollCredits(roll).find((c) => c.rowId === rowId || (!c.rowId && c.blockId === rowId)) ?? null,
    [roll, rowId],
  );
  const sources = roll.sources as unknown as SourcesRecord | undefined;
  const view = useMemo(
    () =>
      credit
        ? creditSources(sources, {
            name: credit.name,
            role: credit.role,
            cast: credit.cast,
            rowId: credit.rowId,
            card: !credit.rowId,
          })
        : null,
    [sources, credit],
  );
  useEffect(() => {
    if (viewing) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [viewing, onClose]);
  const urls = useClipAddresses(view);
  const set = (next: SourcesRecord) => dispatch({ type: "setSources", sources: next });
  return (
    <>
      <SourcesView
        view={view}
        credit={credit}
        you={account?.id}
        canNote
        onAddNote={(what, text) =>
          set(
            addSourceNote(sources, {
              id: newId("n"),
              name: credit?.name ?? "",
              what,
              text,
              at: new Date().toISOString(),
              by: account?.id,
              byName: account?.name,
            }),
          )
        }
        onRemoveNote={(id) => sources && set(removeSourceNote(sources, id))}
        onOpenFile={(file, person) => setViewing({ file, person })}
        onClose={onClose}
        verification={verification}
        clipUrls={urls}
      />
      {viewing && (
        <SourceFileViewer
          file={viewing.file}
          person={viewing.person}
          load={loadDocumentLibraries}
          workerUrl={pdfWorkerUrl}
          locate={() => locateSourceFile(viewing.file)}
          choose={() => chooseFileBytes(viewing.file.name)}
          toXlsx={numbersToXlsx}
          recognize={recognizeText}
          onClose={() => setViewing(null)}
        />
      )}
    </>
  );
}
