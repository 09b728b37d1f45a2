// The finding record every credit rule makes, the citations behind the rules,
// the guild switches and the short question of each rule id.

import type { Roll } from "../model/roll";

export type Severity = "error" | "warning" | "info";

export interface FindingChoice {
  answer: string;
  label: string;
}

export interface FindingQuestion {
  key: string;
  answer: string;
  choices: FindingChoice[];
}

export type FindingFix = { role: string } | { speed: number } | { finishRoll: true };

export interface FindingKeep {
  role: string;
  standard: string;
  forRoll: boolean;
}

export interface Finding {
  rule: string;
  severity: Severity;
  message: string;
  ask?: string;
  blockId?: string;
  rowId?: string;
  where?: string;
  source?: string;
  docUrl?: string;
  fix?: FindingFix;
  keep?: FindingKeep;
  question?: FindingQuestion;
  initials?: { rowId: string; name: string }[];
  spelling?: [string, string];
}

export interface RuleSource {
  source: string;
  docUrl?: string;
}

/** Where the published agreements and standards can be read; shown only as tooltips. */
const docs = {
  smpte: "https://www.smpte.org/standards",
  cea: "https://www.cta.tech/Resources/Standards",
  iatse: "https://iatse.net/contracts/",
  dga: "https://www.dga.org/Contracts/Agreements.aspx",
  wgaScreen: "https://www.wga.org/contracts/credits/manuals/screen-credits-manual",
  wgaTv: "https://www.wga.org/contracts/credits/manuals/television-credits-manual",
  wgaMba: "https://www.wga.org/contracts/contracts/mba",
  sag: "https://www.sagaftra.org/contracts-industry-resources/contracts",
  pga: "https://producersguild.org/p-g-a-mark/",
  humane: "https://www.americanhumane.org/",
};

export const citations = {
  titleSafe: { source: "SMPTE ST 2046-1 and EBU R 95 (title safe, inner 90%)", docUrl: docs.smpte },
  legibility: { source: "CEA-708 character edge attributes; broadcast subtitle practice", docUrl: docs.cea },
  iatse: { source: "IATSE Basic Agreement 2024, Article VI", docUrl: docs.iatse },
  dga8: { source: "DGA Basic Agreement 2023, Article 8", docUrl: docs.dga },
  dga8103: { source: "DGA Basic Agreement 2023, §8-103", docUrl: docs.dga },
  dga24406: { source: "DGA Basic Agreement 2023, §24-406", docUrl: docs.dga },
  dga13209: { source: "DGA Basic Agreement 2023, §13-209", docUrl: docs.dga },
  wgaScreen: { source: "WGA Screen Credits Manual (2021), Section III.A", docUrl: docs.wgaScreen },
  wgaTv: { source: "WGA Television Credits Manual (2020)", docUrl: docs.wgaTv },
  wgaTheatrical: { source: "WGA Minimum Basic Agreement 2023, Theatrical Schedule A ¶8", docUrl: docs.wgaMba },
  wgaTvSchedule: { source: "WGA Minimum Basic Agreement 2023, Television Schedule A ¶23", docUrl: docs.wgaMba },
  sagCast: { source: "SAG-AFTRA Codified Basic Agreement, §25.A", docUrl: docs.sag },
  sagLogo: { source: "SAG-AFTRA 2026 Memorandum of Agreement, §25.E", docUrl: docs.sag },
  pga: { source: "PGA Producers Mark rules", docUrl: docs.pga },
  order: { source: "Conventional feature order (2,350 films, checked against 88 in 2026)" },
  titles: { source: "Standard credit titles (convention)" },
  legal: { source: "Convention: released rolls" },
  humane: { source: "American Humane, end credit disclaimer", docUrl: docs.humane },
} satisfies Record<string, RuleSource>;

/** Rules of a guild are on unless the roll switches that guild off. */
export function guildRuleOn(roll: Pick<Roll, "dga" | "wga">, rule: string): boolean {
  if (rule.startsWith("dga-")) return roll.dga !== false;
  if (rule.startsWith("wga-")) return roll.wga !== false;
  return true;
}

/** The usual question of each rule id; the rules set the other forms themselves. */
const asks: Readonly<Record<string, string>> = {
  "safe-area": "A credit runs past title-safe.",
  "iatse-size": "The IATSE logo is too small.",
  "pair-overlap": "A title runs into its name.",
  "grid-overlap": "Two names run into each other.",
  "picture-overlap": "A picture covers a credit.",
  "lane-overlap": "The two sides of the split run into each other.",
  "lane-fit": "A credit is too wide for its side.",
  "card-overflow": "A card is taller than the frame.",
  "slideshow-too-fast": "The slideshow changes photos too fast.",
  "even-speed": "The crawl speed should be an even number.",
  "crawl-too-fast": "The crawl is very fast.",
  "thin-type": "The names are in a thin weight.",
  "small-type": "The names are very small.",
  legibility: "Credits over picture need an outline or a shadow.",
  "empty-field": "This credit has no name.",
  "placeholder-name": "A name is still a placeholder.",
  "initial-name": "Some names are only initials.",
  "not-sorted": "Some credits are not in a section.",
  "role-title": "Write this title the usual way?",
  "role-plural": "Write this title the usual way?",
  "no-copyright": "The roll has no copyright line.",
  "placeholder-copyright": "The copyright line is still a placeholder.",
  "blank-number": "A line still has a blank.",
  "humane-mark": "Did American Humane monitor this film?",
  "order-template": "This credit is out of the usual order.",
  "dga-ad-order": "The DGA card is out of order.",
  "dga-ad-card": "Another credit is inside the DGA card.",
  "dga-associate-director": "Should this credit read “Associate Director”?",
  "dga-director": "The director’s credit is not first.",
  "dga-director-form": "The director’s credit should read “Directed by”.",
  "dga-director-card": "The director’s card has other credits on it.",
  "dga-size": "“Directed by” is too small.",
  "dga-tv-time": "The director’s card is not on screen long enough.",
  "dga-director-word": "Can these titles use the word “Director”?",
  "wga-writer": "There is no writing credit.",
  "wga-placement": "The writing credit is too far down the roll.",
  "wga-form": "This is not a WGA writing credit.",
  "wga-max-writers": "Too many writers share this credit.",
  "wga-team-size": "This writing team has more than three writers.",
  "wga-ampersand": "Should these writers be joined with “&”?",
  "wga-written-by-source": "Should this be “Screenplay by”?",
  "wga-size": "The writing credit’s words are too small.",
  "wga-card": "The writing credit shares its card.",
  "wga-tv-order": "The story credit comes before the teleplay.",
  "wga-source-card": "The source card is in the wrong place.",
  "wga-created-by": "“Created by” shares its card.",
  "sag-cast": "There is no cast list.",
  "sag-logo": "The SAG-AFTRA logo is missing.",
  "pga-mark": "The p.g.a. mark is on the wrong credit.",
  "name-consistency": "Are these one person?",
  "revision-spelling": "A name changed since the last version. Is that right?",
};

export function findingAsk(finding: Pick<Finding, "rule" | "ask">): string {
  return finding.ask ?? asks[finding.rule] ?? "Check this.";
}
