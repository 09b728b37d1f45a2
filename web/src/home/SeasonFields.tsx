// The season's name fields in the wizard: the show, the season number and the
// episode to start at; a signed-out computer is told to sign in first.
import type { KeyboardEvent } from "react";
import { LabeledField } from "../ui/fields";
import { wording } from "../shell/wording";

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
export const signedOutSeason = `${capitalised(wording.thisComputer)} was signed out. Close this, sign in again, and start the season.`;

export interface SeasonFieldsProps {
  signedIn: boolean;
  needsName: boolean;
  seriesName: string;
  season: string;
  first: string;
  lockShow: boolean;
  lockFirst: boolean;
  onSeriesName: (v: string) => void;
  onSeason: (v: string) => void;
  onFirst: (v: string) => void;
  onEnter: () => void;
}

/** The show, the season number and the first episode; a signed-out computer is told to sign in. */
export function SeasonFields(p: SeasonFieldsProps) {
  if (!p.signedIn) return <p className="wiz-note">{signedOutSeason}</p>;
  const enter = (e: KeyboardEvent) => {
    if (e.key === "Enter") p.onEnter();
  };
  return (
    <div className="wiz-season">
      <LabeledField label="Series">
        <input
          className={`ti wiz-name${p.needsName ? " needed" : ""}`}
          aria-label="Series"
          aria-invalid={p.needsName || undefined}
          placeholder="Name the series"
          value={p.seriesName}
          disabled={p.lockShow}
          onChange={(e) => p.onSeriesName(e.target.value)}
          onKeyDown={enter}
        />
      </LabeledField>
      <WholeField label="Season" value={p.season} disabled={p.lockShow} onChange={p.onSeason} onKeyDown={enter} />
      <WholeField
        label="Start at episode"
        value={p.first}
        disabled={p.lockFirst}
        onChange={p.onFirst}
        onKeyDown={enter}
      />
    </div>
  );
}

/** A whole number as typed: the wizard judges it, so a stray character is shown, not dropped. */
function WholeField(p: {
  label: string;
  value: string;
  disabled: boolean;
  onChange: (v: string) => void;
  onKeyDown: (e: KeyboardEvent) => void;
}) {
  return (
    <LabeledField label={p.label}>
      <input
        className="ti wiz-number"
        aria-label={p.label}
        inputMode="numeric"
        value={p.value}
        disabled={p.disabled}
        onChange={(e) => p.onChange(e.target.value)}
        onKeyDown={p.onKeyDown}
      />
    </LabeledField>
  );
}
