// The DGA card of the unit production manager and the assistant directors (on a
// multi-camera show the Associate Director): who belongs on it, in what order,
// what else may not sit between or on it, and at most three names.

import { lookupTitle } from "../lexicon/titles";
import { blockLabel } from "../model/labels";
import type { Block, Roll } from "../model/roll";
import { citations, type Finding, type RuleSource } from "./finding";
import { collapse, isBlank, isRealName, isSecondUnitSection, nonBlank, perBlock, perText, splitNames } from "./text";

interface Entry {
  blockId: string;
  rowId?: string;
  secondUnit: boolean;
  onCard: boolean;
  label: string;
  names: string[];
  slot?: number;
}

const standardSlots: Readonly<Record<string, number>> = {
  "Unit Production Manager": 0,
  "First Assistant Director": 1,
  "Key Second Assistant Director": 2,
  "Second Assistant Director": 2,
};

const associateDirector = /^assoc(?:iate|\.)?\s*directors?$/i;
const isAssociateDirector = perText((label: string) => associateDirector.test(collapse(label)));
const firstStageManager = /^(?:first|1st)\s+stage\s+managers?$/i;
const stageManager = /^stage\s+managers?$/i;

function lexiconSlot(label: string): number | undefined {
  const m = lookupTitle(label);
  return m && !m.regional ? standardSlots[m.entry.title] : undefined;
}

const entriesOf = perBlock(blockEntries);

function blockEntries(block: Block): Entry[] {
  const base = {
    blockId: block.id,
    secondUnit: isSecondUnitSection(block.heading ?? ""),
    onCard: block.type === "card" || block.card !== undefined,
  };
  if (block.type === "pairs") {
    const out: Entry[] = [];
    block.rows.forEach((row, i) => {
      if (i > 0 && isBlank(row.role)) {
        if (out.length > 0 && isRealName(row.name)) out[out.length - 1].names.push(row.name.trim());
        return;
      }
      const label = (row.role ?? "").trim();
      const entry: Entry = { ...base, rowId: row.id, label, names: isRealName(row.name) ? [row.name.trim()] : [] };
      const slot = lexiconSlot(label);
      if (slot !== undefined) entry.slot = slot;
      out.push(entry);
    });
    return out;
  }
  if (block.type === "card") {
    const label = isBlank(block.label) ? blockLabel(block) : block.label.trim();
    const names = nonBlank(block.lines).flatMap(splitNames).filter(isRealName);
    const entry: Entry = { ...base, label, names };
    const slot = lexiconSlot(label);
    if (slot !== undefined) entry.slot = slot;
    return [entry];
  }
  const names =
    block.type === "names"
      ? block.rows
          .map((r) => r.name)
          .filter(isRealName)
          .map((n) => n.trim())
      : [];
  return [{ ...base, label: blockLabel(block), names }];
}

function remapMultiCamera(e: Entry): void {
  const label = collapse(e.label);
  if (associateDirector.test(label)) e.slot = 1;
  else if (firstStageManager.test(label) || e.slot === 1) e.slot = 2;
  else if (e.slot === 2 || stageManager.test(label)) e.slot = 3;
}

function at(e: Entry): Pick<Finding, "blockId" | "rowId"> {
  return e.rowId !== undefined ? { blockId: e.blockId, rowId: e.rowId } : { blockId: e.blockId };
}

const onCardSlot = (e: Entry) => !e.secondUnit && e.slot !== undefined && e.slot >= 0 && e.slot <= 2;
const associateIn = perBlock((block: Block) =>
  entriesOf(block).some((e) => !e.secondUnit && isAssociateDirector(e.label)),
);
const cardSlotsIn = perBlock((block: Block) => entriesOf(block).flatMap((e, i) => (onCardSlot(e) ? [i] : [])));

/**
 * The roll's entries in order, flattened only where a rule reads them: a large
 * roll's card candidates come from each block's remembered list.
 */
interface Entries {
  onCard: { e: Entry; i: number }[];
  range: (from: number, to: number) => Entry[];
  all: () => Entry[];
  ofBlock: (blockId: string) => Entry[];
}

