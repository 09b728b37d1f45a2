// The application's file reader: the document libraries loaded on first use,
// PDF documents parsed on a pool of PDF.js workers, workbooks and the reading
// of cells into credits on workers of their own, each within a time budget per
// file; Numbers documents converted natively when the spreadsheet library
// cannot read them, pictures and scanned pages through text recognition, the
// reads cached, all of it inside the busy gate.
import { findMissedPeople, layoutSample, mergeMissedPeople } from "./crew/missedPeople";
import { runBusy } from "../shell/busy";
import { base64ToBytes, nativeBridge, type PageText } from "../shell/nativeBridge";
import type {
  CacheEntry,
  FileKind,
  FileRead,
  IntakeFile,
  MissedPeopleFinder,
  Progress,
  ReadContext,
  Source,
  Tab,
} from "./intakeTypes";
import { pdfDocumentPages, type PdfDocumentLike } from "./pdf/pages";
import { readCache } from "./readCache";
import { readFailureTexts } from "./readFailures";
import { ReadRefusal } from "./readRefusal";
import { readFilesPooled } from "./readPool";
import { recognizeText as recognize, type RecognizeKind } from "./recognize";
import type { WorkbookReader } from "./workbook/client";
import type { WorkerPool } from "./workerPool";

/** Where the build puts PDF.js's worker, character maps and standard fonts. */
export const pdfAssetBase = "/pdfjs/";
export const pdfWorkerUrl = `${pdfAssetBase}pdf.worker.min.mjs`;

/** What one PDF's text layer may take to read; its worker is ended past it. */
export const pdfBudgetMs = 60000;

/** As much of the PDF.js module as reading needs. */
export interface PdfJsLike {
  GlobalWorkerOptions: { workerSrc: string };
  PDFWorker: new (options: { name: string }) => { destroy(): void };
  getDocument(source: Record<string, unknown>): { promise: Promise<PdfDocumentLike>; destroy(): Promise<void> };
}

export interface DocumentLibraries {
  pdfjs: PdfJsLike;
  /** Starts the workbook workers for one read, a spare one first. */
  workbooks(): WorkbookReader;
  /** Starts the workers that read cells into credits, each file within a time budget; in place without. */
  grids?(): WorkerPool<{ source: Source; kind: FileKind }, CacheEntry>;
  /** Starts spare workers ahead of a read; settles once they are ready. */
  prepare?(): Promise<void>;
}

export interface IntakeReaderOptions {
  workerUrl: string;
  load: () => Promise<DocumentLibraries>;
  numbersToXlsx?: (bytes: Uint8Array) => Promise<Uint8Array>;
  recognizeText?: (bytes: Uint8Array, kind: RecognizeKind) => Promise<PageText[]>;
  missed?: MissedPeopleFinder;
  /** Defaults to the application's IndexedDB cache. */
  cache?: ReadContext["cache"];
  pdfBudgetMs?: number;
}

export interface IntakeReader {
  read(files: readonly IntakeFile[], progress?: Progress, signal?: AbortSignal): Promise<FileRead[]>;
  /** Files are about to come (dragged over the window, the chooser opened): gets the readers ready. */
  prepare?(): Promise<void>;
}

/** Files read at once for this many processor cores (4 when unknown). */
export function readerParallelism(cores: number | undefined): number {
  return Math.max(2, Math.min(6, (cores || 4) - 1));
}

function pdfPool(pdfjs: PdfJsLike, budgetMs: number) {
  const free: { destroy(): void }[] = [];
  const made: { destroy(): void }[] = [];
  async function pages(bytes: Uint8Array): Promise<PageText[]> {
    let worker = free.pop();
    if (!worker) {
      worker = new pdfjs.PDFWorker({ name: `intake-${made.length}` });
      made.push(worker);
    }
    // PDF.js takes over the buffer it is given: it always gets a copy.
    const task = pdfjs.getDocument({
      data: bytes.slice(),
      worker,
      isEvalSupported: false,
      disableFontFace: true,
      stopAtErrors: false,
      enableXfa: false,
      cMapUrl: `${pdfAssetBase}cmaps/`,
      cMapPacked: true,
      standardFontDataUrl: `${pdfAssetBase}standard_fonts/`,
    });
    let timer: ReturnType<typeof setTimeout> | undefined;
    let overran = false;
    const budget = new Promise<never>((_, reject) => {
      timer = setTimeout(() => {
        overran = true;
        reject(new ReadRefusal(readFailureTexts.tooComplex, `still reading after ${budgetMs / 1000} s`));
      }, budgetMs);
    });
    try {
      return await Promise.race([task.promise.then(pdfDocumentPages), budget]);
    } finally {
      clearTimeout(timer);
      await task.destroy().catch(() => {});
      // A worker stopped mid-parse may still be busy with it: it is ended, not reused.
      if (overran) worker.destroy();
      else free.push(worker);
    }
  }
  return { pages, close: () => made.forEach((w) => w.destroy()) };
}

