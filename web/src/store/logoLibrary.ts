// The logo library: ready logo files in the hosted backend's public bucket,
// listed by a manifest. The native host fetches them (the web view may not
// reach outside hosts itself); a manifest load is shared while it runs and
// kept only when it succeeded, so a failed one is tried again next time.
import { invoke } from "../shell/invoke";

export interface ManifestLogo {
  file: string;
  w: number;
  h: number;
  ink: "light" | "dark";
}

export type LogoManifest = Record<string, ManifestLogo>;

/** GET of one address; resolves with the answer's status and bytes. */
export type LibraryFetch = (url: string) => Promise<{ ok: boolean; bytes: () => Promise<Uint8Array> }>;

export const notInLibrary = "That logo is not in the library right now.";
export const notDownloaded = "The logo could not be downloaded. Check the connection and try again.";

const manifestFile = /^[a-z0-9-]+\/[0-9a-f]{12}\.png$/;

export function isLibraryFile(file: unknown): file is string {
  return typeof file === "string" && manifestFile.test(file);
}

export function parseLogoManifest(json: unknown): LogoManifest {
  const logos = (json as { logos?: unknown } | null)?.logos;
  const out: LogoManifest = {};
  if (!logos || typeof logos !== "object" || Array.isArray(logos)) return out;
  for (const [key, raw] of Object.entries(logos as Record<string, unknown>)) {
    const e = raw as Partial<Record<keyof ManifestLogo, unknown>> | null;
    if (!e || !isLibraryFile(e.file) || typeof e.w !== "number" || typeof e.h !== "number") continue;
    out[key] = { file: e.file, w: e.w, h: e.h, ink: e.ink === "light" ? "light" : "dark" };
  }
  return out;
}

/** The native host's fetch, limited there to its own library address. */
export const nativeLibraryFetch: LibraryFetch = async (url) => {
  try {
    const body = await invoke<ArrayBuffer>("logo_library_fetch", { url });
    return { ok: true, bytes: async () => new Uint8Array(body) };
  } catch {
    return { ok: false, bytes: async () => new Uint8Array() };
  }
};

/** The library's address, or "" when this build has none. */
export async function logoLibraryBase(): Promise<string> {
  try {
    return await invoke<string>("logo_library_base");
  } catch {
    return "";
  }
}

const manifests = new Map<string, Promise<LogoManifest>>();

export function forgetLogoManifests(): void {
  manifests.clear();
}

export function loadLogoManifest(base: string, get: LibraryFetch = nativeLibraryFetch): Promise<LogoManifest> {
  const known = manifests.get(base);
  if (known) return known;
  const pending = (async () => {
    const answer = await get(`${base}manifest.json`);
    if (!answer.ok) throw new Error("not ok");
    return parseLogoManifest(JSON.parse(new TextDecoder().decode(await answer.bytes())));
  })().catch(() => {
    // Only a good answer is kept: the next opening asks again.
    if (manifests.get(base) === pending) manifests.delete(base);
    return {} as LogoManifest;
  });
  manifests.set(base, pending);
  return pending;
}

export async function downloadLibraryLogo(
  base: string,
  key: string,
  get: LibraryFetch = nativeLibraryFetch,
): Promise<Uint8Array> {
  const entry = (await loadLogoManifest(base, get))[key];
  if (!entry) throw new Error(notInLibrary);
  let answer: Awaited<ReturnType<LibraryFetch>>;
  try {
    answer = await get(base + entry.file);
  } catch {
    throw new Error(notDownloaded);
  }
  if (!answer.ok) throw new Error(notDownloaded);
  return answer.bytes();
}

/** A library logo's file name in the picture store: its key with other characters made "-". */
export function libraryLogoFileName(key: string): string {
  return `${key.replace(/[^A-Za-z0-9]/g, "-")}.png`;
}
