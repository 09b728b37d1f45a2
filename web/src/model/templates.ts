// Starter templates: the sections, roles and placeholder names a roll of each
// kind usually carries, and the new rolls built from them.

import { newId } from "./ids";
import {
  blankRoll,
  currentRollVersion,
  newDefaultLayout,
  newDefaultStyleSheet,
  newRollConfig,
  placeholderName,
  type Block,
  type CardBlock,
  type CardSettings,
  type IntakeRecord,
  type MusicNotes,
  type NamesBlock,
  type OpeningCredits,
  type PairsBlock,
  type Roll,
  type RollConfig,
  type RollLayout,
  type SongBlock,
  type SourcesRecord,
  type StyleSheet,
  type TextBlock,
} from "./roll";
import { defaultScrollSpeed } from "./speed";
import { episodeSections, featureDepartments, times } from "./templateSections";

// ---------------------------------------------------------------- shared texts

export const disclaimerLines: readonly string[] = Object.freeze([
  "The persons and events depicted in this production are fictitious.",
  "Any similarity to actual persons or events is unintentional.",
]);
export const rightsLinePlaceholder = "© 2026 Production Company. All Rights Reserved.";
export const seriesPlaceholder = "Series Title #101";
export const episodeDisclaimerLines: readonly string[] = Object.freeze([
  "The characters and incidents portrayed and the names used herein are fictitious,",
  "and any similarity to the name, character, or history of any person is entirely",
  "coincidental and unintentional.",
]);
export const songTitlePlaceholder = "“Song Title”";

export const plainCardTiming: Readonly<Partial<CardSettings>> = Object.freeze({ fadeIn: 0, fadeOut: 0, hold: 3 });

// ---------------------------------------------------------------- options

export type NewRollKind = "full" | "simple" | "episode" | "episodeSimple" | "files" | "blank";
export type BlankTemplateKind = "full" | "simple" | "episode" | "episodeSimple";
export type TemplatePicture = "animated" | "documentary";

export interface NewRollOptions {
  config: RollConfig;
  kind: NewRollKind;
  picture?: TemplatePicture;
  openingCredits?: OpeningCredits;
  /** A series, for rolls built from files. */
  tv?: boolean;
  blocks?: Block[];
  intake?: IntakeRecord;
  sources?: SourcesRecord;
  musicNotes?: MusicNotes;
}

// ---------------------------------------------------------------- block shapes

function openingCard(role: string, card: Partial<CardSettings> = {}): CardBlock {
  return {
    id: newId("b"),
    type: "card",
    heading: "",
    showHeading: false,
    spaceBefore: 0,
    label: role,
    lines: [placeholderName],
    card: { ...card },
  };
}

function roleSection(heading: string, roles: readonly string[]): PairsBlock {
  return {
    id: newId("b"),
    type: "pairs",
    heading,
    rows: roles.map((role) => ({ id: newId("r"), role, name: placeholderName })),
  };
}

function nameList(heading: string, count: number, columns = 3): NamesBlock {
  return {
    id: newId("b"),
    type: "names",
    heading,
    columns,
    rows: Array.from({ length: count }, () => ({ id: newId("r"), name: placeholderName })),
  };
}

function songs(count: number, courtesy: boolean): SongBlock {
  return {
    id: newId("b"),
    type: "song",
    heading: "SONGS",
    columns: 2,
    rows: Array.from({ length: count }, () => ({
      id: newId("r"),
      title: songTitlePlaceholder,
      details: "",
      writtenBy: placeholderName,
      performedBy: "Artist",
      ...(courtesy ? { courtesyOf: "Label" } : {}),
    })),
  };
}

function closingText(lines: readonly string[]): TextBlock {
  return { id: newId("b"), type: "text", heading: "", lines: [...lines] };
}

// ---------------------------------------------------------------- templates

interface TemplateResult {
  blocks: Block[];
  layout: RollLayout;
  styles?: StyleSheet;
  cardDefaults: Partial<CardSettings>;
  openingCredits: OpeningCredits;
  picture?: TemplatePicture;
}

function groupsLayout(): RollLayout {
  return { ...newDefaultLayout(), showHeadings: "groups" };
}

