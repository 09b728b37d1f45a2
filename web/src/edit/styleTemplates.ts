// Style templates as records: the built-in looks, a roll's look as a template,
// reading one from stored JSON, comparing one with a roll and laying one over
// it. The store and the panel are elsewhere; this module is pure.

import { newId, randomBase36 } from "../model/ids";
import {
  defaultLayout,
  newDefaultStyleSheet,
  styleSlotKeys,
  textStyleProperties,
  type Roll,
  type RollLayout,
  type StyleSheet,
  type TextStyle,
} from "../model/roll";
import { completeStyleSheet, isCustomStyleKey, slotStyleKey, styleSlotsFor, uniqueStyleName } from "../model/styles";

export const templateLayoutKeys = [
  "gutterGap",
  "blockGap",
  "sectionGap",
  "headingGap",
  "headingAbove",
  "colSpacing",
  "pairAlign",
  "pairMargin",
  "gridAlign",
  "cardAnchor",
  "pairLeader",
] as const;

export type TemplateLayout = Partial<Pick<RollLayout, (typeof templateLayoutKeys)[number]>>;

export interface StyleTemplate {
  id: string;
  name: string;
  builtin?: boolean;
  version: number;
  updatedAt: number;
  styles: StyleSheet;
  styleNames: Record<string, string>;
  styleOrder: string[];
  layout: TemplateLayout;
}

export const currentTemplateVersion = 2;
export const notATemplate = "Not a style template.";

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function layoutSubset(layout: unknown): TemplateLayout {
  const out: Record<string, unknown> = {};
  if (!isRecord(layout)) return out;
  for (const k of templateLayoutKeys) if (layout[k] !== undefined && layout[k] !== null) out[k] = layout[k];
  return out as TemplateLayout;
}

export type ParsedTemplate = { ok: true; template: StyleTemplate } | { ok: false; error: string };

export function parseStyleTemplate(value: unknown): ParsedTemplate {
  if (!isRecord(value) || !isRecord(value.styles)) return { ok: false, error: notATemplate };
  const styles = value.styles;
  if (!styleSlotKeys.some((k) => isRecord(styles[k]))) return { ok: false, error: notATemplate };
  const version = typeof value.version === "number" ? value.version : 1;
  const layout = layoutSubset(value.layout);
  if (version < 2 && typeof layout.headingGap === "number") {
    layout.headingGap += typeof layout.blockGap === "number" ? layout.blockGap : defaultLayout.blockGap;
  }
  const sheet = completeStyleSheet(styles as Record<string, Partial<TextStyle>>);
  const names = isRecord(value.styleNames) ? (value.styleNames as Record<string, string>) : {};
  const order = Array.isArray(value.styleOrder)
    ? value.styleOrder.filter((k): k is string => typeof k === "string" && isCustomStyleKey(k) && k in sheet)
    : [];
  const name = typeof value.name === "string" ? value.name.trim() : "";
  return {
    ok: true,
    template: {
      id: typeof value.id === "string" && value.id !== "" ? value.id : newId("st"),
      name: name || "Untitled style",
      ...(value.builtin === true ? { builtin: true } : {}),
      version: Math.max(currentTemplateVersion, version),
      updatedAt: typeof value.updatedAt === "number" ? value.updatedAt : 0,
      styles: sheet,
      styleNames: { ...names },
      styleOrder: order,
      layout,
    },
  };
}

function sameStyle(a: TextStyle, b: TextStyle): boolean {
  return textStyleProperties.every((p) => (p === "underline" ? Boolean(a[p]) === Boolean(b[p]) : a[p] === b[p]));
}

/** Lays a template's look over the roll: base and slot styles, its custom styles, the layout figures. */
export function applyStyleTemplate(roll: Roll, template: unknown, clearOverrides: boolean): Roll {
  const parsed = parseStyleTemplate(template);
  if (!parsed.ok) return roll;
  const t = parsed.template;
  const styles: StyleSheet = { ...roll.styles };
  const slotKeys: string[] = ["base", ...styleSlotKeys].filter((k) => t.styles[k] !== undefined);
  for (const k of slotKeys) styles[k] = { ...t.styles[k] };

  const styleNames = { ...(roll.styleNames ?? {}) };
  const styleOrder = [...(roll.styleOrder ?? [])];
  for (const key of t.styleOrder) {
    const style = t.styles[key];
    const name = t.styleNames[key] ?? "Style";
    const existing = Object.entries(styleNames).find(
      ([k, n]) => n === name && isCustomStyleKey(k) && styles[k] !== undefined && sameStyle(styles[k], style),
    );
    if (existing) continue;
    const newKey = newId("cs");
    styles[newKey] = { ...style };
    styleNames[newKey] = uniqueStyleName(Object.values(styleNames), name);
    styleOrder.push(newKey);
  }

  const layout: RollLayout = { ...roll.layout, ...t.layout };
  let blocks = roll.blocks;
  if (clearOverrides) {
    const cleared = new Set<string>(styleSlotKeys.filter((k) => t.styles[k] !== undefined));
    let changed = false;
    const next = blocks.map((block) => {
      let out = block;
      for (const slot of styleSlotsFor(block.type)) {
        if (!cleared.has(slotStyleKey(block, slot)) || out[slot.overrideField] === undefined) continue;
        if (out === block) out = { ...block };
        delete out[slot.overrideField];
      }
      if (out !== block) changed = true;
      return out;
    });
    if (changed) blocks = next;
  }
  const { styleOwn: _own, ...rest } = roll;
  return {
    ...rest,
    blocks,
    layout,
    styles: completeStyleSheet(styles),
    styleNames,
    styleOrder,
    styleTemplateId: t.id,
    styleTemplateName: t.name,
  };
}

