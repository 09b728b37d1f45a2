// The order of departments against a conventional feature order: each block's
// slot in the template, the longest run of blocks already in order, and a finding
// for every slotted block outside it.

import type { Block, Roll } from "../model/roll";
import { citations, type Finding } from "./finding";
import { collapse, isBlank, nonBlank, words } from "./text";

export interface CreditOrderSlot {
  id: string;
  label: string;
  match: RegExp;
}

export interface CreditOrderTemplate {
  id: string;
  name: string;
  blurb: string;
  slots: CreditOrderSlot[];
}

const start = (body: string) => new RegExp(`(?<![\\p{L}\\p{N}_])(?:${body})`, "iu");
const slot = (id: string, label: string, ...tests: RegExp[]): CreditOrderSlot => ({
  id,
  label,
  match: new RegExp(tests.map((r) => `(?:${r.source})`).join("|"), "iu"),
});

const feature: CreditOrderTemplate = {
  id: "feature",
  name: "Theatrical feature",
  blurb: "The department order most feature end rolls use.",
  slots: [
    slot("director", "Directed by", words("directed by"), /^director$/i),
    slot("writer", "Writing", words("written by|screenplay by|story by|teleplay by")),
    slot(
      "head",
      "Producers & department heads",
      words("produced by|executive producers?|co-producers?|associate producers?|producers?"),
      /^(?:director of photography|photographed by|cinematography by|production designer|production design by|edited by|film editor|costume designer|costumes? designed by|music by|original music by|music composed by|casting by)$/i,
    ),
    slot(
      "dga",
      "UPM & assistant directors",
      /^production$/i,
      words("unit production managers?|upm"),
      /^(?:first|1st|second|2nd|key second|key 2nd)\s+(?:assistant directors?|ad)(?![\p{L}\p{N}_])/iu,
    ),
    slot("cast", "Cast", words("cast|starring")),
    slot("stunts", "Stunts", words("stunts?")),
    slot(
      "art",
      "Art department",
      start("art depart|production design"),
      words("art director|set designer|graphic designer|storyboard"),
    ),
    slot("camera", "Camera", words("camera|photography|steadicam|aerial|loader")),
    slot("sound-prod", "Production sound", words("production sound|boom|sound mixer|sound utility")),
    slot("continuity", "Continuity", words("continuity|script supervisor")),
    slot("set-dec", "Set decoration & props", start("set decorat|set dress|propert"), words("props")),
    slot("grip", "Electric & grip", words("grips?|gaffer|lighting|rigging"), start("electric")),
    slot("costume", "Costume, hair & makeup", words("costume|wardrobe|makeup|make-up|hair|tailor")),
    slot("sfx", "Special effects", words("special effects")),
    slot("accounting", "Accounting", words("accounting|accountant|payroll")),
    slot(
      "office",
      "Production office",
      words("production office|office|second second|unit publicist"),
      /(?<!post )(?<![\p{L}\p{N}_])production (?:supervisor|coordinator|secretary|assistants?)(?![\p{L}\p{N}_])/iu,
    ),
    slot("casting", "Casting", words("casting")),
    slot("locations", "Locations", words("locations?|location manager|location scout")),
    slot("construction", "Construction", words("construction|scenic|foreman"), start("carpenter|propmaker")),
    slot("transport", "Transportation", words("transport|transportation|drivers")),
    slot("catering", "Craft service & catering", words("craft services?|catering")),
    slot("safety", "Set safety", words("safety|set medic")),
    slot("post", "Post production", words("post production")),
    slot("editorial", "Editorial", words("editorial|editors?")),
    slot(
      "sound-post",
      "Sound post",
      words("sound post|supervising sound|sound design|dialogue editor|sound effects editor|re-recording|adr|foley"),
    ),
    slot("color", "Color & finishing", words("color|colour|colorist|colourist|finishing|online edit|di producer")),
    slot("vfx", "Visual effects", words("visual effects|vfx|compositors?|matte painter")),
    slot("titles", "Title design", words("title design")),
    slot("music", "Music", words("music|composer|score mixer"), start("orchestrat")),
    slot("songs", "Songs", words("songs?")),
    slot("thanks", "Special thanks", words("thanks")),
    slot("vendors", "Equipment & services", words("equipment|services|vendors?|suppliers?|facilities")),
    slot("legal", "Legal & copyright", /©/, words("copyright|all rights reserved|fictitious")),
  ],
};

