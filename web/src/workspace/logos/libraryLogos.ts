// What the logo dialogs share: library logos stored in the picture store,
// thumbnails of library files, and the light backing behind dark pictures.
import { useEffect, useState } from "react";
import type { LogoFile } from "../../model/ending";
import type { LogoEntry } from "../../model/logoCatalogue";
import { storeImage } from "../../render/pictures";
import { libraryLogoFileName, logoLibraryBase, nativeLibraryFetch, type LibraryFetch } from "../../store/logoLibrary";

export const notStored = "The logo could not be stored.";

/** A library logo in the picture store, named after its entry; throws the user's message when storing fails. */
export async function storeLibraryLogo(entry: LogoEntry, bytes: Uint8Array): Promise<LogoFile & { id: string }> {
  const file = new File([bytes as BlobPart], libraryLogoFileName(entry.key), { type: "image/png" });
  const stored = await storeImage(file);
  if (!stored) throw new Error(notStored);
  return {
    id: stored.id,
    src: stored.src,
    imgWidth: stored.imgWidth,
    imgHeight: stored.imgHeight,
    name: `${entry.name} logo`,
    library: entry.key,
  };
}

const thumbs = new Map<string, Promise<string>>();

/** An object URL of a library file, fetched once per page. */
export function useLibraryThumb(url: string | null, get: LibraryFetch = nativeLibraryFetch): string {
  const [src, setSrc] = useState("");
  useEffect(() => {
    if (!url) return;
    let live = true;
    let pending = thumbs.get(url);
    if (!pending) {
      pending = get(url).then(async (a) =>
        a.ok ? URL.createObjectURL(new Blob([(await a.bytes()) as BlobPart], { type: "image/png" })) : "",
      );
      pending.then((u) => u === "" && thumbs.delete(url)).catch(() => thumbs.delete(url));
      thumbs.set(url, pending);
    }
    pending.then((u) => live && setSrc(u)).catch(() => undefined);
    return () => {
      live = false;
    };
  }, [url, get]);
  return url ? src : "";
}

/** Alpha-weighted mean Rec. 709 luma of RGBA pixels; a picture below 110 reads as dark. */
export function meanLuma(rgba: ArrayLike<number>): number {
  let sum = 0;
  let weight = 0;
  for (let i = 0; i + 3 < rgba.length; i += 4) {
    const a = rgba[i + 3] / 255;
    sum += a * (0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2]);
    weight += a;
  }
  return weight === 0 ? 255 : sum / weight;
}

export const darkLuma = 110;

/** Whether the picture at `url` is dark enough to need a light backing. */
export function useDarkPicture(url: string): boolean {
  const [dark, setDark] = useState(false);
  useEffect(() => {
    if (!url) return;
    let live = true;
    const img = new Image();
    img.onload = () => {
      const c = document.createElement("canvas");
      c.width = 32;
      c.height = 32;
      const ctx = c.getContext("2d");
      if (!ctx || !live) return;
      ctx.drawImage(img, 0, 0, 32, 32);
      setDark(meanLuma(ctx.getImageData(0, 0, 32, 32).data) < darkLuma);
    };
    img.src = url;
    return () => {
      live = false;
    };
  }, [url]);
  return dark;
}

let libraryBase: Promise<string> | null = null;

/** The logo library's address once the host has told it; empty when there is none. */
export function useLibraryBase(): string {
  const [base, setBase] = useState("");
  useEffect(() => {
    let live = true;
    libraryBase ??= logoLibraryBase();
    void libraryBase.then((b) => live && setBase(b));
    return () => {
      live = false;
    };
  }, []);
  return base;
}
