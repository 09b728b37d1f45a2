// The answers of Finish the roll and what follows from them alone: hints read
// from the credits, the logos an ending needs and how a file is matched to one,
// the standard legal text, and the one-line summary of the answers.
import { isPlaceholderName, type LogoItem, type Roll } from "./roll";

export type StoryKind = "fiction" | "real" | "none";

export interface EndingAnswers {
  owner: string;
  year: string;
  story: StoryKind;
  rated: boolean;
  mpa: string;
  iatse: boolean;
  sag: boolean;
  places: string[];
  helped: string[];
  animals: boolean;
  humane: boolean;
  humaneNo: string;
  vendors: string[];
  otherVendors: string[];
  legal?: string;
  series: boolean;
  picture?: Roll["picture"];
}

export interface EndingState {
  answers: EndingAnswers;
  blocks: string[];
  made: Record<string, string>;
  cells: Record<string, string[]>;
  slots: Record<string, string>;
}

export interface LogoNeed {
  key: string;
  label: string;
  words: RegExp;
}

/** A logo file as logo items hold it, without its id and cell. */
export type LogoFile = Omit<LogoItem, "id" | "slot">;

export interface PlaceLine {
  line: string;
  preCrawl: number;
  abbr?: string;
}

export const placeLines: Readonly<Record<string, PlaceLine>> = Object.freeze({
  Georgia: { line: "Filmed in Georgia", preCrawl: 5, abbr: "GA" },
  Louisiana: { line: "Filmed in Louisiana", preCrawl: 5, abbr: "LA" },
  "New Mexico": { line: "Filmed on location in the State of New Mexico", preCrawl: 3, abbr: "NM" },
  "New York": {
    line: "Filmed with the support of the New York State Governor's Office of Motion Picture & Television Development",
    preCrawl: 0,
    abbr: "NY",
  },
  California: { line: "The State of California and The California Film Commission", preCrawl: 0, abbr: "CA" },
  "New Jersey": { line: "Filmed in New Jersey", preCrawl: 0, abbr: "NJ" },
  "New Zealand": {
    line: "The filmmakers acknowledge the assistance of the New Zealand Government's Screen Production Grant",
    preCrawl: 0,
    abbr: "NZ",
  },
  Canada: { line: "Produced with the participation of the Canadian Film or Video Production Tax Credit", preCrawl: 0 },
  Australia: { line: "Produced with the assistance of Screen Australia", preCrawl: 0 },
});

export function placeLine(place: string): PlaceLine {
  return placeLines[place] ?? { line: `Filmed on location in ${place}`, preCrawl: 0 };
}

export interface VendorMark {
  key: string;
  label: string;
  words: RegExp;
  found: RegExp;
}

export const vendorMarks: readonly VendorMark[] = Object.freeze([
  { key: "arri", label: "ARRI", words: /arri/i, found: /\barri\b|alexa/i },
  { key: "panavision", label: "Panavision", words: /panavision/i, found: /panavision/i },
  { key: "dolby", label: "Dolby Atmos", words: /dolby|atmos/i, found: /dolby/i },
  { key: "imax", label: "IMAX", words: /imax/i, found: /\bimax\b/i },
  { key: "kodak", label: "Kodak", words: /kodak/i, found: /kodak|film loader|clapper loader/i },
  { key: "company3", label: "Company 3", words: /company.3|co3/i, found: /company 3\b|\bco3\b/i },
  { key: "fotokem", label: "FotoKem", words: /fotokem/i, found: /fotokem/i },
  { key: "technicolor", label: "Technicolor", words: /technicolor/i, found: /technicolor/i },
  { key: "deluxe", label: "Deluxe", words: /deluxe/i, found: /\bdeluxe\b/i },
  { key: "picture-shop", label: "Picture Shop", words: /picture.?shop/i, found: /picture shop/i },
  { key: "light-iron", label: "Light Iron", words: /light.?iron/i, found: /light iron/i },
  { key: "skywalker", label: "Skywalker Sound", words: /skywalker/i, found: /skywalker/i },
]);

