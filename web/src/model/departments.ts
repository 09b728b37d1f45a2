// Section headings: the statistics of printed end credits, the standard
// departments with their aliases, and where a crew role goes in animated and
// documentary rolls.

// ---------------------------------------------------------------- corpus

export type CorpusRollKind = "feature films" | "TV episodes" | "documentaries" | "animated films";

export type ListArrangement = "column" | "joined" | "beside-grid" | "stacked" | "paragraph" | "grid" | "lanes";

export type CrawlRowKey = "2" | "3" | "4" | "5-9" | "10+";

export interface PrintedHeading {
  heading: string;
  /** Rolls of each kind, in the order of `counts`, that printed the heading. */
  counts: [number, number, number, number];
}

export interface HeadingCorpus {
  counts: { kind: CorpusRollKind; of: number }[];
  printed: PrintedHeading[];
  lists: { crawl: Record<CrawlRowKey, Record<ListArrangement, number>> };
}

export const listArrangements: readonly ListArrangement[] = Object.freeze([
  "column",
  "joined",
  "beside-grid",
  "stacked",
  "paragraph",
  "grid",
  "lanes",
]);

function crawlRow(values: number[]): Record<ListArrangement, number> {
  return Object.freeze(Object.fromEntries(listArrangements.map((a, i) => [a, values[i]]))) as Record<
    ListArrangement,
    number
  >;
}

/**
 * The built-in corpus. Its table of printed headings is not part of this build
 * (`printed` is empty), so `headingPrintCount` gives 0 for every heading and the
 * headings it would decide are listed in `nonDepartmentHeadings` directly.
 */
export const headingCorpus: Readonly<HeadingCorpus> = Object.freeze<HeadingCorpus>({
  counts: [
    { kind: "feature films", of: 85 },
    { kind: "TV episodes", of: 110 },
    { kind: "documentaries", of: 42 },
    { kind: "animated films", of: 16 },
  ],
  printed: [],
  lists: {
    crawl: {
      "2": crawlRow([692, 550, 237, 75, 9, 37, 18]),
      "3": crawlRow([210, 182, 87, 26, 17, 33, 5]),
      "4": crawlRow([76, 119, 61, 15, 30, 28, 2]),
      "5-9": crawlRow([73, 152, 45, 23, 98, 109, 4]),
      "10+": crawlRow([9, 31, 7, 16, 100, 146, 4]),
    },
  },
});

function normaliseCorpusHeading(heading: string): string {
  return heading
    .trim()
    .toUpperCase()
    .replace(/\s+/g, " ")
    .replace(/[\s:.,;]+$/, "");
}

export function headingPrintCount(heading: string, corpus: Readonly<HeadingCorpus> = headingCorpus): number {
  const key = normaliseCorpusHeading(heading);
  const entry = corpus.printed.find((p) => p.heading === key);
  return entry ? entry.counts.reduce((a, b) => a + b, 0) : 0;
}

function crawlKey(names: number): CrawlRowKey | undefined {
  if (names === 2 || names === 3 || names === 4) return String(names) as CrawlRowKey;
  if (names >= 5 && names <= 9) return "5-9";
  if (names >= 10) return "10+";
  return undefined;
}

export function listArrangementShares(
  names: number,
  corpus: Readonly<HeadingCorpus> = headingCorpus,
): Record<ListArrangement, number> | undefined {
  if (!Number.isInteger(names)) return undefined;
  const key = crawlKey(names);
  if (!key) return undefined;
  const row = corpus.lists.crawl[key];
  const total = listArrangements.reduce((sum, a) => sum + row[a], 0);
  return Object.fromEntries(listArrangements.map((a) => [a, total > 0 ? row[a] / total : 0])) as Record<
    ListArrangement,
    number
  >;
}

function pairMaxOf(crawl: HeadingCorpus["lists"]["crawl"]): number {
  let n = 1;
  for (const k of ["2", "3", "4"] as const) {
    if (crawl[k].column < crawl[k].joined) break;
    n = Number(k);
  }
  return n;
}

/** Role runs of up to this many names are set as role/name pairs. */
export const gutterPairMax: number = pairMaxOf(headingCorpus.lists.crawl);

// ---------------------------------------------------------------- departments

export const standardDepartments: readonly string[] = Object.freeze([
  "FILMMAKERS",
  "PRODUCTION",
  "CAST",
  "CLIENT",
  "STUNTS",
  "ART DEPARTMENT",
  "CAMERA",
  "AERIAL",
  "PRODUCTION SOUND",
  "CONTINUITY",
  "SET DECORATION",
  "PROPERTY",
  "ELECTRIC",
  "GRIP",
  "COSTUME",
  "MAKEUP",
  "HAIR",
  "SPECIAL EFFECTS",
  "ACCOUNTING",
  "PRODUCTION OFFICE",
  "CASTING",
  "LOCATIONS",
  "CONSTRUCTION",
  "TRANSPORTATION",
  "CRAFT SERVICE & CATERING",
  "SET SAFETY",
  "POST PRODUCTION",
  "EDITORIAL",
  "SOUND POST",
  "ADR & FOLEY",
  "COLOR & FINISHING",
  "VISUAL EFFECTS",
  "ARCHIVAL",
  "RECREATIONS",
  "RECREATIONS CAST",
  "TITLE DESIGN",
  "MUSIC",
  "SONGS",
  "SPECIAL THANKS",
  "FUNDERS",
  "EQUIPMENT & SERVICES",
  "LEGAL",
  "DUBBING",
]);