function fullFeature(openingCredits: OpeningCredits = "end"): TemplateResult {
  const cards =
    openingCredits === "end"
      ? [
          "Directed by",
          "Written by",
          "Produced by",
          "Executive Producers",
          "Director of Photography",
          "Production Designer",
          "Edited by",
          "Co-Producers",
          "Costume Designer",
          "Music by",
          "Casting by",
        ].map((r) => openingCard(r))
      : [];
  const cast: PairsBlock = {
    ...roleSection("CAST", [
      "Lead Character",
      "Supporting Character",
      "Featured Character",
      "Supporting Character",
      "Character",
    ]),
    spaceBefore: 250,
  };
  return {
    blocks: [
      ...cards,
      roleSection("PRODUCTION", ["Unit Production Manager", "First Assistant Director", "Second Assistant Director"]),
      cast,
      roleSection("STUNTS", ["Stunt Coordinator", "Assistant Stunt Coordinator"]),
      nameList("STUNT PERFORMERS", 6),
      ...featureDepartments.map(([heading, roles]) => roleSection(heading, roles)),
      songs(2, true),
      nameList("SPECIAL THANKS", 5, 2),
      closingText([...disclaimerLines, rightsLinePlaceholder]),
    ],
    layout: groupsLayout(),
    cardDefaults: { ...plainCardTiming },
    openingCredits,
  };
}

function simpleFeature(openingCredits: OpeningCredits = "end"): TemplateResult {
  const cards = openingCredits === "end" ? ["Directed by", "Written by"].map((r) => openingCard(r)) : [];
  return {
    blocks: [
      ...cards,
      roleSection("CAST", ["Lead Character", "Supporting Character", "Character"]),
      roleSection("CREW", ["Director of Photography", "Production Designer", "Editor", "Music by", "Produced by"]),
      songs(2, false),
      closingText([rightsLinePlaceholder]),
    ],
    layout: groupsLayout(),
    cardDefaults: { ...plainCardTiming },
    openingCredits,
  };
}

function animated(openingCredits: OpeningCredits = "end"): TemplateResult {
  const cards =
    openingCredits === "end"
      ? [
          "Directed by",
          "Produced by",
          "Written by",
          "Executive Producers",
          "Music by",
          "Edited by",
          "Production Designer",
          "Associate Producer",
          "Head of Story",
          "Animation Supervisors",
          "Visual Effects Supervisor",
          "Production Manager",
        ].map((r) => openingCard(r))
      : [];
  const lighting: PairsBlock = { ...roleSection("LIGHTING", ["Lighting Supervisor"]), phase: 5 };
  return {
    blocks: [
      ...cards,
      roleSection("CAST", ["Lead Character", "Supporting Character", "Featured Character", "Character", "Character"]),
      nameList("ADDITIONAL VOICES", 8),
      roleSection("STORY", ["Story Supervisor"]),
      nameList("STORY ARTISTS", 6),
      roleSection("EDITORIAL", ["Associate Editor", "First Assistant Editor", "Assistant Editors"]),
      roleSection("ART DEPARTMENT", ["Art Director", "Character Designer"]),
      nameList("VISUAL DEVELOPMENT ARTISTS", 4),
      roleSection("MODELING", ["Modeling Supervisor"]),
      nameList("MODELERS", 4),
      roleSection("CHARACTER RIGGING", ["Character Rigging Supervisor"]),
      nameList("CHARACTER RIGGERS", 4),
      roleSection("LOOK DEVELOPMENT", ["Look Development Supervisor"]),
      nameList("LOOK DEVELOPMENT ARTISTS", 4),
      roleSection("LAYOUT", ["Layout Supervisor"]),
      nameList("LAYOUT ARTISTS", 4),
      roleSection("ANIMATION", ["Supervising Animators"]),
      nameList("ANIMATORS", 9),
      roleSection("CROWDS", ["Crowds Supervisor"]),
      nameList("CROWDS ARTISTS", 3),
      roleSection("CHARACTER EFFECTS", ["Character Effects Supervisor"]),
      nameList("CHARACTER EFFECTS ARTISTS", 4),
      roleSection("EFFECTS", ["Effects Supervisor"]),
      nameList("EFFECTS ARTISTS", 4),
      lighting,
      nameList("LIGHTING ARTISTS", 6),
      roleSection("RENDERING", ["Rendering Supervisor"]),
      nameList("TECHNICAL DIRECTORS", 3),
      roleSection("PRODUCTION", ["Associate Production Manager", "Production Coordinators", "Production Assistants"]),
      roleSection("POST PRODUCTION", ["Post Production Supervisor", "Post Production Coordinator"]),
      roleSection("SOUND POST", ["Supervising Sound Editor", "Sound Designer", "Re-Recording Mixer"]),
      roleSection("MUSIC", ["Music Supervisor", "Music Editor", "Orchestrator", "Score Mixer"]),
      songs(2, true),
      nameList("STUDIO TEAM", 6),
      nameList("SPECIAL THANKS", 5, 2),
      nameList("PRODUCTION BABIES", 4),
      closingText([...disclaimerLines, rightsLinePlaceholder]),
    ],
    layout: { ...newDefaultLayout(), showHeadings: true },
    cardDefaults: { ...plainCardTiming },
    openingCredits,
    picture: "animated",
  };
}