const never = /(?!)/;

// ---------------------------------------------------------------- hints

export interface EndingHints {
  owner: string;
  year: string;
  places: string[];
  vendors: string[];
  otherVendors: string[];
  animalTrainer: string;
}

function rollTexts(roll: Pick<Roll, "blocks">): string[] {
  const out: string[] = [];
  for (const b of roll.blocks) {
    if (b.heading) out.push(b.heading);
    if (b.type === "pairs") for (const r of b.rows) out.push(`${r.role} ${r.name}`, r.role, r.name);
    else if (b.type === "names") for (const r of b.rows) out.push(r.name);
    else if (b.type === "card") out.push(b.label, ...b.lines);
    else if (b.type === "text") out.push(...b.lines);
  }
  return out.filter((t) => t.trim() !== "");
}

const unitWords = new Set([
  "second",
  "2nd",
  "third",
  "3rd",
  "additional",
  "aerial",
  "splinter",
  "underwater",
  "marine",
  "action",
  "drone",
  "main",
  "first",
  "1st",
  "insert",
  "visual effects",
  "vfx",
  "pick up",
  "pick ups",
  "pickup",
  "pickups",
  "reshoot",
  "reshoots",
  "stunt",
  "second unit",
  "music",
  "art",
  "camera",
  "special effects",
  "sfx",
  "tandem",
  "b",
  "c",
  "d",
]);

function capitalisePlace(text: string): string {
  return text
    .toLowerCase()
    .split(/\s+/)
    .map((w) => (w === "u.s." ? "U.S." : w.charAt(0).toUpperCase() + w.slice(1)))
    .join(" ");
}

const rightsPattern = /©\s*((?:19|20)\d\d)\s+(.+?)\.?\s*all rights reserved/i;
const presentsPattern = /^(.{3,80}?)\s+presents?\b/i;

export function endingHints(roll: Pick<Roll, "blocks">): EndingHints {
  const texts = rollTexts(roll);
  let owner = "";
  let year = "";
  for (const t of texts) {
    const m = rightsPattern.exec(t);
    if (m && m[2].trim().toLowerCase() !== "production company") {
      year = m[1];
      owner = m[2].trim();
      break;
    }
  }
  if (!owner) {
    for (const t of texts) {
      const m = presentsPattern.exec(t.trim());
      if (m && m[1].trim().toLowerCase() !== "name") {
        owner = m[1].trim();
        break;
      }
    }
  }
  const places: string[] = [];
  for (const b of roll.blocks) {
    const m = /^(.+?)\s+unit$/i.exec(b.heading.trim());
    if (!m || unitWords.has(m[1].trim().toLowerCase())) continue;
    const place = capitalisePlace(m[1].trim());
    if (!places.includes(place)) places.push(place);
  }
  const vendors = vendorMarks.filter((v) => texts.some((t) => v.found.test(t))).map((v) => v.key);
  const otherVendors: string[] = [];
  for (const b of roll.blocks) {
    if (b.type !== "pairs" || !/equipment|services|vendors|facilities/i.test(b.heading)) continue;
    for (const r of b.rows) {
      const name = r.name.trim();
      if (!name || isPlaceholderName(name)) continue;
      if (vendorMarks.some((v) => v.found.test(`${r.role} ${name}`))) continue;
      if (otherVendors.some((o) => o.toLowerCase() === name.toLowerCase())) continue;
      otherVendors.push(name);
    }
  }
  let animalTrainer = "";
  for (const b of roll.blocks) {
    if (b.type !== "pairs") continue;
    const r = b.rows.find(
      (x) => /animal|wrangler|head trainer/i.test(x.role) && x.name.trim().toLowerCase() !== "name",
    );
    if (r) {
      animalTrainer = `${r.name.trim()}, ${r.role.trim()}`;
      break;
    }
  }
  return { owner, year, places, vendors, otherVendors, animalTrainer };
}

/**
 * Where a new section goes: before the run at the end of the roll made of the
 * ending's blocks, text blocks (the legal lines) and logo grids, so that it
 * never lands after the copyright line.
 */
