// The one question the cell scores ask of the title lexicon: is this text a
// known crew title? Answers no until the lexicon is joined here.
export function isLexiconTitle(text: string): boolean {
  void text;
  return false;
}
