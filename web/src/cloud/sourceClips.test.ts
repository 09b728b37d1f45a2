// @vitest-environment jsdom
// Source clips: the region cut around a name, spreadsheet rows as lines,
// files that are gone, and the clips' bucket and signed addresses on the
// local backend.
import { migrateRoll } from "../model/migrate";
import { buildNewRoll } from "../model/templates";
import { newRollConfig } from "../model/roll";
import { readWorkbookTabs } from "../reading/workbook/tabs";
import type { DocumentLibraries } from "../reading/intakeReader";
import { clipRegion, makeSourceClips, type ClipContext, type ClipRequest } from "./sourceClips";
import { signedInComputer, stopComputers, type Computer } from "./testComputer";
import { hook, startBackend, testAddress, testPassword, type TestBackend } from "./testBackend";

describe("the region around a name", () => {
  // box in the source's units, the scale, the source's size in pixels → the pixels cut
  it.each([
    ["a name in the middle, scaled by 2", { x: 100, y: 200, w: 80, h: 11 }, 2, [1224, 1584], [190, 390, 180, 42]],
    ["a name at the left margin starts at 0", { x: 3, y: 40, w: 50, h: 10 }, 2, [1224, 1584], [0, 70, 120, 40]],
    ["a box one unit high is 11 units high", { x: 20, y: 20, w: 30, h: 1 }, 1, [500, 500], [15, 15, 40, 11]],
    [
      "a fractional box is taken out to whole pixels",
      { x: 10.6, y: 10.4, w: 20.2, h: 3.3 },
      1,
      [500, 500],
      [5, 5, 31, 14],
    ],
    ["a long line stops at 1400 px", { x: 10, y: 10, w: 1000, h: 10 }, 2, [4000, 4000], [10, 10, 1400, 40]],
    ["the right edge cuts the width", { x: 480, y: 10, w: 30, h: 10 }, 1, [500, 500], [475, 5, 25, 20]],
    ["the bottom edge cuts the height", { x: 10, y: 494, w: 30, h: 10 }, 1, [500, 500], [5, 489, 40, 11]],
    ["under 4 px at the bottom edge gives nothing", { x: 10, y: 502, w: 30, h: 1 }, 1, [500, 500], null],
    ["under 4 px at the right edge gives nothing", { x: 502, y: 10, w: 30, h: 10 }, 1, [500, 500], null],
  ] as const)("%s", (_, box, scale, [w, h], want) => {
    const r = clipRegion(box, scale, w, h);
    expect(r && [r.x, r.y, r.w, r.h]).toEqual(want);
  });
});

const books = async (): Promise<DocumentLibraries> => ({
  pdfjs: (await import("pdfjs-dist/legacy/build/pdf.mjs")) as unknown as DocumentLibraries["pdfjs"],
  workbooks: () => ({ tabs: readWorkbookTabs, close: () => {} }),
});

function context(files: Record<string, { name: string; bytes: Uint8Array }>): ClipContext & { uploads: Blob[] } {
  const uploads: Blob[] = [];
  return {
    uploads,
    load: books,
    workerUrl: "",
    fileFor: async (hash) => files[hash],
    upload: async (b) => {
      uploads.push(b);
      return `clip-${uploads.length}`;
    },
  };
}

const request = (name: string, file = "sheet"): ClipRequest => ({
  key: name.toLowerCase(),
  kind: "crew",
  file,
  name,
  role: "",
});

