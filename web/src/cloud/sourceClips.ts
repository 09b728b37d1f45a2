// Clips of the source files that name each credited person, for reviewers
// online: a small picture of the region of a PDF page or a picture, or the
// lines of a spreadsheet row; the pictures go to the hosted bucket and are
// shown through short-lived signed addresses.
import type { SupabaseClient } from "@supabase/supabase-js";
import type { PageText } from "../shell/nativeBridge";
import { fileKind } from "../reading/fileKind";
import { numbersReader, type DocumentLibraries } from "../reading/intakeReader";
import type { RecognizeKind } from "../reading/recognize";
import { findNameBoxes, nameLines, rowNameIndex, type HitBox } from "../reading/sources/find";
import { pdfDocumentPages, type PdfDocumentLike, type PdfPageLike } from "../reading/pdf/pages";
import { isEmailAddress } from "../reading/sources/records";

export const clipLimits = {
  pdfScale: 2,
  margin: 5,
  maxWidth: 1400,
  minSide: 4,
  quality: 0.82,
  signedSeconds: 3600,
  reuseMs: 3_300_000,
  yieldEvery: 250,
};

export const clipBucket = "source-clips";

export interface ClipRequest {
  key: string;
  kind: string;
  file: string;
  name: string;
  role: string;
}

export interface MadeClip extends ClipRequest {
  id: string;
  at: string;
  path?: string;
  w?: number;
  h?: number;
  cells?: string[];
  [field: string]: unknown;
}

/** A surface to draw on: the page's canvas where there is one. */
export interface ClipCanvas {
  width: number;
  height: number;
  getContext(kind: "2d"): CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
}

export interface ClipContext {
  load: () => Promise<DocumentLibraries>;
  workerUrl: string;
  recognize?: (bytes: Uint8Array, kind: RecognizeKind) => Promise<PageText[]>;
  toXlsx?: (bytes: Uint8Array) => Promise<Uint8Array>;
  /** The user's file for a content hash, or nothing when it is no longer here. */
  fileFor: (hash: string) => Promise<{ name: string; bytes: Uint8Array } | null | undefined>;
  upload: (picture: Blob) => Promise<string>;
  /** How to make a canvas and encode it; the page's own by default. */
  canvas?: (w: number, h: number) => ClipCanvas;
  encode?: (canvas: ClipCanvas) => Promise<Blob>;
}

