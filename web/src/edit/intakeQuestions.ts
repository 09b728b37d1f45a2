// Answers to the questions intake left open: each answer changes the person's
// row (removed, retitled, renamed or split in two) and is remembered as settled.

import { standardTitle } from "../lexicon/titles";
import { questionKey, type IntakeAnswer } from "../model/nameKeys";
import type { AskedQuestion, IntakeRecord, PlacedEntry } from "../model/sources";
import { newId } from "../model/ids";
import { keepNames } from "./blockActions";
import type { Block, NameRow, PairRow, Roll } from "../model/roll";

type CreditRow = PairRow | NameRow;

interface RowAt {
  blockIndex: number;
  rowIndex: number;
  row: CreditRow;
}

function findCreditRow(blocks: readonly Block[], rowId: string): RowAt | undefined {
  for (let b = 0; b < blocks.length; b++) {
    const block = blocks[b];
    if (block.type !== "pairs" && block.type !== "names") continue;
    const r = (block.rows as CreditRow[]).findIndex((row) => row.id === rowId);
    if (r >= 0) return { blockIndex: b, rowIndex: r, row: block.rows[r] };
  }
  return undefined;
}

/** The row of the first placement of the person that still stands in a pairs or names block. */
function personRow(blocks: readonly Block[], placed: readonly PlacedEntry[], personId: string) {
  for (const entry of placed) {
    if (entry.personId !== personId) continue;
    const at = findCreditRow(blocks, entry.rowId);
    if (at) return { entry, at };
  }
  return undefined;
}

function withRows(blocks: Block[], blockIndex: number, rows: CreditRow[]): Block[] {
  const out = [...blocks];
  out[blockIndex] = { ...out[blockIndex], rows } as Block;
  return out;
}

function rowsOf(blocks: readonly Block[], blockIndex: number): CreditRow[] {
  return [...((blocks[blockIndex] as { rows: CreditRow[] }).rows ?? [])];
}

export function answerIntakeQuestion(roll: Roll, key: string, answer: IntakeAnswer): Roll {
  const intake = roll.intake as IntakeRecord | undefined;
  const asked = intake?.asked ?? [];
  const index = asked.findIndex((a) => questionKey(a.q) === key);
  if (!intake || index < 0) return roll;
  const q = asked[index].q;
  const current = intake.answers?.[key] ?? q.likely;
  let blocks = roll.blocks;
  let placed = [...(intake.placed ?? [])];

  const setRow = (at: RowAt, patch: Partial<PairRow>) => {
    const rows = rowsOf(blocks, at.blockIndex);
    rows[at.rowIndex] = { ...rows[at.rowIndex], ...patch } as CreditRow;
    blocks = withRows(blocks, at.blockIndex, rows);
    placed = placed.map((p) => (p.rowId === at.row.id ? { ...p, ...patch } : p));
  };
  const removeRow = (at: RowAt, personId: string) => {
    const rows = rowsOf(blocks, at.blockIndex);
    rows.splice(at.rowIndex, 1);
    blocks = withRows(blocks, at.blockIndex, rows);
    placed = placed.filter((p) => p.personId !== personId);
  };

  if (q.kind === "from-line") {
    const found = personRow(blocks, placed, q.person);
    if (answer === "no") {
      if (found) removeRow(found.at, q.person);
      else placed = placed.filter((p) => p.personId !== q.person);
    }
  } else if (q.kind === "role-changed") {
    const found = personRow(blocks, placed, q.person);
    if (found && answer !== current && blocks[found.at.blockIndex].type === "pairs") {
      const standard = (t: string) => standardTitle(t, 1, roll.titlePreferences) ?? t;
      const chosen = answer === "yes" ? q.to : q.from;
      const was = current === "yes" ? q.to : q.from;
      const role = (found.at.row as PairRow).role ?? "";
      setRow(found.at, { role: role === standard(was) ? standard(chosen) : chosen });
    }
  } else if (answer !== current) {
    const [firstId, secondId] = q.people;
    const [firstName, secondName] = q.names;
    const first = personRow(blocks, placed, firstId);
    if (answer === "no") {
      if (first) {
        setRow(first.at, { name: firstName });
        const block = blocks[first.at.blockIndex];
        const row: CreditRow =
          block.type === "pairs"
            ? { id: newId("r"), role: "", name: secondName }
            : { id: newId("r"), name: secondName };
        const rows = rowsOf(blocks, first.at.blockIndex);
        rows.splice(first.at.rowIndex + 1, 0, row);
        blocks = withRows(blocks, first.at.blockIndex, rows);
        const firstRole = ((rows[first.at.rowIndex] as PairRow).role ?? "") as string;
        placed.push({
          ...first.entry,
          rowId: row.id,
          blockId: block.id,
          personId: secondId,
          name: secondName,
          role: firstRole,
        });
      }
    } else {
      if (first) setRow(first.at, { name: answer === "second" ? secondName : firstName });
      if (current === "no") {
        const second = personRow(blocks, placed, secondId);
        if (second) removeRow(second.at, secondId);
        else placed = placed.filter((p) => p.personId !== secondId);
      }
    }
  }

  const nextAsked: AskedQuestion[] = [...asked];
  nextAsked[index] = { ...asked[index], settled: true };
  const next: Roll = {
    ...roll,
    blocks,
    intake: { ...intake, answers: { ...(intake.answers ?? {}), [key]: answer }, asked: nextAsked, placed },
  };
  // Two people by the user's word: the spelling check must not ask about them again.
  return q.kind === "same-person" && answer === "no" ? keepNames(next, [q.names[0], q.names[1]]) : next;
}
