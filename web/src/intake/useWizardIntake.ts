// The new-production wizard's reading: files dropped or chosen are read (the
// same file offered twice, under any name, is read once: reads are told apart
// by their content hash), the finished reading is taken a moment after it
// arrives, and the roll is made from it with the default choices and the
// answers the user changed. For a series, the roll is planned for one episode,
// with or without the other episodes' people, and the songs wait on a question.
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
  readingSongs,
  reviewQuestions,
  type ReviewChoices,
  type ReviewRecord,
} from "../reading/rollFromReads";
import { notPeopleKeys, type MissedDecision, type MissedEntry } from "../reading/crew/missedPeople";
import { decidedReading, readingMissedEntries } from "../reading/reviewModel";
import { musicVerdicts, songCount, type MusicVerdictEntry } from "../reading/music/songs";
import { useIntakeReading, type ReadingState } from "./useIntakeReading";
import {
  asksOtherEpisodes,
  episodeCoverage,
  otherEpisodes,
  readingEpisodes,
  type Coverage,
  type OthersChoice,
} from "./seasonIntake";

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
  /** The episodes the files name, and the one the made roll is for (series only). */
  episodes: number[];
  startEpisode: number | null;
  /** Credits of the starting episode alone, and with the other episodes' crew. */
  creditsAlone: number;
  creditsWithCrew: number;
  planEpisode(episode: number, othersCrew: boolean): Made | null;
  otherEpisodes(episode: number): number[];
  coverage(episode: number): Coverage | null;
  /** Whether the other episodes' people are asked about (for the starting episode, or another), and the answer. */
  asksOthers: boolean;
  asksOthersFor(episode: number): boolean;
  othersChoice: OthersChoice;
  setOthersChoice(choice: OthersChoice): void;
  /** The series' songs question: shown while songs need no second look; null until answered. */
  songsAsk: boolean;
  songsOn: boolean | null;
  setSongsOn(on: boolean): void;
}

export interface Made {
  roll: Roll;
  review: ReviewRecord;
}

export interface WizardIntakeOptions {
  reader: IntakeReader;
  base: Roll;
  by?: { id: string; name: string };
  tv?: boolean;
  /** The episode the roll is made for in a series; the first the files name when none. */
  episode?: number;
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
  episode,
  now = () => new Date().toISOString(),
}: WizardIntakeOptions): WizardIntake {
  const reading = useIntakeReading<MergedReads>(reader, mergeReads);
  const [offered, setOffered] = useState<string[]>([]);
  const [ready, setReady] = useState<WizardIntake["ready"]>(null);
  const [answers, setAnswersState] = useState<Record<string, IntakeAnswer>>({});
  const [decisions, setDecisions] = useState<Record<string, MissedDecision>>({});
  const [othersChoice, setOthersChoice] = useState<OthersChoice>("crew");
  const [songsOn, setSongsOn] = useState<boolean | null>(null);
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

  const episodes = useMemo(() => (ready ? readingEpisodes(ready.results) : []), [ready]);
  const startEpisode = tv
    ? episode !== undefined && Number.isInteger(episode)
      ? episode
      : (episodes[0] ?? null)
    : null;
  const songsAsk = useMemo(
    () => tv && !!decided && readingSongs(decided.results, startEpisode ?? undefined).some((x) => !x.optional),
    [tv, decided, startEpisode],
  );

  const plan = useCallback(
    (ep: number | undefined, othersCrew: boolean): Made | null => {
      if (!decided || goodResults(decided.results).length === 0) return null;
      const choices: ReviewChoices = defaultChoices(decided.merged, {
        answers,
        ...(songsAsk ? { songs: songsOn === true } : {}),
      });
      const built = buildRollFromReads(base, decided.results, decided.merged, choices, {
        now: nowRef.current(),
        by: by?.id,
        byName: by?.name,
        tv,
        notPeople: notPeopleKeys(decisions),
        ...(ep === undefined ? {} : { episode: ep, othersCrew }),
      });
      const review: ReviewRecord = {
        baseBlocks: structuredClone(base.blocks),
        results: decided.results,
        merged: decided.merged,
        choices,
        ...(ep === undefined ? {} : { episode: ep, othersCrew }),
      };
      return { roll: built.roll, review };
    },
    [decided, base, answers, decisions, by, tv, songsAsk, songsOn],
  );

  const asksOthers = !!ready && startEpisode !== null && asksOtherEpisodes(ready.results, startEpisode);
  const choice: OthersChoice = asksOthers ? othersChoice : "none";
  const alone = useMemo(
    () => (startEpisode === null || episodes.length === 0 ? null : plan(startEpisode, false)),
    [plan, startEpisode, episodes],
  );
  const withCrew = useMemo(
    () => (startEpisode === null || episodes.length === 0 || !asksOthers ? null : plan(startEpisode, true)),
    [plan, startEpisode, episodes, asksOthers],
  );
  // Crew and cast of every episode is the roll of all the files.
  const whole = useMemo(() => plan(undefined, false), [plan]);
  const made = alone === null || choice === "all" ? whole : choice === "crew" ? withCrew : alone;

  // A series' episode is timed in the editor: the wizard does not guess its length.
  const seconds = useMemo(() => (made && !tv ? runningSeconds(made.roll) : null), [made, tv]);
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
    setSongsOn(null);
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
    episodes,
    startEpisode,
    creditsAlone: alone ? creditTotal(alone.roll) : 0,
    creditsWithCrew: withCrew ? creditTotal(withCrew.roll) : alone ? creditTotal(alone.roll) : 0,
    planEpisode: (ep, othersCrew) => plan(ep, othersCrew),
    otherEpisodes: (ep) => otherEpisodes(episodes, ep),
    coverage: (ep) => (ready ? episodeCoverage(ready.results, ep) : null),
    asksOthers,
    asksOthersFor: (ep) => !!ready && asksOtherEpisodes(ready.results, ep),
    othersChoice: choice,
    setOthersChoice,
    songsAsk,
    songsOn,
    setSongsOn,
  };
}

/** Sections that hold credits: pairs and names blocks. */
export function creditSections(roll: Pick<Roll, "blocks">): number {
  return roll.blocks.filter((b) => b.type === "pairs" || b.type === "names").length;
}