function documentary(openingCredits: OpeningCredits = "end"): TemplateResult {
  const forNetwork = () => roleSection("FOR NETWORK", ["Executive Producer", "Supervising Producer"]);
  const opening: Block[] =
    openingCredits === "end"
      ? [
          openingCard("Directed by"),
          openingCard("Produced by"),
          openingCard("Executive Producers"),
          { ...forNetwork(), card: {} },
          openingCard("Director of Photography"),
          openingCard("Edited by"),
          openingCard("Music by"),
        ]
      : [];
  return {
    blocks: [
      ...opening,
      nameList("FEATURING", 6, 2),
      roleSection("PRODUCTION", [
        "Line Producer",
        "Story Producer",
        "Field Producer",
        "Production Supervisor",
        "Production Coordinator",
        "Production Assistants",
      ]),
      roleSection("CAMERA", ["Camera Operators", "First Assistant Camera"]),
      roleSection("PRODUCTION SOUND", ["Production Sound Mixer"]),
      roleSection("DRAMA UNIT", [
        "Drama Producer",
        "Drama Director",
        "Director of Photography",
        "First Assistant Director",
        "Production Designer",
        "Costume Designer",
        "Makeup Artist",
        "Gaffer",
        "Key Grip",
        "Drama Casting Director",
      ]),
      roleSection("CAST", times(4, "Character")),
      roleSection("EDITORIAL", ["Additional Editors", "Assistant Editors"]),
      roleSection("ARCHIVAL", ["Archival Producer", "Archival Researchers"]),
      roleSection("GRAPHICS & ANIMATION", ["Motion Graphics Designer", "Animator"]),
      roleSection("POST PRODUCTION", [
        "Post Production Supervisor",
        "Colorist",
        "Online Editor",
        "Supervising Sound Editor",
        "Re-Recording Mixer",
      ]),
      roleSection("MUSIC", ["Music Supervisor", "Music Editor"]),
      roleSection("LEGAL", [
        "Production Counsel",
        "Clearance Counsel",
        "Fair Use Counsel",
        "Production Insurance",
        "Distribution Advisor",
      ]),
      nameList("ARCHIVAL FOOTAGE & PHOTOS COURTESY OF", 4, 2),
      nameList("ADDITIONAL MATERIALS", 3, 2),
      songs(1, true),
      ...(openingCredits === "start" ? [forNetwork()] : []),
      nameList("SPECIAL THANKS", 5, 2),
      nameList("FUNDERS", 3, 2),
      closingText([rightsLinePlaceholder]),
    ],
    layout: groupsLayout(),
    cardDefaults: { ...plainCardTiming, hold: 2.25 },
    openingCredits,
    picture: "documentary",
  };
}

export interface EpisodeLook {
  styles: StyleSheet;
  layout: RollLayout;
  cardDefaults: Partial<CardSettings>;
}

export function episodeLook(): EpisodeLook {
  const styles = newDefaultStyleSheet();
  for (const key of ["base", "name", "heading", "song"]) styles[key] = { ...styles[key], fontSize: 72 };
  for (const key of ["role", "songDetails"]) styles[key] = { ...styles[key], fontSize: 66 };
  return {
    styles,
    layout: { ...newDefaultLayout(), gutterGap: 64, showHeadings: false, blockGap: 12, sectionGap: 88, headingGap: 52 },
    cardDefaults: { fadeIn: 0, hold: 1.25, fadeOut: 0 },
  };
}

