// Records compared as JSON keeps them: member order and members left undefined
// do not count, since a copy read back from a JSON store (the hosted copy among
// them, which orders members its own way) keeps neither.

/** The value with its object members in key order and the undefined ones left out. */
export function canonicalValue(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(canonicalValue);
  if (value && typeof value === "object") {
    const out: Record<string, unknown> = {};
    for (const k of Object.keys(value).sort()) {
      const v = (value as Record<string, unknown>)[k];
      if (v !== undefined) out[k] = canonicalValue(v);
    }
    return out;
  }
  return value;
}

/** Whether the two would be written as the same JSON, whatever their members' order. */
export function sameJson(a: unknown, b: unknown): boolean {
  return a === b || JSON.stringify(canonicalValue(a)) === JSON.stringify(canonicalValue(b));
}
