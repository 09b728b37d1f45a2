// Writing credits as the Guild reads them: the form of a label, source-material
// credits, writing texts, the writing credits of a roll with their units and
// separators, and whether a roll is television.

import type { Block, Roll } from "../model/roll";
import { blockTexts, collapse, isBlank, isMusicBlock, nonBlank, perBlock, perText, words } from "./text";

export const writingForms: readonly string[] = [
  "written by",
  "screenplay by",
  "story by",
  "screen story by",
  "teleplay by",
  "television story by",
  "adaptation by",
  "narration written by",
  "based on characters created by",
  "additional literary material",
];

export interface WritingForm {
  /** A writing label at all. */
  writing: boolean;
  /** One of the ten forms, or null for a writing label the Guild has no form for. */
  form: string | null;
}

const none: WritingForm = { writing: false, form: null };
const musicWords = words("music|score|songs?|lyrics?|theme|performed|conducted|arranged|sung|remixed");
const writingWords = words("screenplay|story|teleplay|written|adaptation|narration|scenario");

function norm(label: string): string {
  return collapse(label).toLowerCase();
}

const quoted = /[“"][^”"]{0,160}[”"]/g;
const sourceStart =
  /\bbased (?:on|upon)\b|\bfrom (?:a|an|the) (?:novel|play|story|book|series|screenplay|article|comic|graphic novel)\b/i;
const notSource = /characters created by|\b(?:a|the) (?:true|real) (?:story|events)\b|\bactual events\b/i;

/** Credits source material: based on …, from the novel … by. */
export const isSourceCredit = perText(sourceCredit);

function sourceCredit(text: string): boolean {
  const t = collapse(text);
  if (notSource.test(t)) return false;
  const m = sourceStart.exec(t);
  if (!m) return false;
  const rest = t.slice(m.index + m[0].length).replace(quoted, "Q");
  return /^[^.!?“"]{0,80}?(?<![\p{L}\p{N}_])by(?![\p{L}\p{N}_])/iu.test(rest);
}

export const writingForm = perText(formOf);

function formOf(label: string): WritingForm {
  const l = norm(label);
  if (l === "additional literary material" || l === "based on characters created by") return { writing: true, form: l };
  if (musicWords.test(l)) return none;
  if (isSourceCredit(l) || /^and (?:a|an|the)\b/.test(l)) return none;
  if (/^written for the screen (?:and|&) directed by$/.test(l)) return { writing: true, form: "screenplay by" };
  if (/^written,? (?:and|&) directed by$/.test(l)) return { writing: true, form: "written by" };
  if (writingWords.test(l) && /(?<![\p{L}\p{N}_])by$/u.test(l)) {
    return { writing: true, form: writingForms.includes(l) ? l : null };
  }
  return none;
}

const writingMusic = words("music|score|songs?|lyrics?|theme");
const writingPhrase = /written by|screenplay by|story by|teleplay by/i;
const writingWholeText = /^(?:writers?|screenwriters?|screenplay|story|teleplay)$/i;

export const isWritingText = perText(writingText);

function writingText(text: string): boolean {
  if (writingMusic.test(text)) return false;
  return writingPhrase.test(text) || writingWholeText.test(collapse(text)) || writingForm(text).writing;
}

export interface WritingCredit {
  form: string | null;
  label: string;
  names: string[];
  units: string[][];
  separator: "and" | "&" | null;
  blockId: string;
  rowId?: string;
}

const andWord = words("and");

function separatorOf(text: string): "and" | "&" | null {
  if (andWord.test(text)) return "and";
  if (text.includes("&")) return "&";
  return null;
}

function creditOf(
  form: WritingForm,
  label: string,
  text: string,
  separator: WritingCredit["separator"],
  blockId: string,
  rowId?: string,
): WritingCredit {
  const names = text
    .split(/,|&|(?<![\p{L}\p{N}_])and(?![\p{L}\p{N}_])/iu)
    .map((s) => s.trim())
    .filter((s) => s !== "");
  const units = text
    .split(/,|;|(?<![\p{L}\p{N}_])and(?![\p{L}\p{N}_])/iu)
    .map((u) =>
      u
        .split("&")
        .map((s) => s.trim())
        .filter((s) => s !== ""),
    )
    .filter((u) => u.length > 0);
  const credit: WritingCredit = { form: form.form, label: label.trim(), names, units, separator, blockId };
  if (rowId !== undefined) credit.rowId = rowId;
  return credit;
}

/** A card's lines as one text: "&" and "and" lines join with a blank, others with ", ". */
function joinLines(lines: readonly string[]): string {
  let out = "";
  let prev = "";
  for (const line of lines.map((l) => l.trim())) {
    if (out === "") out = line;
    else if (/^(?:&|and\b)/i.test(line) || /(?:&|\band)$/i.test(prev)) out += ` ${line}`;
    else out += `, ${line}`;
    prev = line;
  }
  return out;
}

const creditsOfBlock = perBlock((block: Block): WritingCredit[] => {
  if (isMusicBlock(block)) return [];
  if (block.type === "card") {
    const form = writingForm(block.label);
    if (!form.writing) return [];
    const lines = nonBlank(block.lines);
    const sepLine = lines.find((l) => separatorOf(l) !== null);
    return [creditOf(form, block.label, joinLines(lines), sepLine ? separatorOf(sepLine) : null, block.id)];
  }
  if (block.type !== "pairs") return [];
  const out: WritingCredit[] = [];
  for (const row of block.rows) {
    if (isBlank(row.role)) continue;
    const form = writingForm(row.role);
    if (!form.writing) continue;
    out.push(creditOf(form, row.role, row.name ?? "", separatorOf(row.name ?? ""), block.id, row.id));
  }
  return out;
});

export function writingCredits(blocks: readonly Block[]): WritingCredit[] {
  return blocks.flatMap(creditsOfBlock);
}

const createdBy = /^(?:series )?created by$/i;

/** A block with a text that is "Created by" or "Series created by". */
export const hasCreatedBy = perBlock((block: Block) => blockTexts(block).some((t) => createdBy.test(collapse(t))));

const television = new WeakMap<readonly Block[], boolean>();

export function isTelevisionRoll(roll: Pick<Roll, "blocks">): boolean {
  let tv = television.get(roll.blocks);
  if (tv === undefined) {
    tv = televisionBlocks(roll.blocks);
    television.set(roll.blocks, tv);
  }
  return tv;
}

function televisionBlocks(blocks: readonly Block[]): boolean {
  const roll = { blocks };
  if (writingCredits(roll.blocks).some((c) => c.form === "teleplay by" || c.form === "television story by"))
    return true;
  return roll.blocks.some((b) => !isMusicBlock(b) && hasCreatedBy(b));
}
