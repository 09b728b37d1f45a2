// The text items of a PDF document's pages, placed as the page is seen: each
// item's origin goes through the page viewport's transform, so rotated pages
// and media boxes that do not start at 0,0 come out upright, measured from the
// page's top left.
import type { PageText, TextItem } from "../../shell/nativeBridge";

/** As much of a PDF.js document as the placement needs. */
export interface PdfDocumentLike {
  numPages: number;
  getPage(n: number): Promise<PdfPageLike>;
}

export interface PdfPageLike {
  getViewport(options: { scale: number }): { width: number; height: number; transform: number[] };
  getTextContent(): Promise<{ items: unknown[] }>;
  streamTextContent?(): ReadableStream<{ items: unknown[] }>;
}

interface RawItem {
  str?: string;
  transform?: number[];
  width?: number;
  height?: number;
}

async function pageItems(page: PdfPageLike): Promise<unknown[]> {
  if (typeof page.streamTextContent !== "function") return (await page.getTextContent()).items;
  const reader = page.streamTextContent().getReader();
  const items: unknown[] = [];
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return items;
    items.push(...value.items);
  }
}

function placed(item: RawItem, view: number[]): TextItem | null {
  const t = item.transform;
  if (typeof item.str !== "string" || item.str.trim() === "" || !Array.isArray(t) || t.length < 6) return null;
  const [a, b, c, d, e, f] = view;
  const x = a * t[4] + c * t[5] + e;
  const baseline = b * t[4] + d * t[5] + f;
  const h = item.height || Math.hypot(t[2], t[3]) || 8;
  return { str: item.str, x, y: baseline - h, w: item.width || 0, h };
}

export async function pdfDocumentPages(doc: PdfDocumentLike): Promise<PageText[]> {
  const pages: PageText[] = [];
  for (let n = 1; n <= doc.numPages; n++) {
    const page = await doc.getPage(n);
    const viewport = page.getViewport({ scale: 1 });
    const items: TextItem[] = [];
    for (const raw of await pageItems(page)) {
      const item = placed(raw as RawItem, viewport.transform);
      if (item) items.push(item);
    }
    pages.push({ width: viewport.width, height: viewport.height, items });
  }
  return pages;
}
