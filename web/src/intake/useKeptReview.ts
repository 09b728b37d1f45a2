// The review state kept while one reading stays open: what the user changed,
// with the people and songs the reading shows for the first time sorted in.
import { useMemo } from "react";
import type { Roll } from "../model/roll";
import type { IntakeRecord } from "../model/sources";
import type { MergedReads } from "../reading/mergeReads";
import { songsFromMusic } from "../reading/music/songs";
import { asksAboutSongs, keptFor, type KeptReview } from "../reading/reviewModel";
import { goodResults } from "../reading/rollFromReads";
import type { ReadingState } from "./useIntakeReading";

/** The kept review of a ready reading (null before it is ready); unchanged while nothing new comes in. */
export function useKeptReview(
  state: ReadingState<MergedReads>,
  kept: KeptReview | null,
  roll: Roll,
  tv: boolean,
): KeptReview | null {
  const ready = state.phase === "ready" ? state : null;
  const results = ready?.results;
  const merged = ready?.merged;
  const songs = useMemo(() => (results ? songsFromMusic(goodResults(results)) : []), [results]);
  const intake = roll.intake as IntakeRecord | undefined;
  const askSongs = asksAboutSongs(roll, tv, songs);
  return useMemo(
    () => (merged ? keptFor(kept, merged, intake, songs, askSongs) : null),
    [merged, kept, intake, songs, askSongs],
  );
}
