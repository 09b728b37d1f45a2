// What kind of file the user offered, by its first bytes and then its name,
// and the fingerprint its read is cached under.
import { isAudioFile } from "./music/audioTags";
import type { FileKind } from "./intakeTypes";

/** The extensions the open dialog offers, in its order. */
export const intakeExtensions: readonly string[] = [
  "pdf",
  "xlsx",
  "xls",
  "csv",
  "tsv",
  "txt",
  "numbers",
  "jpg",
  "jpeg",
  "png",
  "heic",
  "wav",
  "mp3",
  "aif",
  "aiff",
  "m4a",
];

function begins(bytes: Uint8Array, signature: readonly number[]): boolean {
  return bytes.length >= signature.length && signature.every((b, i) => bytes[i] === b);
}

function extensionOf(name: string): string {
  const lower = name.toLowerCase();
  const dot = lower.lastIndexOf(".");
  return dot < 0 ? "" : lower.slice(dot + 1);
}

const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

export function fileKind(name: string, bytes: Uint8Array): FileKind {
  const ext = extensionOf(name);
  if (begins(bytes, [0x25, 0x50, 0x44, 0x46])) return "pdf";
  if (begins(bytes, [0xd0, 0xcf, 0x11, 0xe0])) return "xls";
  if (ext === "numbers") return "numbers";
  if (begins(bytes, [0x50, 0x4b])) return ext === "docx" ? "docx" : "xlsx";
  if (isAudioFile(name, bytes)) return "audio";
  if (
    begins(bytes, [0xff, 0xd8, 0xff]) ||
    begins(bytes, pngSignature) ||
    ["heic", "jpg", "jpeg", "png"].includes(ext)
  ) {
    return "image";
  }
  if (ext === "csv" || ext === "tsv" || ext === "txt") return "csv";
  return "unknown";
}

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>));
  let hex = "";
  for (const b of digest) hex += b.toString(16).padStart(2, "0");
  return hex;
}
