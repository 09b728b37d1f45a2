// What one saved version changed against the one before it, in a line the
// version history shows for an unnamed version: the first section changed,
// how many more, and the roll's credits, so that entries can be told apart.
import { clipText, creditTotal, blockLabel } from "./labels";
import type { Block, Roll } from "./roll";
import { sameJson } from "./sameJson";

const labelLength = 40;

const plural = (n: number, one: string, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

/** "CAMERA changed · 20 credits", "CAMERA and 2 more sections changed · 20 credits", "Settings changed · …". */
export function changeNote(before: Roll | null, after: Roll): string {
  const credits = plural(creditTotal(after), "credit");
  if (!before) return `Started · ${credits}`;
  const old = new Map(before.blocks.map((b) => [b.id, b]));
  const kept = new Set(after.blocks.map((b) => b.id));
  const changes: { block: Block; how: "added" | "changed" | "removed" }[] = [];
  for (const b of after.blocks) {
    const was = old.get(b.id);
    if (!was) changes.push({ block: b, how: "added" });
    else if (!sameJson(was, b)) changes.push({ block: b, how: "changed" });
  }
  for (const b of before.blocks) if (!kept.has(b.id)) changes.push({ block: b, how: "removed" });
  if (changes.length === 0) {
    const order = before.blocks.map((b) => b.id).join() !== after.blocks.map((b) => b.id).join();
    const same = !order && sameJson({ ...before, blocks: [] }, { ...after, blocks: [] });
    return `${order ? "Sections reordered" : same ? "No change" : "Styles or settings changed"} · ${credits}`;
  }
  const first = changes[0];
  const name = clipText(blockLabel(first.block), labelLength);
  const more = changes.length - 1;
  const what =
    more === 0 ? `${name} ${first.how}` : `${name} and ${plural(more, "more section", "more sections")} changed`;
  return `${what} · ${credits}`;
}