export function clipId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 12)}`;
}

export interface ClipRegion {
  x: number;
  y: number;
  w: number;
  h: number;
}

/**
 * The pixels to cut around a name box: grown by the margin in the source's own
 * units, scaled, kept inside the source and under the widest clip; null when
 * too small to show anything.
 */
export function clipRegion(box: Omit<HitBox, "page">, scale: number, sourceW: number, sourceH: number) {
  const m = clipLimits.margin;
  const x = Math.max(0, Math.floor((box.x - m) * scale));
  const y = Math.max(0, Math.floor((box.y - m) * scale));
  const w = Math.min(Math.ceil((box.w + 2 * m) * scale), sourceW - x, clipLimits.maxWidth);
  const h = Math.min(Math.ceil((box.h + 2 * m) * scale), sourceH - y);
  return w < clipLimits.minSide || h < clipLimits.minSide ? null : ({ x, y, w, h } satisfies ClipRegion);
}

function pageCanvas(w: number, h: number): ClipCanvas {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(w, h);
  const c = document.createElement("canvas");
  c.width = w;
  c.height = h;
  return c;
}

// The engine may answer PNG when asked for WebP; the blob says what it is.
async function encodeWebp(canvas: ClipCanvas): Promise<Blob> {
  const options = { type: "image/webp", quality: clipLimits.quality };
  if (typeof OffscreenCanvas !== "undefined" && canvas instanceof OffscreenCanvas) return canvas.convertToBlob(options);
  return new Promise((resolve, reject) =>
    (canvas as HTMLCanvasElement).toBlob(
      (b) => (b ? resolve(b) : reject(new Error("the clip could not be encoded"))),
      options.type,
      options.quality,
    ),
  );
}

type Source = CanvasImageSource & { width: number; height: number };

interface Run {
  at: string;
  context: ClipContext;
  canvas: (w: number, h: number) => ClipCanvas;
  encode: (canvas: ClipCanvas) => Promise<Blob>;
}

/** Cuts the region out of the source on a white ground and uploads it. */
async function cut(run: Run, request: ClipRequest, source: Source, region: ClipRegion): Promise<MadeClip | null> {
  try {
    const canvas = run.canvas(region.w, region.h);
    const g = canvas.getContext("2d");
    if (!g) return null;
    g.fillStyle = "#ffffff";
    g.fillRect(0, 0, region.w, region.h);
    g.drawImage(source, region.x, region.y, region.w, region.h, 0, 0, region.w, region.h);
    const path = await run.context.upload(await run.encode(canvas));
    return { ...request, id: clipId(), at: run.at, path, w: region.w, h: region.h };
  } catch {
    return null;
  }
}

interface PdfJs {
  GlobalWorkerOptions: { workerSrc: string };
  getDocument(source: Record<string, unknown>): {
    promise: Promise<PdfDocumentLike & { getPage(n: number): Promise<DrawablePage> }>;
    destroy(): Promise<void>;
  };
}

interface DrawablePage extends PdfPageLike {
  render(options: Record<string, unknown>): { promise: Promise<void> };
}

async function pdfClips(run: Run, bytes: Uint8Array, requests: readonly ClipRequest[], libs: DocumentLibraries) {
  const pdfjs = libs.pdfjs as unknown as PdfJs;
  pdfjs.GlobalWorkerOptions.workerSrc = run.context.workerUrl;
  // PDF.js takes over the buffer it is given: it gets a copy.
  const task = pdfjs.getDocument({ data: bytes.slice(), isEvalSupported: false, enableXfa: false });
  const out: MadeClip[] = [];
  try {
    const doc = await task.promise;
    let pages = await pdfDocumentPages(doc);
    if (run.context.recognize && pages.every((p) => p.items.length === 0)) {
      pages = await run.context.recognize(bytes, "pdf").catch(() => pages);
    }
    // Each page is drawn once, however many names it holds.
    const drawn = new Map<number, Promise<ClipCanvas | null>>();
    const draw = (n: number) => {
      let page = drawn.get(n);
      if (!page) drawn.set(n, (page = drawPage(run, doc, n)));
      return page;
    };
    for (const request of requests) {
      const box = findNameBoxes(pages, request.name)[0];
      if (!box) continue;
      const canvas = await draw(box.page);
      if (!canvas) continue;
      const region = clipRegion(box, clipLimits.pdfScale, canvas.width, canvas.height);
      const clip = region && (await cut(run, request, canvas as unknown as Source, region));
      if (clip) out.push(clip);
    }
  } finally {
    await task.destroy().catch(() => {});
  }
  return out;
}

async function drawPage(run: Run, doc: { getPage(n: number): Promise<DrawablePage> }, index: number) {
  try {
    const page = await doc.getPage(index + 1);
    const viewport = page.getViewport({ scale: clipLimits.pdfScale });
    const canvas = run.canvas(Math.floor(viewport.width), Math.floor(viewport.height));
    const g = canvas.getContext("2d");
    if (!g) return null;
    await page.render({ canvasContext: g, viewport, intent: "print" }).promise;
    return canvas;
  } catch {
    return null;
  }
}

async function pictureClips(run: Run, bytes: Uint8Array, requests: readonly ClipRequest[]) {
  const recognize = run.context.recognize;
  if (!recognize) return [];
  const pages = await recognize(bytes, "image").catch(() => [] as PageText[]);
  const picture = await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>]));
  const out: MadeClip[] = [];
  try {
    for (const request of requests) {
      const box = findNameBoxes(pages, request.name)[0];
      if (!box) continue;
      const width = pages[box.page]?.width;
      const scale = width ? picture.width / width : 1;
      const region = clipRegion(box, scale, picture.width, picture.height);
      const clip = region && (await cut(run, request, picture, region));
      if (clip) out.push(clip);
    }
  } finally {
    picture.close();
  }
  return out;
}

const cellLine = (row: readonly string[]) =>
  row
    .map((c) => c.trim())
    .filter((c) => c !== "")
    .join(" · ");

/** The lines that show a person in a spreadsheet: the row naming them and the one above. */
export function rowClipLines(rows: readonly (readonly string[])[], find: (name: string) => number[], name: string) {
  const at = find(name)[0];
  if (at === undefined) return [];
  const lines = at > 0 ? [cellLine(rows[at - 1]), cellLine(rows[at])] : [cellLine(rows[at])];
  return nameLines(lines, name)
    .map((l) =>
      l
        .split(/\s*·\s*/)
        .map((c) => c.trim())
        .filter((c) => c !== "" && !isEmailAddress(c))
        .join(" · "),
    )
    .filter((l) => l !== "");
}

async function sheetClips(
  run: Run,
  bytes: Uint8Array,
  kind: string,
  requests: readonly ClipRequest[],
  libs: DocumentLibraries,
) {
  const books = libs.workbooks();
  try {
    const tabs = (b: Uint8Array) => books.tabs(b);
    if (kind === "numbers" && !run.context.toXlsx) return [];
    const read = kind === "numbers" ? numbersReader(tabs, run.context.toXlsx!) : tabs;
    const rows = (await read(bytes)).flatMap((t) => t.rows).filter((r) => r.some((c) => c.trim() !== ""));
    const find = rowNameIndex(rows);
    const out: MadeClip[] = [];
    for (let i = 0; i < requests.length; i++) {
      // long lists give the interface its turn now and then
      if (i > 0 && i % clipLimits.yieldEvery === 0) await new Promise((r) => setTimeout(r, 0));
      const cells = rowClipLines(rows, find, requests[i].name);
      if (cells.length > 0) out.push({ ...requests[i], id: clipId(), at: run.at, cells });
    }
    return out;
  } finally {
    books.close();
  }
}

const sheetKinds = new Set(["xlsx", "xls", "csv", "numbers"]);

/** Clips for the requests; a file that is gone or cannot be read leaves its requests without one. */
export async function makeSourceClips(requests: readonly ClipRequest[], context: ClipContext): Promise<MadeClip[]> {
  const run: Run = {
    at: new Date().toISOString(),
    context,
    canvas: context.canvas ?? pageCanvas,
    encode: context.encode ?? encodeWebp,
  };
  const byFile = new Map<string, ClipRequest[]>();
  for (const r of requests) byFile.set(r.file, [...(byFile.get(r.file) ?? []), r]);
  const out: MadeClip[] = [];
  for (const [hash, list] of byFile) {
    try {
      const file = await context.fileFor(hash);
      if (!file) continue;
      const kind = fileKind(file.name, file.bytes);
      if (kind !== "pdf" && kind !== "image" && !sheetKinds.has(kind)) continue;
      const libs = await context.load();
      if (kind === "pdf") out.push(...(await pdfClips(run, file.bytes, list, libs)));
      else if (kind === "image") out.push(...(await pictureClips(run, file.bytes, list)));
      else out.push(...(await sheetClips(run, file.bytes, kind, list, libs)));
    } catch {
      // a file that fails is left without clips; the reviewer simply sees none
    }
  }
  return out;
}

/** Uploads a clip picture under the production, never over another object. */
export function clipUploader(client: SupabaseClient, hostedId: string): (picture: Blob) => Promise<string> {
  return async (picture) => {
    const type = picture.type || "image/webp";
    const path = `${hostedId}/${clipId()}.${type === "image/png" ? "png" : "webp"}`;
    // sent as bytes: the type travels as the content type, not as a form part
    const bytes = new Uint8Array(await picture.arrayBuffer());
    const { error } = await client.storage.from(clipBucket).upload(path, bytes, { contentType: type, upsert: false });
    if (error) throw new Error(error.message);
    return path;
  };
}

const signed = new Map<string, { url: string; until: number }>();

/** Signed addresses for the clip paths, reused until 55 minutes old; paths that could not be signed are left out. */
export async function clipUrls(client: SupabaseClient, paths: readonly string[]): Promise<Record<string, string>> {
  const now = Date.now();
  const stale = [...new Set(paths)].filter((p) => (signed.get(p)?.until ?? 0) <= now);
  if (stale.length > 0) {
    try {
      const { data } = await client.storage.from(clipBucket).createSignedUrls(stale, clipLimits.signedSeconds);
      for (const item of data ?? []) {
        if (item.path && item.signedUrl && !item.error) {
          signed.set(item.path, { url: item.signedUrl, until: now + clipLimits.reuseMs });
        }
      }
    } catch {
      // the panel shows no picture for what could not be signed
    }
  }
  const out: Record<string, string> = {};
  for (const p of paths) {
    const s = signed.get(p);
    if (s) out[p] = s.url;
  }
  return out;
}
