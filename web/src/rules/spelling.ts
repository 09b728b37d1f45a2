// Roles the dictionary does not know, as findings: a misspelt title prints in
// the master as typed, so it is checked before export like any other title,
// with the correction and "keep it as written" as its answers.

import { firstMisspelling, replaceWord, type WordSet } from "../lexicon/spell";
import { clipText } from "../model/labels";
import type { Block, PairsBlock, Roll } from "../model/roll";
import type { Finding } from "./finding";
import { isBlank } from "./text";

// Each block's findings, kept while the block, the word set and the kept titles
// stay the same objects: a keystroke checks the roles of one block, not the roll's.
const checked = new WeakMap<Block, { words: WordSet; titlesKept: Roll["titlesKept"]; found: Finding[] }>();

/** One finding per role with a word the dictionary lacks; none without a word list. */
export function spellingFindings(roll: Roll, words: WordSet | null): Finding[] {
  if (!words) return [];
  const out: Finding[] = [];
  for (const block of roll.blocks) {
    if (block.type !== "pairs") continue;
    let had = checked.get(block);
    if (!had || had.words !== words || had.titlesKept !== roll.titlesKept) {
      had = { words, titlesKept: roll.titlesKept, found: blockSpelling(block, words, roll.titlesKept ?? {}) };
      checked.set(block, had);
    }
    for (const f of had.found) out.push(f);
  }
  return out;
}

function blockSpelling(block: PairsBlock, words: WordSet, kept: Record<string, string>): Finding[] {
  const out: Finding[] = [];
  for (const row of block.rows) {
    const role = row.role ?? "";
    if (isBlank(role) || kept[row.id] === role) continue;
    const found = firstMisspelling(words, role);
    if (!found) continue;
    const word = clipText(found.word);
    out.push({
      rule: "role-spelling",
      severity: "warning",
      message: found.suggestion
        ? `“${word}” is not in the dictionary and will print as typed.`
        : `“${word}” is not in the dictionary, and nothing close to it is.`,
      ask: found.suggestion ? `Did you mean “${found.suggestion}”?` : `Is “${word}” spelt right?`,
      blockId: block.id,
      rowId: row.id,
      ...(found.suggestion ? { fix: { role: replaceWord(role, found.word, found.suggestion) } } : {}),
      keep: { role, standard: role, forRoll: false },
    });
  }
  return out;
}
