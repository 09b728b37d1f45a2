// Sheet mode: the open roll as a full-window spreadsheet over the editor, with
// its top bar (the view switch, the paper toggle, find, import and export),
// the error line, the Escape chain and the grid. Every change of one gesture
// is gathered into one batch of actions and lands as one undo step.
import { memo, useEffect, useMemo, useRef, useState } from "react";
import type { HistoryAction } from "../edit/history";
import type { Roll } from "../model";
import { useWordSet } from "../ui/useWordSet";
import { pickCreditsSheet } from "../reading/pickCreditsSheet";
import { shortcut } from "../shell/wording";
import { moonIcon, sunIcon } from "../ui/icons";
import { exportCreditsSheet } from "./exportSheet";
import { useGatheredChanges, useSteadyBlocks } from "./gathered";
import { escapeStep, paperKey, readPaper } from "./gridModel";
import { ImportSpreadsheetSheet } from "./ImportSpreadsheetSheet";
import { sheetRows } from "./model";
import { SheetGrid } from "./SheetGrid";
import type { SheetImportResult } from "./sheetImport";
import { CreditSourcesPanel } from "../intake/SourcesView";
import { ReplyPopover } from "../ui/verify/VerifyMark";
import { personVerified, type VerifyHandle } from "../ui/verify/verifyHandle";
import "./sheet.css";

export interface SheetModeProps {
  roll: Roll;
  name: string;
  productionId: string;
  dispatch: (action: HistoryAction) => void;
  onClose: () => void;
  /** The production's verifications, where credits can be asked. */
  verify?: VerifyHandle | null;
  account?: { id: string; name: string };
}

type Anchor = { left: number; top: number; right: number; bottom: number };

const findKeys = shortcut("⌘F");

/** Drawn again only when its own inputs change, not whenever the editor under it does (its save status, say). */
export const SheetMode = memo(function SheetMode({
  roll: given,
  name,
  dispatch,
  onClose,
  verify = null,
  account,
}: SheetModeProps) {
  const { change, shown: roll } = useGatheredChanges(given, dispatch);
  const blocks = useSteadyBlocks(roll.blocks);
  const rows = useMemo(() => sheetRows({ blocks }), [blocks]);
  const words = useWordSet();
  const [paper, setPaper] = useState(() => readPaper(localStorage));
  const [findOpen, setFindOpen] = useState(false);
  const [findSlot, setFindSlot] = useState<HTMLElement | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<"import" | "export" | null>(null);
  const [importRows, setImportRows] = useState<string[][] | null>(null);
  const [sourcesOf, setSourcesOf] = useState<string | null>(null);
  const [reply, setReply] = useState<{ rowId: string; anchor: Anchor } | null>(null);
  const replyView = reply && verify ? verify.found(reply.rowId) : null;
  const sourcesVerification = sourcesOf && verify ? verify.found(sourcesOf) : null;
  const sections = useMemo(
    () => blocks.filter((b) => "rows" in b).map((b) => ({ id: b.id, type: b.type, heading: b.heading })),
    [blocks],
  );

  useEffect(() => localStorage.setItem(paperKey, paper ? "1" : "0"), [paper]);

  const state = useRef({ findOpen, importOpen: false, sourcesOpen: false });
  state.current = { findOpen, importOpen: importRows !== null, sourcesOpen: sourcesOf !== null };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "f" && !state.current.importOpen) {
        e.preventDefault();
        setFindOpen(true);
        return;
      }
      if (e.key !== "Escape" || e.defaultPrevented) return;
      const step = escapeStep({
        multiCell: false,
        suggestionsOpen: document.querySelector(".role-suggest") !== null,
        menuOpen: document.querySelector(".sg-menu, .bmenu-pop") !== null || state.current.importOpen,
        sourcesOpen: state.current.sourcesOpen,
        findOpen: state.current.findOpen,
      });
      if (step === "sources") setSourcesOf(null);
      else if (step === "find") setFindOpen(false);
      else if (step === "close") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const doImport = async () => {
    setError(null);
    setBusy("import");
    try {
      const grid = await pickCreditsSheet();
      if (grid && grid.length) setImportRows(grid);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(null);
    }
  };
  const doExport = async () => {
    setError(null);
    setBusy("export");
    try {
      await exportCreditsSheet(roll, name);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(null);
    }
  };
  const applyImport = (result: SheetImportResult) => {
    setImportRows(null);
    change(() => [{ type: "importBlocks", blocks: result.blocks }]);
  };

  return (
    <div className="sheet-mode" data-surface={paper ? "paper" : undefined}>
      <header className="sm-bar">
        <div className="segbar" role="group" aria-label="View">
          <button type="button" className="seg-b" aria-pressed={false} onClick={onClose}>
            Preview
          </button>
          <button type="button" className="seg-b on" aria-pressed={true}>
            Sheet
          </button>
        </div>
        <button
          type="button"
          className="sm-btn sm-icon"
          title={paper ? "Dark sheet" : "Light sheet"}
          aria-label={paper ? "Switch the sheet to dark" : "Switch the sheet to light"}
          onClick={() => setPaper((p) => !p)}
        >
          {paper ? moonIcon(14) : sunIcon(14)}
        </button>
        {!findOpen && (
          <button
            type="button"
            className="sm-btn"
            title={`Find and replace (${findKeys})`}
            onClick={() => setFindOpen(true)}
          >
            Find <kbd className="sm-kbd">{findKeys}</kbd>
          </button>
        )}
        <div className="sm-find-slot" ref={setFindSlot} />
        <span className="sm-spacer" />
        <button type="button" className="sm-btn" disabled={busy !== null} onClick={() => void doImport()}>
          {busy === "import" ? "Reading…" : "Import"}
        </button>
        <button
          type="button"
          className="sm-btn"
          title="Save these credits as a spreadsheet"
          disabled={busy !== null}
          onClick={() => void doExport()}
        >
          {busy === "export" ? "Exporting…" : "Export"}
        </button>
        <button
          type="button"
          className="sm-btn sm-icon"
          title="Back to the preview (Escape)"
          aria-label="Close spreadsheet mode"
          onClick={onClose}
        >
          ✕
        </button>
      </header>
      {error && (
        <p className="sm-error" role="alert">
          {error}
        </p>
      )}
      <SheetGrid
        rows={rows}
        canEdit
        words={words}
        findOpen={findOpen}
        setFindOpen={setFindOpen}
        findSlot={findSlot}
        change={change}
        undo={() => dispatch({ type: "undo" })}
        redo={() => dispatch({ type: "redo" })}
        sections={sections}
        verify={verify}
        onSources={setSourcesOf}
        onReply={(rowId, anchor) => setReply({ rowId, anchor })}
      />
      {sourcesOf && (
        <CreditSourcesPanel
          roll={roll}
          rowId={sourcesOf}
          dispatch={dispatch}
          account={account}
          onClose={() => setSourcesOf(null)}
          verification={personVerified(sourcesVerification)}
        />
      )}
      {reply && replyView?.answer && (
        <ReplyPopover view={replyView} anchor={reply.anchor} onClose={() => setReply(null)} />
      )}
      {importRows && (
        <ImportSpreadsheetSheet
          roll={roll}
          rows={importRows}
          onApply={applyImport}
          onClose={() => setImportRows(null)}
        />
      )}
    </div>
  );
});
