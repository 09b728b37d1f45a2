// The four text-case buttons; pressing the active one goes back to the text as typed.
import type { MeasureStyle } from "../layout/measure";

// Small caps is a case that measuring and drawing already know.
export type CaseValue = MeasureStyle["textCase"];

const cases = [
  { value: "upper", face: "TT", title: "UPPERCASE" },
  { value: "lower", face: "tt", title: "lowercase" },
  { value: "title", face: "Tt", title: "Title Case" },
  { value: "smallcaps", face: "Tᴛ", title: "Small Caps" },
] as const;

export function caseReadout(value: CaseValue | undefined): string {
  return cases.find((c) => c.value === value)?.title ?? "As typed";
}

export interface CaseToggleProps {
  value: CaseValue | undefined;
  inherited?: boolean;
  onChange: (value: CaseValue) => void;
}

export function CaseToggle({ value, inherited, onChange }: CaseToggleProps) {
  return (
    <div className={inherited ? "case-group ovr-inherit" : "case-group"} role="group" aria-label="Text case">
      {cases.map((c) => {
        const on = c.value === value;
        return (
          <button
            key={c.value}
            type="button"
            className={on ? "case-btn on" : "case-btn"}
            title={on ? `${c.title}. Click to clear (as typed)` : c.title}
            aria-pressed={on}
            onClick={() => onChange(on ? "none" : c.value)}
          >
            {c.face}
          </button>
        );
      })}
    </div>
  );
}
