// Form rows and the plain controls: a labelled field with its hint and reset,
// a select whose options keep their own values, and the colour row with its
// preset chip.
import type { ReactNode } from "react";
import { HintDot } from "./HintDot";

export interface LabeledFieldProps {
  label: string;
  hint?: string;
  diagram?: ReactNode;
  reset?: ReactNode;
  children: ReactNode;
}

export function LabeledField({ label, hint, diagram, reset, children }: LabeledFieldProps) {
  return (
    <div className="field">
      <div className="field-head">
        <span className="field-label">{label}</span>
        {hint && <HintDot text={hint} diagram={diagram} />}
        {reset && <span className="field-reset">{reset}</span>}
      </div>
      {children}
    </div>
  );
}

export interface SelectOption<T> {
  value: T;
  label: string;
}

export interface SelectFieldProps<T> {
  value: T;
  options: readonly SelectOption<T>[];
  onChange: (value: T) => void;
  label?: string;
  disabled?: boolean;
}

// Option values are compared as text; the chosen option's own value is handed on.
export function SelectField<T>({ value, options, onChange, label, disabled }: SelectFieldProps<T>) {
  return (
    <select
      className="ti"
      aria-label={label}
      disabled={disabled}
      value={String(value)}
      onChange={(e) => {
        const picked = options.find((o) => String(o.value) === e.target.value);
        if (picked) onChange(picked.value);
      }}
    >
      {options.map((o) => (
        <option key={String(o.value)} value={String(o.value)}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

export interface ColorRowProps {
  value: string;
  onChange: (value: string) => void;
  preset?: { value: string; label: string };
  label?: string;
}

const hex6 = /^#[0-9a-f]{6}$/i;

export function ColorRow({ value, onChange, preset, label }: ColorRowProps) {
  const on = !!preset && preset.value.toLowerCase() === value.toLowerCase();
  return (
    <div className="color-row">
      <input
        type="color"
        className="ci"
        aria-label={label}
        value={hex6.test(value) ? value.toLowerCase() : "#000000"}
        onChange={(e) => onChange(e.target.value)}
      />
      {preset && (
        <button
          type="button"
          className={on ? "chip color-chip on" : "chip color-chip"}
          title={`${preset.label} (${preset.value})`}
          aria-pressed={on}
          onClick={() => onChange(preset.value)}
        >
          <span className="color-swatch" style={{ background: preset.value }} />
          {preset.label}
        </button>
      )}
    </div>
  );
}
