// The "Production settings" sheet: the output panel (given by the editor), how
// the sections are presented, and exporting the production to a portable file.
import { useState, type ReactNode } from "react";
import type { RollAction } from "../edit/actionTypes";
import { exportProductionFile, type Production } from "../store/productions";
import { SheetFrame } from "./SheetFrame";

export interface ProductionSettingsProps {
  production: Production;
  dispatch: (action: RollAction) => void;
  onClose: () => void;
  outputPanel?: ReactNode;
  exportFile?: (p: Production) => Promise<string | null>;
}

type ExportState =
  { kind: "idle" } | { kind: "busy" } | { kind: "done"; path: string } | { kind: "failed"; message: string };

export function ProductionSettings({
  production,
  dispatch,
  onClose,
  outputPanel,
  exportFile = exportProductionFile,
}: ProductionSettingsProps) {
  const [exported, setExported] = useState<ExportState>({ kind: "idle" });
  const exportNow = async () => {
    setExported({ kind: "busy" });
    try {
      const path = await exportFile(production);
      setExported(path ? { kind: "done", path } : { kind: "idle" });
    } catch (e) {
      setExported({ kind: "failed", message: e instanceof Error ? e.message : String(e) });
    }
  };
  return (
    <SheetFrame title="Production settings" name={production.name} onClose={onClose}>
      {outputPanel && <section className="settings-sec">{outputPanel}</section>}
      <section className="settings-sec" aria-labelledby="settings-presentation">
        <h3 className="settings-sec-title" id="settings-presentation">
          Presentation
        </h3>
        <div className="settings-chips">
          <button type="button" className="chip" onClick={() => dispatch({ type: "setAllCards", cards: true })}>
            Play every section as a card
          </button>
          <button type="button" className="chip" onClick={() => dispatch({ type: "setAllCards", cards: false })}>
            Put every section back in the scroll
          </button>
        </div>
        <p className="settings-hint">
          A card holds still and fades, instead of crawling past. A section too tall for one card is played as however
          many it needs, repeating its heading. Sections you have already set by hand keep their own timings. Fade and
          hold come from the card settings on each section, or the Card hold under the preview. Putting them back in the
          scroll leaves the sections that were cards before as cards, so the runtime comes back too.
        </p>
      </section>
      <section className="settings-sec" aria-labelledby="settings-file">
        <h3 className="settings-sec-title" id="settings-file">
          Production file
        </h3>
        <div className="settings-chips">
          <button type="button" className="chip" disabled={exported.kind === "busy"} onClick={exportNow}>
            Export production to a file
          </button>
        </div>
        <p className="settings-hint">
          Saves a portable <code>.orvane</code> file for backup or moving to another computer. Your work autosaves
          automatically. You never need to save it.
        </p>
        {exported.kind === "done" && <p className="settings-status ok">Exported to {exported.path}</p>}
        {exported.kind === "failed" && (
          <p className="settings-status err" role="alert">
            {exported.message}
          </p>
        )}
      </section>
    </SheetFrame>
  );
}
