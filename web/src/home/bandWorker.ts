// The featured band's worker: reads the production, lays out its timeline and
// draws its frame at full size through the same functions the page uses, then
// hands the page a copy already fitted to the band, so the page only shows it.
// The laid-out roll of the frame shown stays here to draw it again when the
// band resizes; the full-size frame does not.
import { setMeasureContext, forgetMeasuredWidths, type MeasureContext } from "../layout/measure";
import { buildTimeline } from "../layout/timeline";
import { rollFallbackFamily } from "../model/styles";
import { ensureFonts, rollFontFamilies, type FaceSource } from "../render/fonts";
import { installAssetReader, loadRollImages } from "../render/pictures";
import { pixelsOf } from "../render/pixels";
import type { Bitmap } from "../render/resample";
import { defaultProductionDeps, productionStore } from "../store/productions";
import type { Roll } from "../model/roll";
import {
  drawPrepared,
  fitFrame,
  offscreenSurface,
  preparePreviewFrame,
  PreviewCancelled,
  type BandPreviewDeps,
  type PreparedFrame,
} from "./bandPreview";
import type { BandReply, BandRequest, RelayAnswer, RelayAsk } from "./bandWire";

interface WorkerScope {
  fonts?: FontFaceSet;
  fetch: typeof fetch;
  postMessage(reply: BandReply, transfer?: Transferable[]): void;
  onmessage: ((e: MessageEvent<BandRequest>) => void) | null;
}

const scope = self as unknown as WorkerScope;

// The host's commands go through the page (see bandWire); every other fetch is this worker's own.
const relays = new Map<number, { resolve: (r: Response) => void; reject: (e: unknown) => void }>();
let relayed = 0;
const fetchHere = scope.fetch.bind(scope);
scope.fetch = (input, init) => {
  if (typeof input !== "string" || !input.startsWith("/ipc/")) return fetchHere(input, init);
  const relay = relayed++;
  const ask: RelayAsk = {
    relay,
    path: input,
    method: init?.method ?? "GET",
    headers: (init?.headers ?? {}) as Record<string, string>,
    body: (init?.body ?? null) as RelayAsk["body"],
  };
  return new Promise<Response>((resolve, reject) => {
    relays.set(relay, { resolve, reject });
    scope.postMessage(ask);
  });
};

function relayedAnswer(a: RelayAnswer): void {
  const waiting = relays.get(a.relay);
  relays.delete(a.relay);
  if (!waiting) return;
  if ("error" in a) waiting.reject(new TypeError(a.error));
  else
    waiting.resolve(
      new Response(a.body, { status: a.status, statusText: a.statusText, headers: { "Content-Type": a.type } }),
    );
}

if (typeof OffscreenCanvas !== "undefined") {
  setMeasureContext(new OffscreenCanvas(8, 8).getContext("2d") as unknown as MeasureContext);
}
installAssetReader();

// Faces of the page's style sheets, made here once each, for the families a roll draws with.
const offered = new Map<string, FaceSource[]>();
const made = new Map<FaceSource, Promise<void>>();
function offer(faces: readonly FaceSource[]): void {
  for (const f of faces) offered.set(f.family, [...(offered.get(f.family) ?? []), f]);
}

/** Makes the families' faces; answers whether any was new. */
async function makeFaces(families: Iterable<string>): Promise<boolean> {
  const fonts = scope.fonts;
  if (!fonts || typeof FontFace === "undefined") return false;
  const wanted = [...families].flatMap((family) => offered.get(family) ?? []);
  const fresh = wanted.filter((f) => !made.has(f));
  for (const f of fresh) {
    made.set(
      f,
      (async () => {
        const face = new FontFace(f.family, f.source as string | Uint8Array<ArrayBuffer>, f.descriptors);
        await face.load();
        fonts.add(face);
      })().catch(() => {}),
    );
  }
  await Promise.all(wanted.map((f) => made.get(f)));
  return fresh.length > 0;
}

async function loadFaces(roll: Roll): Promise<void> {
  if (await makeFaces([...rollFontFamilies(roll), rollFallbackFamily])) forgetMeasuredWidths();
  // Installed families, and those the host has bytes of, as the page loads them.
  await ensureFonts(rollFontFamilies(roll));
  await scope.fonts?.ready;
}

// Pictures inline in the file are drawn from their data; the page stores them when it opens the production.
const store = productionStore({ ...defaultProductionDeps, storeInlinePictures: async (roll) => roll });

const deps: BandPreviewDeps = {
  read: store.readProduction,
  loadFonts: loadFaces,
  timeline: (roll) => buildTimeline(roll),
  pictures: loadRollImages,
  surface: offscreenSurface,
};

let latest = -1;
// What the frame shown was drawn from; the full-size frame itself is let go once fitted.
let shown: { seq: number; prepared: PreparedFrame } | null = null;

async function fitted(seq: number, prepared: PreparedFrame, width: number, height: number): Promise<void> {
  const frame = drawPrepared(deps, prepared);
  const { image, box } = fitFrame(frame, width, height);
  const pixels = pixelsOf(image as Bitmap);
  scope.postMessage({ seq, frame: pixels, box }, [pixels.bytes.buffer]);
  // An off-screen canvas of no size holds no pixels, whenever it is collected.
  (frame as OffscreenCanvas).width = 0;
}

async function answer(request: Exclude<BandRequest, RelayAnswer | { kind: "faces" }>): Promise<void> {
  const { seq } = request;
  try {
    if (request.kind === "fit") {
      if (shown?.seq !== request.of) throw new Error("band preview: that frame is gone");
      await fitted(seq, shown.prepared, request.width, request.height);
      return;
    }
    latest = seq;
    offer(request.faces);
    const prepared = await preparePreviewFrame(
      deps,
      request.id,
      () => latest !== seq,
      (timing) => scope.postMessage({ seq, timing }),
    );
    shown = { seq, prepared };
    await fitted(seq, prepared, request.width, request.height);
  } catch (e) {
    if (e instanceof PreviewCancelled) return;
    scope.postMessage({ seq, error: e instanceof Error ? e.message : String(e) });
  }
}

scope.onmessage = (e) => {
  const request = e.data;
  if (request.kind === "relayed") relayedAnswer(request);
  else if (request.kind === "faces") {
    // Every roll may fall back to the shipped family: its faces load before any roll is asked for.
    offer(request.faces);
    void makeFaces([rollFallbackFamily]).then((fresh) => fresh && forgetMeasuredWidths());
  } else void answer(request);
};
