// Style edits. Every style follows `base` in the properties it does not own;
// editing a style records the edited properties as its own.

import { newId } from "../model/ids";
import {
  defaultTextStyle,
  styleSlotKeys,
  type Block,
  type Roll,
  type StyleSheet,
  type TextStyle,
  type TextStyleProperty,
} from "../model/roll";
import {
  findStyleSlot,
  isCustomStyleKey,
  ownStyleProperties,
  resolveTextStyle,
  slotStyleKey,
  styleSlotsFor,
  uniqueStyleName,
  type StyleSlotId,
} from "../model/styles";
import { mapBlocks, updateBlock } from "./edit";

type StyleRecord = Record<string, unknown>;

function definedOnly(style: Partial<TextStyle> | undefined): Partial<TextStyle> {
  const out: StyleRecord = {};
  for (const [k, v] of Object.entries(style ?? {})) if (v !== undefined) out[k] = v;
  return out as Partial<TextStyle>;
}

/** `style` plus `patch`, a patch value of undefined removing the property. */
function patched(style: Partial<TextStyle>, patch: Partial<TextStyle>): TextStyle {
  const out: StyleRecord = { ...style };
  for (const [k, v] of Object.entries(patch)) {
    if (v === undefined) delete out[k];
    else out[k] = v;
  }
  return out as unknown as TextStyle;
}

function hasStyleKey(roll: Roll, key: string): boolean {
  return key in roll.styles || (styleSlotKeys as readonly string[]).includes(key) || key in (roll.styleNames ?? {});
}

function union(a: readonly TextStyleProperty[], b: readonly TextStyleProperty[]): TextStyleProperty[] {
  return [...new Set([...a, ...b])];
}

export function setStyle(roll: Roll, key: string, patch: Partial<TextStyle>): Roll {
  if (!hasStyleKey(roll, key)) return roll;
  const styles = roll.styles;
  const start: Partial<TextStyle> = { ...defaultTextStyle, ...definedOnly(styles[key] ?? styles.name) };
  const patchedKeys = Object.keys(patch) as TextStyleProperty[];
  const nextStyles: StyleSheet = { ...styles, [key]: patched(start, patch) };
  const styleOwn = { ...(roll.styleOwn ?? {}) };

  if (key === "base") {
    for (const other of Object.keys(styles)) {
      if (other === "base") continue;
      const own = ownStyleProperties(styles, roll.styleOwn, other);
      styleOwn[other] = own;
      const follow: Partial<TextStyle> = {};
      for (const p of patchedKeys) if (!own.includes(p)) (follow as StyleRecord)[p] = patch[p];
      if (Object.keys(follow).length > 0) nextStyles[other] = patched(styles[other], follow);
    }
    return { ...roll, styles: nextStyles, styleOwn };
  }
  if (!styles.base) return { ...roll, styles: nextStyles };
  styleOwn[key] = union(ownStyleProperties(styles, roll.styleOwn, key), patchedKeys);
  return { ...roll, styles: nextStyles, styleOwn };
}

export function inheritStyle(roll: Roll, key: string, fields: readonly TextStyleProperty[]): Roll {
  const base = roll.styles.base;
  const style = roll.styles[key];
  if (key === "base" || !base || !style) return roll;
  const next: StyleRecord = { ...style };
  for (const f of fields) {
    if (base[f] === undefined) delete next[f];
    else next[f] = base[f];
  }
  const own = ownStyleProperties(roll.styles, roll.styleOwn, key).filter((p) => !fields.includes(p));
  return {
    ...roll,
    styles: { ...roll.styles, [key]: next as unknown as TextStyle },
    styleOwn: { ...(roll.styleOwn ?? {}), [key]: own },
  };
}

function customNames(roll: Roll): string[] {
  return Object.entries(roll.styleNames ?? {})
    .filter(([k]) => isCustomStyleKey(k))
    .map(([, n]) => n);
}

function assignSlot(block: Block, slotId: StyleSlotId, key: string, dropOverride: boolean): Block {
  const slot = findStyleSlot(block, slotId);
  if (!slot) return block;
  const out = { ...block, [slot.refField]: key } as Block;
  if (dropOverride) delete out[slot.overrideField];
  return out;
}

export function addStyle(
  roll: Roll,
  label: string,
  from: TextStyle | undefined,
  assign: { blockId: string; slot: StyleSlotId } | undefined,
): Roll {
  const key = newId("cs");
  const style = from ? { ...from } : { ...resolveTextStyle(roll.styles, { style: "name" }) };
  let next: Roll = {
    ...roll,
    styles: { ...roll.styles, [key]: style },
    styleNames: { ...(roll.styleNames ?? {}), [key]: uniqueStyleName(customNames(roll), label ?? "") },
    styleOrder: [...(roll.styleOrder ?? []), key],
  };
  if (!from && roll.styles.base) {
    next.styleOwn = { ...(roll.styleOwn ?? {}), [key]: ownStyleProperties(roll.styles, roll.styleOwn, "name") };
  }
  if (assign) next = updateBlock(next, assign.blockId, (b) => assignSlot(b, assign.slot, key, true));
  return next;
}

export function renameStyle(roll: Roll, key: string, label: string): Roll {
  const names = roll.styleNames ?? {};
  if (names[key] === undefined) return roll;
  const others = Object.entries(names)
    .filter(([k]) => k !== key)
    .map(([, n]) => n);
  return { ...roll, styleNames: { ...names, [key]: uniqueStyleName(others, label ?? "") } };
}

export function deleteStyle(roll: Roll, key: string): Roll {
  const known = key in roll.styles || key in (roll.styleNames ?? {}) || (roll.styleOrder ?? []).includes(key);
  if (!isCustomStyleKey(key) || !known) return roll;
  const next = mapBlocks(roll, (block) => {
    let out = block;
    for (const slot of styleSlotsFor(block.type)) {
      if (block[slot.refField] !== key) continue;
      if (out === block) out = { ...block };
      delete out[slot.refField];
    }
    return out;
  });
  const { [key]: _style, ...styles } = roll.styles;
  const { [key]: _name, ...styleNames } = roll.styleNames ?? {};
  const { [key]: _own, ...styleOwn } = roll.styleOwn ?? {};
  const out: Roll = { ...next, styles, styleNames, styleOrder: (roll.styleOrder ?? []).filter((k) => k !== key) };
  if (roll.styleOwn) out.styleOwn = styleOwn;
  return out;
}

export function assignStyle(roll: Roll, blockId: string, slotId: StyleSlotId, key: string): Roll {
  return updateBlock(roll, blockId, (b) => assignSlot(b, slotId, key, false));
}

export function clearOverridesForStyles(roll: Roll, styleKeys: readonly string[]): Roll {
  const keys = new Set(styleKeys ?? []);
  return mapBlocks(roll, (block) => {
    let out = block;
    for (const slot of styleSlotsFor(block.type)) {
      if (!keys.has(slotStyleKey(block, slot)) || !(slot.overrideField in block)) continue;
      if (out === block) out = { ...block };
      delete out[slot.overrideField];
    }
    return out;
  });
}
