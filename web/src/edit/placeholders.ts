// Taking out the credits that still say a placeholder name: a pairs row's role
// carries down to the next row, and a section or card left empty goes too.
import { isPlaceholderName, type Block, type PairRow, type Roll } from "../model/roll";

const isBlank = (text: string | undefined) => (text ?? "").trim() === "";

export interface WithoutPlaceholders {
  roll: Roll;
  credits: number;
  sections: number;
}

function withoutPlaceholderRows(block: Block): { block: Block | null; removed: number } {
  if (block.type === "pairs") {
    const rows: PairRow[] = [];
    let carried: string | null = null;
    for (const row of block.rows) {
      if (isPlaceholderName(row.name)) {
        if (!isBlank(row.role)) carried = row.role;
        continue;
      }
      rows.push(carried !== null && isBlank(row.role) ? { ...row, role: carried } : row);
      carried = null;
    }
    const removed = block.rows.length - rows.length;
    if (removed === 0) return { block, removed };
    return { block: rows.length > 0 ? { ...block, rows } : null, removed };
  }
  if (block.type === "names") {
    const rows = block.rows.filter((r) => !isPlaceholderName(r.name));
    const removed = block.rows.length - rows.length;
    if (removed === 0) return { block, removed };
    return { block: rows.length > 0 ? { ...block, rows } : null, removed };
  }
  if (block.type === "card" && !isBlank(block.label)) {
    const lines = block.lines.filter((l) => !isPlaceholderName(l));
    const removed = block.lines.length - lines.length;
    if (removed === 0) return { block, removed };
    return { block: lines.some((l) => !isBlank(l)) ? { ...block, lines } : null, removed };
  }
  return { block, removed: 0 };
}

/** The roll without credits that still say a placeholder, with what went; the same roll when nothing did. */
export function withoutPlaceholders(roll: Roll): WithoutPlaceholders {
  let credits = 0;
  let sections = 0;
  const blocks: Block[] = [];
  for (const block of roll.blocks) {
    const r = withoutPlaceholderRows(block);
    credits += r.removed;
    if (r.block) blocks.push(r.block);
    else sections++;
  }
  if (credits === 0) return { roll, credits: 0, sections: 0 };
  return { roll: { ...roll, blocks }, credits, sections };
}