function rollEntries(blocks: readonly Block[], multiCamera: boolean): Entries {
  if (multiCamera) {
    // Remapping changes the slots, so it works on copies of the remembered entries.
    const entries = blocks.flatMap(entriesOf).map((e) => ({ ...e }));
    entries.forEach(remapMultiCamera);
    const onCard: { e: Entry; i: number }[] = [];
    entries.forEach((e, i) => {
      if (onCardSlot(e)) onCard.push({ e, i });
    });
    return {
      onCard,
      range: (from, to) => entries.slice(from, to),
      all: () => entries,
      ofBlock: (id) => entries.filter((e) => e.blockId === id),
    };
  }
  const onCard: { e: Entry; i: number }[] = [];
  const starts: number[] = [];
  let offset = 0;
  for (const b of blocks) {
    starts.push(offset);
    const list = entriesOf(b);
    for (const i of cardSlotsIn(b)) onCard.push({ e: list[i], i: offset + i });
    offset += list.length;
  }
  const range = (from: number, to: number) => {
    const out: Entry[] = [];
    blocks.forEach((b, k) => {
      const list = entriesOf(b);
      const start = starts[k];
      if (start + list.length <= from || start >= to) return;
      for (let i = Math.max(from - start, 0); i < list.length && start + i < to; i++) out.push(list[i]);
    });
    return out;
  };
  const ofBlock = (id: string) => blocks.filter((b) => b.id === id).flatMap(entriesOf);
  return { onCard, range, all: () => blocks.flatMap(entriesOf), ofBlock };
}

export function dgaCardFindings(roll: Roll): Finding[] {
  const blocks = roll.blocks.filter((b) => b.type !== "logo");
  const multiCamera = blocks.some(associateIn);
  const entries = rollEntries(blocks, multiCamera);
  const order = multiCamera
    ? "Unit Production Manager, Associate Director, then First Assistant Director"
    : "Unit Production Manager, First Assistant Director, then Second Assistant Director";
  const group = multiCamera
    ? "The UPM, the Associate Director and the First AD"
    : "The UPM and the assistant directors";
  const source: RuleSource = multiCamera ? citations.dga24406 : citations.dga13209;
  const finding = (rule: string, message: string, ask: string, e: Entry): Finding => ({
    rule,
    severity: "info",
    message,
    ask,
    ...at(e),
    ...source,
  });

  const onCard = entries.onCard;
  if (onCard.length === 0) return [];
  const run = [onCard[0]];
  for (let k = 1; k < onCard.length && onCard[k].i - run[run.length - 1].i <= 2; k++) run.push(onCard[k]);

  const out: Finding[] = [];
  if (multiCamera) {
    for (const e of entries.all()) {
      if (e.secondUnit || e.slot !== 1 || /^associate directors?$/i.test(collapse(e.label))) continue;
      out.push(
        finding(
          "dga-associate-director",
          'On a multi-camera show this credit reads "Associate Director".',
          "Should this credit read “Associate Director”?",
          e,
        ),
      );
    }
  }
  for (let k = 1; k < run.length; k++) {
    if (run[k].e.slot! >= run[k - 1].e.slot!) continue;
    out.push(
      finding(
        "dga-ad-order",
        `It should read ${order}. Here "${run[k].e.label}" comes after "${run[k - 1].e.label}".`,
        "The DGA card is out of order.",
        run[k].e,
      ),
    );
    break;
  }
  const first = run[0].i;
  const last = run[run.length - 1].i;
  const between = entries.range(first + 1, last).find((e) => e.slot === undefined);
  if (between) {
    const label = between.label || between.names[0] || "Another credit";
    out.push(
      finding(
        "dga-ad-card",
        `${group} get a card of their own, or the same in a crawl. "${label}" is between them.`,
        "Another credit is inside the DGA card.",
        between,
      ),
    );
  }
  const cardBlocks = [...new Set(run.filter((r) => r.e.onCard).map((r) => r.e.blockId))];
  for (const blockId of cardBlocks) {
    const mine = run.filter((r) => r.e.blockId === blockId).map((r) => r.e);
    const count = mine.reduce((n, e) => n + e.names.length, 0);
    if (count <= 3) continue;
    const list = mine
      .filter((e) => e.names.length > 0)
      .map((e) => `${e.label.trim()} (${e.names.join(", ")})`)
      .join("; ");
    out.push(
      finding(
        "dga-ad-card",
        `It can hold three names. This one holds ${count}: ${list}.`,
        "The DGA card has too many names.",
        mine[0],
      ),
    );
  }
  const oneBlock = run.every((r) => r.e.blockId === run[0].e.blockId) && run[0].e.onCard;
  if (oneBlock) {
    const other = entries.ofBlock(run[0].e.blockId).find((e) => e.slot === undefined && !isBlank(e.label));
    if (other) {
      const lowered = group.charAt(0).toLowerCase() + group.slice(1);
      out.push(
        finding(
          "dga-ad-card",
          `It belongs to ${lowered} alone. "${other.label}" is on it.`,
          "Another credit shares the DGA card.",
          other,
        ),
      );
    }
  }
  return out;
}
