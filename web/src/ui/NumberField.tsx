// A number input that shows what is being typed, handing on values live or
// when the text is committed (blur or Enter); Escape drops the typed text and
// the arrow keys step by `step` within the bounds.
import { useState } from "react";
import { clampTo, commitText, liveValue } from "./numberText";

export interface NumberFieldProps {
  value: number | null | undefined;
  onChange: (value: number) => void;
  step?: number;
  min?: number;
  max?: number;
  commit?: "live" | "blur";
  onClear?: () => void;
  className?: string;
  label?: string;
  disabled?: boolean;
}

export function NumberField({
  value,
  onChange,
  step = 1,
  min,
  max,
  commit = "blur",
  onClear,
  className,
  label,
  disabled,
}: NumberFieldProps) {
  const [typed, setTyped] = useState<string | null>(null);
  const current = value ?? null;
  const bounds = { min, max };
  const shown = typed ?? (current === null ? "" : String(current));

  const commitTyped = (text: string) => {
    const c = commitText(text, current, bounds, !!onClear);
    setTyped(null);
    if (c.kind === "change") onChange(c.value);
    else if (c.kind === "clear") onClear?.();
  };

  return (
    <input
      type="text"
      inputMode="decimal"
      role="spinbutton"
      aria-label={label}
      aria-valuenow={current ?? undefined}
      aria-valuemin={min}
      aria-valuemax={max}
      className={className ? `ti ${className}` : "ti"}
      disabled={disabled}
      value={shown}
      onChange={(e) => {
        const text = e.target.value;
        setTyped(text);
        if (commit === "live") {
          const v = liveValue(text, current, bounds);
          if (v !== null) onChange(v);
        }
      }}
      onBlur={() => {
        if (typed !== null) commitTyped(typed);
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          if (typed !== null) commitTyped(typed);
        } else if (e.key === "Escape") {
          setTyped(null);
        } else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
          e.preventDefault();
          const from =
            typed !== null && Number.isFinite(Number(typed)) && typed.trim() !== ""
              ? Number(typed)
              : (current ?? min ?? 0);
          const next = clampTo(Math.round((from + (e.key === "ArrowUp" ? step : -step)) * 1e6) / 1e6, bounds);
          setTyped(null);
          if (next !== current) onChange(next);
        }
      }}
    />
  );
}
