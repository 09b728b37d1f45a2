// The one object through which the interface sends bytes, files and renders to
// the native host: positional arguments become the catalogue's argument objects
// and raw bodies, raw answers become byte arrays. Failures pass through as the
// host's text, unchanged.
import { invoke } from "./invoke";

/** One more H.264 output of a render's frames, scaled down, under its own name in the same folder. */
export interface ScaledCopy {
  basename: string;
  width: number;
  height: number;
}

export interface Begun {
  session: number;
  paths: string[];
}

export interface FontFaceData {
  weight: number;
  italic: boolean;
  b64: string;
}

export interface TextItem {
  str: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PageText {
  width: number;
  height: number;
  items: TextItem[];
}

const SLICE = 32768;

// The channel carries several requests at once far faster than one, so a large
// frame goes as up to `maxFrameSlices` slices of at least `frameSliceBytes`,
// sent together; the host puts them back in place. Slice k of n starts at
// k × ceil(length / n), as the host reckons it.
export const frameSliceBytes = 1024 * 1024;
export const maxFrameSlices = 8;

export function frameSliceCount(length: number): number {
  return Math.max(1, Math.min(maxFrameSlices, Math.floor(length / frameSliceBytes)));
}

async function writeFrame(session: number, index: number, bytes: Uint8Array | Uint8ClampedArray): Promise<null> {
  const headers = { index: String(index), session: String(session) };
  const n = frameSliceCount(bytes.length);
  if (n === 1) return invoke<null>("write_frame", bytes, { headers });
  const step = Math.ceil(bytes.length / n);
  const sent = await Promise.allSettled(
    Array.from({ length: n }, (_, k) =>
      invoke<null>("write_frame", bytes.subarray(k * step, Math.min(bytes.length, (k + 1) * step)), {
        headers: { ...headers, slice: String(k), slices: String(n) },
      }),
    ),
  );
  // Every slice has settled before the write does, so nothing is left in flight.
  const failed = sent.find((r) => r.status === "rejected");
  if (failed) throw (failed as PromiseRejectedResult).reason;
  return null;
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += SLICE) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + SLICE) as unknown as number[]);
  }
  return btoa(binary);
}

export function base64ToBytes(b64: string): Uint8Array {
  const binary = atob(b64);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

export const nativeBridge = {
  ensureFfmpeg: () => invoke<string>("ensure_ffmpeg"),
  ffmpegReady: () => invoke<boolean>("ffmpeg_ready"),
  cancelFfmpegDownload: () => invoke<null>("cancel_ffmpeg_download"),
  outputDir: () => invoke<string>("output_dir"),
  beginExport: (
    outDir: string,
    basename: string,
    width: number,
    height: number,
    fpsNum: number,
    fpsDen: number,
    formats: string[],
    timecode: string | null = null,
    frames: number | null = null,
    scaled: readonly ScaledCopy[] = [],
  ) =>
    invoke<Begun>("begin_export", {
      outDir,
      basename,
      width,
      height,
      fpsNum,
      fpsDen,
      formats,
      timecode,
      frames,
      ...(scaled.length > 0 ? { scaled } : {}),
    }),
  existingExports: (outDir: string, basenames: string[], format: string) =>
    invoke<string[]>("existing_exports", { outDir, basenames, format }),
  writeFrame,
  finishExport: (session: number) => invoke<string[]>("finish_export", { session }),
  abortExport: (session: number) => invoke<null>("abort_export", { session }),
  writeBytes: (path: string, bytes: Uint8Array) => invoke<null>("write_file", { path, b64: bytesToBase64(bytes) }),
  readFile: async (path: string) => new Uint8Array(await invoke<ArrayBuffer>("read_file", { path })),
  findNamedFiles: (name: string) => invoke<string[]>("find_named_files", { name }),
  listFonts: () => invoke<string[]>("list_fonts"),
  loadFontFamily: (family: string) => invoke<FontFaceData[]>("load_font_family", { family }),
  numbersBytesToXlsx: (bytes: Uint8Array) => invoke<string>("numbers_bytes_to_xlsx", { b64: bytesToBase64(bytes) }),
  recognizeText: (bytes: Uint8Array, pdf: boolean) =>
    invoke<PageText[]>("recognize_text", { b64: bytesToBase64(bytes), pdf }),
};

export type NativeBridge = typeof nativeBridge;
