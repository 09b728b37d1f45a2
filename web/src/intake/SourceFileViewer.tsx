// The source viewer: finds a file read into the production again (by name and
// fingerprint), or lets the user choose it, checks that its bytes are the ones
// read, and shows where it names the person: a box on a PDF page or picture,
// or the rows of a sheet, cycling through the hits.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { PageText } from "../shell/nativeBridge";
import { fileKind, sha256Hex } from "../reading/fileKind";
import type { DocumentLibraries } from "../reading/intakeReader";
import { pdfDocumentPages, type PdfDocumentLike } from "../reading/pdf/pages";
import type { RecognizeKind } from "../reading/recognize";
import { findNameBoxes, rowNameIndex, type HitBox } from "../reading/sources/find";
import { useFocusTrap } from "../ui/useFocusTrap";

export interface ViewedFile {
  hash: string;
  name: string;
  day?: string;
  readAt: string;
}

export const viewerTexts = {
  finding: (name: string) => `Looking for ${name} on this computer.`,
  opening: (name: string) => `Opening ${name}.`,
  wrong: (name: string) => `That file is not the ${name} that was read. Its contents are different.`,
  notFound: (name: string) => `${name} is not on this computer where file search can find it.`,
  numbersOnly: "A Numbers file can be shown on this computer only.",
  cannotShow: "This kind of file cannot be shown here.",
  failed: "The file could not be opened.",
  noPdfHit: (person: string, pages: number) =>
    `No line in this file names ${person} in a way that can be found. It may be written another way. This is page 1 of ${pages}.`,
  noPictureHit: (person: string) =>
    `No line in this picture names ${person} in a way that can be found. It may be written another way.`,
  noRowHit: (person: string) =>
    `No row in this file names ${person} in a way that can be found. It may be written another way.`,
};

interface PdfRenderPage {
  getViewport(o: { scale: number }): { width: number; height: number };
  render(o: { canvasContext: CanvasRenderingContext2D; viewport: unknown }): { promise: Promise<void> };
}
type PdfDoc = PdfDocumentLike & { destroy(): Promise<void> };
const renderPage = (doc: PdfDoc, n: number) => doc.getPage(n) as unknown as Promise<PdfRenderPage>;

type Shown =
  | { kind: "pdf"; doc: PdfDoc; pages: PageText[]; hits: HitBox[] }
  | { kind: "picture"; url: string; page: PageText | null; hits: HitBox[] }
  | { kind: "sheet"; rows: string[][]; hits: number[] };

type ViewerState =
  | { s: "finding" }
  | { s: "choose"; wrong?: boolean }
  | { s: "reading" }
  | { s: "shown"; shown: Shown }
  | { s: "failed"; message: string };

export interface SourceFileViewerProps {
  file: ViewedFile;
  person: string;
  load: () => Promise<DocumentLibraries>;
  workerUrl: string;
  locate?: () => Promise<Uint8Array | null>;
  choose: () => Promise<Uint8Array | null>;
  toXlsx?: (bytes: Uint8Array) => Promise<Uint8Array>;
  recognize?: (bytes: Uint8Array, kind: RecognizeKind) => Promise<PageText[]>;
  onClose: () => void;
}

const maxRows = 5000;

async function showBytes(bytes: Uint8Array, p: SourceFileViewerProps): Promise<Shown | { failed: string }> {
  const kind = fileKind(p.file.name, bytes);
  if (kind === "pdf") {
    const libs = await p.load();
    libs.pdfjs.GlobalWorkerOptions.workerSrc = p.workerUrl;
    const task = libs.pdfjs.getDocument({ data: bytes.slice(), isEvalSupported: false, enableXfa: false });
    const doc = (await task.promise) as unknown as PdfDoc;
    let pages = await pdfDocumentPages(doc);
    if (pages.every((pg) => pg.items.length === 0) && p.recognize)
      pages = await p.recognize(bytes, "pdf").catch(() => pages);
    return { kind: "pdf", doc, pages, hits: findNameBoxes(pages, p.person) };
  }
  if (kind === "image") {
    const pages = p.recognize ? await p.recognize(bytes, "image").catch(() => [] as PageText[]) : [];
    const url = URL.createObjectURL(new Blob([bytes as BlobPart]));
    return { kind: "picture", url, page: pages[0] ?? null, hits: findNameBoxes(pages.slice(0, 1), p.person) };
  }
  if (kind === "xlsx" || kind === "xls" || kind === "csv" || kind === "numbers") {
    let data = bytes;
    if (kind === "numbers") {
      if (!p.toXlsx) return { failed: viewerTexts.numbersOnly };
      data = await p.toXlsx(bytes);
    }
    const libs = await p.load();
    const books = libs.workbooks();
    try {
      const tabs = await books.tabs(data);
      const rows: string[][] = [];
      for (const tab of tabs) {
        if (tabs.length > 1) rows.push([tab.name]);
        for (const r of tab.rows)
          if (r.some((c) => String(c ?? "").trim() !== "")) rows.push(r.map((c) => String(c ?? "")));
      }
      return { kind: "sheet", rows, hits: rowNameIndex(rows)(p.person) };
    } finally {
      books.close();
    }
  }
  return { failed: viewerTexts.cannotShow };
}

