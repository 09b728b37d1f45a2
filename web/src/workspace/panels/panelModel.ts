// The arithmetic and wording behind the block, design and output panels: what
// typed text means for each field, the section's own settings, the logo grid's
// tracks, the speed carried across output changes and the per-section pins.
import { isDepartmentHeading } from "../../model/departments";
import { logoGridRowSizes, logoGridSlots } from "../../model/logos";
import {
  defaultPairMargin,
  fullColumnSpacing,
  styleSlotKeys,
  type Block,
  type LogoBlock,
  type LogoItem,
  type Roll,
  type RollConfig,
  type RollLayout,
  type TextStyle,
  type TextStyleProperty,
} from "../../model/roll";
import { maxRescaledSpeed, rescaleScrollSpeed, scrollSpeedStep } from "../../model/speed";
import { slotStyleKey, styleSlotsFor } from "../../model/styles";

// ---------------------------------------------------------------- typed numbers

const numberOf = (text: string): number => (text.trim() === "" ? NaN : Number(text));

/** Columns: the nearest whole number from 1 to 4; anything else reads as 1. */
export function columnsFromText(text: string): number {
  const n = Math.round(numberOf(text));
  return Number.isFinite(n) ? Math.min(4, Math.max(1, n)) : 1;
}

/** An own figure of the section: blank returns to the production's, else at least 0. */
export function ownFigureFromText(text: string): number | undefined {
  if (text.trim() === "") return undefined;
  const n = Number(text);
  return Math.max(0, Number.isFinite(n) ? n : 0);
}

/** Most per card: blank returns to the production's, else a whole number of at least 0. */
export function maxPerCardFromText(text: string): number | undefined {
  const v = ownFigureFromText(text);
  return v === undefined ? undefined : Math.round(v);
}

/** A range's number: clamped, a non-number reading as 0. */
export function rangeFromText(text: string, min: number, max: number, whole = true): number {
  const n = Number(text);
  const v = Number.isFinite(n) && text.trim() !== "" ? n : 0;
  return Math.min(max, Math.max(min, whole ? Math.round(v) : v));
}

// ---------------------------------------------------------------- own settings

const overrideFields = ["style", "headingStyle", "roleStyle", "detailsStyle"] as const;
const isSet = (v: unknown) => v !== undefined && v !== null;

export function ownSettingsCount(block: Block): number {
  let n = 0;
  for (const f of overrideFields) n += Object.values(block[f] ?? {}).filter(isSet).length;
  if (block.type !== "card" && isSet(block.spaceBefore)) n++;
  if (isSet(block.lineGap)) n++;
  if ((block.type === "pairs" || block.type === "names" || block.type === "song") && isSet(block.colSpacing)) n++;
  if ((block.type === "card" || block.type === "text") && isSet(block.boxWidth)) n++;
  if (isSet(block.card)) n++;
  return n;
}

export function ownSettingsTitle(n: number): string {
  return `This section sets ${n} ${n === 1 ? "thing" : "things"} for itself`;
}

export function columnsOf(block: Block): number {
  return block.type === "pairs" || block.type === "names" || block.type === "song"
    ? Math.max(1, block.columns ?? 1)
    : 1;
}

/** The own layout settings named in the Layout section's header. */
export function layoutNoteParts(block: Block): string[] {
  const out: string[] = [];
  if (block.type !== "card" && isSet(block.spaceBefore)) out.push("space before");
  if (isSet(block.lineGap)) out.push("line spacing");
  if (isSet(block.colSpacing)) out.push("column spacing");
  if ((block.type === "card" || block.type === "text") && isSet(block.boxWidth)) out.push("width");
  if (columnsOf(block) > 1) out.push(`${columnsOf(block)} columns`);
  return out;
}

export function headingSource(block: Block, layout: Pick<RollLayout, "showHeadings">): string {
  if (layout.showHeadings === false) return "hidden globally";
  if (
    layout.showHeadings === "groups" &&
    block.type !== "names" &&
    block.type !== "song" &&
    isDepartmentHeading(block.heading)
  ) {
    return "hidden: a department";
  }
  return "from global";
}

/** The production's space above a section. */
export function productionSpaceBefore(layout: RollLayout, headingShown: boolean): number {
  return headingShown && typeof layout.headingAbove === "number" ? layout.headingAbove : layout.sectionGap;
}

