// Finding names and titles in the open roll for the editor's search field, and
// the time at which a hit is on screen so the preview can go there.
import type { Block, Roll, SongRow } from "../model";
import type { Timeline } from "../layout";

export type SearchField = "heading" | "role" | "name" | "song" | "label" | "lines";

export interface SearchHit {
  blockId: string;
  rowId?: string;
  fields: SearchField[];
}

export const songSearchFields = [
  "title",
  "writtenBy",
  "performedBy",
  "publishedBy",
  "courtesyOf",
  "licensedBy",
  "details",
] as const;

const combiningMarks = /\p{M}/gu;
const whiteSpace = /\s+/g;

/** Accents and case folded away, blanks collapsed: the form both sides of a match are compared in. */
export function searchKey(text: string): string {
  return text.normalize("NFD").replace(combiningMarks, "").toLowerCase().replace(whiteSpace, " ").trim();
}

export function hitKey(hit: Pick<SearchHit, "blockId" | "rowId">): string {
  return `${hit.blockId}:${hit.rowId ?? ""}`;
}

function matcher(key: string): (text: string | undefined) => boolean {
  return (text) => typeof text === "string" && text !== "" && searchKey(text).includes(key);
}

function blockHits(block: Block, matches: (text: string | undefined) => boolean): SearchHit[] {
  const hits: SearchHit[] = [];
  if (block.type !== "card" && block.type !== "text" && matches(block.heading)) {
    hits.push({ blockId: block.id, fields: ["heading"] });
  }
  switch (block.type) {
    case "pairs":
      for (const row of block.rows) {
        const fields: SearchField[] = [];
        if (matches(row.role)) fields.push("role");
        if (matches(row.name)) fields.push("name");
        if (fields.length) hits.push({ blockId: block.id, rowId: row.id, fields });
      }
      break;
    case "names":
      for (const row of block.rows)
        if (matches(row.name)) hits.push({ blockId: block.id, rowId: row.id, fields: ["name"] });
      break;
    case "song":
      for (const row of block.rows) {
        if (songSearchFields.some((f) => matches((row as SongRow)[f])))
          hits.push({ blockId: block.id, rowId: row.id, fields: ["song"] });
      }
      break;
    case "card": {
      const fields: SearchField[] = [];
      if (matches(block.label)) fields.push("label");
      if (block.lines.some(matches)) fields.push("lines");
      if (fields.length) hits.push({ blockId: block.id, fields });
      break;
    }
    case "text":
      if (block.lines.some(matches)) hits.push({ blockId: block.id, fields: ["lines"] });
      break;
    default:
      break;
  }
  return hits;
}

export function searchOutline(roll: Pick<Roll, "blocks">, query: string): SearchHit[] {
  const key = searchKey(query);
  if (!key) return [];
  const matches = matcher(key);
  return roll.blocks.flatMap((b) => blockHits(b, matches));
}

function stillThere(roll: Pick<Roll, "blocks">, hit: SearchHit): boolean {
  const block = roll.blocks.find((b) => b.id === hit.blockId);
  if (!block) return false;
  if (hit.rowId === undefined) return true;
  return "rows" in block && Array.isArray(block.rows) && block.rows.some((r) => r.id === hit.rowId);
}

/** While the query stays, earlier hits keep their places so an edited credit does not jump out of the list. */
export function searchOutlineStable(
  roll: Pick<Roll, "blocks">,
  query: string,
  previous: readonly SearchHit[] | undefined,
): SearchHit[] {
  const fresh = searchOutline(roll, query);
  if (!previous || previous.length === 0 || !searchKey(query)) return fresh;
  const freshByKey = new Map(fresh.map((h) => [hitKey(h), h]));
  const out: SearchHit[] = [];
  const seen = new Set<string>();
  for (const hit of previous) {
    if (!stillThere(roll, hit)) continue;
    const key = hitKey(hit);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(freshByKey.get(key) ?? hit);
  }
  for (const hit of fresh) if (!seen.has(hitKey(hit))) out.push(hit);
  return out;
}

export function timeOfHit(
  timeline: Pick<Timeline, "segments" | "height">,
  hit: { blockId: string; rowId?: string },
): number | undefined {
  const passes = hit.rowId === undefined ? [false] : [true, false];
  for (const needRow of passes) {
    for (const seg of timeline.segments) {
      const line = seg.layout.lines.find((l) => {
        const block = l.ref?.block ?? l.blockId;
        return block === hit.blockId && (!needRow || l.ref?.row === hit.rowId);
      });
      if (!line) continue;
      if (seg.kind === "card") return seg.start + seg.fadeIn + seg.hold / 2;
      const t = seg.pps > 0 ? (line.y + line.lineHeight / 2 - timeline.height / 2) / seg.pps : 0;
      return seg.start + Math.min(seg.duration, Math.max(0, t));
    }
  }
  return undefined;
}
