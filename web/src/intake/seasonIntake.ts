// A series' files in the wizard: the episodes they name, how many of one
// episode's shoot days they cover, whether to ask about the other episodes'
// people, and the words of that question.
import type { FileRead } from "../reading/intakeTypes";
import { goodResults } from "../reading/rollFromReads";
import { count, episodesPhrase, num } from "./intakeTexts";

/** What the other episodes' files add: crew seen only there, everyone in them, or nobody. */
export type OthersChoice = "crew" | "all" | "none";

export const othersChoices: readonly [OthersChoice, string][] = [
  ["crew", "Crew only"],
  ["all", "Crew and cast"],
  ["none", "No"],
];

export interface Coverage {
  days: number;
  of: number;
}

/** Every episode the good reads name, in order. */
export function readingEpisodes(results: readonly FileRead[]): number[] {
  return [...new Set(goodResults(results).flatMap((r) => r.episodes ?? []))].sort((a, b) => a - b);
}

export const otherEpisodes = (episodes: readonly number[], episode: number): number[] =>
  episodes.filter((e) => e !== episode);

/** Distinct shoot days of the episode among its day lines, of the largest day count; null without day lines. */
export function episodeCoverage(results: readonly FileRead[], episode: number): Coverage | null {
  const lines = goodResults(results).flatMap((r) => (r.episodeDays ?? []).filter((d) => d.episode === episode));
  if (lines.length === 0) return null;
  return { days: new Set(lines.map((d) => d.day)).size, of: Math.max(...lines.map((d) => d.of)) };
}

/** Files naming only other episodes exist, and the episode's own days are not known to be all covered. */
export function asksOtherEpisodes(results: readonly FileRead[], episode: number): boolean {
  const others = goodResults(results).some((r) => (r.episodes?.length ?? 0) > 0 && !r.episodes!.includes(episode));
  if (!others) return false;
  const c = episodeCoverage(results, episode);
  return !c || c.days < c.of;
}

export function othersQuestion(episode: number, others: readonly number[], coverage: Coverage | null): string {
  const covered = coverage
    ? `Your sheets cover ${num(coverage.days)} of Episode ${episode}'s ${count(coverage.of, "day")}. `
    : "";
  return `${covered}Add people from ${episodesPhrase(others)}?`;
}

/** How the episode's credits were made up, once the other episodes were asked about. */
export function episodeShareLine(c: {
  episode: number;
  alone: number;
  total: number;
  choice: OthersChoice;
  others: readonly number[];
}): string {
  const added = c.total - c.alone;
  if (c.choice === "none" || added <= 0) return `All from Episode ${c.episode}'s sheets.`;
  const who = c.choice === "all" ? "crew and cast" : "crew";
  return `${num(c.alone)} from Episode ${c.episode}'s sheets, and ${num(added)} ${who} from ${episodesPhrase(c.others)}.`;
}
