// The review of a finished reading as data: the answers and left-out people
// the user holds, the people compared with the roll, the questions worth
// showing, who is added and updated, the titles written the standard way,
// the songs offered, and the roll the review's apply button makes.
import { titleKey, standardTitle } from "../lexicon/titles";
import { likelyAnswers, questionKey, type IntakeAnswer, type IntakeQuestion } from "../model/nameKeys";
import type { Roll } from "../model/roll";
import type { IntakeRecord } from "../model/sources";
import type { FileRead } from "./intakeTypes";
import {
  applyMissedDecisions,
  missedEntries,
  type MissedDecision,
  type MissedEntry,
  type MissedResult,
} from "./crew/missedPeople";
import { mergeReads as mergeAgain } from "./mergeReads";
import { nameKey } from "../model/nameKeys";
import { rollCredits } from "./placementCompare";
import { applyLearned, learnFromRoll } from "./intakeRecords";
import { applyAnswers, type MergedReads } from "./mergeReads";
import { compareWithRoll, type Comparison, type PersonToPlace } from "./placementCompare";
import { personSection } from "./placementRanks";
import { buildRollFromReads, goodResults, type BuildOptions, type BuiltRoll } from "./rollFromReads";
import { mergeSongs, songsFromMusic, songTitleKey, type SongPlan } from "./music/songs";

export type ReviewMode = "start" | "add";

/** What the user decided in a review; kept while the same reading stays open. */
export interface KeptReview {
  answers: Record<string, IntakeAnswer>;
  left: string[];
  taken: string[];
  standard: boolean;
  offered: string[];
  songsOff: string[];
  songsOffered: string[];
  /** The television songs question: unasked, or answered. */
  songsAnswer?: "add" | "leave";
  /** Decisions on people found on lines the reader could not lay out, by name key. */
  missed?: Record<string, MissedDecision>;
}

export const tvSongsQuestion = "Most TV doesn't credit songs. Add a Songs section anyway?";

/** A song's key: its title key, performer and writers. */
export function songKey(s: SongPlan): string {
  return [songTitleKey(s.row.title), s.row.performedBy, s.row.writtenBy].map((x) => (x ?? "").toLowerCase()).join("|");
}

const hasSongBlock = (roll: Roll) => roll.blocks.some((b) => b.type === "song");

/** Whether the television songs question is asked. */
export function asksAboutSongs(
  roll: Roll,
  tv: boolean,
  songs: readonly SongPlan[],
  mode: "add" | "list" = "add",
): boolean {
  return tv && mode === "add" && !hasSongBlock(roll) && songs.length > 0;
}

// The reading and the songs an offered list was last made for: the same list again has nobody new.
const peopleCovered = new WeakMap<readonly string[], MergedReads>();
const songsCovered = new WeakMap<readonly string[], readonly SongPlan[]>();

/**
 * The kept state a new reading starts from, or the one kept, with people and
 * songs seen for the first time sorted in. With nothing new, the kept state
 * itself: its answers stay the same object, so an untick does not compare the
 * people with the roll again.
 */
export function keptFor(
  kept: KeptReview | null,
  merged: MergedReads,
  intake: IntakeRecord | undefined,
  songs: readonly SongPlan[],
  askSongs: boolean,
): KeptReview {
  const base: KeptReview = kept ?? {
    answers: { ...likelyAnswers(merged.questions), ...(intake?.answers ?? {}) },
    left: [...(intake?.leftOut ?? [])],
    taken: [],
    standard: true,
    offered: [],
    songsOff: [],
    songsOffered: [],
  };
  const given = { ...likelyAnswers(merged.questions), ...(intake?.answers ?? {}) };
  const answered = Object.keys(given).every((k) => k in base.answers);
  if (kept && answered && peopleCovered.get(kept.offered) === merged && songsCovered.get(kept.songsOffered) === songs)
    return kept;
  const offered = new Set(base.offered);
  const recordedLeft = new Set(intake?.leftOut ?? []);
  const left = new Set(base.left);
  let fresh = kept === null;
  for (const p of merged.people) {
    if (offered.has(p.id)) continue;
    if (p.uncredited || recordedLeft.has(p.id)) left.add(p.id);
    offered.add(p.id);
    fresh = true;
  }
  const answers = answered ? base.answers : { ...given, ...base.answers };
  const songsOffered = new Set(base.songsOffered);
  const songsOff = new Set(base.songsOff);
  const allOff = askSongs && base.songsAnswer !== "add";
  for (const s of songs) {
    const k = songKey(s);
    if (songsOffered.has(k)) continue;
    songsOffered.add(k);
    if (allOff || s.optional) songsOff.add(k);
    fresh = true;
  }
  const out: KeptReview =
    !fresh && answered
      ? base
      : {
          ...base,
          answers,
          left: [...left],
          offered: [...offered],
          songsOff: [...songsOff],
          songsOffered: [...songsOffered],
        };
  peopleCovered.set(out.offered, merged);
  songsCovered.set(out.songsOffered, songs);
  return out;
}

export interface StandardChange {
  from: string;
  to: string;
  count: number;
}

export interface ReviewView {
  people: PersonToPlace[];
  comparison: Comparison;
  questions: IntakeQuestion[];
  sections: { heading: string; people: PersonToPlace[] }[];
  standard: StandardChange[];
  songs: SongPlan[];
  added: number;
  updated: number;
  songsAdded: number;
  songsFilled: number;
}

/** People compared with the roll under the given answers; the part of the review that answers change. */
export function reviewPeople(roll: Roll, merged: MergedReads, answers: Readonly<Record<string, IntakeAnswer>>) {
  const intake = roll.intake as IntakeRecord | undefined;
  const learned = intake ? learnFromRoll(intake, roll) : undefined;
  const people = applyLearned(applyAnswers(merged, answers), learned);
  return { people, comparison: compareWithRoll(people, roll) };
}

