// The editor's compliance button with its count badge, the "Compliance" sheet
// that hosts the compliance panel, and the checklist a dialog shows before it
// exports or publishes.
import { useMemo, type ReactNode } from "react";
import type { RollAction } from "../../edit/actionTypes";
import type { Roll } from "../../model/roll";
import { groupFindings, type FindingSection, type PanelSection } from "../../rules/compliance";
import { ChecklistCard } from "../../ui/ChecklistCard";
import { shieldCheckIcon } from "../../ui/icons";
import { SheetFrame } from "../../ui/SheetFrame";
import { CompliancePanel, type FocusAt } from "./CompliancePanel";
import { useRollFindings, type FindingCounts } from "./useOpenFindings";

const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? "" : "s"}`;

/** The button's accessible name and tooltip for a finding count. */
export function complianceButtonTexts(n: number): { label: string; title: string } {
  if (n === 0) return { label: "Compliance check", title: "Compliance check" };
  return {
    label: `Compliance check, ${plural(n, "finding")}`,
    title: `Compliance check. ${plural(n, "issue")} to review.`,
  };
}

export function ComplianceButton({ counts, onOpen }: { counts: FindingCounts; onOpen: () => void }) {
  const texts = complianceButtonTexts(counts.total);
  return (
    <button
      type="button"
      className="tb-btn tb-compliance"
      aria-label={texts.label}
      title={texts.title}
      onClick={onOpen}
    >
      {shieldCheckIcon(15)} Compliance
      {counts.total > 0 && (
        <span className={`lint-count ${counts.error > 0 ? "c-error" : "c-warn"}`}>{counts.total}</span>
      )}
    </button>
  );
}

export interface ComplianceSheetProps {
  roll: Roll;
  dispatch: (action: RollAction) => void;
  section?: PanelSection;
  onClose: () => void;
  onFocusBlock: (blockId: string, at: FocusAt) => void;
  /** Opens Finish the roll; findings offer it only when given. */
  onFinishRoll?: () => void;
}

/** Going to a finding, or to Finish the roll, closes the sheet first. */
export function ComplianceSheet({
  roll,
  dispatch,
  section,
  onClose,
  onFocusBlock,
  onFinishRoll,
}: ComplianceSheetProps) {
  return (
    <SheetFrame title="Compliance" wide onClose={onClose}>
      <CompliancePanel
        roll={roll}
        dispatch={dispatch}
        section={section}
        onFocusBlock={(blockId, at) => {
          onClose();
          onFocusBlock(blockId, at);
        }}
        {...(onFinishRoll
          ? {
              onFinishRoll: () => {
                onClose();
                onFinishRoll();
              },
            }
          : {})}
      />
    </SheetFrame>
  );
}

export interface Checklist {
  /** The card, or null when nothing is open. */
  card: ReactNode;
  /** Whether the dialog's main button should end in " anyway". */
  anyway: boolean;
}

/**
 * The checklist card of a roll for a dialog ("export", "publish"); choosing a row
 * opens the sheet on its section. No roll (the dialog is closed) costs nothing.
 */
export function useChecklist(roll: Roll | null, verb: string, onOpen: (section: FindingSection) => void): Checklist {
  const findings = useRollFindings(roll);
  return useMemo(() => {
    const groups = groupFindings(findings);
    return {
      card: groups.length > 0 ? <ChecklistCard open={groups} verb={verb} onOpen={onOpen} /> : null,
      anyway: groups.length > 0,
    };
  }, [findings, verb, onOpen]);
}
