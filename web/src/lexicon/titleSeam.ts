// The one question the cell scores ask of the title lexicon: is this text a
// known crew title (exactly, or in a derived form such as Additional Grip)?
import { lookupTitle } from "./titles";

export function isLexiconTitle(text: string): boolean {
  return lookupTitle(text) !== null;
}
