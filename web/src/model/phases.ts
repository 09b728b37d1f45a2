// The eight department phases: the colour band a section gets in the outline,
// the sheet and the launch page.

import { blockLabel } from "./labels";
import type { Block } from "./roll";

export interface DepartmentPhase {
  name: string;
  /** Light band colour. */
  hex: string;
  /** The band colour at full opacity, for spreadsheets. */
  argb: string;
  /** Text and marks on a dark ground. */
  ink: string;
  fill: string;
}

export const departmentPhases: readonly Readonly<DepartmentPhase>[] = Object.freeze(
  (
    [
      ["Above the line", "#f9cc99", "FFF9CC99", "#f2a744", "#f2a744"],
      ["Production", "#f8d9c2", "FFF8D9C2", "#dd7e1b", "#dd7e1b"],
      ["Design & Art", "#ffe7dd", "FFFFE7DD", "#e06930", "#cb5617"],
      ["Grip · Electric · Stunts", "#fec5b9", "FFFEC5B9", "#df6a54", "#ab3b28"],
      ["Support", "#acfcf4", "FFACFCF4", "#49c5bb", "#49c5bb"],
      ["Post", "#b2e4e6", "FFB2E4E6", "#0fa5aa", "#0fa5aa"],
      ["Music & Sound", "#c8f2fe", "FFC8F2FE", "#309ab3", "#1188a0"],
      ["Thanks & Legal", "#d6d7fe", "FFD6D7FE", "#8783de", "#5d56ac"],
    ] as const
  ).map(([name, hex, argb, ink, fill]) => Object.freeze({ name, hex, argb, ink, fill })),
);

export const defaultPhase = 4;

const exactPhases: readonly [number, readonly string[]][] = [
  [0, ["FILMMAKERS", "CAST", "CLIENT", "ADDITIONAL VOICES", "FEATURING", "RECREATIONS CAST", "FOR NETWORK", "WRITERS"]],
  [
    1,
    [
      "PRODUCTION",
      "PRODUCTION OFFICE",
      "CAMERA",
      "AERIAL",
      "PRODUCTION SOUND",
      "CONTINUITY",
      "RECREATIONS",
      "DRAMA UNIT",
    ],
  ],
  [
    2,
    [
      "ART DEPARTMENT",
      "SET DECORATION",
      "PROPERTY",
      "CONSTRUCTION",
      "COSTUME",
      "MAKEUP",
      "HAIR",
      "STORY",
      "MODELING",
      "CHARACTER RIGGING",
      "LOOK DEVELOPMENT",
      "SETS",
    ],
  ],
  [3, ["GRIP", "ELECTRIC", "SPECIAL EFFECTS", "STUNTS"]],
  [4, ["CASTING", "LOCATIONS", "TRANSPORTATION", "CRAFT SERVICE & CATERING", "ACCOUNTING", "SET SAFETY"]],
  [
    5,
    [
      "POST PRODUCTION",
      "EDITORIAL",
      "COLOR & FINISHING",
      "VISUAL EFFECTS",
      "TITLE DESIGN",
      "LAYOUT",
      "ANIMATION",
      "CHARACTER EFFECTS",
      "CROWDS",
      "EFFECTS",
      "MATTE PAINTING",
      "RENDERING",
      "ARCHIVAL",
      "ARCHIVAL FOOTAGE COURTESY OF",
      "ARCHIVAL FOOTAGE & PHOTOS COURTESY OF",
      "ADDITIONAL MATERIALS",
    ],
  ],
  [6, ["MUSIC", "SOUND POST", "ADR & FOLEY", "SONGS"]],
  [7, ["SPECIAL THANKS", "EQUIPMENT & SERVICES", "LEGAL", "DUBBING", "STUDIO TEAM", "PRODUCTION BABIES", "FUNDERS"]],
];

/** Exact upper-case headings and their phases. */
export const headingPhases: ReadonlyMap<string, number> = new Map(
  exactPhases.flatMap(([phase, headings]) => headings.map((h) => [h, phase] as const)),
);

const B = "(?<![\\p{L}\\p{N}_])";
const E = "(?![\\p{L}\\p{N}_])";
const words = (body: string) => new RegExp(`${B}(?:${body})${E}`, "iu");
const re = (body: string) => new RegExp(body, "iu");

/** Tried in order on the heading as written; the first match gives the phase. */
export const headingPhasePatterns: readonly (readonly [RegExp, number])[] = Object.freeze([
  [re("^((executive|associate|line) |co-?)?producers?$|^produced by$"), 0],
  [re("^production design(er|ers| by)$"), 2],
  [re("^edited by$"), 5],
  [re("thanks|gratitude|in memory|dedicat"), 7],
  [
    re(
      "copyright|©|\\(c\\)\\s+\\d|legal|clearance|protected by|unauthori[sz]ed|prosecut|motion picture association|mpaa",
    ),
    7,
  ],
  [re("equipment|supplied by|provided by|rentals?|vendors?|stock footage"), 7],
  [
    words(
      "story artists?|visual development|character design|modell?ers?|modeling|character riggers?|rigging|look development|surfac\\p{L}*",
    ),
    2,
  ],
  [
    words(
      "animators?|layout artists?|lighting artists?|lighters|effects artists?|effects animators?|character effects|simulation artists?|crowds artists?|technical directors?|image finaling",
    ),
    5,
  ],
  [re("casting"), 4],
  [re("cast|filmmaker|directed|written|produced|starring|principal"), 0],
  [re("title design|main title|end title|titles"), 5],
  [re("sound\\s+post|post\\s+sound|adr|foley|re-?record|dubbing|music|score|composer|song|soundtrack|orchestr"), 6],
  [re("post|editorial|editor|vfx|visual effects|colou?r|finishing|animation|conform|dailies"), 5],
  [re("production sound|boom operator"), 1],
  [
    re(
      `camera|photograph|aerial|drone|continuity|script supervisor|second unit|2nd unit|production|assistant director|coordinator|${B}crew${E}|${B}unit${E}`,
    ),
    1,
  ],
  [re("art|set dec|set dress|property|props|construction|costume|wardrobe|make-?up|hair|scenic|graphic|design"), 2],
  [re("grip|electric|lighting|rigging|stunt|special effects|sfx|pyro|armour|armor|weapons"), 3],
  [
    re(
      "safety|medic|location|transport|catering|craft|accounting|payroll|insurance|publicity|security|animal|studio teacher|support|welfare",
    ),
    4,
  ],
] as const);

export function phaseForHeading(heading: string): number {
  const exact = headingPhases.get(heading.trim().toUpperCase().replace(/\s+/g, " "));
  if (exact !== undefined) return exact;
  for (const [pattern, phase] of headingPhasePatterns) if (pattern.test(heading)) return phase;
  return defaultPhase;
}

export function isPhaseNumber(phase: unknown): phase is number {
  return typeof phase === "number" && Number.isInteger(phase) && phase >= 0 && phase <= 7;
}

export function blockPhase(block: Block): number {
  return isPhaseNumber(block.phase) ? block.phase : phaseForHeading(blockLabel(block));
}

export function phaseInk(phase: number): string {
  return (isPhaseNumber(phase) ? departmentPhases[phase] : departmentPhases[defaultPhase]).ink;
}

export function phaseFill(phase: number): string {
  return (isPhaseNumber(phase) ? departmentPhases[phase] : departmentPhases[defaultPhase]).fill;
}
