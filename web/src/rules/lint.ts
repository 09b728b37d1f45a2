// The driver of the credit rules: every rule in its fixed order over a roll, its
// layout and its timeline, then the guild switches, location labels and asks.

import { sharedMeasurer } from "../layout/measure";
import type { Timeline } from "../layout/timeline";
import type { LayoutResult } from "../layout/types";
import { blockLabel, clipQuoted, clipText } from "../model/labels";
import type { Block, Roll } from "../model/roll";
import { blockFindings, legalFindings, titleFindings } from "./contentRules";
import { dgaCardFindings } from "./dgaCard";
import { findingAsk, guildRuleOn, type Finding } from "./finding";
import {
  directorFindings,
  directorTimeFindings,
  directorWordFindings,
  pgaFindings,
  sagFindings,
  writingFindings,
} from "./guild";
import { intakeQuestionFindings } from "./intakeFindings";
import {
  gridOverlapFindings,
  iatseSizeFindings,
  laneFindings,
  pairOverlapFindings,
  pictureOverlapFindings,
  safeAreaFindings,
  type MeasureFn,
} from "./layoutRules";
import { nameConsistencyCount, nameConsistencyFindings } from "./names";
import { orderFindings } from "./order";
import { isBlank, nonBlank } from "./text";
import {
  cardOverflowFindings,
  crawlSpeedFindings,
  evenSpeedFindings,
  legibilityFindings,
  slideshowFindings,
  typeFindings,
} from "./timingRules";

const defaultMeasure: MeasureFn = (text, style) => sharedMeasurer.measureText(text, style);

function hasText(block: Block): boolean {
  if (!isBlank(block.heading)) return true;
  if (block.type === "pairs") return block.rows.some((r) => !isBlank(r.role));
  if (block.type === "card") return !isBlank(block.label) || nonBlank(block.lines).length > 0;
  if (block.type === "text") return nonBlank(block.lines).length > 0;
  return false;
}

// The drawn-layout rules read of the roll only its width and pair alignment (and its
// IATSE logos, which are cheap to find): one layout object gives the same findings
// on every run until those change.
const layoutRuns = new WeakMap<
  LayoutResult,
  { measure: MeasureFn; key: string; found: { before: Finding[]; after: Finding[] } }
>();

function layoutPass(roll: Roll, layout: LayoutResult, measure: MeasureFn): Finding[] {
  const key = `${roll.config.width}|${roll.layout.pairAlign}`;
  let run = layoutRuns.get(layout);
  if (!run || run.measure !== measure || run.key !== key) {
    const found = {
      before: safeAreaFindings(roll, layout, measure),
      after: pairOverlapFindings(roll, layout, measure).concat(
        gridOverlapFindings(roll, layout, measure),
        pictureOverlapFindings(layout, measure),
        laneFindings(roll, layout, measure),
      ),
    };
    layoutRuns.set(layout, (run = { measure, key, found }));
  }
  return run.found.before.concat(iatseSizeFindings(roll, layout), run.found.after);
}

/** Whether the rules after the DGA card's run: some block other than a logo block has text. */
const reachesGuildRules = (roll: Roll) => roll.blocks.some((b) => b.type !== "logo" && hasText(b));

/** The raw findings of every rule, in rule order; `spellings` false leaves out name-consistency. */
export function rollFindings(
  roll: Roll,
  layout?: LayoutResult,
  timeline?: Timeline,
  measure: MeasureFn = defaultMeasure,
  spellings = true,
): Finding[] {
  // Lists are appended one by one: a large roll gives more findings than the web view takes as spread arguments.
  const out: Finding[] = [];
  const add = (...lists: Finding[][]) => {
    for (const list of lists) for (const f of list) out.push(f);
  };
  if (layout) add(layoutPass(roll, layout, measure));
  if (timeline) {
    add(cardOverflowFindings(roll, timeline), slideshowFindings(timeline), evenSpeedFindings(roll, timeline));
    add(crawlSpeedFindings(timeline));
  }
  add(typeFindings(roll), legibilityFindings(roll), intakeQuestionFindings(roll));
  add(blockFindings(roll));
  add(legalFindings(roll));
  add(orderFindings(roll));
  add(titleFindings(roll), dgaCardFindings(roll));
  if (!reachesGuildRules(roll)) return out;
  add(directorFindings(roll));
  if (timeline) add(directorTimeFindings(roll, timeline));
  add(writingFindings(roll), sagFindings(roll), directorWordFindings(roll), pgaFindings(roll));
  if (spellings) add(nameConsistencyFindings(roll));
  return out;
}

