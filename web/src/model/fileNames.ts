// The one cleaning rule for a file name made from a production's name: nothing a
// file system or a shell would trip over, and short enough that every folder
// takes it with the suffixes the writers add (frame numbers, a hidden partial
// name, the extension).

/** Bytes of UTF-8 a cleaned name keeps at most; file systems take 255 for the whole name. */
export const maxNameBytes = 120;

const encoder = new TextEncoder();

/** The name cut to whole characters within the byte limit, without a space or dot left at its end. */
function cutToBytes(text: string, max: number): string {
  if (encoder.encode(text).length <= max) return text;
  let out = "";
  let bytes = 0;
  for (const ch of text) {
    const n = encoder.encode(ch).length;
    if (bytes + n > max) break;
    out += ch;
    bytes += n;
  }
  return out.replace(/[\s.]+$/, "");
}

/** A file name from a text, or the fallback when nothing usable is left. */
export function cleanFileName(text: string, fallback: string): string {
  const out = text
    .trim()
    .replace(/[/\\:*?"<>|]+/g, " ")
    .replace(/\p{Cc}+/gu, " ")
    .replace(/\s+/g, " ")
    .replace(/^\.+/, "")
    .trim();
  return cutToBytes(out, maxNameBytes) || fallback;
}
