// Tidying the roles read from files before they go into the roll: stray tails and
// places dropped, case mended, a lone "assistant" given its department's title,
// and the several services of an equipment vendor joined into one role.

import { placeInTitle } from "../lexicon/places";
import { expandTitleAbbreviations, lookupTitle, titleEntry } from "../lexicon/titles";

const smallWords = new Set(["and", "of", "to", "for", "the", "in", "on", "at", "by"]);

function capitalWords(text: string, keepFirstSmall = false): string {
  return text
    .split(" ")
    .map((w, i) => ((i === 0 && !keepFirstSmall) || !smallWords.has(w) ? w.charAt(0).toUpperCase() + w.slice(1) : w))
    .join(" ");
}

/** A role as the roll shows it: trailing notes and places dropped, lower case mended, head - tail. */
export function tidyTitle(role: string): string {
  let t = role.replace(/\s+/g, " ").trim();
  // A trailing ", ..." of further titles or lower-case words.
  const comma = /^(.+?),\s*(.+)$/.exec(t);
  if (comma && (lookupTitle(comma[2]) || comma[2] === comma[2].toLowerCase())) t = comma[1];
  const place = placeInTitle(t);
  if (place && place.title.trim() !== "") t = place.title.trim();
  if (t !== "" && t === t.toLowerCase()) t = capitalWords(t);
  const colon = /^([^:]+):\s*(.+)$/.exec(t);
  if (colon) t = `${colon[1].trim()} - ${capitalWords(colon[2].trim(), true)}`;
  return t;
}

const assistantTitles: readonly (readonly [RegExp, string])[] = [
  [/^MAKEUP$/, "Makeup Assistant"],
  [/^HAIR$/, "Hair Assistant"],
  [/^COSTUME$/, "Costume Assistant"],
  [/^ART DEPARTMENT$/, "Art Department Assistant"],
  [/^PROPERTY$/, "Props Assistant"],
  [/^LOCATIONS$/, "Location Assistant"],
  [/^CASTING$/, "Casting Assistant"],
  [/^SET DECORATION$/, "Set Dec Assistant"],
  [/^CONSTRUCTION$/, "Construction Assistant"],
];

/** The assistant rule for a role read beside a likely person's name. */
export function departmentTitle(role: string, department: string): string {
  const t = role
    .replace(/\s*\((?:mon|tues?|wed|thur?s?|fri|sat|sun)[a-z]*\.?\)\s*$/i, "")
    .replace(/\s*[-–—]\s*(?:prep|set|wrap|shoot|strike)\s*$/i, "")
    .trim();
  if (lookupTitle(t)) return t;
  const key = t.toLowerCase().replace(/\.$/, "");
  if (key === "assistant" || key === "assist" || key === "asst") {
    for (const [dept, title] of assistantTitles) if (dept.test(department) && titleEntry(title)) return title;
    return t;
  }
  if (key === "lead" && department === "SET DECORATION") return "Lead Set Dresser";
  const words = key.split(/\s+/);
  if (words.length <= 2) {
    const k = key.replace(/\s+(?:dept|department)$/, "");
    if (/^(?:electric|electrics|electrical|lighting)$/.test(k)) return "Electrician";
    if (/^(?:grip|grips)$/.test(k)) return "Grip";
    if (/^(?:location|locations)$/.test(k)) return "Location Manager";
  }
  return t;
}

/** Several services of one equipment vendor joined into one role, gear first. */
export function vendorRoles(roles: readonly string[]): string {
  const read = roles.map((r) => {
    const m = /^(.+?)\s[-–—]\s(.+)$/.exec(r.trim());
    const text = m && !/^[A-Z]{2}$/.test(m[2].trim()) ? `${m[2].trim()} ${m[1].trim()}` : r.trim();
    return expandTitleAbbreviations(text) ?? text;
  });
  const gear = read.filter((r) => / Equipment$/i.test(r)).map((r) => r.replace(/ Equipment$/i, ""));
  const others = read.filter((r) => !/ Equipment$/i.test(r));
  const parts = [...(gear.length > 0 ? [`${andList(gear)} Equipment`] : []), ...others];
  return andList([...new Set(parts)]);
}

function andList(items: readonly string[]): string {
  if (items.length <= 1) return items[0] ?? "";
  return `${items.slice(0, -1).join(", ")} & ${items[items.length - 1]}`;
}
