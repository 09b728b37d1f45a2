// The dialog in which a spreadsheet comes back into the roll: merge by the
// workbook's ids, replace everything, or add to the end, with the summary of
// what changes and the offer to write titles the standard way.
import { useMemo, useState } from "react";
import type { Roll } from "../model";
import { standardizeTitles } from "../lexicon/titles";
import { parseCreditsGrid, type Grid } from "../reading/creditsGrid";
import { SheetFrame } from "../ui/SheetFrame";
import { applySheetImport, importSummaryText, type SheetImportMode, type SheetImportResult } from "./sheetImport";

export interface ImportSpreadsheetProps {
  roll: Roll;
  rows: Grid;
  onApply: (result: SheetImportResult) => void;
  onClose: () => void;
}

const choices: { mode: SheetImportMode; label: string; description: string; button: string }[] = [
  {
    mode: "merge",
    label: "Merge. Sync my edits",
    description:
      "Update text and section order from the sheet, keeping your logos, fonts and other styling. Rows you deleted in the sheet are removed.",
    button: "Merge",
  },
  {
    mode: "replace",
    label: "Replace all",
    description: "Rebuild the roll from this sheet. Anything the sheet does not carry is lost: logos, custom styling.",
    button: "Replace all",
  },
  {
    mode: "add",
    label: "Add to the end",
    description:
      "Append the sheet’s sections after your existing credits. Nothing already there is changed or removed.",
    button: "Add",
  },
];

export const mergeNeedsIds =
  "Needs a Orvane export with its id columns intact. This sheet has none, and merge needs them.";

/** The result with its new blocks written the standard way, and the changes that makes. */
export function standardizedResult(
  roll: Roll,
  result: SheetImportResult,
): { result: SheetImportResult; changes: { from: string; to: string }[] } {
  if (result.summary.mode === "merge") return { result, changes: [] };
  const keep = result.summary.mode === "add" ? roll.blocks.length : 0;
  const { blocks, changes } = standardizeTitles(result.blocks.slice(keep), roll.titlePreferences);
  return { result: { ...result, blocks: [...result.blocks.slice(0, keep), ...blocks] }, changes };
}

export function titleOffer(changes: readonly { from: string; to: string }[]): { label: string; samples: string } {
  const n = changes.length;
  const samples = changes
    .slice(0, 3)
    .map((c) => `${c.from} → ${c.to}`)
    .join("  ·  ");
  const more = n > 3 ? `  ·  +${n - 3} more` : "";
  return { label: `Write ${n} title${n === 1 ? "" : "s"} the standard way`, samples: samples + more };
}

export function ImportSpreadsheetSheet({ roll, rows, onApply, onClose }: ImportSpreadsheetProps) {
  const hasIds = useMemo(() => parseCreditsGrid(rows).hasIds, [rows]);
  const [mode, setMode] = useState<SheetImportMode>(hasIds ? "merge" : "replace");
  const [standard, setStandard] = useState(true);
  const result = useMemo(() => applySheetImport(roll, rows, mode), [roll, rows, mode]);
  const titled = useMemo(() => standardizedResult(roll, result), [roll, result]);
  const main = choices.find((c) => c.mode === mode)!;
  return (
    <SheetFrame title="Import spreadsheet" onClose={onClose}>
      <div className="imp-modes" role="radiogroup" aria-label="How to bring the sheet in">
        {choices.map((c) => {
          const disabled = c.mode === "merge" && !hasIds;
          return (
            <label key={c.mode} className={`imp-mode${mode === c.mode ? " on" : ""}${disabled ? " disabled" : ""}`}>
              <input
                type="radio"
                name="import-mode"
                checked={mode === c.mode}
                disabled={disabled}
                onChange={() => setMode(c.mode)}
              />
              <span className="imp-mode-text">
                <span className="imp-mode-label">{c.label}</span>
                <span className="imp-mode-desc">{disabled ? mergeNeedsIds : c.description}</span>
              </span>
            </label>
          );
        })}
      </div>
      <p className="imp-summary" role="status">
        {importSummaryText(result.summary)}
      </p>
      {titled.changes.length > 0 && (
        <label className="check imp-titles">
          <input type="checkbox" checked={standard} onChange={(e) => setStandard(e.target.checked)} />
          <span className="imp-titles-text">
            <span>{titleOffer(titled.changes).label}</span>
            <span className="imp-samples">{titleOffer(titled.changes).samples}</span>
          </span>
        </label>
      )}
      <div className="imp-actions">
        <button type="button" className="btn-ghost" onClick={onClose}>
          Cancel
        </button>
        <button
          type="button"
          className="btn-primary"
          onClick={() => onApply(standard && titled.changes.length ? titled.result : result)}
        >
          {main.button}
        </button>
      </div>
    </SheetFrame>
  );
}
