// The content hash of a roll: what a reviewer sees, in one canonical text,
// hashed. Fields that never reach the review page (intake, sources, style
// templates, the base style and the like) are left out, so changing only them
// keeps a published version current.
import type { Roll } from "../model/roll";

export { shareableRoll } from "../reading/sources/records";

/** JSON with object members in code-unit key order and no white space. */
export function canonicalJson(value: unknown): string {
  if (value === null || value === undefined) return "null";
  if (typeof value !== "object") return JSON.stringify(value) ?? "null";
  if (Array.isArray(value)) {
    let out = "[";
    for (let i = 0; i < value.length; i++) out += (i ? "," : "") + canonicalJson(value[i]);
    return out + "]";
  }
  const record = value as Record<string, unknown>;
  // The default sort compares UTF-16 code units, the order wanted here.
  const keys = Object.keys(record).sort();
  let out = "{";
  let first = true;
  for (const k of keys) {
    const v = record[k];
    if (v === undefined) continue;
    out += (first ? "" : ",") + JSON.stringify(k) + ":" + canonicalJson(v);
    first = false;
  }
  return out + "}";
}

const leftOut = [
  "titlesKept",
  "namesKept",
  "titlePreferences",
  "intake",
  "sources",
  "musicNotes",
  "version",
  "openingCredits",
  "sagAftra",
  "dga",
  "wga",
  "picture",
  "creditOrder",
  "styleTemplateId",
  "styleTemplateName",
  "styleNames",
  "styleOrder",
  "styleOwn",
  "startTimecode",
  "ending",
  "dayPlayersOut",
] as const;

type Loose = Record<string, unknown>;

/** The roll as the hash sees it. */
export function hashedView(roll: Roll): Loose {
  const out: Loose = { ...(roll as unknown as Loose) };
  for (const k of leftOut) delete out[k];
  const styles: Loose = { ...((out.styles as Loose | undefined) ?? {}) };
  delete styles.base;
  out.styles = styles;
  const blocks = Array.isArray(out.blocks) ? (out.blocks as Loose[]) : [];
  out.blocks = blocks.map((b) => {
    if (b.type === "logo" && "slotNames" in b) {
      const { slotNames: _slots, ...rest } = b;
      return rest;
    }
    const rows = b.rows as Loose[] | undefined;
    if (b.type === "pairs" && Array.isArray(rows) && rows.some((r) => r && "day" in r)) {
      return { ...b, rows: rows.map(({ day: _day, ...r }) => r) };
    }
    return b;
  });
  return out;
}

async function sha256Hex(text: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text)));
  let hex = "";
  for (const byte of digest) hex += byte.toString(16).padStart(2, "0");
  return hex;
}

// A 5,000-name roll takes longer than a frame to write out: the blocks are
// written a few milliseconds at a time, giving the page a turn in between.
const sliceMs = 4;
const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

async function canonicalInSlices(view: Loose): Promise<string> {
  let out = "{";
  let first = true;
  for (const k of Object.keys(view).sort()) {
    const v = view[k];
    if (v === undefined) continue;
    out += (first ? "" : ",") + JSON.stringify(k) + ":";
    first = false;
    if (k !== "blocks" || !Array.isArray(v)) {
      out += canonicalJson(v);
      continue;
    }
    out += "[";
    let since = performance.now();
    for (let i = 0; i < v.length; i++) {
      out += (i ? "," : "") + canonicalJson(v[i]);
      if (performance.now() - since > sliceMs) {
        await nextTurn();
        since = performance.now();
      }
    }
    out += "]";
  }
  return out + "}";
}

/** 64 lower-case hex digits of SHA-256 over the canonical text of the hashed view. */
export async function rollContentHash(roll: Roll): Promise<string> {
  return sha256Hex(await canonicalInSlices(hashedView(roll)));
}

/** SHA-256 of the canonical text of a whole document, as sent or as read back. */
export async function canonicalHash(doc: unknown): Promise<string> {
  const record = doc && typeof doc === "object" && !Array.isArray(doc);
  return sha256Hex(record ? await canonicalInSlices(doc as Loose) : canonicalJson(doc));
}
