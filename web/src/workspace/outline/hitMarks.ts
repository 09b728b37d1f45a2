// Search hits as the outline draws them: a class for each hit row and block,
// and whether one field of a row holds a hit. Shared by the block rows and
// their credit rows through one context, so that without a search nothing
// below the outline changes.
import { createContext } from "react";
import { hitKey, type SearchField, type SearchHit } from "../../lexicon/search";

export interface HitMarks {
  row(rowId: string): string;
  block(blockId: string): string;
  field(blockId: string, rowId: string | undefined, field: SearchField): boolean;
  /** Blocks that hold a hit, for the outline's own expanded set while searching. */
  blocks: ReadonlySet<string>;
  currentBlock: string | null;
}

export const noMarks: HitMarks = {
  row: () => "",
  block: () => "",
  field: () => false,
  blocks: new Set(),
  currentBlock: null,
};

export function hitMarks(hits: readonly SearchHit[], current: number): HitMarks {
  if (hits.length === 0) return noMarks;
  const cur = hits[current] ?? hits[0];
  const curKey = hitKey(cur);
  const byKey = new Map(hits.map((h) => [hitKey(h), h]));
  const mark = (key: string) => (key === curKey ? " hit hit-current" : byKey.has(key) ? " hit" : "");
  const rowBlock = new Map(hits.filter((h) => h.rowId !== undefined).map((h) => [h.rowId!, h.blockId]));
  return {
    row: (rowId) => {
      const blockId = rowBlock.get(rowId);
      return blockId === undefined ? "" : mark(`${blockId}:${rowId}`);
    },
    block: (blockId) => mark(`${blockId}:`),
    field: (blockId, rowId, field) => byKey.get(`${blockId}:${rowId ?? ""}`)?.fields.includes(field) ?? false,
    blocks: new Set(hits.map((h) => h.blockId)),
    currentBlock: cur.blockId,
  };
}

export const HitMarksContext = createContext<HitMarks>(noMarks);
