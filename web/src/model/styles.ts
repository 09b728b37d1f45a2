// Text styles: slots, resolution, completion of stored sheets, own properties,
// names, case, CSS font lists, stroke and shadow helpers.

import {
  defaultShadowAngle,
  defaultShadowBlur,
  defaultShadowDistance,
  defaultShadowOpacity,
  defaultTextStyle,
  styleSlotKeys,
  textStyleProperties,
  type Block,
  type BlockBase,
  type BlockType,
  type StyleSheet,
  type StyleSlotKey,
  type TextCase,
  type TextStyle,
  type TextStyleProperty,
} from "./roll";
import { blockLabel } from "./labels";

// ---------------------------------------------------------------- slots

export type StyleSlotId = "heading" | "primary" | "role" | "details";

type RefField = "headingStyleRef" | "styleRef" | "roleStyleRef" | "detailsStyleRef";
type OverrideField = "headingStyle" | "style" | "roleStyle" | "detailsStyle";

export interface StyleSlot {
  id: StyleSlotId;
  label: string;
  /** The built-in style key used when the block names none. */
  key: StyleSlotKey;
  refField: RefField;
  overrideField: OverrideField;
}

const headingSlot: StyleSlot = {
  id: "heading",
  label: "Heading",
  key: "heading",
  refField: "headingStyleRef",
  overrideField: "headingStyle",
};
const roleSlot: StyleSlot = {
  id: "role",
  label: "Role / position",
  key: "role",
  refField: "roleStyleRef",
  overrideField: "roleStyle",
};
const detailsSlot: StyleSlot = {
  id: "details",
  label: "Song details",
  key: "songDetails",
  refField: "detailsStyleRef",
  overrideField: "detailsStyle",
};

function primarySlot(label: string, key: StyleSlotKey): StyleSlot {
  return { id: "primary", label, key, refField: "styleRef", overrideField: "style" };
}

const slotsByType: Readonly<Record<BlockType, readonly StyleSlot[]>> = Object.freeze({
  pairs: [headingSlot, primarySlot("Name", "name"), roleSlot],
  names: [headingSlot, primarySlot("Name", "name")],
  song: [headingSlot, primarySlot("Song title", "song"), detailsSlot],
  card: [primarySlot("Card style", "cardName")],
  text: [primarySlot("Text", "text")],
  logo: [headingSlot],
});

export function styleSlotsFor(type: BlockType): readonly StyleSlot[] {
  return slotsByType[type] ?? [];
}

export function findStyleSlot(block: Block, slotId: StyleSlotId): StyleSlot | undefined {
  return styleSlotsFor(block.type).find((s) => s.id === slotId);
}

export function slotStyleKey(block: BlockBase, slot: StyleSlot): string {
  return block[slot.refField] || slot.key;
}

export function isCustomStyleKey(key: string): boolean {
  return key !== "base" && !(styleSlotKeys as readonly string[]).includes(key);
}

// ---------------------------------------------------------------- resolution

function definedEntries<T extends object>(partial: T | undefined): Partial<T> {
  const out: Partial<T> = {};
  if (!partial) return out;
  for (const [k, v] of Object.entries(partial)) {
    if (v !== undefined) (out as Record<string, unknown>)[k] = v;
  }
  return out;
}

export interface StyleRequest {
  style?: string;
  override?: Partial<TextStyle>;
}

export function resolveTextStyle(
  styles: StyleSheet,
  { style, override }: StyleRequest,
  ...layers: (Partial<TextStyle> | undefined)[]
): TextStyle {
  const start = (style !== undefined ? styles[style] : undefined) ?? styles.name ?? defaultTextStyle;
  let out: TextStyle = { ...start, ...definedEntries(override) };
  for (const layer of layers) {
    if (layer && Object.keys(layer).length > 0) out = { ...out, ...definedEntries(layer) };
  }
  return out;
}

export function resolveSlotStyle(styles: StyleSheet, block: BlockBase, slot: StyleSlot): TextStyle {
  return resolveTextStyle(styles, { style: slotStyleKey(block, slot), override: block[slot.overrideField] });
}

// ---------------------------------------------------------------- completion

const fallbackProperties: readonly TextStyleProperty[] = [
  "fontFamily",
  "weight",
  "italic",
  "fontSize",
  "tracking",
  "leading",
  "textCase",
  "color",
];