describe("making clips", () => {
  it("gives spreadsheet rows as lines, without addresses, and skips files that are gone", async () => {
    const csv = [
      "Department,Role,Name,Email",
      "Camera,,,",
      ",Gaffer,Ada Moss,ada@example.test",
      ",,,",
      "Sound,Mixer,Cy Lee,cy@example.test",
    ].join("\n");
    const ctx = context({ sheet: { name: "crew.csv", bytes: new TextEncoder().encode(csv) } });
    const clips = await makeSourceClips(
      [request("Ada Moss"), request("Nobody Here"), request("Cy Lee"), request("Ada Moss", "gone")],
      ctx,
    );
    expect(clips.map((c) => [c.name, c.cells])).toEqual([
      ["Ada Moss", ["Camera", "Gaffer · Ada Moss"]],
      ["Cy Lee", ["Sound · Mixer · Cy Lee"]],
    ]);
    expect(new Set(clips.map((c) => c.at)).size).toBe(1);
    expect(new Set(clips.map((c) => c.id)).size).toBe(2);
    expect(ctx.uploads).toEqual([]);
  });

  it("leaves a file it cannot read, and pictures without recognition, without clips", async () => {
    const ctx = context({
      broken: { name: "list.xlsx", bytes: new Uint8Array([0x50, 0x4b, 1, 2, 3]) },
      photo: { name: "sheet.png", bytes: new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]) },
    });
    await expect(makeSourceClips([request("Ada Moss", "broken"), request("Ada Moss", "photo")], ctx)).resolves.toEqual(
      [],
    );
  });
});

describe("clips online", () => {
  let b: TestBackend;
  let a: Computer;
  let hostedId: string;

  beforeAll(async () => {
    b = await startBackend();
    const email = testAddress("clips");
    await hook(b, "users", { email, password: testPassword });
    a = await signedInComputer(b, email);
    const roll = migrateRoll(buildNewRoll({ config: newRollConfig("film"), kind: "simple" }));
    const p = { id: "clips-1", name: "Clipped", updatedAt: Date.now(), roll };
    await a.store.saveProduction(p);
    hostedId = await a.cloud.putOnline(p);
  });

  afterAll(async () => {
    vi.useRealTimers();
    stopComputers(a);
    await b?.stop().catch(() => {});
  });

  it("uploads under the production with the picture's own type and extension", async () => {
    const upload = a.cloud.clipUploader(a.cloud.backendClient()!, hostedId);
    const png = await upload(new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], { type: "image/png" }));
    const webp = await upload(new Blob([new Uint8Array([1, 2, 3])], { type: "image/webp" }));
    const untyped = await upload(new Blob([new Uint8Array([4, 5])]));
    expect(png).toMatch(new RegExp(`^${hostedId}/[0-9a-f-]{36}\\.png$`));
    expect(webp).toMatch(/\.webp$/);
    expect(untyped).toMatch(/\.webp$/);
    const rows = await b.sql(
      "select name, metadata->>'mimetype' as type from storage.objects where bucket_id = 'source-clips' order by name",
    );
    expect(Object.fromEntries(rows.map((r) => [r.name, r.type]))).toMatchObject({
      [png]: "image/png",
      [webp]: "image/webp",
      [untyped]: "image/webp",
    });
    const other = a.cloud.clipUploader(a.cloud.backendClient()!, "00000000-0000-4000-8000-000000000000");
    await expect(other(new Blob([new Uint8Array([1])], { type: "image/png" }))).rejects.toThrow();
  });

  it("signs addresses for an hour and signs again only those older than 55 minutes", async () => {
    const client = a.cloud.backendClient()!;
    const upload = a.cloud.clipUploader(client, hostedId);
    const first = await upload(new Blob([new Uint8Array([7, 7, 7])], { type: "image/png" }));
    const second = await upload(new Blob([new Uint8Array([8, 8])], { type: "image/png" }));

    const start = await a.cloud.clipUrls(client, [first, `${hostedId}/missing.png`]);
    expect(Object.keys(start)).toEqual([first]);
    const served = await fetch(start[first]);
    expect(new Uint8Array(await served.arrayBuffer())).toEqual(new Uint8Array([7, 7, 7]));

    // only the clock the cache reads is moved; the network's timers run as they are
    vi.useFakeTimers({ toFake: ["Date"], now: Date.now() });
    vi.advanceTimersByTime(30 * 60_000);
    const later = await a.cloud.clipUrls(client, [first, second]);
    expect(later[first]).toBe(start[first]);
    expect(later[second]).toBeDefined();

    vi.advanceTimersByTime(25 * 60_000 + 1000);
    const renewed = await a.cloud.clipUrls(client, [first, second]);
    expect(renewed[first]).not.toBe(start[first]);
    expect(renewed[second]).toBe(later[second]);
    vi.useRealTimers();
  });
});
