// A whole roll made from a reading: the user's review choices applied to the
// merged people, the people of one episode picked out, the new people planned
// into the roll, the songs merged in, and the music notes kept. Also the roll
// made again from a kept review, and whether a roll changed in more than its
// sources (which ends the landing note).
import { likelyAnswers, nameKey, questionKey, type IntakeAnswer, type IntakeQuestion } from "../model/nameKeys";
import { largeRollLayout } from "../model/lists";
import type { Block, Roll } from "../model/roll";
import { addSourceClips, type IntakeRecord, type SourcesRecord } from "../model/sources";
import type { FileRead } from "./intakeTypes";
import { applyAnswers, type MergedPerson, type MergedReads } from "./mergeReads";
import { applyLearned, learnFromRoll, recordIntake } from "./intakeRecords";
import { applyPlacement } from "./placementApply";
import { compareWithRoll } from "./placementCompare";
import { planPlacement, type PlacementRequest } from "./placement";
import { recordSources } from "./sources/records";
import {
  mergeSongs,
  musicTodos,
  songsFromMusic,
  songsLeftOff,
  updateMusicNotes,
  type MusicNotesRecord,
  type SongPlan,
} from "./music/songs";

export interface ReviewChoices {
  answers: Record<string, IntakeAnswer>;
  /** Ids of people left out. */
  left: string[];
  standardTitles: boolean;
  /** False to leave the songs off. */
  songs?: boolean;
}

/** What a roll built from files keeps, so it can be made again with other answers. */
export interface ReviewRecord {
  baseBlocks: Block[];
  results: FileRead[];
  merged: MergedReads;
  choices: ReviewChoices;
  episode?: number;
  othersCrew?: boolean;
}

export interface BuildOptions {
  now: string;
  by?: string;
  byName?: string;
  episode?: number;
  othersCrew?: boolean;
  tv: boolean;
  notPeople?: string[];
  headCards?: string;
  /** Credits already on the roll to write the files' way (the review's ticked differences). */
  updates?: PlacementRequest["update"];
  /** The songs to merge in, instead of every song that needs no second look. */
  songPlans?: readonly SongPlan[];
}

export interface BuiltRoll {
  roll: Roll;
  added: number;
  leftOut: number;
  questions: IntakeQuestion[];
  songs: number;
}

export const goodResults = (results: readonly FileRead[]) => results.filter((r) => !r.error);

/** Files of the episode: those naming no episode, or that one. */
export function episodeFiles(results: readonly FileRead[], episode: number | undefined): FileRead[] {
  if (episode === undefined) return [...results];
  return results.filter((r) => !r.episodes?.length || r.episodes.includes(episode));
}

/** People of one episode: seen in its files (sightings cut to them); with `othersCrew`, crew seen only elsewhere too. */
export function episodePeople(
  people: readonly MergedPerson[],
  files: ReadonlySet<string>,
  othersCrew: boolean,
): MergedPerson[] {
  const out: MergedPerson[] = [];
  for (const p of people) {
    const seen = p.seen.filter((s) => files.has(s.file));
    if (seen.length > 0) out.push({ ...p, seen });
    else if (othersCrew && p.kind === "crew") out.push(p);
  }
  return out;
}

/** The default choices of a reading: the likely answers under the recorded and the user's, everyone uncredited left out. */
export function defaultChoices(
  merged: MergedReads,
  given: {
    recorded?: Record<string, IntakeAnswer>;
    answers?: Record<string, IntakeAnswer>;
    left?: readonly string[];
    songs?: boolean;
  } = {},
): ReviewChoices {
  const left = new Set(given.left ?? []);
  for (const p of merged.people) if (p.uncredited) left.add(p.id);
  return {
    answers: { ...likelyAnswers(merged.questions), ...(given.recorded ?? {}), ...(given.answers ?? {}) },
    left: [...left],
    standardTitles: true,
    ...(given.songs === undefined ? {} : { songs: given.songs }),
  };
}

const isEmptyRoll = (roll: Roll) => roll.blocks.length === 0;