export const departmentAliases: readonly string[] = Object.freeze([
  "ART",
  "PROPS",
  "SET DRESSING",
  "SET DEC",
  "SOUND",
  "LIGHTING",
  "ELECTRICAL",
  "GRIPS",
  "GRIP & ELECTRIC",
  "WARDROBE",
  "COSTUMES",
  "MAKE UP",
  "MAKE-UP",
  "HAIR & MAKEUP",
  "HAIR & MAKE-UP",
  "MAKEUP & HAIR",
  "MAKE-UP & HAIR",
  "SFX",
  "SPECIAL FX",
  "OFFICE",
  "ACCOUNTS",
  "LOCATION",
  "TRANSPORT",
  "CRAFT SERVICE",
  "CATERING",
  "SAFETY",
  "MEDICS",
  "POST",
  "EDITING",
  "COLOR",
  "COLOUR",
  "DI",
  "VFX",
  "GRAPHICS & ANIMATION",
  "SOUND POST PRODUCTION",
  "POST PRODUCTION SOUND",
  "ADR",
  "FOLEY",
]);

/**
 * Never department headings: six always, plus those of FILMMAKERS, CAST, STUNTS,
 * SONGS, SPECIAL THANKS and EQUIPMENT & SERVICES that the corpus shows printed
 * in at least three rolls, which are CAST, STUNTS, SONGS and SPECIAL THANKS.
 */
export const nonDepartmentHeadings: readonly string[] = Object.freeze([
  "CLIENT",
  "FUNDERS",
  "FEATURING",
  "RECREATIONS",
  "RECREATIONS CAST",
  "DUBBING",
  "CAST",
  "STUNTS",
  "SONGS",
  "SPECIAL THANKS",
]);

const departmentSet = new Set([...standardDepartments, ...departmentAliases]);
const nonDepartmentSet = new Set(nonDepartmentHeadings);

// Word boundaries that know accented letters.
const B = "(?<![\\p{L}\\p{N}_])";
const E = "(?![\\p{L}\\p{N}_])";

function wordRe(body: string, flags = "u"): RegExp {
  return new RegExp(`${B}(?:${body})${E}`, flags);
}

const trailingGroupWord = new RegExp(`\\s(?:DEPARTMENT|DEPT\\.|DEPT|CREW|TEAM)$`, "u");
const andWord = new RegExp(`${B}AND${E}`, "gu");
const byWord = wordRe("BY");
const forStart = new RegExp(`^FOR${E}`, "u");
const unitWord = wordRe("UNIT");

export function isDepartmentHeading(heading: string): boolean {
  const h = heading.trim().toUpperCase().replace(/\s+/g, " ").replace(andWord, "&").replace(trailingGroupWord, "");
  if (h === "") return false;
  if (byWord.test(h) || forStart.test(h) || unitWord.test(h)) return false;
  if (h.includes("ADDITIONAL PHOTOGRAPHY") || h.includes("PROVIDED")) return false;
  if (nonDepartmentSet.has(h)) return false;
  return departmentSet.has(h);
}

// ---------------------------------------------------------------- orders

const animatedHead = [
  "FILMMAKERS",
  "CAST",
  "ADDITIONAL VOICES",
  "CASTING",
  "STORY",
  "EDITORIAL",
  "ART DEPARTMENT",
  "MODELING",
  "CHARACTER RIGGING",
  "LOOK DEVELOPMENT",
  "SETS",
  "LAYOUT",
  "ANIMATION",
  "CROWDS",
  "CHARACTER EFFECTS",
  "EFFECTS",
  "MATTE PAINTING",
  "LIGHTING",
  "RENDERING",
  "VISUAL EFFECTS",
  "PRODUCTION",
  "ACCOUNTING",
];

const animatedTail = [
  "POST PRODUCTION",
  "SOUND POST",
  "ADR & FOLEY",
  "COLOR & FINISHING",
  "TITLE DESIGN",
  "MUSIC",
  "SONGS",
  "STUDIO TEAM",
  "SPECIAL THANKS",
  "PRODUCTION BABIES",
  "FUNDERS",
  "EQUIPMENT & SERVICES",
  "LEGAL",
];

