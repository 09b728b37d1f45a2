import { describe, expect, it } from "vitest";
import { createIntakeReader, readerParallelism, type PdfJsLike } from "./intakeReader";
import type { CacheEntry, IntakeCache, Tab } from "./intakeTypes";
import { testPdf } from "./pdf/testPdf";

function fakePdfJs(fail: (n: number) => boolean = () => false, hang: (n: number) => boolean = () => false) {
  const log = {
    workers: [] as string[],
    destroyedWorkers: 0,
    documents: 0,
    destroyedTasks: 0,
    options: [] as Record<string, unknown>[],
  };
  let opened = 0;
  const pdfjs: PdfJsLike = {
    GlobalWorkerOptions: { workerSrc: "" },
    PDFWorker: class {
      constructor({ name }: { name: string }) {
        log.workers.push(name);
      }
      destroy() {
        log.destroyedWorkers++;
      }
    },
    getDocument(source) {
      log.options.push(source);
      const data = source.data as Uint8Array;
      // As PDF.js does: the buffer goes to the worker and is detached here.
      structuredClone(data.buffer, { transfer: [data.buffer] });
      const n = opened++;
      const page = {
        getViewport: () => ({ width: 612, height: 792, transform: [1, 0, 0, -1, 0, 792] }),
        getTextContent: async () => ({
          items: [
            { str: "Gaffer", transform: [10, 0, 0, 10, 50, 700], width: 30, height: 10 },
            { str: "Mary Jones", transform: [10, 0, 0, 10, 270, 700], width: 50, height: 10 },
          ],
        }),
      };
      return {
        promise: hang(n)
          ? new Promise<never>(() => {})
          : fail(n)
            ? Promise.reject(new Error("Invalid PDF structure."))
            : Promise.resolve((log.documents++, { numPages: 1, getPage: async () => page })),
        destroy: async () => void log.destroyedTasks++,
      };
    },
  };
  return { pdfjs, log };
}

const noCache: IntakeCache = { get: async () => undefined, set: async (_k: string, _v: CacheEntry) => {} };

describe("createIntakeReader", () => {
  it("ends a PDF that runs past its budget with the too-complex text, its worker not reused, and reads the rest", async () => {
    const { pdfjs, log } = fakePdfJs(
      () => false,
      (n) => n === 0,
    );
    const reader = createIntakeReader({
      workerUrl: "/pdfjs/pdf.worker.min.mjs",
      load: async () => ({ pdfjs, workbooks: () => ({ tabs: async (): Promise<Tab[]> => [], close: () => {} }) }),
      cache: noCache,
      pdfBudgetMs: 50,
    });
    const files = Array.from({ length: 3 }, (_, i) => ({
      name: `call ${i}.pdf`,
      bytes: testPdf([{ lines: [[`Gaffer ${i}`]] }]),
    }));
    const results = await reader.read(files);
    // The first document opened runs over; which file that is depends on which worker gets there first.
    const told = results.map((r) => r.error ?? r.read.credits.map((c) => c.name).join());
    expect([...told].sort()).toEqual(["Mary Jones", "Mary Jones", "This file is too large or too complex to read."]);
    expect(results.find((r) => r.error)?.detail).toMatch(/still reading/);
    expect(log.destroyedTasks).toBe(3);
  });

  it("reads PDFs on pooled, named workers with scripts off, always from a copy, and ends every worker and document", async () => {
    const { pdfjs, log } = fakePdfJs((n) => n === 1);
    let closed = 0;
    const reader = createIntakeReader({
      workerUrl: "/pdfjs/pdf.worker.min.mjs",
      load: async () => ({
        pdfjs,
        workbooks: () => ({ tabs: async (): Promise<Tab[]> => [], close: () => void closed++ }),
      }),
      cache: noCache,
    });
    const files = Array.from({ length: 6 }, (_, i) => ({
      name: `call ${i}.pdf`,
      bytes: testPdf([{ lines: [[`Gaffer ${i}`]] }]),
    }));
    const reports: string[] = [];
    const results = await reader.read(files, (done, total, name) => reports.push(`${done}/${total} ${name}`));
    expect(pdfjs.GlobalWorkerOptions.workerSrc).toBe("/pdfjs/pdf.worker.min.mjs");
    // The second document opened fails; which file that is depends on which worker gets there first.
    const told = results.map((r) => r.error ?? r.read.credits.map((c) => c.name).join());
    expect(told).toHaveLength(6);
    expect(told.filter((t) => t !== "Mary Jones")).toEqual(["This file is damaged and could not be read."]);

    expect(reports).toHaveLength(6);
    // The caller's bytes (kept for the source viewer) are whole after PDF.js took its copy.
    expect(files.every((f) => (f.bytes as Uint8Array).byteLength > 0)).toBe(true);
    expect(
      log.options.every(
        (o) =>
          o.isEvalSupported === false &&
          o.disableFontFace === true &&
          o.stopAtErrors === false &&
          o.enableXfa === false,
      ),
    ).toBe(true);
    expect(log.workers.length).toBeLessThanOrEqual(6);
    expect(log.workers[0]).toBe("intake-0");
    expect(log.destroyedTasks).toBe(6);
    expect(log.destroyedWorkers).toBe(log.workers.length);
    expect(closed).toBe(1);
  });

  it.each([
    [undefined, 3],
    [1, 2],
    [4, 3],
    [8, 6],
    [32, 6],
  ])("with %s cores reads %s files at once", (cores, n) => {
    expect(readerParallelism(cores)).toBe(n);
  });
});