export const songLineGapDefault = 148;

export function blockColSpacing(block: Block, layout: RollLayout): number {
  return block.colSpacing ?? layout.colSpacing ?? fullColumnSpacing;
}

// ---------------------------------------------------------------- logo grid

export interface GridSlot {
  index: number;
  logo: LogoItem | null;
  row: number;
  /** The first of the two tracks the slot spans, counted from 1. */
  track: number;
}

/** The editor's slots: the grid's, one more empty row when every slot is full, centred on twice the tracks. */
export function logoGridEditorSlots(block: Pick<LogoBlock, "logos" | "columns" | "gridRows" | "cells">): {
  columns: number;
  slots: GridSlot[];
} {
  const columns = Math.max(1, Math.floor(block.columns) || 1);
  const cells = logoGridSlots(block.logos, columns, Math.max(1, block.gridRows), block.cells);
  const full = !cells.includes(null);
  const rows = logoGridRowSizes(columns, cells.length, block.cells);
  if (full) {
    rows.push(columns);
    for (let i = 0; i < columns; i++) cells.push(null);
  }
  const slots: GridSlot[] = [];
  let index = 0;
  rows.forEach((r, row) => {
    for (let i = 0; i < r && index < cells.length; i++, index++) {
      slots.push({ index, logo: cells[index], row, track: columns - r + 1 + 2 * i });
    }
  });
  return { columns, slots };
}

/** A caption set with one slot's text changed; empty texts and empty sets go. */
export function withCaption(
  captions: Record<string, string> | undefined,
  index: number,
  text: string,
): Record<string, string> | undefined {
  const next = { ...(captions ?? {}) };
  if (text === "") delete next[String(index)];
  else next[String(index)] = text;
  return Object.keys(next).length > 0 ? next : undefined;
}

/** The logo size at which a union logo drawn `drawn` tall at `logoHeight` reaches `minimum`. */
export function unionLogoTick(logoHeight: number, drawn: number, minimum: number): number {
  return Math.ceil((logoHeight * minimum) / drawn / 10) * 10;
}

// ---------------------------------------------------------------- output

type ConfigPatch = Partial<RollConfig>;

function speedPatch(config: RollConfig, pixelsPerFrame: number): ConfigPatch {
  return config.speed.kind === "pixelsPerFrame" ? { speed: { kind: "pixelsPerFrame", pixelsPerFrame } } : {};
}

export function presetPatch(config: RollConfig, width: number, height: number): ConfigPatch {
  const patch: ConfigPatch = { width, height };
  if (config.speed.kind !== "pixelsPerFrame") return patch;
  return { ...patch, ...speedPatch(config, rescaleScrollSpeed(config.speed.pixelsPerFrame, config.height, height)) };
}

/** A typed width or height; the speed is only made whole and even where the new height needs it. */
export function sizePatch(config: RollConfig, key: "width" | "height", value: number): ConfigPatch {
  const patch: ConfigPatch = { [key]: value };
  if (config.speed.kind !== "pixelsPerFrame") return patch;
  const height = key === "height" ? value : config.height;
  let speed = Math.max(1, Math.round(config.speed.pixelsPerFrame));
  if (scrollSpeedStep(height) === 2 && speed % 2 === 1) speed = Math.max(2, speed - 1);
  return { ...patch, ...speedPatch(config, speed) };
}

export function ratePatch(config: RollConfig, fps: number): ConfigPatch {
  const patch: ConfigPatch = { fps };
  if (config.speed.kind !== "pixelsPerFrame" || !(fps > 0)) return patch;
  const step = scrollSpeedStep(config.height);
  const scaled = step * Math.round((config.speed.pixelsPerFrame * config.fps) / fps / step);
  const top = maxRescaledSpeed - (maxRescaledSpeed % step);
  return { ...patch, ...speedPatch(config, Math.min(top, Math.max(step, scaled))) };
}

export const clampFrameSide = (n: number) => {
  const v = Math.min(16384, Math.max(16, Math.round(n)));
  return v % 2 === 0 ? v : v + 1 > 16384 ? v - 1 : v + 1;
};

// ---------------------------------------------------------------- type and pins

export const slowBlurAbove = 32;
export const blurWarns = (blur: number | undefined) => (blur ?? 0) > slowBlurAbove;

