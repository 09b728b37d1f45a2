// People read from files: the one comparison key of a name, and the questions
// the merge leaves for the user with the keys their answers are stored under.

const apostrophes = /['’‘ʼ`´]/g;
const hyphensAndDots = /[-‐‑.]/g;

/** The comparison key of a person's name: accents, bracketed notes, case and punctuation set aside. */
export function nameKey(name: string): string {
  return (name ?? "")
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .replace(/\([^)]*\)?/g, " ")
    .toLowerCase()
    .replace(apostrophes, "")
    .replace(hyphensAndDots, "")
    .replace(/[^\p{L}]+/gu, " ")
    .trim()
    .replace(/ +/g, " ");
}

export type IntakeAnswer = "yes" | "no" | "second";

export interface FromLineQuestion {
  kind: "from-line";
  person: string;
  name: string;
  file: string;
  line: string;
  message: string;
  likely: IntakeAnswer;
}

export interface RoleChangedQuestion {
  kind: "role-changed";
  person: string;
  from: string;
  to: string;
  message: string;
  likely: IntakeAnswer;
}

export interface SamePersonQuestion {
  kind: "same-person";
  people: [string, string];
  names: [string, string];
  days?: [number, number];
  initial?: boolean;
  message: string;
  likely: IntakeAnswer;
}

export type IntakeQuestion = FromLineQuestion | RoleChangedQuestion | SamePersonQuestion;

export function questionKey(q: IntakeQuestion): string {
  switch (q.kind) {
    case "same-person":
      return `same:${q.people[0]}|${q.people[1]}`;
    case "from-line":
      return `line:${q.person}`;
    case "role-changed":
      return `role:${q.person}`;
  }
}