export function buildRollFromReads(
  roll: Roll,
  results: readonly FileRead[],
  merged: MergedReads,
  choices: ReviewChoices,
  options: BuildOptions,
): BuiltRoll {
  const good = goodResults(results);
  const notPeopleKeys = new Set((options.notPeople ?? []).map(nameKey));
  const earlier = roll.intake as IntakeRecord | undefined;
  const learned = earlier ? learnFromRoll(earlier, roll) : undefined;
  let answered: MergedPerson[] = applyAnswers(merged, choices.answers).filter(
    (p) => !notPeopleKeys.has(nameKey(p.name)),
  );

  const files = episodeFiles(good, options.episode);
  if (options.episode !== undefined)
    answered = episodePeople(answered, new Set(files.map((f) => f.id)), !!options.othersCrew);
  const people = applyLearned(answered, learned);

  const left = new Set(choices.left);
  const fresh = compareWithRoll(people, roll).new;
  const add = fresh.filter((p) => !left.has(p.id));
  const plan = planPlacement(
    roll,
    { add, update: options.updates ?? [] },
    { standardTitles: choices.standardTitles, headCards: options.headCards },
  );
  let next = applyPlacement(roll, plan, options.tv);

  // Songs: the episode's songs that need no second look, unless the user left them off.
  const songResults = options.othersCrew || options.episode === undefined ? good : files;
  const planned = options.songPlans
    ? [...options.songPlans]
    : songsFromMusic(songResults, options.episode).filter((s) => !s.optional);
  const songsOn = choices.songs !== false;
  let songsAdded = 0;
  if (songsOn && planned.length > 0) {
    const m = mergeSongs(next, planned, options.tv);
    next = m.roll;
    songsAdded = m.added;
  }
  const leftOff = !songsOn
    ? songsLeftOff(songResults, [], options.episode)
    : options.songPlans
      ? songsLeftOff(songResults, planned, options.episode)
      : [];
  const notes = [...musicTodos(songResults, options.episode), ...leftOff];
  const music = updateMusicNotes(
    roll.musicNotes as unknown as MusicNotesRecord | undefined,
    songResults,
    notes,
    options.now,
  );

  const recorded = options.othersCrew || options.episode === undefined ? good : files;
  const intake = recordIntake(learned, {
    results: recorded,
    answers: choices.answers,
    now: options.now,
    placed: plan.placed,
    asked: merged.questions,
    notPeople: options.notPeople,
    offered: people.map((p) => p.id),
    leftOut: fresh.filter((p) => left.has(p.id)).map((p) => p.id),
    settled: true,
  });
  const sources = recordSources(roll.sources as SourcesRecord | undefined, {
    results: recorded,
    people,
    placed: plan.placed,
    now: options.now,
    by: options.by,
    byName: options.byName,
  });

  const out: Roll = {
    ...next,
    intake: intake as unknown as Roll["intake"],
    sources: sources as unknown as Roll["sources"],
  };
  if (isEmptyRoll(roll)) out.layout = largeRollLayout(out);
  if (music) out.musicNotes = music as unknown as Roll["musicNotes"];
  else delete out.musicNotes;
  return {
    roll: out,
    added: add.length,
    leftOut: fresh.length - add.length,
    questions: merged.questions,
    songs: songsAdded,
  };
}

/** The songs a reading offers, for counting and listing. */
export function readingSongs(results: readonly FileRead[], episode?: number): SongPlan[] {
  return songsFromMusic(goodResults(results), episode);
}

/** The roll made again from its kept review with new choices; clips already cut stay. */
export function rebuildFromReview(
  roll: Roll,
  review: ReviewRecord,
  choices: ReviewChoices,
  options: Omit<BuildOptions, "episode" | "othersCrew">,
): Roll {
  const base: Roll = { ...roll, blocks: structuredClone(review.baseBlocks) };
  delete base.intake;
  delete base.sources;
  const built = buildRollFromReads(base, review.results, review.merged, choices, {
    ...options,
    episode: review.episode,
    othersCrew: review.othersCrew,
  });
  const next = built.roll;
  const clips = (roll.sources as unknown as SourcesRecord | undefined)?.clips;
  if (clips?.length && next.sources)
    next.sources = addSourceClips(next.sources as unknown as SourcesRecord, clips) as unknown as Roll["sources"];
  return next;
}

/** Questions of a kept review that the user may still change: every one but the from-line ones. */
export function reviewQuestions(questions: readonly IntakeQuestion[]): IntakeQuestion[] {
  return questions.filter((q) => q.kind !== "from-line");
}

export const answersChanged = (
  a: Record<string, IntakeAnswer>,
  b: Record<string, IntakeAnswer>,
  questions: readonly IntakeQuestion[],
) => questions.some((q) => a[questionKey(q)] !== b[questionKey(q)]);

const same = (a: unknown, b: unknown) => a === b || JSON.stringify(a) === JSON.stringify(b);

/** Whether the roll changed in anything but its sources' clips. */
export function rollChangedBesidesSources(previous: Roll, next: Roll): boolean {
  if (previous === next) return false;
  const keys = new Set([...Object.keys(previous), ...Object.keys(next)]);
  for (const k of keys) {
    if (k === "sources") continue;
    const a = (previous as unknown as Record<string, unknown>)[k];
    const b = (next as unknown as Record<string, unknown>)[k];
    if (!same(a, b)) return true;
  }
  const ps = previous.sources as Record<string, unknown> | undefined;
  const ns = next.sources as Record<string, unknown> | undefined;
  if (ps === ns) return false;
  if (!ps || !ns) return true;
  const sourceKeys = new Set([...Object.keys(ps), ...Object.keys(ns)]);
  for (const k of sourceKeys) if (k !== "clips" && !same(ps[k], ns[k])) return true;
  return false;
}

export type { MusicNotesRecord };
