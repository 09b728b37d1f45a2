// The two records a roll keeps about where its credits came from: `sources`
// (files, people seen in them, events, notes, clips) and `intake` (files taken
// in, answers, placements, what the user's edits taught).

import type { IntakeAnswer, IntakeQuestion } from "./nameKeys";

export interface SourceFile {
  hash: string;
  name: string;
  day?: string;
  readAt: string;
  picture?: boolean;
}

export interface SourcePerson {
  kind: "cast" | "crew";
  key: string;
  department: string;
  name: string;
  titles: { role: string; files: number[] }[];
  spellings?: { name: string; files: number[] }[];
}

export interface SourceEvent {
  id?: string;
  rowId: string;
  at: string;
  what: "files" | "typed";
  to?: string;
  role?: string;
  field?: "name" | "role";
  from?: string;
  by?: string;
  byName?: string;
}

export interface SourceNote {
  id: string;
  name: string;
  key: string;
  what: "deal-memo" | "contract" | "email" | "other";
  text: string;
  at: string;
  by?: string;
  byName?: string;
  removed?: boolean;
}

/** A picture of a source line; the clip's own fields travel with it. */
export interface SourceClip {
  kind: string;
  key: string;
  file: string;
  [field: string]: unknown;
}

export interface SourcesRecord {
  files: SourceFile[];
  people: SourcePerson[];
  events: SourceEvent[];
  notes: SourceNote[];
  clips?: SourceClip[];
}

export interface PlacedEntry {
  personId: string;
  rowId: string;
  blockId: string;
  name: string;
  role: string;
  heading: string;
  kind: string;
  readRole: string;
  readDepartment: string;
}

export interface AskedQuestion {
  q: IntakeQuestion;
  settled?: true;
}

export interface IntakeRecord {
  files: { hash: string; name: string; day?: string; readAt: string }[];
  answers: Record<string, IntakeAnswer>;
  leftOut: string[];
  notPeople?: string[];
  asked?: AskedQuestion[];
  placed?: PlacedEntry[];
  learned?: Record<string, Record<string, string>>;
  addresses?: Record<string, string[]>;
  sources?: unknown;
}

export function emptySources(): SourcesRecord {
  return { files: [], people: [], events: [], notes: [] };
}

function clipIdentity(clip: SourceClip): string {
  return `${clip.kind}\u0001${clip.key}\u0001${clip.file}`;
}

/** Joins clips by kind, key and file; the clip already there wins. */
export function addSourceClips(sources: SourcesRecord | undefined, clips: readonly SourceClip[]): SourcesRecord {
  const base = sources ?? emptySources();
  const out = [...(base.clips ?? [])];
  const seen = new Set(out.map(clipIdentity));
  for (const clip of clips) {
    const id = clipIdentity(clip);
    if (seen.has(id)) continue;
    seen.add(id);
    out.push(clip);
  }
  return { ...base, clips: out };
}
