// What a production file must hold before it is opened: a file that is empty,
// not JSON or holds a value of a wrong type is damaged, and is refused rather
// than opened as an empty roll that the next autosave would write over. The
// native listing applies the same rule, so home and File > Open agree.

/** A production file that cannot be opened; `detail` is the technical cause. */
export class DamagedFileError extends Error {
  readonly detail: string;
  constructor(detail: string) {
    super("This file is damaged and could not be opened.");
    this.name = "DamagedFileError";
    this.detail = detail;
  }
}

type Kind = "null" | "true or false" | "a number" | "a string" | "an object" | "an array";

function kindOf(v: unknown): Kind {
  if (v === null) return "null";
  if (Array.isArray(v)) return "an array";
  switch (typeof v) {
    case "boolean":
      return "true or false";
    case "number":
      return "a number";
    case "string":
      return "a string";
    default:
      return "an object";
  }
}

function wrong(path: string, v: unknown, want: Kind): string | null {
  const got = kindOf(v);
  return got === want ? null : `"${path}" is ${got}, not ${want}`;
}

function blocksProblem(blocks: unknown): string | null {
  const w = wrong("roll.blocks", blocks, "an array");
  if (w || !Array.isArray(blocks)) return w;
  for (let i = 0; i < blocks.length; i++) {
    const at = `roll.blocks[${i}]`;
    const b: unknown = blocks[i];
    const bw = wrong(at, b, "an object");
    if (bw) return bw;
    const rows = (b as Record<string, unknown>).rows;
    if (rows !== undefined) {
      const rw = wrong(`${at}.rows`, rows, "an array");
      if (rw) return rw;
    }
  }
  return null;
}

function rollProblem(roll: Record<string, unknown>): string | null {
  for (const [k, v] of Object.entries(roll)) {
    const w = k === "blocks" ? blocksProblem(v) : k === "config" ? wrong("roll.config", v, "an object") : null;
    if (w) return w;
  }
  return null;
}

/**
 * The first field of a parsed production, in the file's order, whose type is
 * wrong ("\"name\" is a number, not a string"), else null. A null name or stamp
 * reads as none; a stamp may be any number.
 */
export function productionProblem(parsed: unknown): string | null {
  if (kindOf(parsed) !== "an object") return `wrong type: the document is ${kindOf(parsed)}, not an object`;
  for (const [k, v] of Object.entries(parsed as Record<string, unknown>)) {
    let w: string | null = null;
    if (k === "id") w = wrong(k, v, "a string");
    else if (k === "name" && v !== null) w = wrong(k, v, "a string");
    else if (k === "updatedAt" && v !== null) w = wrong(k, v, "a number");
    else if (k === "roll") w = wrong(k, v, "an object") ?? rollProblem(v as Record<string, unknown>);
    if (w) return `wrong type: ${w}`;
  }
  return null;
}

/** The text of a production file parsed, or the damage refused. */
export function parseProductionText(text: string): Record<string, unknown> {
  if (text === "") throw new DamagedFileError("the file is empty");
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (e) {
    throw new DamagedFileError(`not JSON: ${e instanceof Error ? e.message : String(e)}`);
  }
  const problem = productionProblem(parsed);
  if (problem) throw new DamagedFileError(problem);
  return parsed as Record<string, unknown>;
}
