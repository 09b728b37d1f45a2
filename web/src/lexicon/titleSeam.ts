// The one question the cell scores ask of the title lexicon: is this text a
// known crew title (exactly, or in a derived form such as Additional Grip)?
import { lookupTitle } from "./titles";

export function isLexiconTitle(text: string): boolean {
  // E-mail addresses, phone numbers and long texts are never titles; keeping them
  // out also keeps the lexicon's own memory for the texts that can be.
  if (text.length > 80 || text.includes("@") || /\d{3}/.test(text)) return false;
  return lookupTitle(text) !== null;
}
