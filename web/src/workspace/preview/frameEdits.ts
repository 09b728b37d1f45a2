// Editing a credit on the frame: the text a line's reference stands for, and
// the one action that commits an edited value back into the roll.
import type { RollAction } from "../../edit/actionTypes";
import type { LineRef } from "../../layout/types";
import { newId } from "../../model/ids";
import type { Block, NameRow, Roll } from "../../model/roll";

const blockOf = (roll: Roll, id: string): Block | undefined => roll.blocks.find((b) => b.id === id);

function rowOf(block: Block | undefined, rowId: string | undefined): Record<string, unknown> | undefined {
  if (!block || !("rows" in block) || rowId === undefined) return undefined;
  return (block.rows as unknown as Record<string, unknown>[]).find((r) => r.id === rowId);
}

/** Texts spanning several lines edit in a text area. */
export function isMultiline(ref: Pick<LineRef, "k">): boolean {
  return ref.k === "legal" || ref.k === "inlineList";
}

export function refValue(roll: Roll, ref: LineRef): string {
  const block = blockOf(roll, ref.block);
  if (!block) return "";
  switch (ref.k) {
    case "heading":
      return block.heading;
    case "cardLabel":
      return block.type === "card" ? block.label : "";
    case "cardLine":
      return block.type === "card" ? (block.lines[ref.index ?? 0] ?? "") : "";
    case "legal":
      return block.type === "card" || block.type === "text" ? block.lines.join("\n") : "";
    case "inlineList":
      return block.type === "names"
        ? block.rows
            .filter((r) => r.name.trim() !== "")
            .map((r) => r.name)
            .join("\n")
        : "";
    case "role":
    case "name":
    case "song": {
      const field = ref.field ?? ref.k;
      const v = rowOf(block, ref.row)?.[field];
      return typeof v === "string" ? v : "";
    }
  }
}

/** The rows of a names list retyped as text; a renamed row keeps its id. */
export function rebuildNameRows(
  rows: readonly NameRow[],
  text: string,
  makeId: () => string = () => newId("r"),
): NameRow[] | null {
  const names = text
    .split("\n")
    .map((s) => s.trim())
    .filter((s) => s !== "");
  const old = rows.filter((r) => r.name.trim() !== "");
  if (names.length === old.length && names.every((n, i) => n === old[i].name.trim())) return null;

  // Exact names first, each taking the first free row of that name.
  const taken = new Set<number>();
  const match: (number | null)[] = names.map((n) => {
    const i = old.findIndex((r, k) => !taken.has(k) && r.name.trim() === n);
    if (i < 0) return null;
    taken.add(i);
    return i;
  });
  // A run of new names between two matches takes the free rows between them, in order.
  let i = 0;
  while (i < names.length) {
    if (match[i] !== null) {
      i++;
      continue;
    }
    let j = i;
    while (j < names.length && match[j] === null) j++;
    const lo = i > 0 ? (match[i - 1] as number) : -1;
    const hi = j < names.length ? (match[j] as number) : old.length;
    const free: number[] = [];
    for (let k = lo + 1; k < hi; k++) if (!taken.has(k)) free.push(k);
    for (let k = i; k < j && free.length > 0; k++) {
      const r = free.shift()!;
      taken.add(r);
      match[k] = r;
    }
    i = j;
  }
  return names.map((name, k) => {
    const m = match[k];
    return m === null ? { id: makeId(), name } : { ...old[m], name };
  });
}

/** The action that stores an edited value, or null when nothing changed. */
export function commitAction(roll: Roll, ref: LineRef, value: string): RollAction | null {
  if (value === refValue(roll, ref)) return null;
  const block = blockOf(roll, ref.block);
  if (!block) return null;
  switch (ref.k) {
    case "heading":
      return { type: "setBlockMeta", id: block.id, patch: { heading: value } };
    case "role":
    case "name":
    case "song":
      if (ref.row === undefined || !rowOf(block, ref.row)) return null;
      return { type: "updateRow", blockId: block.id, rowId: ref.row, patch: { [ref.field ?? ref.k]: value } };
    case "cardLabel":
      return { type: "setCardLabel", id: block.id, label: value };
    case "cardLine": {
      if (block.type !== "card") return null;
      const lines = [...block.lines];
      lines[ref.index ?? 0] = value;
      return { type: "setCardLines", id: block.id, lines };
    }
    case "legal":
      if (block.type === "card") return { type: "setCardLines", id: block.id, lines: value.split("\n") };
      if (block.type === "text") return { type: "setTextLines", id: block.id, lines: value.split("\n") };
      return null;
    case "inlineList": {
      if (block.type !== "names") return null;
      const rows = rebuildNameRows(block.rows, value);
      if (!rows) return null;
      return { type: "setNameRows", id: block.id, rows };
    }
  }
}