/** Questions shown: all of them for a new roll, else only those about new or differently written people (judged with the likely answers). */
export function shownQuestions(
  mode: ReviewMode,
  merged: MergedReads,
  roll: Roll,
  likely?: ReturnType<typeof reviewPeople>,
): IntakeQuestion[] {
  if (mode === "start") return merged.questions;
  const { comparison } = likely ?? reviewPeople(roll, merged, likelyAnswers(merged.questions));
  const concerned = new Set([...comparison.new.map((p) => p.id), ...comparison.different.map((d) => d.person.id)]);
  return merged.questions.filter((q) =>
    q.kind === "same-person" ? q.people.some((id) => concerned.has(id)) : concerned.has(q.person),
  );
}

/** New crew without a learned title whose standard form differs, grouped by written title. */
export function standardChanges(people: readonly PersonToPlace[]): StandardChange[] {
  const by = new Map<string, StandardChange>();
  for (const p of people) {
    if (p.kind !== "crew" || p.titleLearned || !p.role) continue;
    const to = standardTitle(p.role);
    if (!to) continue;
    const k = titleKey(p.role);
    const c = by.get(k) ?? { from: p.role, to, count: 0 };
    c.count++;
    by.set(k, c);
  }
  return [...by.values()].sort((a, b) => a.to.localeCompare(b.to));
}

export function groupBySection(people: readonly PersonToPlace[]): { heading: string; people: PersonToPlace[] }[] {
  const groups = new Map<string, PersonToPlace[]>();
  for (const p of people) {
    const h = p.section ?? personSection(p);
    const list = groups.get(h) ?? [];
    list.push(p);
    groups.set(h, list);
  }
  return [...groups].map(([heading, list]) => ({ heading, people: list }));
}

/** The lists of a review that only the answers change: sections of new people, standard titles and songs. */
export function reviewLists(
  results: readonly FileRead[],
  base: ReturnType<typeof reviewPeople>,
  songs: SongPlan[] = songsFromMusic(goodResults(results)),
) {
  const newPeople = base.comparison.new;
  return {
    sections: groupBySection(newPeople),
    standard: standardChanges(newPeople),
    songs,
  };
}

export function reviewView(
  mode: ReviewMode,
  roll: Roll,
  kept: Pick<KeptReview, "left" | "taken" | "songsOff">,
  base: ReturnType<typeof reviewPeople>,
  lists: ReturnType<typeof reviewLists>,
  questions: IntakeQuestion[],
  tv: boolean,
): ReviewView {
  const left = new Set(kept.left);
  const added = base.comparison.new.filter((p) => !left.has(p.id)).length;
  const taken = new Set(kept.taken);
  const updated = base.comparison.different.filter((d) => taken.has(d.person.id)).length;
  const off = new Set(kept.songsOff);
  const on = lists.songs.filter((s) => !off.has(songKey(s)));
  const target = mode === "start" ? { ...roll, blocks: [] } : roll;
  const m = on.length ? mergeSongs(target, on, tv) : { added: 0, filled: 0 };
  return {
    people: base.people,
    comparison: base.comparison,
    questions,
    ...lists,
    added,
    updated,
    songsAdded: m.added,
    songsFilled: m.filled,
  };
}

/** The roll the review's apply makes. */
export function applyReview(
  roll: Roll,
  results: readonly FileRead[],
  merged: MergedReads,
  kept: KeptReview,
  view: ReviewView,
  options: BuildOptions,
): BuiltRoll {
  const taken = new Set(kept.taken);
  const updates = view.comparison.different
    .filter((d) => taken.has(d.person.id))
    .map((d) => ({
      credit: d.credit,
      ...(d.what !== "title" ? { name: d.person.name } : {}),
      ...(d.what !== "spelling" ? { role: d.person.role } : {}),
    }));
  const off = new Set(kept.songsOff);
  const songPlans = view.songs.filter((s) => !off.has(songKey(s)));
  return buildRollFromReads(
    roll,
    results,
    merged,
    { answers: kept.answers, left: kept.left, standardTitles: kept.standard },
    { ...options, updates, songPlans },
  );
}

export const questionAnswered = (kept: KeptReview, q: IntakeQuestion) => kept.answers[questionKey(q)] ?? q.likely;

/** People found on lines the reader could not lay out who are neither merged people, roll credits nor recorded not-people. */
export function readingMissedEntries(
  results: readonly FileRead[],
  merged: MergedReads,
  roll: Pick<Roll, "blocks">,
  notPeople: readonly string[],
): MissedEntry[] {
  const credited = new Set([
    ...merged.people.map((p) => nameKey(p.name)),
    ...rollCredits(roll).map((c) => nameKey(c.name)),
  ]);
  return missedEntries(goodResults(results) as unknown as MissedResult[], credited, new Set(notPeople.map(nameKey)));
}

/** The reading with the missed-people decisions taken in, merged again; unchanged while nothing is decided. */
export function decidedReading(
  results: FileRead[],
  merged: MergedReads,
  entries: readonly MissedEntry[],
  decisions: Readonly<Record<string, MissedDecision>>,
  notPeople: readonly string[],
): { results: FileRead[]; merged: MergedReads } {
  if (Object.keys(decisions).length === 0 && notPeople.length === 0) return { results, merged };
  const decided = applyMissedDecisions(
    results as unknown as MissedResult[],
    entries,
    decisions,
  ) as unknown as FileRead[];
  return { results: decided, merged: mergeAgain(goodResults(decided)) };
}
