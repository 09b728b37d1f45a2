// Style templates as records: reading one from stored JSON and laying one over
// a roll. The store and the panel are elsewhere; this module is pure.

import { newId } from "../model/ids";
import {
  defaultLayout,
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
  return textStyleProperties.every((p) =>
    p === "underline" ? Boolean(a[p]) === Boolean(b[p]) : a[p] === b[p],
  );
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
