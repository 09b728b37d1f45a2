// Spelling in the outline: the word set loaded once for the editor and handed
// down through a context, and the mark beside a role that holds a word the
// dictionary lacks, with the first correction one press away.
import { createContext, useContext, useMemo } from "react";
import { isMisspelt, spellSuggestions, type WordSet } from "../../lexicon/spell";
export { useWordSet } from "../../ui/useWordSet";

const wordRun = /\p{L}[\p{L}'’.-]*/gu;

export const WordSetContext = createContext<WordSet | null>(null);


/** The first word of a text the dictionary rejects, with its best correction. */
export function firstMisspelling(words: WordSet | null, text: string): { word: string; suggestion: string | null } | null {
  if (!words) return null;
  for (const m of text.matchAll(wordRun)) {
    if (isMisspelt(words, m[0])) return { word: m[0], suggestion: spellSuggestions(words, m[0], 1)[0] ?? null };
  }
  return null;
}

/** The text with the first occurrence of a word replaced. */
export function replaceWord(text: string, word: string, by: string): string {
  const at = text.indexOf(word);
  return at < 0 ? text : text.slice(0, at) + by + text.slice(at + word.length);
}

export function SpellMark({ text, onFix }: { text: string; onFix: (next: string) => void }) {
  const words = useContext(WordSetContext);
  const found = useMemo(() => firstMisspelling(words, text), [words, text]);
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
      className="spell-mark spell-fix"
      title={`Not in the dictionary: ${word}. Write ${suggestion} instead.`}
      onClick={() => onFix(replaceWord(text, word, suggestion))}
    >
      {suggestion}?
    </button>
  );
}
