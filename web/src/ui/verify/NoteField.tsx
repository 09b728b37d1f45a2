// The optional note that goes into a verification email, with the count of
// characters left once the limit comes near.
import { verifyLimits } from "../../cloud";

const warnBelow = 40;

export function NoteField({ value, onChange }: { value: string; onChange: (note: string) => void }) {
  const left = verifyLimits.noteLength - value.length;
  return (
    <label className="field">
      <span className="field-label">
        Note <span className="field-optional">optional</span>
      </span>
      <textarea
        className="ti"
        rows={2}
        maxLength={verifyLimits.noteLength}
        placeholder="Added to the email"
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
      {left < warnBelow && <span className="field-left">{left} left</span>}
    </label>
  );
}
