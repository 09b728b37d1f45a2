// What the crew grid reader gives back for one grid: the credits it read, the
// rows it skipped and why, the columns it took and why, the questions it could
// not settle and the rows that are headings or other structure.

export type SkipReason =
  "blank" | "company" | "guardian" | "placeholder" | "unreadable" | "client" | "vendor" | "extras";

export interface CreditRead {
  row: number;
  kind: "cast" | "crew";
  /** The job title for crew, the character for cast. */
  role: string;
  name: string;
  department: string;
  departmentFrom: "title" | "file" | "none";
  uncredited?: true;
  /** Cast billing number. */
  order?: number;
  email?: string;
  place?: string;
  /** Added from a line the grid reading could not lay out. */
  fromLine?: true;
  line?: string;
}

export interface SkippedRow {
  row: number;
  why: SkipReason;
  text: string;
}

export type ColumnUse =
  "role" | "name" | "character" | "department" | "combined" | "first" | "last" | "middle" | "suffix";

export interface ColumnChoice {
  region: number;
  col: number;
  kind: ColumnUse;
  header: string;
  reason: string;
}

export interface CrewQuestion {
  kind: "character-or-actor";
  region: number;
  /** [character column, name column]. */
  columns: [number, number];
  message: string;
}

export interface CrewRead {
  credits: CreditRead[];
  skipped: SkippedRow[];
  columns: ColumnChoice[];
  questions: CrewQuestion[];
  structure: number[];
}

export const characterOrActorMessage = "Both columns look like names. Which one holds the characters?";

export function emptyCrewRead(): CrewRead {
  return { credits: [], skipped: [], columns: [], questions: [], structure: [] };
}
