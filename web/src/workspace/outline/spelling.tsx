// Spelling in the outline: the word set loaded once for the editor and handed
// down through a context, and the mark beside a role that holds a word the
// dictionary lacks, with the first correction one press away.
import { createContext, useContext, useMemo } from "react";
import { firstMisspelling, replaceWord, type WordSet } from "../../lexicon/spell";
export { firstMisspelling, replaceWord };
export { useWordSet } from "../../ui/useWordSet";

export const WordSetContext = createContext<WordSet | null>(null);

/** The key that takes the role's spelling suggestion from the field itself. */
export const spellFixKey = { key: "Enter", altKey: true, label: "Alt+Enter" };

export function useMisspelling(text: string): { word: string; suggestion: string | null } | null {
  const words = useContext(WordSetContext);
  return useMemo(() => firstMisspelling(words, text), [words, text]);
}

/** The suggestion chip; out of the Tab order, so that Tab from the role goes on to the name. */
export function SpellMark({
  text,
  found,
  onFix,
}: {
  text: string;
  found: { word: string; suggestion: string | null } | null;
  onFix: (next: string) => void;
}) {
  if (!found) return null;
  const { word, suggestion } = found;
  if (!suggestion) {
    return (
      <span className="spell-mark" title={`Not in the dictionary: ${word}. No suggestions`}>
        ?
      </span>
    );
  }
  return (
    <button
      type="button"
      tabIndex={-1}
      className="spell-mark spell-fix"
      title={`Not in the dictionary: ${word}. Write ${suggestion} instead (${spellFixKey.label} in the field).`}
      onClick={() => onFix(replaceWord(text, word, suggestion))}
    >
      {suggestion}?
    </button>
  );
}