export function closingIndex(roll: Pick<Roll, "blocks" | "ending">): number {
  const ending = new Set(endingState(roll)?.blocks ?? []);
  let at = roll.blocks.length;
  while (at > 0) {
    const b = roll.blocks[at - 1];
    const closing = ending.has(b.id) || b.type === "text" || (b.type === "logo" && !b.picture);
    if (!closing) break;
    at--;
  }
  // A roll that is nothing but closing blocks takes new sections at its start.
  return at;
}

// ---------------------------------------------------------------- answers

export function endingState(roll: Pick<Roll, "ending">): EndingState | undefined {
  const e = roll.ending as Partial<EndingState> | undefined;
  if (!e || typeof e !== "object" || !e.answers || !Array.isArray(e.blocks)) return undefined;
  return { answers: e.answers, blocks: e.blocks, made: e.made ?? {}, cells: e.cells ?? {}, slots: e.slots ?? {} };
}

export function legalParagraphs(answers: EndingAnswers): string[][] {
  if (answers.legal !== undefined && answers.legal.trim() !== "") return customParagraphs(answers.legal);
  return standardLegalLines(answers);
}

export function customParagraphs(text: string): string[][] {
  return text
    .split(/\r?\n\s*\r?\n/)
    .map((p) =>
      p
        .split(/\r?\n/)
        .map((l) => l.trim())
        .filter((l) => l !== ""),
    )
    .filter((p) => p.length > 0);
}

export function legalText(paragraphs: string[][]): string {
  return paragraphs.map((p) => p.join("\n")).join("\n\n");
}

export function endingAnswers(roll: Roll, year = String(new Date().getFullYear()), series = false): EndingAnswers {
  const state = endingState(roll);
  if (state) {
    const answers: EndingAnswers = { ...state.answers, series };
    if (roll.picture) answers.picture = roll.picture;
    else delete answers.picture;
    const legalId = Object.keys(state.slots).find((id) => state.slots[id] === "legal");
    const block = legalId ? roll.blocks.find((b) => b.id === legalId) : undefined;
    if (block && block.type === "text") {
      const text = block.lines.join("\n");
      if (text !== legalText(legalParagraphs(state.answers))) answers.legal = text.replace(/\n{3,}/g, "\n\n").trim();
    }
    return answers;
  }
  const hints = endingHints(roll);
  const documentary = roll.picture === "documentary";
  return {
    owner: hints.owner,
    year: hints.year || year,
    story: documentary ? "none" : "fiction",
    rated: !series && !documentary,
    mpa: "",
    iatse: false,
    sag: roll.sagAftra === true,
    places: hints.places,
    helped: [],
    animals: hints.animalTrainer !== "",
    humane: false,
    humaneNo: "",
    vendors: hints.vendors,
    otherVendors: [],
    series,
    ...(roll.picture ? { picture: roll.picture } : {}),
  };
}

// ---------------------------------------------------------------- needs