function asCard<T extends Block>(block: T): T {
  return { ...block, card: {} };
}

function episodeOpening(openingCredits: OpeningCredits): CardBlock[] {
  return openingCredits === "end" ? ["Directed by", "Written by"].map((r) => openingCard(r, { hold: 2 })) : [];
}

function episodeTemplate(openingCredits: OpeningCredits, sections: Block[]): TemplateResult {
  const look = episodeLook();
  return {
    blocks: [...episodeOpening(openingCredits), ...sections.map(asCard)],
    layout: look.layout,
    styles: look.styles,
    cardDefaults: look.cardDefaults,
    openingCredits,
  };
}

function fullEpisode(openingCredits: OpeningCredits = "start"): TemplateResult {
  return episodeTemplate(openingCredits, [
    ...episodeSections.map(([heading, roles]) => roleSection(heading, roles)),
    nameList("SPECIAL THANKS", 4, 2),
    closingText([...episodeDisclaimerLines, rightsLinePlaceholder, seriesPlaceholder]),
  ]);
}

function simpleEpisode(openingCredits: OpeningCredits = "start"): TemplateResult {
  return episodeTemplate(openingCredits, [
    roleSection("PRODUCERS", ["Executive Producer", "Producer", "Co-Producer"]),
    roleSection("GUEST STARRING", times(2, "Character")),
    roleSection("CO-STARRING", times(3, "Character")),
    roleSection("CREW", [
      "Director of Photography",
      "Production Designer",
      "Costume Designer",
      "Casting by",
      "Music by",
    ]),
    roleSection("PRODUCTION", ["Unit Production Manager", "First Assistant Director", "Second Assistant Director"]),
    roleSection("POST PRODUCTION", ["Editor", "Post Production Supervisor", "Colorist", "Supervising Sound Editor"]),
    closingText([rightsLinePlaceholder, seriesPlaceholder]),
  ]);
}

function templateFor(
  kind: "full" | "simple" | "episode" | "episodeSimple",
  picture: TemplatePicture | undefined,
  openingCredits: OpeningCredits | undefined,
): TemplateResult {
  if (kind === "episode") return fullEpisode(openingCredits);
  if (kind === "episodeSimple") return simpleEpisode(openingCredits);
  if (picture === "animated") return animated(openingCredits);
  if (picture === "documentary") return documentary(openingCredits);
  return kind === "full" ? fullFeature(openingCredits) : simpleFeature(openingCredits);
}

// ---------------------------------------------------------------- new rolls

export function buildNewRoll(options: NewRollOptions): Roll {
  const { config, kind, picture, openingCredits } = options;
  let roll: Roll = {
    version: currentRollVersion,
    config: structuredClone(config),
    styles: newDefaultStyleSheet(),
    layout: newDefaultLayout(),
    blocks: [],
  };

  if (kind === "files") {
    roll.blocks = [...(options.blocks ?? [])];
    if (openingCredits !== undefined && !options.tv) {
      roll.layout = { ...roll.layout, showHeadings: "groups" };
      roll.cardDefaults = { ...plainCardTiming, ...(roll.cardDefaults ?? {}) };
    }
    if (options.tv) {
      const look = episodeLook();
      roll.styles = look.styles;
      roll.layout = look.layout;
      roll.cardDefaults = look.cardDefaults;
    }
  } else if (kind === "blank") {
    roll = blankRoll(config);
  } else {
    const t = templateFor(kind, picture, openingCredits);
    roll.blocks = t.blocks;
    roll.layout = t.layout;
    if (t.styles) roll.styles = t.styles;
    roll.cardDefaults = t.cardDefaults;
    roll.openingCredits = t.openingCredits;
    if (t.picture) roll.picture = t.picture;
  }

  if (openingCredits !== undefined) roll.openingCredits = openingCredits;
  if (picture !== undefined) {
    roll.picture = picture;
    if (kind === "files" && picture === "animated") roll.layout = { ...roll.layout, showHeadings: true };
  }
  if (options.intake !== undefined) roll.intake = structuredClone(options.intake);
  if (options.sources !== undefined) roll.sources = structuredClone(options.sources);
  if (options.musicNotes !== undefined) roll.musicNotes = structuredClone(options.musicNotes);

  roll.config = {
    ...roll.config,
    speed: {
      kind: "pixelsPerFrame",
      pixelsPerFrame: defaultScrollSpeed(roll.config.height, roll.config.fps, picture),
    },
  };
  return roll;
}

