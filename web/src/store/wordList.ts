// The system word list for spell checking, read through the native file read:
// the first of the usual dictionary paths that can be read, as UTF-8 text.
import { nativeBridge } from "../shell/nativeBridge";

export const systemWordListPaths = ["/usr/share/dict/words", "/usr/share/dict/web2"];

export async function readSystemWordList(
  read: (path: string) => Promise<Uint8Array> = nativeBridge.readFile,
): Promise<string | null> {
  for (const path of systemWordListPaths) {
    try {
      return new TextDecoder("utf-8").decode(await read(path));
    } catch {
      // Not there or not readable: try the next one.
    }
  }
  return null;
}
