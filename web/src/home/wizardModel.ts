// The new-production wizard as data: what it hands to the root, the kinds of
// film and season and how they map, the template cards, the default frame
// size rule, aspect labels, the step texts and the create button.
import type { OpeningCredits, RollConfig } from "../model/roll";
import { newRollConfig } from "../model/roll";
import { defaultScrollSpeed } from "../model/speed";
import { buildNewRoll, sectionCount, type NewRollKind, type TemplatePicture } from "../model/templates";
import type { NewProductionRequest } from "./types";

export type { LandingInfo, NewProductionRequest } from "./types";

export type Making = "film" | "season";
export type FilmType = "live" | "animated" | "documentary";
export type WizardKind = NewRollKind;

export function defaultName(kind: WizardKind | null): string {
  if (kind === "blank") return "Untitled";
  if (kind === "episode" || kind === "episodeSimple") return "Untitled Episode";
  return "Untitled Credits";
}

const toSeason: Partial<Record<WizardKind, WizardKind>> = { full: "episode", simple: "episodeSimple" };
const toFilm: Partial<Record<WizardKind, WizardKind>> = { episode: "full", episodeSimple: "simple" };

/** The chosen kind carried over to a film or a season; blank, files and none stay. */
export function mapKind(kind: WizardKind | null, making: Making): WizardKind | null {
  if (kind === null) return null;
  return (making === "season" ? toSeason[kind] : toFilm[kind]) ?? kind;
}

export function pictureOf(filmType: FilmType): TemplatePicture | undefined {
  return filmType === "live" ? undefined : filmType;
}

// ------------------------------------------------------------------ frame size

/** A season or a documentary is UHD; any other film scope DCI 4K. */
export function defaultConfigFor(making: Making, filmType: FilmType): RollConfig {
  return newRollConfig(making === "season" ? "season" : filmType === "documentary" ? "documentary" : "film");
}

function isDefaultSize(config: Pick<RollConfig, "width" | "height">): boolean {
  return [defaultConfigFor("film", "live"), defaultConfigFor("season", "live")].some(
    (d) => d.width === config.width && d.height === config.height,
  );
}

/** After making or the type of film changed: a size still at a default follows the new choice; one the user set stays. */
export function configAfterChoice(config: RollConfig, making: Making, filmType: FilmType): RollConfig {
  if (!isDefaultSize(config)) return config;
  const d = defaultConfigFor(making, filmType);
  if (d.width === config.width && d.height === config.height) return config;
  const kind = making === "season" ? "season" : filmType;
  return {
    ...config,
    width: d.width,
    height: d.height,
    speed: { kind: "pixelsPerFrame", pixelsPerFrame: defaultScrollSpeed(d.height, config.fps, kind) },
  };
}

// ------------------------------------------------------------------ aspect

const aspects: readonly [number, string][] = [
  [16 / 9, "16:9"],
  [2.4, "2.40:1"],
  [2.39, "2.39:1"],
  [2, "2:1"],
  [1.9, "1.90:1"],
  [1.85, "1.85:1"],
  [9 / 16, "9:16"],
  [1, "1:1"],
];

/**
 * The listed ratio nearest to width ÷ height when one is within 0.02, else the
 * ratio to two decimals; the nearest, so that DCI Scope (2.387) reads 2.39:1 as
 * the format list names it, and HD Scope (2.4) 2.40:1.
 */
export function aspectLabel(width: number, height: number): string {
  const r = width / height;
  if (!Number.isFinite(r) || r <= 0) return "—";
  let best: readonly [number, string] | undefined;
  for (const a of aspects)
    if (Math.abs(a[0] - r) <= 0.02 && (!best || Math.abs(a[0] - r) < Math.abs(best[0] - r))) best = a;
  return best?.[1] ?? `${r.toFixed(2)}:1`;
}

