// The web side of the picture store: pictures go to the native store by their
// digest and come back through "asset:" references; decoded bitmaps (treated
// variants too) share one small cache. Roll pictures resolve only from the
// store and from data URLs, so an imported or reviewed roll never makes the
// application fetch an address of its choosing.
import { newId, type Block, type LogoBlock, type Roll } from "../model";
import { invoke } from "../shell/invoke";
import {
  applyLogoTreatment,
  inkBounds,
  keyBackground,
  logoTreatment,
  parseTreatedKey,
  treatedImageKey,
} from "./logoTreatment";

export const assetPrefix = "asset:";
export const maxStoredSide = 4096;
export const bitmapCacheSize = 48;

export interface StoredPicture {
  id: string;
  src: string;
  imgWidth: number;
  imgHeight: number;
  name?: string;
}

const typeByExt: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  webp: "image/webp",
  gif: "image/gif",
};
const extByType: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/webp": "webp",
  "image/gif": "gif",
};

export function typeForName(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot >= 0 && typeByExt[name.slice(dot + 1).toLowerCase()]) || "application/octet-stream";
}

export function extForType(type: string): string | undefined {
  return extByType[type];
}

export interface StoragePlan {
  /** Redraw and encode (else the bytes are stored as they came). */
  reencode: boolean;
  ext: string;
  width: number;
  height: number;
  /** Encoder type when redrawn. */
  type?: "image/png" | "image/jpeg";
}

/**
 * How a decoded picture is stored: as it came when its type is known and it is
 * at most 4096 px on its longer side; else redrawn, as JPEG only when it was a
 * JPEG and as PNG otherwise, so a picture that can carry transparency keeps it.
 */
