// Test-only entry: source clips cut inside the real web view, with the app's
// own PDF.js worker and canvas; a spy on the page drawing counts how often each
// page is drawn, and the uploads are kept here for the test to look at.
import { loadDocumentLibraries, pdfWorkerUrl, type DocumentLibraries } from "../src/reading/intakeReader";
import { testPdf, type TestPage } from "../src/reading/pdf/testPdf";
import { makeSourceClips, type ClipRequest } from "../src/cloud/sourceClips";

interface Drawn {
  getPage(n: number): Promise<{ render(o: unknown): unknown }>;
}

/** The document libraries, with every page's drawing counted by page number. */
async function counted(renders: Record<number, number>): Promise<DocumentLibraries> {
  const libs = await loadDocumentLibraries();
  const getDocument = libs.pdfjs.getDocument.bind(libs.pdfjs);
  // the module itself cannot be written to: the spy sits on a copy of it
  const pdfjs: DocumentLibraries["pdfjs"] = { ...libs.pdfjs };
  pdfjs.getDocument = (source) => {
    const task = getDocument(source);
    const promise = task.promise.then((doc) => {
      const d = doc as unknown as Drawn;
      const getPage = d.getPage.bind(d);
      // PDF.js hands out the same page object each time: it is wrapped once
      const wrapped = new WeakSet<object>();
      d.getPage = async (n) => {
        const page = await getPage(n);
        if (wrapped.has(page)) return page;
        wrapped.add(page);
        const render = page.render.bind(page);
        page.render = (o) => {
          renders[n] = (renders[n] ?? 0) + 1;
          return render(o);
        };
        return page;
      };
      return doc;
    });
    return { promise, destroy: () => task.destroy() };
  };
  return { ...libs, pdfjs };
}

async function clips(pages: TestPage[], names: string[]) {
  const renders: Record<number, number> = {};
  const uploads: { type: string; w: number; h: number; white: boolean }[] = [];
  const requests: ClipRequest[] = names.map((name) => ({ key: name, kind: "crew", file: "f", name, role: "" }));
  requests.push({ key: "gone", kind: "crew", file: "gone", name: "Ada Moss", role: "" });
  const made = await makeSourceClips(requests, {
    load: () => counted(renders),
    workerUrl: pdfWorkerUrl,
    fileFor: async (hash) => (hash === "f" ? { name: "crew.pdf", bytes: testPdf(pages) } : null),
    upload: async (picture) => {
      const bitmap = await createImageBitmap(picture);
      const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d")!;
      g.drawImage(bitmap, 0, 0);
      const corner = g.getImageData(0, 0, 1, 1).data;
      uploads.push({ type: picture.type, w: bitmap.width, h: bitmap.height, white: corner[0] > 240 });
      bitmap.close();
      return `clip-${uploads.length}`;
    },
  });
  return { renders, uploads, clips: made.map((c) => ({ name: c.name, path: c.path, w: c.w, h: c.h })) };
}

(globalThis as Record<string, unknown>).orvaneClips = { clips };
