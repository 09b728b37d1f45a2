// What a number field does with the text being typed: the live change a
// keystroke makes, and what committing the text on blur or Enter does.

export interface NumberBounds {
  min?: number;
  max?: number;
}

export type Parsed = { kind: "empty" } | { kind: "number"; value: number } | { kind: "invalid" };

const numeric = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

export function clampTo(n: number, { min, max }: NumberBounds): number {
  if (min !== undefined && n < min) return min;
  if (max !== undefined && n > max) return max;
  return n;
}

export function parseNumberText(text: string): Parsed {
  const t = text.trim();
  if (t === "") return { kind: "empty" };
  if (!numeric.test(t)) return { kind: "invalid" };
  const n = Number(t);
  return Number.isFinite(n) ? { kind: "number", value: n } : { kind: "invalid" };
}

// The value a keystroke hands on in live mode, or null: only a number already
// inside the bounds and different from the value.
export function liveValue(text: string, value: number | null, bounds: NumberBounds): number | null {
  const p = parseNumberText(text);
  if (p.kind !== "number") return null;
  if (clampTo(p.value, bounds) !== p.value) return null;
  return p.value === value ? null : p.value;
}

export type Commit = { kind: "change"; value: number } | { kind: "clear" } | { kind: "revert" };

export function commitText(text: string, value: number | null, bounds: NumberBounds, canClear: boolean): Commit {
  const p = parseNumberText(text);
  if (p.kind === "number") {
    const v = clampTo(p.value, bounds);
    return v === value ? { kind: "revert" } : { kind: "change", value: v };
  }
  if (p.kind === "empty" && canClear) return { kind: "clear" };
  return { kind: "revert" };
}
