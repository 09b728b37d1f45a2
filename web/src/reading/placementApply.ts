// A placement plan applied to the roll: names and roles set, runs of rows and
// new sections and cards inserted where the plan put them.

import { importedSectionSpacing, inlineLayoutFor, spaceProductionSections } from "../model/lists";
import { newCardSettings, type Block, type CardBlock, type PairRow, type PairsBlock, type Roll } from "../model/roll";
import { blockGroups, isMostlyCards, prefersCards } from "../model/splits";
import { plainRoll, type PlacementPlan, type PlannedRow } from "./placement";

// ---------------------------------------------------------------- apply

/** The roll with the plan applied, as one new roll. */
export function applyPlacement(roll: Roll, plan: PlacementPlan, tv: boolean): Roll {
  const cards = isMostlyCards(roll.blocks, prefersCards(roll, false));
  const plain = plainRoll(roll, tv);
  const setsBy = new Map<string, PlacementPlan["sets"]>();
  for (const s of plan.sets) setsBy.set(s.blockId, [...(setsBy.get(s.blockId) ?? []), s]);
  const runsBy = new Map<string, PlacementPlan["runs"]>();
  for (const r of plan.runs) runsBy.set(r.blockId, [...(runsBy.get(r.blockId) ?? []), r]);
  const cardsBy = new Map(plan.cards.filter((c) => !c.create).map((c) => [c.blockId, c]));

  let blocks: Block[] = roll.blocks.map((block) => {
    if (block.type === "card") {
      const c = cardsBy.get(block.id);
      return c ? { ...block, label: c.label, lines: [...c.lines] } : block;
    }
    if (block.type !== "pairs" && block.type !== "names") return block;
    const sets = setsBy.get(block.id) ?? [];
    const runs = runsBy.get(block.id) ?? [];
    if (sets.length === 0 && runs.length === 0) return block;
    if (block.type === "names") {
      let rows = block.rows.map((r) => {
        const s = sets.find((x) => x.rowId === r.id && x.field === "name");
        return s ? { ...r, name: s.value } : r;
      });
      for (const run of runs)
        rows = insertRun(
          rows,
          run.afterRowId,
          run.rows.map((r) => ({ id: r.id, name: r.name })),
        );
      return { ...block, rows };
    }
    let rows: PairRow[] = block.rows.map((r) => {
      let out = r;
      for (const s of sets) if (s.rowId === r.id) out = { ...out, [s.field]: s.value };
      return out;
    });
    for (const run of runs) rows = insertRun(rows, run.afterRowId, run.rows.map(pairRow));
    return { ...block, rows };
  });

  const fresh = new Set<string>();
  for (const s of plan.sections) {
    const rows = s.rows.map(pairRow);
    const block: PairsBlock = {
      id: s.id,
      type: "pairs",
      heading: s.heading,
      rows,
      byCredit: true,
      ...inlineLayoutFor(rows),
      ...(cards ? { card: newCardSettings() } : {}),
      ...(plain
        ? importedSectionSpacing(s.heading, !!s.unit, true)
        : s.unit
          ? importedSectionSpacing(s.heading, true, false)
          : {}),
    };
    blocks = insertBlock(blocks, block, s.afterBlockId);
    fresh.add(s.id);
  }
  for (const c of plan.cards.filter((x) => x.create)) {
    const block: CardBlock = {
      id: c.blockId,
      type: "card",
      heading: "",
      showHeading: false,
      spaceBefore: 0,
      label: c.label,
      lines: [...c.lines],
      card: newCardSettings(),
    };
    blocks = insertBlock(blocks, block, c.afterBlockId);
  }
  const productionIds = blocks.filter((b) => b.heading.trim().toUpperCase() === "PRODUCTION").map((b) => b.id);
  blocks = spaceProductionSections(blocks, fresh.size > 0 ? [...fresh, ...productionIds] : productionIds, plain);
  return { ...roll, blocks };
}

function pairRow(r: PlannedRow): PairRow {
  const row: PairRow = { id: r.id, role: r.role, name: r.name };
  if (r.day) row.day = r.day;
  return row;
}

function insertRun<T extends { id: string }>(rows: readonly T[], after: string | null, add: readonly T[]): T[] {
  if (after === null) return [...add, ...rows];
  const at = rows.findIndex((r) => r.id === after);
  if (at < 0) return [...rows, ...add];
  return [...rows.slice(0, at + 1), ...add, ...rows.slice(at + 1)];
}

function insertBlock(blocks: readonly Block[], block: Block, after: string | null): Block[] {
  if (after === null) return [block, ...blocks];
  const at = blocks.findIndex((b) => b.id === after);
  if (at < 0) return [...blocks, block];
  // After the whole split group the block heads.
  let end = 0;
  let index = 0;
  for (const group of blockGroups(blocks)) {
    if (index <= at && at < index + group.length) end = index + group.length;
    index += group.length;
  }
  return [...blocks.slice(0, end), block, ...blocks.slice(end)];
}