/** The box of the aspect preview inside its 200 × 144 frame. */
export function aspectBox(width: number, height: number): { width: number; height: number } {
  const s = Math.min(200 / width, 200 / height);
  return { width: Math.max(24, Math.round(width * s)), height: Math.max(16, Math.round(height * s)) };
}

// ------------------------------------------------------------------ templates

export interface TemplateCard {
  kind: WizardKind;
  title: string;
  blurb: string;
  sections: number;
}

const blankCard = ["blank", "Blank", "Start from scratch and build every section yourself."] as const;

const cardTable: Record<string, readonly (readonly [WizardKind, string, string])[]> = {
  live: [
    [
      "full",
      "Every department",
      "Build it by hand. An empty template with every department a feature carries, in order.",
    ],
    ["simple", "Just the essentials", "An empty template with cast, crew, songs and a closing card."],
    blankCard,
  ],
  animated: [
    [
      "full",
      "Every department",
      "Build it by hand. An empty template with every department an animated feature carries, in pipeline order.",
    ],
    blankCard,
  ],
  documentary: [
    [
      "full",
      "Every department",
      "Build it by hand. An empty template with interviewees, crew, archive and funders, in order.",
    ],
    blankCard,
  ],
  season: [
    [
      "episode",
      "Every department",
      "Build it by hand. An empty template with every department a TV episode carries, in order.",
    ],
    ["episodeSimple", "Just the essentials", "An empty template with guest cast, crew and a closing card."],
    blankCard,
  ],
};

const sectionsCache = new Map<string, number>();

function templateSections(kind: WizardKind, picture: TemplatePicture | undefined): number {
  const key = `${kind}:${picture ?? ""}`;
  let n = sectionsCache.get(key);
  if (n === undefined) {
    n = sectionCount(buildNewRoll({ config: newRollConfig(), kind, picture }));
    sectionsCache.set(key, n);
  }
  return n;
}

export function templateCards(making: Making, filmType: FilmType): TemplateCard[] {
  const picture = making === "season" ? undefined : pictureOf(filmType);
  const rows = cardTable[making === "season" ? "season" : filmType];
  return rows.map(([kind, title, blurb]) => ({ kind, title, blurb, sections: templateSections(kind, picture) }));
}

/** Choosing animated or documentary turns the essentials into every department. */
export function kindAfterFilmType(kind: WizardKind | null, filmType: FilmType): WizardKind | null {
  return filmType !== "live" && kind === "simple" ? "full" : kind;
}

// ------------------------------------------------------------------ steps

export const stepTitles = [
  "Where do the credits come from?",
  "What are you making?",
  "What's the format?",
  "How do you want to build this?",
] as const;

export function stepHeader(step: number): string {
  return step === 0 ? "New production" : `Step ${step} of 3`;
}

export function stepTitle(step: number, filesMode = false): string {
  return step === 3 && filesMode ? "Throw it all in" : stepTitles[step];
}

/** "1, 2 and 3". */
export function joinNumbers(numbers: readonly number[]): string {
  if (numbers.length <= 1) return numbers.join("");
  return `${numbers.slice(0, -1).join(", ")} and ${numbers[numbers.length - 1]}`;
}

export interface CreateLabelInput {
  making: Making;
  progress?: string | null;
  firstEpisode?: number;
  /** Other episode numbers the user's files name. */
  otherEpisodes?: readonly number[];
}

export function createButtonLabel(input: CreateLabelInput): string {
  if (input.progress) return input.progress;
  if (input.making === "film") return "Create production";
  const first = input.firstEpisode ?? 1;
  const others = (input.otherEpisodes ?? []).filter((n) => n !== first);
  if (others.length === 0) return `Create Episode ${first}`;
  const all = [...new Set([first, ...others])].sort((a, b) => a - b);
  return `Create Episodes ${joinNumbers(all)}`;
}

export interface FilmChoice {
  kind: WizardKind | null;
  name: string;
  config: RollConfig;
  openingCredits: OpeningCredits;
  filmType: FilmType;
}