export function SourceFileViewer(props: SourceFileViewerProps) {
  const { file, person, locate, choose, onClose } = props;
  const [state, setState] = useState<ViewerState>(locate ? { s: "finding" } : { s: "choose" });
  const [at, setAt] = useState(0);
  const alive = useRef(true);
  const latest = useRef(props);
  latest.current = props;
  const trap = useFocusTrap(onClose, true);

  const show = async (bytes: Uint8Array | null) => {
    if (!bytes) {
      if (alive.current) setState({ s: "choose" });
      return;
    }
    setState({ s: "reading" });
    try {
      if ((await sha256Hex(bytes)) !== latest.current.file.hash) {
        if (alive.current) setState({ s: "choose", wrong: true });
        return;
      }
      const shown = await showBytes(bytes, latest.current);
      if (!alive.current) {
        // Results after closing are dropped.
        if ("kind" in shown && shown.kind === "picture") URL.revokeObjectURL(shown.url);
        if ("kind" in shown && shown.kind === "pdf") void shown.doc.destroy();
        return;
      }
      setAt(0);
      setState("failed" in shown ? { s: "failed", message: shown.failed } : { s: "shown", shown });
    } catch {
      if (alive.current) setState({ s: "failed", message: viewerTexts.failed });
    }
  };

  useEffect(() => {
    alive.current = true;
    if (locate) void locate().then(show, () => show(null));
    return () => {
      alive.current = false;
    };
    // Runs once per viewer.
  }, []);

  // What is shown is let go when the viewer closes.
  const shownRef = useRef<Shown | null>(null);
  shownRef.current = state.s === "shown" ? state.shown : null;
  useEffect(
    () => () => {
      const s = shownRef.current;
      if (s?.kind === "pdf") void s.doc.destroy();
      if (s?.kind === "picture") URL.revokeObjectURL(s.url);
    },
    [],
  );

  const hits = state.s === "shown" ? state.shown.hits.length : 0;
  const eyebrow = [file.day, person].filter(Boolean).join(" · ");

  return createPortal(
    <div className="sfv-overlay">
      <div {...trap} className="sfv" aria-label={`${file.name}: ${person}`}>
        <header className="sfv-head">
          <div className="sfv-titles">
            <div className="sfv-eyebrow">{eyebrow}</div>
            <h2 className="sfv-title">{file.name}</h2>
          </div>
          {hits >= 2 && (
            <div className="sfv-nav">
              <button
                type="button"
                className="btn-quiet"
                aria-label="Previous"
                onClick={() => setAt((a) => (a - 1 + hits) % hits)}
              >
                ‹
              </button>
              <span>
                {at + 1} of {hits}
              </span>
              <button
                type="button"
                className="btn-quiet"
                aria-label="Next"
                onClick={() => setAt((a) => (a + 1) % hits)}
              >
                ›
              </button>
            </div>
          )}
          <button type="button" className="sheet-close" aria-label="Close" title="Close" onClick={onClose}>
            ✕
          </button>
        </header>
        <div className="sfv-body">
          {state.s === "finding" && <div className="sfv-message">{viewerTexts.finding(file.name)}</div>}
          {state.s === "reading" && <div className="sfv-message">{viewerTexts.opening(file.name)}</div>}
          {state.s === "failed" && <div className="sfv-message">{state.message}</div>}
          {state.s === "choose" && (
            <div className="sfv-message">
              <span>{state.wrong ? viewerTexts.wrong(file.name) : viewerTexts.notFound(file.name)}</span>
              <button type="button" className="btn-primary" onClick={() => void choose().then(show, () => show(null))}>
                {state.wrong ? "Choose another" : `Choose ${file.name}`}
              </button>
            </div>
          )}
          {state.s === "shown" && state.shown.kind === "pdf" && <PdfView shown={state.shown} at={at} person={person} />}
          {state.s === "shown" && state.shown.kind === "picture" && (
            <PictureView shown={state.shown} at={at} person={person} />
          )}
          {state.s === "shown" && state.shown.kind === "sheet" && (
            <SheetView shown={state.shown} at={at} person={person} />
          )}
        </div>
      </div>
    </div>,
    document.body,
  );
}

