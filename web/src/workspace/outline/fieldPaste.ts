// A paste of several lines into a role or name field: the lines become credits,
// one a row, split at tabs into role and name as the sheet splits a paste, the
// first into the row pasted into and the rest as new rows under it, all in one
// batch so that the whole paste is one undo step.
import type { RollAction } from "../../edit/actionTypes";
import type { Roll } from "../../model/roll";

export type PasteField = "role" | "name";

export interface PastedCredit {
  role?: string;
  name?: string;
}

/** The credits of a pasted text, or null when it is one line without a tab (an ordinary paste). */
export function pastedCredits(text: string, field: PasteField, withRoles: boolean): PastedCredit[] | null {
  const lines = text
    .replace(/\r\n?/g, "\n")
    .split("\n")
    .filter((l) => l.trim() !== "");
  if (lines.length === 0) return null;
  if (lines.length === 1 && !lines[0].includes("\t")) return null;
  return lines.map((line) => {
    const cells = line
      .split("\t")
      .map((c) => c.trim())
      .filter((c) => c !== "");
    if (!withRoles) return { name: cells.join(" ") };
    if (field === "name") return { name: cells.join(" ") };
    if (cells.length <= 1) return { role: cells[0] ?? "" };
    return { role: cells[0], name: cells.slice(1).join(" ") };
  });
}

/** The one action that writes the pasted credits from a row down, or null when the row is gone. */
export function fieldPasteAction(
  roll: Roll,
  blockId: string,
  rowId: string,
  credits: readonly PastedCredit[],
): RollAction | null {
  const block = roll.blocks.find((b) => b.id === blockId);
  if (!block || (block.type !== "pairs" && block.type !== "names") || credits.length === 0) return null;
  const at = (block.rows as { id: string }[]).findIndex((r) => r.id === rowId);
  if (at < 0) return null;
  const [first, ...rest] = credits;
  const actions: RollAction[] = [{ type: "updateRow", blockId, rowId, patch: { ...first } }];
  if (rest.length > 0) actions.push({ type: "insertRows", blockId, index: at + 1, rows: rest.map((c) => ({ ...c })) });
  return { type: "batch", actions };
}
