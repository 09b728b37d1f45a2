// The Finish-the-roll dialog as plain functions: which steps it asks, their
// titles, the vendor suggestions, and the sentences it builds from counts.
import { logosForCompany, type LogoEntry } from "../../model/logoCatalogue";
import { vendorMarks, type EndingAnswers } from "../../model/ending";

export type StepKey =
  "owner" | "story" | "rating" | "unions" | "places" | "helped" | "animals" | "vendors" | "legal" | "logos";

export function finishSteps(a: EndingAnswers, tv: boolean, trainer: string): StepKey[] {
  const steps: StepKey[] = ["owner"];
  if (a.story !== "none") steps.push("story");
  if (!tv) steps.push("rating");
  steps.push("unions", "places");
  if (a.places.length > 0) steps.push("helped");
  if (trainer !== "" || a.animals) steps.push("animals");
  steps.push("vendors", "legal", "logos");
  return steps;
}

export function nounOf(tv: boolean, a: Pick<EndingAnswers, "picture">): string {
  return tv ? "series" : a.picture === "documentary" ? "documentary" : "film";
}

export function stepTitle(step: StepKey, noun: string): string {
  switch (step) {
    case "owner":
      return "Who holds the copyright?";
    case "story":
      return `Is the ${noun} fiction, or based on real events?`;
    case "rating":
      return `Has the ${noun} been rated by the MPA?`;
    case "unions":
      return "Which union agreements was it made under?";
    case "places":
      return "Where was it filmed?";
    case "helped":
      return "Which of these gave the production an incentive?";
    case "animals":
      return "Were animals used on set?";
    case "vendors":
      return "Which companies get a logo?";
    case "legal":
      return "The legal text";
    case "logos":
      return "Add the logos";
  }
}

/** The name a catalogue entry goes by as a vendor: its mark's label, else its company, else its name. */
export function vendorDisplayName(entry: LogoEntry): string {
  const mark = vendorMarks.find((v) => (entry.fills ?? []).includes(v.key));
  return mark?.label ?? entry.company ?? entry.name;
}

export function vendorMarkOf(entry: LogoEntry): string | undefined {
  return vendorMarks.find((v) => (entry.fills ?? []).includes(v.key))?.key;
}

export function vendorSuggestions(typed: string, a: Pick<EndingAnswers, "vendors" | "otherVendors">): LogoEntry[] {
  const taken = new Set(a.otherVendors.map((o) => o.toLowerCase()));
  const seen = new Set<string>();
  const out: LogoEntry[] = [];
  for (const e of logosForCompany(typed)) {
    const mark = vendorMarkOf(e);
    const name = vendorDisplayName(e);
    if ((mark && a.vendors.includes(mark)) || taken.has(name.toLowerCase()) || seen.has(name)) continue;
    seen.add(name);
    out.push(e);
    if (out.length === 5) break;
  }
  return out;
}

/** The answers with a catalogue entry taken as a vendor: its mark, else its name as another vendor. */
export function takeVendor(a: EndingAnswers, entry: LogoEntry): EndingAnswers {
  const mark = vendorMarkOf(entry);
  if (mark) return a.vendors.includes(mark) ? a : { ...a, vendors: [...a.vendors, mark] };
  return addOtherVendor(a, vendorDisplayName(entry));
}

export function addOtherVendor(a: EndingAnswers, name: string): EndingAnswers {
  const n = name.trim();
  if (!n || a.otherVendors.some((o) => o.toLowerCase() === n.toLowerCase())) return a;
  return { ...a, otherVendors: [...a.otherVendors, n] };
}

export function unmatchedNote(names: readonly string[]): string {
  if (names.length === 0) return "";
  const one = names.length === 1;
  return `Not recognised: ${names.join(", ")}. Drop ${one ? "it" : "them"} on ${one ? "its box" : "their boxes"}.`;
}

export function handEditedNote(count: number): string {
  if (count === 0) return "";
  const one = count === 1;
  return `${one ? "One ending section was" : `${count} ending sections were`} changed by hand. ${one ? "It stays" : "They stay"} as you left ${one ? "it" : "them"}.`;
}

export function endingRowText(built: boolean, missing: number): { title: string; text: string } {
  if (!built) return { title: "Finish the roll", text: "Copyright, logos and the legal lines" };
  const logos = missing === 0 ? "All logos added" : `${missing} ${missing === 1 ? "logo" : "logos"} still to add`;
  return { title: "Ending", text: `${logos} · Edit answers` };
}
