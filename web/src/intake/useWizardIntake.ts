// The new-production wizard's reading: files dropped or chosen are read (the
// same file offered twice, under any name, is read once: reads are told apart
// by their content hash), the finished reading is taken a moment after it
// arrives, and the roll is made from it with the default choices and the
// answers the user changed.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { buildTimeline } from "../layout/timeline";
import type { IntakeAnswer, IntakeQuestion } from "../model/nameKeys";
import type { Roll } from "../model/roll";
import { bytesForRead } from "../reading/fileSources";
import type { IntakeReader } from "../reading/intakeReader";
import type { FileRead, IntakeFile } from "../reading/intakeTypes";
import { mergeReads, type MergedReads } from "../reading/mergeReads";
import { creditTotal } from "../model/labels";
import {
  buildRollFromReads,
  defaultChoices,
  goodResults,
  reviewQuestions,
  type ReviewChoices,
  type ReviewRecord,
} from "../reading/rollFromReads";
import { notPeopleKeys, type MissedDecision, type MissedEntry } from "../reading/crew/missedPeople";
import { decidedReading, readingMissedEntries } from "../reading/reviewModel";
import { musicVerdicts, songCount, type MusicVerdictEntry } from "../reading/music/songs";
import { useIntakeReading, type ReadingState } from "./useIntakeReading";

export const takeDelayMs = 30;

export type FileState = " no" | " read" | "";

export interface WizardIntake {
  state: ReadingState<MergedReads>;
  /** Names of the files offered, one per distinct file once read. */
  names: string[];
  reading: boolean;
  building: boolean;
  ready: { results: FileRead[]; merged: MergedReads } | null;
  made: { roll: Roll; review: ReviewRecord } | null;
  failed: FileRead[];
  credits: number;
  sections: number;
  songs: number;
  seconds: number | null;
  verdicts: MusicVerdictEntry[];
  readCount: number;
  questions: IntakeQuestion[];
  answers: Record<string, IntakeAnswer>;
  fileState(name: string): FileState;
  take(files: IntakeFile[]): void;
  clear(): void;
  setAnswers(answers: Record<string, IntakeAnswer>): void;
  fileFor(id: string): IntakeFile | undefined;
  missed: MissedEntry[];
  decisions: Record<string, MissedDecision>;
  setDecisions(d: Record<string, MissedDecision>): void;
  /** Masked layout samples by read id. */
  samples: Record<string, string>;
  /** Every good read's bytes by read id, for the landing. */
  bytesByRead(): Promise<Record<string, Uint8Array>>;
}

export interface WizardIntakeOptions {
  reader: IntakeReader;
  base: Roll;
  by?: { id: string; name: string };
  tv?: boolean;
  now?: () => string;
}

function runningSeconds(roll: Roll): number | null {
  try {
    return buildTimeline(roll).totalDuration;
  } catch {
    return null;
  }
}

export function useWizardIntake({
  reader,
  base,
  by,
  tv = false,
  now = () => new Date().toISOString(),
}: WizardIntakeOptions): WizardIntake {
  const reading = useIntakeReading<MergedReads>(reader, mergeReads);
  const [offered, setOffered] = useState<string[]>([]);
  const [ready, setReady] = useState<WizardIntake["ready"]>(null);
  const [answers, setAnswersState] = useState<Record<string, IntakeAnswer>>({});
  const [decisions, setDecisions] = useState<Record<string, MissedDecision>>({});
  const nowRef = useRef(now);
  nowRef.current = now;

  // A finished reading is taken a moment later, so the "building" state shows.
  const { state } = reading;
  useEffect(() => {
    if (state.phase !== "ready") return;
    const t = setTimeout(() => setReady({ results: state.results, merged: state.merged }), takeDelayMs);
    return () => clearTimeout(t);
  }, [state]);

  const missed = useMemo(
    () => (ready ? readingMissedEntries(ready.results, ready.merged, base, []) : []),
    [ready, base],
  );
  // The reading as the missed-people decisions leave it.
  const decided = useMemo(
    () => (ready ? decidedReading(ready.results, ready.merged, missed, decisions, []) : null),
    [ready, missed, decisions],
  );

  const made = useMemo(() => {
    if (!decided || goodResults(decided.results).length === 0) return null;
    const choices: ReviewChoices = defaultChoices(decided.merged, { answers });
    const notPeople = notPeopleKeys(decisions);
    const built = buildRollFromReads(base, decided.results, decided.merged, choices, {
      now: nowRef.current(),
      by: by?.id,
      byName: by?.name,
      tv,
      notPeople,
    });
    const review: ReviewRecord = {
      baseBlocks: structuredClone(base.blocks),
      results: decided.results,
      merged: decided.merged,
      choices,
    };
    return { roll: built.roll, review };
  }, [decided, base, answers, decisions, by, tv]);

  const seconds = useMemo(() => (made ? runningSeconds(made.roll) : null), [made]);
  const verdicts = useMemo(() => (ready ? musicVerdicts(goodResults(ready.results)) : []), [ready]);

  const take = useCallback(
    (files: IntakeFile[]) => {
      if (files.length === 0) return;
      setOffered((o) => [...o, ...files.map((f) => f.name)]);
      reading.start(files);
    },
    [reading],
  );

  const clear = useCallback(() => {
    reading.reset();
    setOffered([]);
    setReady(null);
    setAnswersState({});
    setDecisions({});
  }, [reading]);

  const results = state.phase === "ready" ? state.results : (ready?.results ?? []);
  // Once read, one chip per distinct file; while reading, the files as offered.
  const names = useMemo(
    () => (results.length > 0 && state.phase !== "reading" ? results.map((r) => r.name) : offered),
    [results, offered, state],
  );

  const fileState = useCallback(
    (name: string): FileState => {
      const r = results.find((x) => x.name === name);
      return !r ? "" : r.error ? " no" : " read";
    },
    [results],
  );

  const bytesByRead = useCallback(async () => {
    const out: Record<string, Uint8Array> = {};
    for (const r of goodResults(results)) {
      const bytes = await bytesForRead(reading.fileFor, r.id).catch(() => null);
      if (bytes) out[r.id] = bytes;
    }
    return out;
  }, [results, reading.fileFor]);

  const samples = useMemo(
    () => Object.fromEntries(results.filter((r) => r.read.layout).map((r) => [r.id, r.read.layout as string])),
    [results],
  );
  const busy = state.phase === "reading" || state.phase === "merging";
  const building = state.phase === "ready" && ready?.results !== state.results;
  const questions = ready ? reviewQuestions(ready.merged.questions) : [];
  return {
    state,
    names,
    reading: busy,
    building,
    ready,
    made,
    failed: results.filter((r) => r.error),
    credits: made ? creditTotal(made.roll) : 0,
    sections: made ? creditSections(made.roll) : 0,
    songs: made ? songCount(made.roll) : 0,
    seconds,
    verdicts,
    readCount: goodResults(results).length,
    questions,
    answers: ready ? defaultChoices(ready.merged, { answers }).answers : answers,
    fileState,
    take,
    clear,
    setAnswers: setAnswersState,
    fileFor: reading.fileFor,
    bytesByRead,
    missed,
    decisions,
    setDecisions,
    samples,
  };
}

/** Sections that hold credits: pairs and names blocks. */
export function creditSections(roll: Pick<Roll, "blocks">): number {
  return roll.blocks.filter((b) => b.type === "pairs" || b.type === "names").length;
}