/** A Numbers document through the spreadsheet library, else converted natively first. */
export function numbersReader(
  workbookTabs: (bytes: Uint8Array) => Promise<Tab[]>,
  toXlsx: (bytes: Uint8Array) => Promise<Uint8Array>,
) {
  return async (bytes: Uint8Array): Promise<Tab[]> => {
    // Numbers documents are ZIP packages; anything else goes straight to the converter, which says what it is.
    const zip = bytes[0] === 0x50 && bytes[1] === 0x4b;
    const direct = zip ? await workbookTabs(bytes).catch(() => [] as Tab[]) : [];
    if (direct.some((t) => t.rows.length > 0)) return direct;
    return workbookTabs(await toXlsx(bytes));
  };
}

export function createIntakeReader(options: IntakeReaderOptions): Required<IntakeReader> {
  const parallelism = readerParallelism(globalThis.navigator?.hardwareConcurrency);
  return {
    async prepare() {
      await (await options.load()).prepare?.();
    },
    async read(files, progress = () => {}, signal) {
      const libs = await options.load();
      libs.pdfjs.GlobalWorkerOptions.workerSrc = options.workerUrl;
      const pdf = pdfPool(libs.pdfjs, options.pdfBudgetMs ?? pdfBudgetMs);
      const books = libs.workbooks();
      const grids = libs.grids?.();
      const workbookTabs = (bytes: Uint8Array) => books.tabs(bytes);
      const context: ReadContext = {
        pdfPages: pdf.pages,
        workbookTabs,
        numbersTabs: options.numbersToXlsx ? numbersReader(workbookTabs, options.numbersToXlsx) : undefined,
        recognizeText: options.recognizeText,
        cache: options.cache ?? readCache(),
        missed: options.missed,
        entry: grids && ((source, kind) => grids.ask({ source, kind })),
        prepareEntry: grids && (() => grids.prestart()),
      };
      try {
        return await readFilesPooled(files, context, (r) => progress(r.done, r.total, r.name), parallelism, signal);
      } finally {
        pdf.close();
        books.close();
        grids?.close();
      }
    },
  };
}

/** PDF.js and the workbook workers, fetched together the first time a file is read. */
export async function loadDocumentLibraries(): Promise<DocumentLibraries> {
  const [pdfjs, client, grids, spares] = await Promise.all([
    import("pdfjs-dist"),
    import("./workbook/client"),
    import("./gridWorkerFactory"),
    import("./readerSpares"),
  ]);
  return {
    pdfjs: pdfjs as unknown as PdfJsLike,
    workbooks: () => client.createWorkbookReader(spares.workbookWorker),
    grids: () => grids.gridReader(spares.gridWorker),
    prepare: spares.keepSpares,
  };
}

export const numbersToXlsx = async (bytes: Uint8Array) => base64ToBytes(await nativeBridge.numbersBytesToXlsx(bytes));

const appReader = createIntakeReader({
  workerUrl: pdfWorkerUrl,
  load: loadDocumentLibraries,
  numbersToXlsx,
  recognizeText: recognize,
  missed: { findMissedPeople, mergeMissedPeople, layoutSample },
});

/** The application's one reader; a read holds the busy gate so restarts wait for it. */
export const intakeReader: IntakeReader = {
  read: (files, progress, signal) => runBusy(() => appReader.read(files, progress, signal)),
  prepare: () => appReader.prepare(),
};
