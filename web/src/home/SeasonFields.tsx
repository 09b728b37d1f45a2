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
      <LabeledField label="Season">
        <input
          className="ti wiz-number"
          aria-label="Season"
          inputMode="numeric"
          value={p.season}
          disabled={p.lockShow}
          onChange={(e) => p.onSeason(e.target.value)}
          onKeyDown={enter}
        />
      </LabeledField>
      <LabeledField label="Start at episode">
        <input
          className="ti wiz-number"
          aria-label="Start at episode"
          inputMode="numeric"
          value={p.first}
          disabled={p.lockFirst}
          onChange={(e) => p.onFirst(e.target.value)}
          onKeyDown={enter}
        />
      </LabeledField>
    </div>
  );
}
