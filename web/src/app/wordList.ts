// The spell checker's system word list: the first of the dictionary files
// that reads, as UTF-8 text (bad bytes become replacement characters).

export const wordListPaths = ["/usr/share/dict/words", "/usr/share/dict/web2"];

export function systemWordListLoader(readFile: (path: string) => Promise<Uint8Array>) {
  return async (): Promise<string | null> => {
    for (const path of wordListPaths) {
      try {
        return new TextDecoder("utf-8").decode(await readFile(path));
      } catch {
        // Not there or not readable: the next one.
      }
    }
    return null;
  };
}