// ---------------------------------------------------------------- templates from rolls

export const untitledStyle = "Untitled style";

/** The id of an imported style file: the time in base 36 and six random characters. */
export function newStyleTemplateId(now: number = Date.now()): string {
  return `st_${now.toString(36)}_${randomBase36(6)}`;
}

function builtinLayout(changes: TemplateLayout = {}): TemplateLayout {
  return {
    gutterGap: defaultLayout.gutterGap,
    blockGap: defaultLayout.blockGap,
    sectionGap: defaultLayout.sectionGap,
    pairAlign: "gutter",
    pairLeader: "none",
    pairMargin: 20,
    gridAlign: "center",
    cardAnchor: "center",
    ...changes,
  };
}

function builtin(id: string, name: string, styles: StyleSheet, layout: TemplateLayout): StyleTemplate {
  return {
    id,
    name,
    builtin: true,
    version: currentTemplateVersion,
    updatedAt: 0,
    styles,
    styleNames: {},
    styleOrder: [],
    layout,
  };
}

function scaledSheet(factor: number): StyleSheet {
  const out: StyleSheet = {};
  for (const [k, s] of Object.entries(newDefaultStyleSheet()))
    out[k] = { ...s, fontSize: Math.round(s.fontSize * factor) };
  return out;
}

export function builtinTemplates(): StyleTemplate[] {
  return [
    builtin("builtin-feature", "Feature roll", newDefaultStyleSheet(), builtinLayout()),
    builtin(
      "builtin-leader",
      "Feature roll, leader dots",
      newDefaultStyleSheet(),
      builtinLayout({ pairAlign: "left", pairLeader: "dots" }),
    ),
    builtin(
      "builtin-large",
      "Large type",
      scaledSheet(1.25),
      builtinLayout({
        sectionGap: Math.round(defaultLayout.sectionGap * 1.25),
        gutterGap: Math.round(defaultLayout.gutterGap * 1.25),
      }),
    ),
  ];
}

export const builtinTemplateIds: ReadonlySet<string> = new Set(builtinTemplates().map((t) => t.id));

/** The roll's look, without its credits, as a template of its own. */
export function styleTemplateFromRoll(roll: Roll, name: string): StyleTemplate {
  const styles: StyleSheet = {};
  for (const k of ["base", ...styleSlotKeys]) if (roll.styles[k]) styles[k] = { ...roll.styles[k] };
  const styleNames: Record<string, string> = {};
  const styleOrder: string[] = [];
  for (const k of roll.styleOrder ?? []) {
    if (!roll.styles[k] || k in styles) continue;
    styles[k] = { ...roll.styles[k] };
    styleNames[k] = roll.styleNames?.[k] || k;
    styleOrder.push(k);
  }
  return {
    id: newId("st"),
    name: name.trim() || untitledStyle,
    version: currentTemplateVersion,
    updatedAt: 0,
    styles,
    styleNames,
    styleOrder,
    layout: layoutSubset(roll.layout),
  };
}

/** The roll looks as the template does: its slot styles and the layout keys it sets. */
export function rollMatchesTemplate(roll: Roll, template: StyleTemplate): boolean {
  for (const k of styleSlotKeys) {
    const t = template.styles[k];
    if (!t) continue;
    const r = roll.styles[k];
    if (!r || !equalStyles(t, r)) return false;
  }
  const layout = roll.layout as unknown as Record<string, unknown>;
  return Object.entries(template.layout).every(([k, v]) => layout[k] === v);
}

function equalStyles(a: Partial<TextStyle>, b: Partial<TextStyle>): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)].filter((k) => k !== "underline"));
  for (const k of keys) {
    const av = (a as Record<string, unknown>)[k];
    const bv = (b as Record<string, unknown>)[k];
    if (av !== bv) return false;
  }
  return Boolean(a.underline) === Boolean(b.underline);
}

/** Blocks that pin their own values on a slot whose style the template sets. */
export function countTemplateOverrides(roll: Roll, template: StyleTemplate): number {
  const keys = new Set<string>(styleSlotKeys.filter((k) => template.styles[k] !== undefined));
  return roll.blocks.filter((block) =>
    styleSlotsFor(block.type).some(
      (slot) => keys.has(slotStyleKey(block, slot)) && block[slot.overrideField] !== undefined,
    ),
  ).length;
}

export function templateFontFamilies(template: StyleTemplate): string[] {
  const out = new Set<string>();
  for (const s of Object.values(template.styles)) {
    const f = typeof s?.fontFamily === "string" ? s.fontFamily.trim() : "";
    if (f) out.add(f);
  }
  return [...out];
}

/** The template as it is written to a file or the store. */
export function storedTemplate(template: StyleTemplate): Omit<StyleTemplate, "builtin"> {
  const { builtin: _b, ...rest } = template;
  return rest;
}
