// The spell checker's word set for a component: none until it has loaded
// (once per run, shared by every caller), then the set, or none for good when
// the machine has no usable word list.
import { useEffect, useState } from "react";
import { loadWordSet, type WordSet } from "../lexicon/spell";

export function useWordSet(): WordSet | null {
  const [words, setWords] = useState<WordSet | null>(null);
  useEffect(() => {
    let live = true;
    void loadWordSet().then((w) => live && setWords(w));
    return () => {
      live = false;
    };
  }, []);
  return words;
}
