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
  if (Array.isArray(value)) return "[" + value.map((v) => canonicalJson(v)).join(",") + "]";
  const record = value as Record<string, unknown>;
  const keys = Object.keys(record)
    .filter((k) => record[k] !== undefined)
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return "{" + keys.map((k) => JSON.stringify(k) + ":" + canonicalJson(record[k])).join(",") + "}";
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

/** 64 lower-case hex digits of SHA-256 over the canonical text of the hashed view. */
export function rollContentHash(roll: Roll): Promise<string> {
  return sha256Hex(canonicalJson(hashedView(roll)));
}