export function typeHint(weight: number, size: number): string | null {
  const thin = weight < 400;
  const small = size < 40;
  if (!thin && !small) return null;
  const lead = thin && small ? "Thin weights and small sizes" : thin ? "Weights under 400" : "Sizes under 40 px";
  return `${lead} shimmer when scrolling. 400 to 700 weight at 40 px or larger stays crisp in motion.`;
}

/**
 * The section's pins with one field changed. A value equal to the global style's
 * is no pin; nothing or an empty text removes it, except an empty shadow colour,
 * which switches an inherited shadow off. No pins left: no override.
 */
export function withPin(
  override: Partial<TextStyle> | undefined,
  global: Partial<TextStyle>,
  patch: Partial<TextStyle>,
): Partial<TextStyle> | undefined {
  const next: Record<string, unknown> = { ...(override ?? {}) };
  for (const [k, v] of Object.entries(patch)) {
    const key = k as TextStyleProperty;
    const keepEmpty = key === "shadowColor" && v === "" && global.shadowColor;
    const same = key === "underline" || key === "italic" ? Boolean(v) === Boolean(global[key]) : v === global[key];
    if (v === undefined || v === null || (v === "" && !keepEmpty) || same) delete next[key];
    else next[key] = v;
  }
  for (const [k, v] of Object.entries(next)) if (v === undefined) delete next[k];
  return Object.keys(next).length > 0 ? (next as Partial<TextStyle>) : undefined;
}

export const pinLabels: Readonly<Record<TextStyleProperty, string>> = {
  fontFamily: "Font",
  weight: "Weight",
  fontSize: "Size",
  tracking: "Tracking",
  leading: "Leading",
  textCase: "Case",
  color: "Color",
  underline: "Underline",
  italic: "Italic",
  strokeWidth: "Outline",
  strokeColor: "Outline color",
  shadowColor: "Shadow",
  shadowOpacity: "Shadow opacity",
  shadowAngle: "Shadow angle",
  shadowDistance: "Shadow distance",
  shadowBlur: "Shadow blur",
};

export function pinValue(key: TextStyleProperty, value: unknown): string {
  if (key === "underline" || key === "italic") return value ? "on" : "off";
  if ((key === "strokeWidth" || key === "shadowColor") && !value) return "off";
  if (key === "shadowOpacity") return `${value}%`;
  if (key === "shadowAngle") return `${value}°`;
  return String(value);
}

export function pinSummary(pins: readonly { key: TextStyleProperty; value: unknown }[]): string {
  const shown = pins
    .slice(0, 3)
    .map((p) => `${pinLabels[p.key]} ${pinValue(p.key, p.value)}`)
    .join(", ");
  return pins.length > 3 ? `${shown}, +${pins.length - 3}` : shown;
}

export function sameAsGlobalHint(allSame: number, entries: number): string {
  const lead =
    allSame === entries ? (entries === 1 ? "That override holds" : "Those overrides hold") : `${allSame} of them hold`;
  return `${lead} the global style's own value, so clearing them changes nothing on screen and stops them swallowing your next edit.`;
}

const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? "" : "s"}`;
export { plural };

/** Every block slot that uses the style. */
export function styleUseCount(roll: Pick<Roll, "blocks">, key: string): number {
  let n = 0;
  for (const b of roll.blocks) for (const slot of styleSlotsFor(b.type)) if (b[slot.refField] === key) n++;
  return n;
}

export function deleteStyleQuestion(name: string, uses: number): string {
  return `Delete “${name}”? ${plural(uses, "section")} will revert to the global default.`;
}

export function overridesResetLabel(n: number): string {
  return `Also reset ${n === 1 ? "1 section that pins its own values" : `${n} sections that pin their own values`}`;
}

/** The style keys the "Reset all" of a type overrides list clears. */
export function pinnedStyleKeys(roll: Pick<Roll, "blocks">, keys: readonly string[]): string[] {
  if (!keys.includes("base")) return [...keys];
  const out = new Set<string>();
  for (const b of roll.blocks)
    for (const slot of styleSlotsFor(b.type)) if (b[slot.overrideField]) out.add(slotStyleKey(b, slot));
  return [...out];
}

export const isSlotKey = (key: string) => (styleSlotKeys as readonly string[]).includes(key);

export { defaultPairMargin };
