// Production-music libraries, recognised by name, file prefix or web domain in
// any text; and the comparison key and placeholder test of music-document cells.
import { memoize } from "../../lexicon/cells";

export interface MusicLibrary {
  name: string;
  pattern: RegExp;
}

export const musicLibraries: readonly MusicLibrary[] = [
  { name: "Universal Production Music", pattern: /universal production music|\bupm_|universalproductionmusic\.com/i },
  { name: "APM Music", pattern: /\bapm music\b|associated production music|apmmusic\.com/i },
  { name: "Extreme Music", pattern: /\bextreme music\b|extrememusic\.com/i },
  { name: "Audio Network", pattern: /\baudio ?network\b/i },
  { name: "Warner Chappell Production Music", pattern: /warner chappell production music/i },
  { name: "BMG Production Music", pattern: /bmg production music|\bbmgpm_/i },
  { name: "FirstCom Music", pattern: /\bfirstcom\b/i },
  { name: "Megatrax", pattern: /\bmegatrax\b/i },
  { name: "West One Music", pattern: /\bwest one music\b/i },
  { name: "Musicbed", pattern: /\bmusicbed\b/i },
  { name: "Epidemic Sound", pattern: /\bepidemic sound\b/i },
  { name: "Artlist", pattern: /\bart-?list\b/i },
];

/** The first library of the table the text names. */
export function findMusicLibrary(text: string): string | undefined {
  return musicLibraries.find((l) => l.pattern.test(text))?.name;
}

/** Every library the text names, in table order. */
export function librariesIn(text: string): string[] {
  return musicLibraries.filter((l) => l.pattern.test(text)).map((l) => l.name);
}

function keyOfText(text: string): string {
  return text
    .replace(/\s+/g, " ")
    .toLowerCase()
    .replace(/\*/g, "")
    .replace(/[^a-z0-9%#]+/g, " ")
    .trim();
}

// Every tab is searched for music headers row by row, often over the same texts: short ones are keyed once.
const shortKey = memoize(keyOfText);

/** The comparison key of a music-document cell. */
export function musicKey(text: string): string {
  return text.length <= 200 ? shortKey(text) : keyOfText(text);
}

/** Square brackets, a zero percentage or only hyphens: a cell left to be filled in. */
export function isMusicPlaceholder(text: string): boolean {
  const t = text.trim();
  // Each form begins with its own character; most cells begin with none of them.
  const first = t.charAt(0);
  if (first !== "[" && first !== "0" && first !== "-") return false;
  return /^\[.*\]$/s.test(t) || /^0+(?:\.0+)?\s*%$/.test(t) || /^-+$/.test(t);
}

/** The trimmed cell, "" for a placeholder. */
export function musicCell(cell: unknown): string {
  const t = cell === null || cell === undefined ? "" : String(cell).trim();
  return isMusicPlaceholder(t) ? "" : t;
}
