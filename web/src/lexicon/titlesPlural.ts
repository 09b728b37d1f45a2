// The plural of a job title by its last word: the rule placement uses for titles
// outside the lexicon, and the source of most of the lexicon's own plurals.

const noPlural = /\/|&|\s[-–—]|[-–—]\s|\(|:|(?:equipment|management|personnel|staff|support)$/i;
const takesS = /(?:er|or|ist|ant|ent|ian|ee|ic|ard|ain|ive|ect|ger|ner|ser)$/i;

/** The plural of a title, or null when the rule has none for it. */
export function pluralTitle(title: string): string | null {
  const t = title.trim();
  if (t === "" || noPlural.test(t)) return null;
  const m = /^(.*?)(\S+)$/.exec(t);
  if (!m) return null;
  const [, head, last] = m;
  const upper = last === last.toUpperCase() && last !== last.toLowerCase();
  const lower = last.toLowerCase();
  if (lower.endsWith("man") && !lower.endsWith("woman") && !lower.endsWith("human")) {
    return head + last.slice(0, -3) + (upper ? "MEN" : last.slice(-3, -2) + "en");
  }
  if (lower === "marshal" || lower === "marshall" || (takesS.test(lower) && !lower.endsWith("s"))) {
    return head + last + (upper ? "S" : "s");
  }
  return null;
}
