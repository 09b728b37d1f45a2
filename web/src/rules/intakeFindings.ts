// The questions source intake left open, as findings on the credits they are
// about, each with its choices worded for the person and the row.

import { standardTitle } from "../lexicon/titles";
import { questionKey, type IntakeQuestion } from "../model/nameKeys";
import type { Block, PairRow, Roll } from "../model/roll";
import type { IntakeRecord } from "../model/sources";
import type { Finding, FindingChoice } from "./finding";

export interface OpenQuestion {
  q: IntakeQuestion;
  key: string;
  answer: string;
  blockId: string;
  rowId: string;
  role: string;
}

function rowOf(blocks: readonly Block[], rowId: string): { block: Block; role: string } | undefined {
  for (const block of blocks) {
    if (block.type !== "pairs" && block.type !== "names") continue;
    const row = (block.rows as { id: string; role?: string }[]).find((r) => r.id === rowId);
    if (row) return { block, role: (row as PairRow).role ?? "" };
  }
  return undefined;
}

/** Asked questions not yet settled whose person still has a row in a pairs or names block. */
export function openIntakeQuestions(roll: Roll): OpenQuestion[] {
  const intake = roll.intake as IntakeRecord | undefined;
  if (!intake) return [];
  const out: OpenQuestion[] = [];
  for (const asked of intake.asked ?? []) {
    if (asked.settled) continue;
    const q = asked.q;
    const person = q.kind === "same-person" ? q.people[0] : q.person;
    for (const p of intake.placed ?? []) {
      if (p.personId !== person) continue;
      const at = rowOf(roll.blocks, p.rowId);
      if (!at) continue;
      const key = questionKey(q);
      out.push({
        q,
        key,
        answer: intake.answers?.[key] ?? q.likely,
        blockId: at.block.id,
        rowId: p.rowId,
        role: at.role,
      });
      break;
    }
  }
  return out;
}

const firstWord = (name: string) => name.trim().split(/\s+/)[0] ?? "";
const days = (n: string | number) => `${n} ${Number(n) === 1 ? "day" : "days"}`;

function counts(q: Extract<IntakeQuestion, { kind: "same-person" }>): [number | undefined, number | undefined] {
  if (q.days) return q.days;
  const nums = [...q.message.matchAll(/ on (\d+)/g)].map((m) => Number(m[1]));
  if (nums.length >= 2) return [nums[0], nums[1]];
  if (nums.length === 1 && q.initial) return [0, nums[0]];
  return [undefined, undefined];
}

function roleChangedMessage(message: string, short: string): string {
  const m = /^(.+?) was (.+?) for (\d+) days?(, then|, and) (.+?) for (\d+) days?\.$/.exec(message);
  if (!m) return message;
  const joint = m[4] === ", and" ? " and" : ", then";
  return `${short} was ${m[2]} for ${days(m[3])}${joint} ${m[5]} for ${days(m[6])}.`;
}

function worded(open: OpenQuestion, roll: Roll): Pick<Finding, "ask" | "message"> & { choices: FindingChoice[] } {
  const q = open.q;
  if (q.kind === "from-line") {
    const short = firstWord(q.name);
    const role = open.role.trim();
    return {
      ask: `Should ${short} be credited?`,
      message: role !== "" ? `${q.message} ${short} is credited as ${role}.` : q.message,
      choices: [
        { answer: "yes", label: "Yes, keep the credit" },
        { answer: "no", label: "No, remove it" },
      ],
    };
  }
  if (q.kind === "role-changed") {
    const named = / was /.test(q.message) ? q.message.slice(0, q.message.indexOf(" was ")) : "";
    const short = named.trim() !== "" ? firstWord(named) : "they";
    const std = (t: string) => standardTitle(t, 1, roll.titlePreferences) ?? t;
    const current = open.answer === "yes" ? q.to : q.from;
    const standardRow = open.role === std(current);
    const label = (t: string) => (standardRow ? std(t) : t);
    return {
      ask: `Which credit should ${short} have?`,
      message: roleChangedMessage(q.message, short),
      choices: [
        { answer: "no", label: label(q.from) },
        { answer: "yes", label: label(q.to) },
      ],
    };
  }
  const [first, second] = q.names;
  const [n, m] = counts(q);
  if (q.initial) {
    return {
      ask: `Is ${second} the same person as ${first}?`,
      message: `The call sheets write "${second}" on ${m || 1} and "${first}" on the rest.`,
      choices: [
        { answer: "yes", label: `Yes, ${first}` },
        { answer: "no", label: "No, two people" },
      ],
    };
  }
  const on = (c: number | undefined) => (c ? ` on ${c}` : "");
  return {
    ask: `Are ${first} and ${second} one person?`,
    message: `The call sheets spell the name two ways: ${first}${on(n)}, ${second}${on(m)}.`,
    choices: [
      { answer: "yes", label: `Yes, ${first}` },
      { answer: "second", label: `Yes, ${second}` },
      { answer: "no", label: "No, two people" },
    ],
  };
}

export function intakeQuestionFindings(roll: Roll): Finding[] {
  return openIntakeQuestions(roll).map((open) => {
    const { ask, message, choices } = worded(open, roll);
    return {
      rule: "file-question",
      severity: "warning",
      message,
      ask,
      blockId: open.blockId,
      rowId: open.rowId,
      question: { key: open.key, answer: open.answer, choices },
    };
  });
}
