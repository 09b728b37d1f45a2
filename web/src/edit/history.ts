// The undo history of the open roll. A run of typing into one field merges
// into one step; actions that only fill in derived data reach every kept state.

import { reduceRoll } from "./actions";
import type { RollAction } from "./actionTypes";
import type { Roll } from "../model/roll";

export const historyLimit = 100;

export interface EditHistory {
  past: Roll[];
  present: Roll;
  future: Roll[];
  lastKey: string | null;
}

export type HistoryAction = RollAction | { type: "undo" } | { type: "redo" };

export function newHistory(roll: Roll): EditHistory {
  return { past: [], present: roll, future: [], lastKey: null };
}

// ---------------------------------------------------------------- change signatures

// Picking one of a few values is its own step, like a toggle.
const choiceKeys = new Set([
  "align",
  "transition",
  "fit",
  "tone",
  "pairAlign",
  "pairLeader",
  "gridAlign",
  "cardAnchor",
  "textCase",
  "contd",
  "separator",
  "showHeadings",
  "kind",
  "lane",
  "id",
  "src",
  "styleRef",
  "headingStyleRef",
  "roleStyleRef",
  "detailsStyleRef",
]);

function isPlainRecord(v: unknown): v is Record<string, unknown> {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

/** Paths of the values the patch changes; null when the patch must stand as its own step. */
export function changeSignature(patch: Record<string, unknown>, current: unknown, prefix = ""): string[] | null {
  const cur = isPlainRecord(current) ? current : {};
  const paths: string[] = [];
  for (const key of Object.keys(patch).sort()) {
    const v = patch[key];
    const c = cur[key];
    const path = prefix + key;
    if (v === c) continue;
    if (v === null || v === undefined || typeof v === "boolean") return null;
    if (typeof v === "number") {
      paths.push(path);
    } else if (typeof v === "string") {
      if (choiceKeys.has(key)) return null;
      paths.push(path);
    } else if (Array.isArray(v)) {
      if (!v.some(isPlainRecord)) {
        paths.push(path);
        continue;
      }
      if (!Array.isArray(c) || c.length !== v.length) return null;
      for (let i = 0; i < v.length; i++) {
        const a = v[i];
        const b = c[i];
        if (a === b) continue;
        if (!isPlainRecord(a) || !isPlainRecord(b) || a.id !== b.id) return null;
        const tag = a.id === undefined ? String(i) : String(a.id);
        const sub = changeSignature(a, b, `${path}[${tag}].`);
        if (sub === null) return null;
        paths.push(...sub);
      }
    } else if (isPlainRecord(v)) {
      if (!isPlainRecord(c)) return null;
      for (const [k, cv] of Object.entries(c)) if (cv !== undefined && !(k in v)) return null;
      const sub = changeSignature(v, c, `${path}.`);
      if (sub === null) return null;
      paths.push(...sub);
    } else {
      return null;
    }
  }
  return paths;
}

function signedKey(prefix: string, patch: unknown, current: unknown): string | null {
  if (!isPlainRecord(patch)) return null;
  const paths = changeSignature(patch, current);
  if (paths === null) return null;
  const shown = paths.length > 0 ? paths : Object.keys(patch).sort();
  return `${prefix}:${shown.join(",")}`;
}

function blockById(roll: Roll, id: string) {
  return roll.blocks.find((b) => b.id === id);
}

/** The coalescing key of an action against the roll it is applied to; null never merges. */
export function coalescingKey(action: RollAction, roll: Roll): string | null {
  if (action.step === true) return null;
  switch (action.type) {
    case "updateRow": {
      const block = blockById(roll, action.blockId);
      const rows = block && "rows" in block ? (block.rows as { id: string }[]) : [];
      const row = rows.find((r) => r.id === action.rowId);
      return signedKey(`row:${action.blockId}:${action.rowId}`, action.patch, row);
    }
    case "setBlockMeta":
      return signedKey(`meta:${action.id}`, action.patch, blockById(roll, action.id));
    case "setConfig":
      return signedKey("config", action.patch, roll.config);
    case "setLayout":
      return signedKey("layout", action.patch, roll.layout);
    case "setStyle":
      return signedKey(`style:${action.key}`, action.patch, roll.styles[action.key]);
    case "setLogoGrid":
      return signedKey(`logogrid:${action.id}`, action.patch, blockById(roll, action.id));
    case "setSplit":
      return signedKey(`split:${action.id}`, action.patch, roll.splits?.[action.id]);
    case "setCardLines":
      return `cardlines:${action.id}`;
    case "setTextLines":
      return `textlines:${action.id}`;
    case "setCardLabel":
      return `cardlabel:${action.id}`;
    case "sizePicture":
      return `picsize:${action.id}`;
    case "setListLayout": {
      const keys = Object.keys(action.patch ?? {});
      return keys.length === 1 && keys[0] === "colSpacing" && action.patch.colSpacing !== undefined
        ? `list:${action.id}:colSpacing`
        : null;
    }
    case "setBoxWidth":
      return action.pct !== undefined ? `boxwidth:${action.id}` : null;
    default:
      return null;
  }
}

// ---------------------------------------------------------------- steps

function everyState(h: EditHistory, action: RollAction): EditHistory {
  let changed = false;
  const apply = (roll: Roll) => {
    const next = reduceRoll(roll, action);
    if (next !== roll) changed = true;
    return next;
  };
  const past = h.past.map(apply);
  const present = apply(h.present);
  const future = h.future.map(apply);
  return changed ? { past, present, future, lastKey: h.lastKey } : h;
}

export function historyStep(h: EditHistory, action: HistoryAction): EditHistory {
  if (action.type === "undo") {
    if (h.past.length === 0) return h;
    return {
      past: h.past.slice(0, -1),
      present: h.past[h.past.length - 1],
      future: [h.present, ...h.future],
      lastKey: null,
    };
  }
  if (action.type === "redo") {
    if (h.future.length === 0) return h;
    return { past: [...h.past, h.present], present: h.future[0], future: h.future.slice(1), lastKey: null };
  }
  if (action.type === "addClips" || action.type === "setLogoInk") return everyState(h, action);
  const next = reduceRoll(h.present, action);
  if (next === h.present) return h;
  const key = action.type === "replaceRoll" ? null : coalescingKey(action, h.present);
  if (key !== null && key === h.lastKey) return { past: h.past, present: next, future: [], lastKey: key };
  const past = [...h.past, h.present];
  if (past.length > historyLimit) past.splice(0, past.length - historyLimit);
  return { past, present: next, future: [], lastKey: key };
}