/**
 * Fills a stored sheet up to the full set of slots. Older sheets held one `card`
 * style for all card text and no `base`.
 */
export function completeStyleSheet(styles: Record<string, Partial<TextStyle>> | undefined): StyleSheet {
  const src = styles ?? {};
  const fallback: TextStyle = { ...defaultTextStyle };
  const name = src.name;
  if (name) {
    for (const p of fallbackProperties) {
      if (name[p] !== undefined) (fallback as unknown as Record<string, unknown>)[p] = name[p];
    }
  }
  const out: StyleSheet = {};
  for (const [key, style] of Object.entries(src)) {
    if (style && typeof style === "object") out[key] = { ...fallback, ...definedEntries(style) };
  }
  for (const key of styleSlotKeys) {
    if (out[key]) continue;
    if (key === "text" && out.cardName) out[key] = { ...out.cardName };
    else if (key.startsWith("card") && out.card) out[key] = { ...out.card };
    else out[key] = { ...fallback };
  }
  if (!out.base) out.base = { ...out.name };
  return out;
}

// ---------------------------------------------------------------- own properties

export function ownStyleProperties(
  styles: StyleSheet,
  styleOwn: Record<string, TextStyleProperty[]> | undefined,
  key: string,
): TextStyleProperty[] {
  const base = styles.base;
  const style = styles[key];
  if (!base || !style) return [];
  const recorded = styleOwn?.[key];
  if (recorded) return [...recorded];
  return textStyleProperties.filter((p) =>
    p === "underline" ? Boolean(style[p]) !== Boolean(base[p]) : style[p] !== base[p],
  );
}

// ---------------------------------------------------------------- names

export function uniqueStyleName(existingNames: Iterable<string>, wanted: string): string {
  const taken = new Set(Array.from(existingNames, (n) => n.trim()));
  const name = wanted.trim() || "New style";
  if (!taken.has(name)) return name;
  for (let n = 2; ; n++) {
    const candidate = `${name} ${n}`;
    if (!taken.has(candidate)) return candidate;
  }
}

// ---------------------------------------------------------------- case