const outline = (h: HitBox, scale: number) => ({
  left: (h.x - 4) * scale,
  top: (h.y - 3) * scale,
  width: (h.w + 8) * scale,
  height: (h.h + 6) * scale,
});

function PdfView({ shown, at, person }: { shown: Extract<Shown, { kind: "pdf" }>; at: number; person: string }) {
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const hitEl = useRef<HTMLDivElement>(null);
  const hit = shown.hits[at];
  const pageIndex = hit?.page ?? 0;
  const [fit, setFit] = useState(1);

  useLayoutEffect(() => {
    const width = box.current?.parentElement?.clientWidth ?? 800;
    const pageWidth = shown.pages[pageIndex]?.width || 612;
    setFit(Math.max(0.5, Math.min(2.5, (width - 2) / pageWidth)));
  }, [shown, pageIndex]);

  useEffect(() => {
    let cancelled = false;
    void (async () => {
      const page = await renderPage(shown.doc, pageIndex + 1);
      const dpr = Math.min(2, window.devicePixelRatio || 1);
      const viewport = page.getViewport({ scale: fit * dpr });
      const c = canvas.current;
      if (cancelled || !c) return;
      c.width = Math.round(viewport.width);
      c.height = Math.round(viewport.height);
      c.style.width = `${Math.round(viewport.width / dpr)}px`;
      c.style.height = `${Math.round(viewport.height / dpr)}px`;
      const ctx = c.getContext("2d");
      if (ctx) await page.render({ canvasContext: ctx, viewport }).promise;
      if (!cancelled) hitEl.current?.scrollIntoView?.({ block: "center", behavior: "smooth" });
    })().catch(() => undefined);
    return () => {
      cancelled = true;
    };
  }, [shown, pageIndex, fit]);

  return (
    <>
      {!hit && <div className="sfv-none">{viewerTexts.noPdfHit(person, shown.pages.length)}</div>}
      <div ref={box} className="sfv-page">
        <canvas ref={canvas} />
        {hit && <div ref={hitEl} className="sfv-hit" style={outline(hit, fit)} />}
      </div>
    </>
  );
}

function PictureView({
  shown,
  at,
  person,
}: {
  shown: Extract<Shown, { kind: "picture" }>;
  at: number;
  person: string;
}) {
  const img = useRef<HTMLImageElement>(null);
  const [scale, setScale] = useState(1);
  useEffect(() => {
    const measure = () => {
      const w = img.current?.clientWidth ?? 0;
      if (w && shown.page?.width) setScale(w / shown.page.width);
    };
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [shown]);
  const hit = shown.hits[at];
  return (
    <>
      {!hit && <div className="sfv-none">{viewerTexts.noPictureHit(person)}</div>}
      <div className="sfv-page">
        <img
          ref={img}
          src={shown.url}
          alt=""
          onLoad={() => img.current && shown.page?.width && setScale(img.current.clientWidth / shown.page.width)}
        />
        {hit && <div className="sfv-hit" style={outline(hit, scale)} />}
      </div>
    </>
  );
}

function SheetView({ shown, at, person }: { shown: Extract<Shown, { kind: "sheet" }>; at: number; person: string }) {
  const rows = shown.rows.slice(0, maxRows);
  const columns = Math.min(12, Math.max(1, ...rows.map((r) => r.length)));
  const hitRows = new Set(shown.hits);
  const current = shown.hits[at];
  const currentEl = useRef<HTMLTableRowElement>(null);
  useEffect(() => currentEl.current?.scrollIntoView?.({ block: "center", behavior: "smooth" }), [current]);
  return (
    <>
      {shown.hits.length === 0 && <div className="sfv-none">{viewerTexts.noRowHit(person)}</div>}
      <table className="sfv-table">
        <tbody>
          {rows.map((r, i) => (
            <tr
              key={i}
              ref={i === current ? currentEl : undefined}
              className={hitRows.has(i) ? (i === current ? "hit current" : "hit") : undefined}
            >
              {Array.from({ length: columns }, (_, c) => (
                <td key={c}>{r[c] ?? ""}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
}