export const animatedDepartmentOrder: readonly string[] = Object.freeze([
  ...animatedHead,
  ...standardDepartments.filter(
    (d) => d !== "PRODUCTION OFFICE" && !animatedHead.includes(d) && !animatedTail.includes(d),
  ),
  ...animatedTail,
]);

function documentaryOrder(): string[] {
  const left = new Set([
    "PRODUCTION",
    "PRODUCTION OFFICE",
    "CAST",
    "ARCHIVAL",
    "FUNDERS",
    "RECREATIONS",
    "RECREATIONS CAST",
    "LEGAL",
  ]);
  const after: Record<string, string[]> = {
    FILMMAKERS: ["CAST", "PRODUCTION"],
    "PRODUCTION SOUND": ["RECREATIONS", "RECREATIONS CAST"],
    EDITORIAL: ["ARCHIVAL", "GRAPHICS & ANIMATION"],
    MUSIC: ["LEGAL"],
    "SPECIAL THANKS": ["FUNDERS"],
  };
  return standardDepartments.filter((d) => !left.has(d)).flatMap((d) => [d, ...(after[d] ?? [])]);
}

export const documentaryDepartmentOrder: readonly string[] = Object.freeze(documentaryOrder());

export const documentaryRenames: Readonly<Record<string, string>> = Object.freeze({
  CAST: "FEATURING",
  RECREATIONS: "DRAMA UNIT",
  "RECREATIONS CAST": "CAST",
});

// ---------------------------------------------------------------- roles to departments

const L = "\\p{L}*";

const animatedTests: readonly [RegExp, string][] = [
  [wordRe("story|storyboard", "iu"), "STORY"],
  [
    wordRe(
      `character (?:effects|fx|simulation)|cfx|simulation|cloth|tailoring|hair (?:and|&) cloth|groom${L}|technical animat${L}`,
      "iu",
    ),
    "CHARACTER EFFECTS",
  ],
  [wordRe("crowds?", "iu"), "CROWDS"],
  [wordRe("effects|fx", "iu"), "EFFECTS"],
  [wordRe(`matte${L}|digimatte|set extension`, "iu"), "MATTE PAINTING"],
  [wordRe(`lighting|lighters?|composit${L}`, "iu"), "LIGHTING"],
  [wordRe("rig|rigging|riggers?|character setup|articulation", "iu"), "CHARACTER RIGGING"],
  [wordRe(`look dev|lookdev|surfac${L}|shading|texture${L}|materials?`, "iu"), "LOOK DEVELOPMENT"],
  [wordRe("modeling|modelling|modelers?|modellers?", "iu"), "MODELING"],
  [wordRe(`set dress${L}|sets`, "iu"), "SETS"],
  [wordRe(`layout|camera (?:and|&) staging|previs${L}|previsuali[sz]ation|cinematograph${L}`, "iu"), "LAYOUT"],
  [wordRe(`animation|animators?|cycle animat${L}`, "iu"), "ANIMATION"],
  [wordRe(`render${L}|image finaling|stereo${L}|technical direct${L}`, "iu"), "RENDERING"],
  [wordRe("visual development|character design|art director|concept art|development artist", "iu"), "ART DEPARTMENT"],
];

function isProduction(department: string): boolean {
  const d = department.trim().toUpperCase();
  return d === "PRODUCTION" || d === "PRODUCTION OFFICE";
}

export function animatedDepartmentFor(role: string, department: string): string {
  for (const [test, to] of animatedTests) if (test.test(role)) return to;
  return isProduction(department) ? "PRODUCTION" : department;
}

const recreationRole = new RegExp(
  [
    wordRe(`recreations?|re-?enact${L}`, "iu").source,
    wordRe("reconstruction (?:sequences?|unit|crew|cast|producer|director)", "iu").source,
    wordRe("dramati[sz]ation", "iu").source,
    `^\\s*drama\\s+(?!(?:teachers?|coach|therapist|students?|club)${E})\\p{L}`,
    wordRe("drama (?:unit|producer|director|casting|cast)", "iu").source,
  ].join("|"),
  "iu",
);
const actorRole = wordRe("actors?|actress(?:es)?|cast|performers?", "iu");
const graphicsRole = wordRe(`motion graphics|graphic${L}|animat${L}|illustrat${L}`, "iu");
const archivalRole = wordRe(`archiv${L}|research${L}`, "iu");

export function documentaryDepartmentFor(role: string, department: string): string {
  const d = department.trim().toUpperCase();
  if (recreationRole.test(role) || d === "RECREATIONS") {
    return actorRole.test(role) || d === "RECREATIONS CAST" ? "RECREATIONS CAST" : "RECREATIONS";
  }
  if (d === "RECREATIONS CAST") return department;
  if (graphicsRole.test(role)) return "GRAPHICS & ANIMATION";
  if (archivalRole.test(role)) return "ARCHIVAL";
  if (isProduction(department)) return "PRODUCTION";
  return department;
}