export function storagePlan(type: string, width: number, height: number): StoragePlan {
  const known = extForType(type);
  const scale = Math.min(1, maxStoredSide / Math.max(width, height, 1));
  if (known && scale >= 1) return { reencode: false, ext: known, width, height };
  const jpeg = type === "image/jpeg";
  return {
    reencode: true,
    ext: jpeg ? "jpg" : "png",
    type: jpeg ? "image/jpeg" : "image/png",
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}

// ------------------------------------------------------------ resolving

type Reader = (name: string) => Promise<Blob | null>;
let reader: Reader | null = null;

/** Makes "asset:" sources resolve through the native store. */
export function installAssetReader(call: typeof invoke = invoke): void {
  reader = async (name) => {
    try {
      const bytes = await call<ArrayBuffer>("asset_read", { name });
      return new Blob([bytes], { type: typeForName(name) });
    } catch {
      return null;
    }
  };
}

export function isPictureReference(src: string): boolean {
  return src.startsWith(assetPrefix);
}

/** The picture's bytes: from the store for a reference, decoded from a data URL, nothing for any other source. */
export async function resolvePicture(src: string): Promise<Blob | null> {
  if (isPictureReference(src)) return reader ? reader(src.slice(assetPrefix.length)) : null;
  if (src.startsWith("data:")) {
    try {
      return await (await fetch(src)).blob();
    } catch {
      return null;
    }
  }
  return null;
}

const objectUrls = new Map<string, Promise<string>>();

/** A URL a view can show: an object URL for a reference, a data URL as it is, "" for anything else. */
export function assetUrl(src: string): Promise<string> {
  if (src.startsWith("data:")) return Promise.resolve(src);
  if (!isPictureReference(src)) return Promise.resolve("");
  let url = objectUrls.get(src);
  if (!url) {
    url = resolvePicture(src).then((blob) => (blob ? URL.createObjectURL(blob) : ""));
    objectUrls.set(src, url);
  }
  return url;
}

// ------------------------------------------------------------ storing

async function putBytes(bytes: ArrayBuffer | Uint8Array, ext: string): Promise<string> {
  return invoke<string>("asset_put", bytes, { headers: { ext } });
}

async function encode(bitmap: ImageBitmap, plan: StoragePlan): Promise<Blob> {
  const canvas = new OffscreenCanvas(plan.width, plan.height);
  const ctx = canvas.getContext("2d")!;
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(bitmap, 0, 0, plan.width, plan.height);
  return canvas.convertToBlob(
    plan.type === "image/jpeg" ? { type: "image/jpeg", quality: 0.95 } : { type: "image/png" },
  );
}

/** Stores a picture file or blob; null when it is not a decodable picture or the store refuses it. */
export async function storeImage(blob: Blob): Promise<StoredPicture | null> {
  try {
    const bitmap = await createImageBitmap(blob);
    const plan = storagePlan(blob.type, bitmap.width, bitmap.height);
    const bytes = plan.reencode ? await encode(bitmap, plan) : blob;
    bitmap.close();
    const data = await bytes.arrayBuffer();
    const name = await putBytes(data, plan.ext);
    const stored = await createImageBitmap(new Blob([data], { type: typeForName(name) }));
    const picture: StoredPicture = {
      id: newId("l"),
      src: assetPrefix + name,
      imgWidth: stored.width,
      imgHeight: stored.height,
    };
    stored.close();
    if (typeof File !== "undefined" && blob instanceof File && blob.name) picture.name = blob.name;
    return picture;
  } catch {
    return null;
  }
}

export async function storeImages(files: readonly File[]): Promise<StoredPicture[]> {
  const stored = await Promise.all(
    files.map((f) => (f.type.startsWith("image/") ? storeImage(f) : Promise.resolve(null))),
  );
  return stored.filter((p): p is StoredPicture => p !== null);
}

/** Stores a data URL's bytes as they are; the reference, or null. */
async function storeDataUrl(src: string): Promise<string | null> {
  try {
    const blob = await (await fetch(src)).blob();
    const name = await putBytes(await blob.arrayBuffer(), extForType(blob.type) ?? "png");
    return assetPrefix + name;
  } catch {
    return null;
  }
}

async function referenceToDataUrl(src: string): Promise<string | null> {
  const blob = await resolvePicture(src);
  if (!blob) return null;
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let binary = "";
  for (let i = 0; i < bytes.length; i += 32768) binary += String.fromCharCode(...bytes.subarray(i, i + 32768));
  return `data:${blob.type};base64,${btoa(binary)}`;
}

// ------------------------------------------------------------ roll pictures

function pictureSources(roll: Pick<Roll, "blocks">): string[] {
  const out: string[] = [];
  for (const block of roll.blocks) {
    if (block.type === "logo") for (const l of (block as LogoBlock).logos ?? []) out.push(l.src);
    for (const p of block.pictures ?? []) out.push(p.src);
  }
  return out;
}

/**
 * The roll with each logo and pinned picture source passed through `change`
 * (all in parallel); null keeps a source. The same roll when nothing changed.
 */
export async function mapRollPictures<R extends Pick<Roll, "blocks">>(
  roll: R,
  change: (src: string) => Promise<string | null>,
): Promise<R> {
  const sources = [...new Set(pictureSources(roll))];
  const answers = await Promise.all(sources.map(async (s) => [s, await change(s).catch(() => null)] as const));
  const next = new Map(answers.filter(([s, a]) => a !== null && a !== s) as [string, string][]);
  if (next.size === 0) return roll;
  const swap = <T extends { src: string }>(item: T): T =>
    next.has(item.src) ? { ...item, src: next.get(item.src)! } : item;
  const blocks = roll.blocks.map((block) => {
    let b: Block = block;
    if (b.type === "logo" && (b as LogoBlock).logos?.some((l) => next.has(l.src))) {
      b = { ...(b as LogoBlock), logos: (b as LogoBlock).logos.map(swap) };
    }
    if (b.pictures?.some((p) => next.has(p.src))) b = { ...b, pictures: b.pictures.map(swap) };
    return b;
  });
  return { ...roll, blocks };
}

export function storeInlinePictures<R extends Pick<Roll, "blocks">>(roll: R): Promise<R> {
  return mapRollPictures(roll, async (src) => (src.startsWith("data:") ? storeDataUrl(src) : null));
}

export function inlineRollPictures<R extends Pick<Roll, "blocks">>(roll: R): Promise<R> {
  return mapRollPictures(roll, async (src) => (isPictureReference(src) ? referenceToDataUrl(src) : null));
}

export function rollAssetNames(roll: Pick<Roll, "blocks">): string[] {
  const names = pictureSources(roll)
    .filter(isPictureReference)
    .map((s) => s.slice(assetPrefix.length));
  return [...new Set(names)];
}

// ------------------------------------------------------------ bitmaps

/** Key → promise of a value, least recently used out first; failures are not kept. */
export function createBitmapCache<T>(decode: (key: string) => Promise<T | null>, limit = bitmapCacheSize) {
  const entries = new Map<string, Promise<T | null>>();
  return {
    get(key: string): Promise<T | null> {
      const hit = entries.get(key);
      if (hit) {
        entries.delete(key);
        entries.set(key, hit);
        return hit;
      }
      const p = decode(key).catch(() => null);
      entries.set(key, p);
      p.then((v) => {
        if (v === null && entries.get(key) === p) entries.delete(key);
      });
      while (entries.size > limit) entries.delete(entries.keys().next().value!);
      return p;
    },
    keys: () => [...entries.keys()],
  };
}

function pixelsOf(bitmap: ImageBitmap): {
  canvas: OffscreenCanvas;
  ctx: OffscreenCanvasRenderingContext2D;
  data: ImageData;
} {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
  ctx.drawImage(bitmap, 0, 0);
  return { canvas, ctx, data: ctx.getImageData(0, 0, bitmap.width, bitmap.height) };
}

const bitmaps = createBitmapCache<ImageBitmap>(async (key) => {
  const treated = parseTreatedKey(key);
  if (treated) {
    const base = await decodePicture(treated.src);
    if (!base) return null;
    if (typeof OffscreenCanvas === "undefined") return base;
    const { canvas, ctx, data } = pixelsOf(base);
    applyLogoTreatment(data.data, data.width, data.height, treated.treatment);
    ctx.putImageData(data, 0, 0);
    return createImageBitmap(canvas);
  }
  const blob = await resolvePicture(key);
  return blob ? createImageBitmap(blob) : null;
});

export function decodePicture(key: string): Promise<ImageBitmap | null> {
  return bitmaps.get(key);
}

/** Every image key the roll draws: treated logo keys, then pinned pictures as they are. */
export function rollImageKeys(roll: Pick<Roll, "blocks" | "styles">): string[] {
  const keys: string[] = [];
  for (const block of roll.blocks) {
    if (block.type === "logo") {
      const t = logoTreatment(block as LogoBlock, roll.styles);
      for (const l of (block as LogoBlock).logos ?? []) keys.push(treatedImageKey(l.src, t));
    }
    for (const p of block.pictures ?? []) keys.push(p.src);
  }
  return [...new Set(keys)];
}

export async function loadRollImages(roll: Pick<Roll, "blocks" | "styles">): Promise<Map<string, ImageBitmap>> {
  const keys = rollImageKeys(roll);
  const decoded = await Promise.all(keys.map(async (k) => [k, await decodePicture(k)] as const));
  return new Map(decoded.filter((e): e is readonly [string, ImageBitmap] => e[1] !== null));
}

/** The picture's visible ink once its background is keyed, as fractions of its size. */
export async function measureInk(src: string): Promise<[number, number, number, number] | null> {
  if (typeof OffscreenCanvas === "undefined") return null;
  const bitmap = await decodePicture(src);
  if (!bitmap) return null;
  const { data } = pixelsOf(bitmap);
  keyBackground(data.data, data.width, data.height);
  return inkBounds(data.data, data.width, data.height);
}