/** The findings the user sees: guild switches applied, each located and asked. */
export function lintRoll(roll: Roll, layout?: LayoutResult, timeline?: Timeline, measure?: MeasureFn): Finding[] {
  const kept = rollFindings(roll, layout, timeline, measure).filter((f) => guildRuleOn(roll, f.rule));
  return locateFindings(roll, kept, true);
}

/**
 * What `lintRoll` gives, but for the two spellings of one name, which are only
 * counted (all warnings): a roll of similar names has a million of them, and a
 * count is all the top bar needs.
 */
export function lintRollCounted(
  roll: Roll,
  layout?: LayoutResult,
  timeline?: Timeline,
  measure?: MeasureFn,
): { found: Finding[]; spellings: number } {
  const kept = rollFindings(roll, layout, timeline, measure, false).filter((f) => guildRuleOn(roll, f.rule));
  return {
    found: locateFindings(roll, kept, true),
    spellings: reachesGuildRules(roll) ? nameConsistencyCount(roll) : 0,
  };
}

function firstLine(lines: readonly string[]): string | undefined {
  return lines.find((l) => !isBlank(l))?.trim();
}

function sectionName(block: Block): string {
  if (!isBlank(block.heading)) return clipText(block.heading.trim());
  if (block.type === "card") {
    const label = !isBlank(block.label) ? block.label.trim() : firstLine(block.lines);
    return `Card: ${label === undefined ? "untitled" : clipText(label)}`;
  }
  if (block.type === "text") return `Text: ${clipText(firstLine(block.lines) ?? "empty")}`;
  return blockLabel(block) || "Untitled section";
}

function rowLabel(block: Block, rowId: string, section: string): string {
  if (block.type !== "pairs" && block.type !== "names" && block.type !== "song") return section;
  const rows = block.rows as { id: string }[];
  const index = rows.findIndex((r) => r.id === rowId);
  if (index < 0) return section;
  let description: string;
  if (block.type === "song") {
    const title = block.rows[index].title.trim();
    description = title !== "" ? clipText(title) : "untitled";
  } else {
    const row = block.rows[index] as { role?: string; name: string };
    description = [row.role ?? "", row.name ?? ""]
      .map((s) => clipText(s.trim()))
      .filter((s) => s !== "")
      .join(", ");
  }
  if (description !== "") return `${section}: ${description}`;
  return `${section}, ${block.type === "song" ? "song" : "row"} ${index + 1} (blank)`;
}

// Location labels read only their block, so each block's are kept while the block object lives.
const labels = new WeakMap<Block, Map<string | undefined, string>>();

function locationLabel(block: Block, rowId: string | undefined): string {
  let mine = labels.get(block);
  if (!mine) labels.set(block, (mine = new Map()));
  let label = mine.get(rowId);
  if (label === undefined) {
    const section = sectionName(block);
    label = rowId === undefined ? section : rowLabel(block, rowId, section);
    mine.set(rowId, label);
  }
  return label;
}

// Rules hand back the same finding objects while their blocks stay the same; so does this.
const located = new WeakMap<Finding, { block: Block | undefined; asked: boolean; out: Finding }>();

/** The findings with a location label: section, then the row's description; `asked` also gives each its ask. */
export function locateFindings(roll: Roll, findings: readonly Finding[], asked = false): Finding[] {
  const byId = new Map(roll.blocks.map((b) => [b.id, b]));
  return findings.map((f) => {
    const block = f.where === undefined && f.blockId !== undefined ? byId.get(f.blockId) : undefined;
    const had = located.get(f);
    if (had && had.block === block && had.asked === asked) return had.out;
    const where = block ? locationLabel(block, f.rowId) : undefined;
    const ask = asked ? clipQuoted(f.ask ?? findingAsk(f)) : undefined;
    const message = clipQuoted(f.message);
    const changed = where !== undefined || (ask !== undefined && ask !== f.ask) || message !== f.message;
    const out = !changed
      ? f
      : { ...f, message, ...(where !== undefined ? { where } : {}), ...(ask !== undefined ? { ask } : {}) };
    located.set(f, { block, asked, out });
    return out;
  });
}