export const creditOrderTemplates: readonly CreditOrderTemplate[] = [feature];

export function creditOrderTemplate(id: string | undefined): CreditOrderTemplate | undefined {
  if (id === undefined) return undefined;
  const wanted = id === "feature-cast-first" ? "feature" : id;
  return creditOrderTemplates.find((t) => t.id === wanted);
}

function orderText(block: Block): string {
  const parts: string[] = isBlank(block.heading) ? [] : [block.heading];
  if (block.type === "card") parts.push(isBlank(block.label) ? nonBlank(block.lines).join(" · ") : block.label);
  else if (block.type === "pairs") parts.push(...block.rows.map((r) => r.role).filter((r) => !isBlank(r)));
  else if (block.type === "text") parts.push(...nonBlank(block.lines));
  return collapse(parts.join(" · "));
}

const slots = new WeakMap<CreditOrderTemplate, WeakMap<Block, number>>();

/** The position of a block's slot in the template, or -1. */
export function blockSlot(template: CreditOrderTemplate, block: Block): number {
  let cache = slots.get(template);
  if (!cache) slots.set(template, (cache = new WeakMap()));
  let slot = cache.get(block);
  if (slot === undefined) cache.set(block, (slot = findSlot(template, block)));
  return slot;
}

function findSlot(template: CreditOrderTemplate, block: Block): number {
  const heading = collapse(block.heading ?? "");
  if (heading !== "") {
    const i = template.slots.findIndex((s) => s.match.test(heading));
    if (i >= 0) return i;
  }
  const text = orderText(block);
  if (text === "") return -1;
  const legal = template.slots.findIndex((s) => s.id === "legal");
  if (template.slots[legal].match.test(text)) return legal;
  if (text.length > 60) return -1;
  return template.slots.findIndex((s) => s.match.test(text));
}

/** Indices of the longest run whose values never decrease; the last-ending one when several are longest. */
export function longestOrderedRun(values: readonly number[]): number[] {
  const tails: number[] = [];
  const prev: number[] = new Array(values.length).fill(-1);
  for (let i = 0; i < values.length; i++) {
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (values[tails[mid]] <= values[i]) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) prev[i] = tails[lo - 1];
    tails[lo] = i;
  }
  const run: number[] = [];
  for (let i = tails.length > 0 ? tails[tails.length - 1] : -1; i >= 0; i = prev[i]) run.push(i);
  return run.reverse();
}

export function orderFindings(roll: Roll): Finding[] {
  const template = creditOrderTemplate(roll.creditOrder);
  if (!template) return [];
  const slotted = roll.blocks.map((b) => ({ block: b, slot: blockSlot(template, b) })).filter((s) => s.slot >= 0);
  if (slotted.length < 3) return [];
  const inRun = new Set(longestOrderedRun(slotted.map((s) => s.slot)));
  const name = template.name.toLowerCase();
  const out: Finding[] = [];
  slotted.forEach((s, i) => {
    if (inRun.has(i)) return;
    const label = template.slots[s.slot].label;
    let before = -1;
    for (let j = i - 1; j >= 0; j--) {
      if (inRun.has(j)) {
        before = j;
        break;
      }
    }
    out.push({
      rule: "order-template",
      severity: "info",
      message:
        before >= 0
          ? `In a ${name} roll, ${label} usually comes somewhere other than after ${template.slots[slotted[before].slot].label}.`
          : `${label} is outside the usual ${name} order.`,
      ask: "This credit is out of the usual order.",
      blockId: s.block.id,
      ...citations.order,
    });
  });
  return out;
}
