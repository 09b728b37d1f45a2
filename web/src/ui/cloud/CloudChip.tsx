// The editor's chip of the hosted copy's state; waiting browser edits make it
// a button that opens their review.
import { chipFor, type ChipCounts, type CloudState } from "./cloudTexts";
import "./cloud.css";

export interface CloudChipProps {
  status: ChipCounts & { state: CloudState };
  previewing?: boolean;
  onReview?: () => void;
}

export function CloudChip({ status, previewing = false, onReview }: CloudChipProps) {
  const chip = chipFor(status.state, status, previewing);
  if (!chip) return null;
  const className = `cloud-chip cc-${status.state}`;
  if (chip.opensReview) {
    return (
      <button type="button" className={className} title={chip.title} disabled={previewing} onClick={onReview}>
        <span className="cc-dot" aria-hidden="true" />
        {chip.text}
      </button>
    );
  }
  return (
    <span className={className} title={chip.title} role="status">
      <span className="cc-dot" aria-hidden="true" />
      {chip.text}
    </span>
  );
}