function escape(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

function token(text: string): string {
  return `(?:^|[^a-z0-9])${escape(text.toLowerCase())}(?:$|[^a-z0-9])`;
}

function placeWords(place: string): RegExp {
  const body = place
    .split(/[^\p{L}\p{N}]+/u)
    .filter((p) => p !== "")
    .map(escape)
    .join("[ _.\\-]?");
  const abbr = placeLines[place]?.abbr;
  return new RegExp(abbr ? `${body}|${token(abbr)}` : body, "i");
}

const companyFillers = new Set(["the", "and", "inc", "llc", "ltd", "co"]);

function companyWords(name: string): RegExp {
  const words = name
    .toLowerCase()
    .split(/[^\p{L}\p{N}]+/u)
    .filter((w) => w.length >= 2 && !companyFillers.has(w));
  return words.length === 0 ? never : new RegExp(words.map(escape).join("[ _.\\-]?"), "i");
}

export function iatseNeed(animated: boolean): LogoNeed {
  return animated
    ? {
        key: "iatse",
        label: "The Animation Guild",
        words: /animation.?guild|(?:^|[^a-z0-9])tag(?:$|[^a-z0-9])|839|iatse/i,
      }
    : { key: "iatse", label: "IATSE", words: /iatse|ia[_ -]/i };
}

export const sagNeed: LogoNeed = { key: "sag", label: "SAG-AFTRA", words: /sag/i };
export const mpaNeed: LogoNeed = { key: "mpa", label: "MPA", words: /\bmpaa?\b|rating/i };
export const humaneNeed: LogoNeed = { key: "humane", label: "American Humane", words: /humane/i };

export function placeNeed(place: string): LogoNeed {
  return { key: `place:${place}`, label: place, words: placeWords(place) };
}

export function vendorNeed(key: string): LogoNeed | undefined {
  const mark = vendorMarks.find((v) => v.key === key);
  return mark ? { key: mark.key, label: mark.label, words: mark.words } : undefined;
}

export function otherVendorNeed(name: string): LogoNeed {
  return { key: `other:${name}`, label: name, words: companyWords(name) };
}

export function helpedPlaces(answers: EndingAnswers): string[] {
  return answers.places.filter((p) => answers.helped.includes(p));
}

export function chosenVendorNeeds(answers: EndingAnswers): LogoNeed[] {
  const marks = vendorMarks.filter((v) => answers.vendors.includes(v.key)).map((v) => vendorNeed(v.key)!);
  return [...marks, ...answers.otherVendors.map(otherVendorNeed)];
}

export function endingNeeds(answers: EndingAnswers): LogoNeed[] {
  const out: LogoNeed[] = helpedPlaces(answers).map(placeNeed);
  out.push(...chosenVendorNeeds(answers));
  if (answers.animals && answers.humane) out.push(humaneNeed);
  if (answers.sag) out.push(sagNeed);
  if (answers.iatse) out.push(iatseNeed(answers.picture === "animated"));
  if (answers.rated) out.push(mpaNeed);
  return out;
}

export function matchNeed(
  text: string,
  needs: readonly LogoNeed[],
  files: Readonly<Record<string, unknown>>,
): LogoNeed | undefined {
  const hits = needs.filter((n) => n.words.test(text));
  return hits.find((n) => files[n.key] === undefined) ?? hits[0];
}

// ---------------------------------------------------------------- legal text

export function ownerOf(answers: Pick<EndingAnswers, "owner">): string {
  return answers.owner.trim() || "Production Company";
}

export function standardLegalLines(answers: EndingAnswers): string[][] {
  const noun = answers.series ? "program" : "motion picture";
  const out: string[][] = [];
  if (answers.story === "fiction") {
    out.push([
      `The persons and events depicted in this ${noun} are fictitious.`,
      "Any similarity to actual persons, living or dead, or to actual events is unintentional.",
    ]);
  } else if (answers.story === "real") {
    out.push([
      `This ${noun} is inspired by actual events and persons.`,
      "Certain characters, incidents, locations and dialogue have been fictionalized for dramatic purposes.",
    ]);
  }
  out.push([
    `This ${noun} is protected under the laws of the United States and other countries.`,
    "Unauthorized duplication, distribution or exhibition may result in civil liability and criminal prosecution.",
  ]);
  out.push([`© ${answers.year} ${ownerOf(answers)}. All Rights Reserved.`]);
  return out;
}

// ---------------------------------------------------------------- summary

export function joinPlaces(places: readonly string[]): string {
  if (places.length <= 1) return places.join("");
  return `${places.slice(0, -1).join(", ")} and ${places[places.length - 1]}`;
}

export function summarizeEndingAnswers(answers: EndingAnswers): string {
  const parts = [`© ${answers.year} ${ownerOf(answers)}`];
  if (answers.places.length > 0) parts.push(answers.places.join(", "));
  const n = endingNeeds(answers).length;
  if (n > 0) parts.push(n === 1 ? "1 logo" : `${n} logos`);
  return parts.join(" · ");
}