/** Sections of a roll as the catalogue counts them: blocks that are not cards. */
export function sectionCount(roll: Pick<Roll, "blocks">): number {
  return roll.blocks.filter((b) => b.type !== "card").length;
}

function emptyPlaceholders(block: Block): Block {
  switch (block.type) {
    case "pairs":
    case "names":
      return { ...block, rows: block.rows.map((r) => ({ ...r, name: "" })) } as Block;
    case "card":
      return { ...block, lines: block.lines.map((l) => (l === placeholderName ? "" : l)) };
    case "song":
      return {
        ...block,
        rows: block.rows.map((r) => ({
          ...r,
          title: "",
          writtenBy: "",
          performedBy: "",
          courtesyOf: "",
          ...(r.publishedBy !== undefined ? { publishedBy: "" } : {}),
          ...(r.licensedBy !== undefined ? { licensedBy: "" } : {}),
        })),
      };
    default:
      return block;
  }
}

export interface BlankTemplateOptions {
  picture?: TemplatePicture;
  openingCredits?: OpeningCredits;
}

function isEpisodeKind(kind: BlankTemplateKind): boolean {
  return kind === "episode" || kind === "episodeSimple";
}

export function blankTemplateRoll(kind: BlankTemplateKind, options: BlankTemplateOptions = {}): Roll {
  const picture = isEpisodeKind(kind) ? undefined : options.picture;
  const configKind = isEpisodeKind(kind) ? "season" : picture === "documentary" ? "documentary" : "film";
  const config: RollConfig = { ...newRollConfig(configKind), background: null };
  const roll = buildNewRoll({ config, kind, picture, openingCredits: options.openingCredits });
  return { ...roll, blocks: roll.blocks.map(emptyPlaceholders) };
}

export interface BlankTemplateEntry {
  kind: BlankTemplateKind;
  title: string;
  blurb: string;
  sections: number;
}

function entry(kind: BlankTemplateKind, title: string, blurb: string): BlankTemplateEntry {
  return { kind, title, blurb, sections: sectionCount(blankTemplateRoll(kind)) };
}

export const blankTemplates: Readonly<{ film: readonly BlankTemplateEntry[]; season: readonly BlankTemplateEntry[] }> =
  Object.freeze({
    film: Object.freeze([
      entry(
        "full",
        "Every department",
        "Build it by hand. An empty template with every department a feature carries, in order.",
      ),
      entry("simple", "Just the essentials", "An empty template with cast, crew, songs and a closing card."),
    ]),
    season: Object.freeze([
      entry(
        "episode",
        "Every department",
        "Build it by hand. An empty template with every department a TV episode carries, in order.",
      ),
      entry("episodeSimple", "Just the essentials", "An empty template with guest cast, crew and a closing card."),
    ]),
  });

/** A blank episode that keeps the look and timing of the season's earlier roll. */
export function newEpisodeRoll(fromRoll?: Roll, kind: "episode" | "episodeSimple" = "episode"): Roll {
  const roll = blankTemplateRoll(kind, { openingCredits: fromRoll?.openingCredits });
  if (!fromRoll) return roll;
  const out: Roll = { ...roll };
  if (fromRoll.config) out.config = structuredClone(fromRoll.config);
  if (fromRoll.styles) out.styles = structuredClone(fromRoll.styles);
  if (fromRoll.layout) out.layout = structuredClone(fromRoll.layout);
  if (fromRoll.styleTemplateId !== undefined) {
    out.styleTemplateId = fromRoll.styleTemplateId;
    if (fromRoll.styleTemplateName !== undefined) out.styleTemplateName = fromRoll.styleTemplateName;
  }
  if (fromRoll.cardDefaults !== undefined) out.cardDefaults = structuredClone(fromRoll.cardDefaults);
  if (fromRoll.fitTo !== undefined) out.fitTo = fromRoll.fitTo;
  return out;
}
