// Visual-effects vendors named in crew roles ("Compositor: Northlight Pictures
// - London"): which texts name a firm, their keys, and the sections they earn.

import { nameKey } from "../model/nameKeys";
import { departmentOf } from "../lexicon/crewVocabulary";
import { personScore, titleScore } from "../lexicon/cellScores";
import { lookupTitle, titleKey } from "../lexicon/titles";
import { placeOf } from "../lexicon/places";
import { noVendorWords } from "./noVendorWords";

const noVendor = new Set(noVendorWords.map((w) => titleKey(w)));
const companySuffix = /\s+(?:inc|ltd|llc|limited|gmbh|co)$/;
const vendorCities = [
  "london",
  "vancouver",
  "montreal",
  "montréal",
  "mumbai",
  "chennai",
  "bangalore",
  "hyderabad",
  "sydney",
  "melbourne",
  "adelaide",
  "wellington",
  "toronto",
  "los angeles",
  "new york",
  "berlin",
  "munich",
  "stuttgart",
  "paris",
  "singapore",
  "shanghai",
  "madrid",
  "barcelona",
  "budapest",
  "prague",
];
const trailingCity = new RegExp(`\\s+(?:${vendorCities.join("|")})$`);

/** The text after a role's title and colon, up to a comma or a spaced dash. */
export function vendorText(role: string): string | null {
  const colon = role.indexOf(":");
  if (colon < 0) return null;
  const text = role
    .slice(colon + 1)
    .split(/,|\s[-–—]\s/)[0]
    .trim();
  return text === "" ? null : text;
}

function isGenericWord(text: string): boolean {
  const key = titleKey(text);
  return noVendor.has(key) || placeOf(text) !== undefined;
}

/** Whether a vendor text names a firm rather than a kind of work, a place, a title or a person. */
export function isVendorText(text: string, placing: ReadonlySet<string>): boolean {
  const t = text.trim();
  const lower = t.toLowerCase();
  if (t === "" || isGenericWord(t)) return false;
  if (/\bunit\b|photography/.test(lower) || /pictures$/.test(lower)) return false;
  const pair = lower.split(/\s+(?:and|&)\s+/);
  if (pair.length === 2 && pair.every(isGenericWord)) return false;
  if (lookupTitle(t) || departmentOf(t)) return false;
  if (titleScore(t) >= 0.6 || personScore(t) >= 0.9) return false;
  return !placing.has(nameKey(t));
}

/** Lower case, without company suffixes, dots, commas, a leading "the" or a trailing city. */
export function vendorKey(text: string): string {
  let key = text.toLowerCase().replace(/[.,]/g, "").replace(/\s+/g, " ").trim();
  key = key.replace(/^the\s+/, "");
  for (let i = 0; i < 2; i++) key = key.replace(companySuffix, "").replace(trailingCity, "").trim();
  return key;
}

/** A vendor's role in its own section: "Compositor: Firm - Paint" reads "Compositor, Paint". */
export function vendorSectionRole(role: string): string {
  const m = /^([^:]+):\s*[^-–—]*?\s[-–—]\s(.+)$/.exec(role);
  const title = (m?.[1] ?? role.split(":")[0]).trim();
  if (!m) return title;
  const text = m[2].trim();
  if (text === "" || vendorCities.includes(text.toLowerCase())) return title;
  if (/^(?:vfx|visual effects)$/i.test(title)) return text;
  return `${title}, ${text}`;
}
