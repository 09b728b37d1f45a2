// The one table from what the document libraries throw to what the user is
// told: a refusal keeps its own sentence, a password or encryption failure says
// so, running out of stack or memory is "too large or too complex", and
// anything else is "damaged". The library's own words go to the detail, shown
// only under a disclosure for a problem report.
import { isReadRefusal } from "./readRefusal";

export const readFailureTexts = {
  damaged: "This file is damaged and could not be read.",
  tooComplex: "This file is too large or too complex to read.",
  password: "This file is password protected, so it cannot be read.",
};

export interface ReadFailure {
  error: string;
  detail?: string;
}

const table: readonly [RegExp, string][] = [
  [/password|encrypt/i, readFailureTexts.password],
  [
    /call stack|too much recursion|out of memory|allocation failed|invalid (?:typed )?array length|string length/i,
    readFailureTexts.tooComplex,
  ],
];

function messageOf(e: unknown): string {
  if (e instanceof Error) return e.message || e.name;
  return String(e);
}

export function readFailure(e: unknown): ReadFailure {
  if (isReadRefusal(e)) return e.detail ? { error: e.message, detail: e.detail } : { error: e.message };
  const detail = messageOf(e).slice(0, 2000);
  const hit = table.find(([pattern]) => pattern.test(detail));
  return { error: hit ? hit[1] : readFailureTexts.damaged, detail };
}
