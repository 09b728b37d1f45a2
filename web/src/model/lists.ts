// Role runs, list separators and the list defaults of blocks built from files.

import {
  unitSectionSpace,
  type Block,
  type InlineMode,
  type PairRow,
  type PairsBlock,
  type Roll,
  type RollLayout,
  type SeparatorKind,
} from "./roll";

/** A run with more names than this is long while scrolling. */
export const longRunNames = 4;
/** The same limit on cards. */
export const longCardRunNames = 6;
export const runsPerLine = 4;
export const runMeasure = 0.6;

export function gridColumnsFor(names: number): number {
  return names >= 12 ? 4 : 3;
}

export const nameSeparators: Readonly<Record<SeparatorKind, { text: string; label: string }>> = Object.freeze({
  bullet: { text: "   •   ", label: "•  Bullet" },
  dot: { text: "   ·   ", label: "·  Dot" },
  comma: { text: ",  ", label: ",  Comma" },
  slash: { text: "   /   ", label: "/  Slash" },
});

export const inlineModeLabels: Readonly<Record<InlineMode, string>> = Object.freeze({
  stacked: "Stacked",
  runin: "Run-in",
});

export function listSeparator(block: Pick<PairsBlock, "separator" | "inline">): SeparatorKind {
  return block.separator ?? (block.inline === "runin" ? "comma" : "bullet");
}

export interface RoleRun {
  /** The row that carries the run's role; absent for names before any role. */
  title?: PairRow;
  names: PairRow[];
}

export function roleRuns(rows: readonly PairRow[]): RoleRun[] {
  const runs: RoleRun[] = [];
  let current: RoleRun | undefined;
  for (const row of rows) {
    const role = (row.role ?? "").trim();
    if (current && (role === "" || role === (current.title?.role ?? "").trim())) {
      current.names.push(row);
      continue;
    }
    current = role === "" ? { names: [row] } : { title: row, names: [row] };
    runs.push(current);
  }
  return runs;
}

// ---------------------------------------------------------------- blocks from files

const stackedMinNames = 100;
const stackedMinPerRun = 4;
const plainCastSpace = 250;
const productionSpace = 250;
const largeSectionGap = 126;
const largeRollNames = 1500;

function countNames(rows: readonly { name: string }[]): number {
  return rows.filter((r) => (r.name ?? "").trim() !== "").length;
}

export function inlineLayoutFor(rows: readonly PairRow[]): { inline?: InlineMode } {
  const names = countNames(rows);
  const runs = roleRuns(rows).length;
  if (names >= stackedMinNames && runs > 0 && names / runs >= stackedMinPerRun) return { inline: "stacked" };
  return {};
}

export function importedSectionSpacing(
  heading: string,
  isUnit: boolean,
  plainFeature: boolean,
): { spaceBefore?: number } {
  if (isUnit) return { spaceBefore: unitSectionSpace };
  if (plainFeature && heading.trim().toUpperCase() === "CAST") return { spaceBefore: plainCastSpace };
  return {};
}

/** Sets imported PRODUCTION sections of a plain feature apart from what precedes them. */
export function spaceProductionSections(
  blocks: readonly Block[],
  importedIds: Iterable<string>,
  plainFeature: boolean,
): Block[] {
  if (!plainFeature) return blocks as Block[];
  const imported = new Set(importedIds);
  let changed = false;
  const out = blocks.map((block, i) => {
    const before = blocks[i - 1];
    if (
      block.type === "pairs" &&
      imported.has(block.id) &&
      block.card === undefined &&
      block.spaceBefore === undefined &&
      block.heading.trim().toUpperCase() === "PRODUCTION" &&
      before !== undefined &&
      before.card === undefined
    ) {
      changed = true;
      return { ...block, spaceBefore: productionSpace };
    }
    return block;
  });
  return changed ? out : (blocks as Block[]);
}

/** The layout of a new roll built from files. */
export function largeRollLayout(roll: Pick<Roll, "layout" | "blocks">): RollLayout {
  const layout: RollLayout = { ...roll.layout };
  if (layout.sectionGap === undefined || layout.sectionGap <= 84) layout.sectionGap = largeSectionGap;
  let names = 0;
  for (const block of roll.blocks) {
    if (block.type === "pairs" || block.type === "names") names += countNames(block.rows);
  }
  if (names >= largeRollNames && layout.showHeadings === "groups") layout.showHeadings = true;
  return layout;
}
