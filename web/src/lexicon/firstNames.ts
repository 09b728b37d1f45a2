// Common first names: a known first name makes a cell far more likely to be a
// person, and two different known first names make two spellings less likely
// to be one person.
import { firstNamesText } from "./firstNames.data";

export const firstNames: ReadonlySet<string> = new Set(firstNamesText.split(" "));

/** Whether a word is a known first name, in any case, dots and apostrophes ignored. */
export function isFirstName(word: string): boolean {
  return firstNames.has(word.toLowerCase().replace(/[.'\u2019]/g, ""));
}