// A word starts at a letter not preceded by a letter, digit or underscore and
// runs over letters (with their combining marks) and apostrophes.
const titleWord = /(?<![\p{L}\p{M}\p{Nd}_])\p{L}[\p{L}\p{M}'’]*/gu;

export function applyTextCase(text: string, textCase: TextCase | undefined): string {
  switch (textCase) {
    case "upper":
      return text.toUpperCase();
    case "lower":
      return text.toLowerCase();
    case "title":
      return text.replace(titleWord, (word) => {
        const first = String.fromCodePoint(word.codePointAt(0)!);
        return first.toUpperCase() + word.slice(first.length).toLowerCase();
      });
    default:
      return text;
  }
}

// ---------------------------------------------------------------- CSS

/** The generic families a web view draws without any installed font. */
export const genericFontFamilies: readonly string[] = [
  "serif",
  "sans-serif",
  "monospace",
  "cursive",
  "fantasy",
  "system-ui",
  "ui-serif",
  "ui-sans-serif",
  "ui-monospace",
  "ui-rounded",
];

// Names a CSS font list keeps unquoted: the generic families and keywords.
const cssFamilyKeywords = new Set([
  ...genericFontFamilies,
  "math",
  "emoji",
  "fangsong",
  "inherit",
  "initial",
  "unset",
  "revert",
  "revert-layer",
]);

function isQuoted(name: string): boolean {
  return name.length >= 2 && (name[0] === '"' || name[0] === "'") && name[name.length - 1] === name[0];
}

/**
 * The shipped condensed face a roll falls back to when a family is not
 * installed, so a roll made elsewhere still draws in a credits face here.
 */
export const rollFallbackFamily = "Barlow Condensed";

// Layout asks for the same few lists on every measurement.
const rollFontLists = new Map<string, string>();

/** A roll style's font list with the shipped fallback before any generic family. */
export function rollFontList(list: string): string {
  let out = rollFontLists.get(list);
  if (out === undefined) {
    out = withFallback(list);
    if (rollFontLists.size > 256) rollFontLists.clear();
    rollFontLists.set(list, out);
  }
  return out;
}

function withFallback(list: string): string {
  const names = list
    .split(",")
    .map((n) => n.trim())
    .filter((n) => n !== "");
  const bare = (n: string) => (isQuoted(n) ? n.slice(1, -1) : n).toLowerCase();
  if (names.length > 0 && cssFamilyKeywords.has(names[0].toLowerCase())) return cssFontFamily(list);
  if (names.some((n) => bare(n) === rollFallbackFamily.toLowerCase())) return cssFontFamily(list);
  const firstGeneric = names.findIndex((n) => cssFamilyKeywords.has(n.toLowerCase()));
  const at = firstGeneric < 0 ? names.length : firstGeneric;
  return cssFontFamily([...names.slice(0, at), rollFallbackFamily, ...names.slice(at)].join(", "));
}

export function cssFontFamily(list: string): string {
  const names = list
    .split(",")
    .map((n) => n.trim())
    .filter((n) => n !== "");
  if (names.length === 0) return "sans-serif";
  return names
    .map((n) =>
      cssFamilyKeywords.has(n.toLowerCase()) || isQuoted(n) ? n : `"${n.replace(/[\\"]/g, (c) => `\\${c}`)}"`,
    )
    .join(", ");
}

// ---------------------------------------------------------------- stroke, shadow

export function trackingPixels(style: Pick<TextStyle, "tracking" | "fontSize">): number {
  return (style.tracking / 1000) * style.fontSize;
}

export function hasStroke(style: Partial<TextStyle>): boolean {
  return (style.strokeWidth ?? 0) > 0;
}

export function hasShadow(style: Partial<TextStyle>): boolean {
  if (!style.shadowColor) return false;
  if (!((style.shadowOpacity ?? defaultShadowOpacity) > 0)) return false;
  return (style.shadowDistance ?? defaultShadowDistance) > 0 || (style.shadowBlur ?? defaultShadowBlur) > 0;
}

export function shadowMode(style: Partial<TextStyle>): "stroke" | "fill" | undefined {
  if (!hasShadow(style)) return undefined;
  return hasStroke(style) ? "stroke" : "fill";
}

export function shadowOffset(style: Partial<TextStyle>): { x: number; y: number } {
  const angle = ((style.shadowAngle ?? defaultShadowAngle) * Math.PI) / 180;
  const distance = style.shadowDistance ?? defaultShadowDistance;
  return { x: -Math.cos(angle) * distance, y: Math.sin(angle) * distance };
}

// ---------------------------------------------------------------- pins

export interface StylePin {
  key: TextStyleProperty;
  value: unknown;
  sameAsGlobal: boolean;
}

export interface StylePinEntry {
  blockId: string;
  label: string;
  slot: StyleSlot;
  pins: StylePin[];
}

/** The blocks whose slot overrides lay over the style `key` (every slot for `base`). */
export function stylePins(blocks: readonly Block[], styles: StyleSheet, key: string): StylePinEntry[] {
  const out: StylePinEntry[] = [];
  for (const block of blocks) {
    for (const slot of styleSlotsFor(block.type)) {
      const resolvedKey = slotStyleKey(block, slot);
      if (key !== "base" && resolvedKey !== key) continue;
      const override = block[slot.overrideField];
      if (!override) continue;
      const own = styles[resolvedKey];
      const pins: StylePin[] = [];
      for (const p of textStyleProperties) {
        const value = override[p];
        if (value === undefined) continue;
        pins.push({ key: p, value, sameAsGlobal: own !== undefined && own[p] === value });
      }
      if (pins.length > 0) out.push({ blockId: block.id, label: blockLabel(block), slot, pins });
    }
  }
  return out;
}

// ---------------------------------------------------------------- preview hits

/** The part of a frame a click landed on: a line reference's kind and field. */
export interface StyleHit {
  k: string;
  field?: string;
}

export function styleKeyForHit(hit: StyleHit, block: Block): string {
  switch (hit.k) {
    case "heading":
      return block.headingStyleRef || "heading";
    case "role":
      return block.roleStyleRef || "role";
    case "cardLabel":
      return "card";
    case "cardLine":
      return block.styleRef || "card";
    case "legal":
      return block.styleRef || (block.type === "text" ? "text" : "card");
    case "song":
      if (hit.field === undefined || hit.field === "title") return block.styleRef || "song";
      return block.detailsStyleRef || "songDetails";
    default:
      return block.styleRef || "name";
  }
}