export interface ReadyInput {
  kind: WizardKind | null;
  leaving: boolean;
  creating: boolean;
  /** Credits and songs of the roll made from the user's files. */
  filesRoll?: { credits: number; songs: number; songQuestionsOpen: number } | null;
}

/** What a season needs besides the kind: someone signed in, a show and whole numbers in range. */
export interface SeasonReadyInput {
  signedIn: boolean;
  seriesName: string;
  season: string;
  first: string;
}

/** The whole number a field holds within 0..max, else null. */
export function wholeIn(text: string, max: number): number | null {
  const t = text.trim();
  if (!/^\d+$/.test(t)) return null;
  const n = Number(t);
  return n <= max ? n : null;
}

export const maxSeason = 999;
export const maxEpisode = 9999;

export function seasonReady(input: SeasonReadyInput): boolean {
  return (
    input.signedIn &&
    input.seriesName.trim() !== "" &&
    wholeIn(input.season, maxSeason) !== null &&
    wholeIn(input.first, maxEpisode) !== null
  );
}

/** The user's show of that name (trimmed, any case), if any. */
export function matchingSeries<T extends { name: string }>(series: readonly T[], name: string): T | undefined {
  const key = name.trim().toLowerCase();
  return key === "" ? undefined : series.find((s) => s.name.trim().toLowerCase() === key);
}

/** The season to propose: one after the highest the user has of that show, else 1. */
export function proposedSeason(series: readonly { name: string; highest: number }[], name: string): number {
  const match = matchingSeries(series, name);
  return match ? match.highest + 1 : 1;
}

/** The error under the footer; a season made without its episode says so, and is resumed next time. */
export function seasonFailureText(first: number, message: string, seasonMade: boolean): string {
  return seasonMade ? `The season was made, but not Episode ${first}. ${message}` : message;
}

/** The warning when episodes after the first could not be started. */
export function failedEpisodesText(first: number, failed: readonly number[]): string {
  const sorted = [...failed].sort((a, b) => a - b);
  const one = sorted.length === 1;
  const which = one ? `Episode ${sorted[0]} was not` : `Episodes ${sorted.join(", ")} were not`;
  return `Episode ${first} was made. ${which}: add ${one ? "it" : "them"} from the season's episode list.`;
}

export const failedEpisodesTitle = "Some episodes were not started";

/** The note when the files chose a season for the user. */
export function filesChoseSeasonNote(episodes: number): string {
  return `Your call sheets name ${episodes} ${episodes === 1 ? "episode" : "episodes"}, so this is set to a TV season.`;
}

/** Ready to create: a film, or with `season` given a season. */
export function readyToCreate(input: ReadyInput & { season?: SeasonReadyInput }): boolean {
  if (input.kind === null || input.leaving || input.creating) return false;
  if (input.season && !seasonReady(input.season)) return false;
  if (input.kind === "files") {
    const r = input.filesRoll;
    return !!r && r.credits + r.songs > 0 && r.songQuestionsOpen === 0;
  }
  return true;
}

/** The request a season hands over once its first episode is online. */
export function seasonRequest(choice: Omit<FilmChoice, "filmType" | "name">, first: number): NewProductionRequest {
  return {
    kind: mapKind(choice.kind, "season") ?? "episode",
    name: `Episode ${first}`,
    config: structuredClone(choice.config),
    openingCredits: choice.openingCredits,
    tv: true,
  };
}

/** The request a film hands over. */
export function filmRequest(choice: FilmChoice): NewProductionRequest {
  const kind = mapKind(choice.kind, "film") ?? "full";
  const request: NewProductionRequest = {
    kind,
    name: choice.name.trim() || defaultName(kind),
    config: structuredClone(choice.config),
    openingCredits: choice.openingCredits,
  };
  const picture = pictureOf(choice.filmType);
  if (picture) request.picture = picture;
  return request;
}

export const frameRateLabel = (rate: number) => `${rate} fps`;
