// The editor of one production: the top bar, the outline, the centre and design
// columns between draggable gutters, the editor's keys, the version history and
// the production settings. The open roll lives in the undo history; autosave
// watches it, and leaving the editor, closing the window or quitting saves first.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { removeBlockAction } from "../edit/pictures";
import type { Block, LogoItem, Roll } from "../model/roll";
import { newPictureBlock } from "../model/roll";
import { typeForName, storeImage } from "../render/pictures";
import { nativeBridge } from "../shell/nativeBridge";
import { flushPendingEdits } from "../shell/edits";
import { exitApp } from "../shell/process";
import { dialogs, subscribe, WINDOW_CLOSE_REQUESTED } from "../shell/services";
import { inDesktopShell } from "../shell/desktop";
import { shortcut, wording } from "../shell/wording";
import type { CentreView, EditorScreenProps as RootEditorProps } from "./editorProps";
import { ProductionSettings } from "../ui/ProductionSettings";
import { isWindowFullscreen, setWindowFullscreen, watchWindowFullscreen } from "../ui/fullscreen";
import { CreditsOutline, type LintFocus } from "./outline/creditsOutline";
import { ComplianceSheet, useChecklist } from "./compliance/ComplianceSheet";
import { openFinishRoll } from "./outline/finishRow";
import { useIdleCounts } from "./compliance/useOpenFindings";
import { restoredNote } from "./history/historyModel";
import { useWordSet } from "./outline/spelling";
import type { RevisionSummary } from "../store/revisions";
import type { PanelSection } from "../rules/compliance";
import { useDerived, useEarlyRolls } from "./derived";
import {
  deleteKeyApplies,
  deletedNotice,
  editorKeyAction,
  fullscreenFailed,
  fullscreenGuardMs,
  gridColumns,
  keyboardOverlays,
  keyTargetOf,
  readColumns,
  toastMs,
  writeColumns,
  zoomIn,
  zoomOut,
  type ColumnLayout,
  type Zoom,
} from "./editorModel";
import { focusFieldEvent, openFinishRollEvent, type FieldRef } from "./events";
import { useAutosave } from "./useAutosave";
import { useEditorCloud } from "./useEditorCloud";
import { useEditorSeason } from "./useEditorSeason";
import { useEditorReview } from "./useEditorReview";
import { useEditorVerify } from "./useEditorVerify";
import { saveFailureNotice } from "../store/saveFailure";
import { CentreColumn, DesignColumn, Gutter, Held, Rail, TopBarEnd, TopBarStart } from "./editorFrame";

import { useRollHistory } from "./useRollHistory";
import { VersionHistoryDialog } from "./history/VersionHistoryDialog";
import { ExportSheet } from "./export/ExportDialog";
import { OutputPanel } from "./panels/outputPanel";
import { SearchRow, useEditorSearch } from "./editorSearch";
import { SheetMode } from "../sheet/SheetMode";
import { useAccount } from "../cloud";
import { EditorIntake } from "../intake/EditorIntake";
import { EditorLanding } from "../intake/EditorLanding";
import "./editor.css";

export interface EditorProps extends Omit<RootEditorProps, "reviewEdits" | "landing"> {
  reviewEdits?: boolean;
  landing?: RootEditorProps["landing"];
  /** The centre column; without it the editor shows a still of the roll. */
  renderCentre?: (view: CentreView) => ReactNode;
}

const undoKeys = shortcut("⌘Z");

function overlayOpen(): boolean {
  return document.querySelector(keyboardOverlays) !== null;
}

function useToast(): [string | null, (text: string) => void] {
  const [text, setText] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  // Each message has its full time: a newer one restarts the clock.
  const show = useCallback((t: string) => {
    clearTimeout(timer.current);
    setText(t);
    timer.current = setTimeout(() => setText(null), toastMs);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);
  return [text, show];
}

const imageExtensions = ["png", "jpg", "jpeg", "gif", "webp"];

async function choosePictureBlocks(): Promise<Block[] | null> {
  const chosen = await dialogs.open({
    title: "Add pictures",
    multiple: true,
    filters: [{ name: "Pictures", extensions: imageExtensions }],
  });
  const paths = chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
  const logos: LogoItem[] = [];
  for (const path of paths) {
    const bytes = await nativeBridge.readFile(path).catch(() => null);
    if (!bytes) continue;
    const name = path.split("/").pop() ?? "";
    const stored = await storeImage(new File([bytes as BlobPart], name, { type: typeForName(name) }));
    if (stored)
      logos.push({
        id: stored.id,
        src: stored.src,
        imgWidth: stored.imgWidth,
        imgHeight: stored.imgHeight,
        ...(stored.name ? { name: stored.name } : {}),
      });
  }
  if (logos.length === 0) return null;
  const block = newPictureBlock(logos[0]);
  block.logos = logos;
  return [block];
}

export function EditorScreen({
  project,
  landing,
  reviewEdits,
  onExitToHome,
  onOpenProject,
  onRename,
  renderCentre,
}: EditorProps) {
  const early = useEarlyRolls();
  const { roll, dispatch, latest: newestRoll } = useRollHistory(project.roll, early);
  const [name, setName] = useState(project.name);
  const autosave = useAutosave(project.id, name, roll);
  const [sheetOpen, setSheetOpen] = useState(false);
  const closeSheet = useCallback(() => setSheetOpen(false), []);
  // Under the sheet mode nothing of the editor shows, so its layout waits for the sheet to close.
  const derived = useDerived(roll, sheetOpen, early);

  const [selected, setSelected] = useState<string | null>(null);
  const [seek, setSeek] = useState<{ time: number; n: number } | null>(null);
  const [zoom, setZoom] = useState<Zoom>(null);
  const [fullscreen, setFullscreen] = useState(false);
  const [mark, setMark] = useState<FieldRef | null>(null);
  const [columns, setColumns] = useState<ColumnLayout>(() => readColumns(localStorage));
  const [historyOpen, setHistoryOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [toast, showToast] = useToast();
  // The compliance sheet (open on a section, or on the first with findings) and the finding gone to last.
  const [compliance, setCompliance] = useState<{ section?: PanelSection } | null>(null);
  const [lint, setLint] = useState<LintFocus | null>(null);
  const words = useWordSet();
  const findingCounts = useIdleCounts(roll, derived, words, sheetOpen);
  const openComplianceFromExport = useCallback((section: PanelSection) => {
    setExportOpen(false);
    setCompliance({ section });
  }, []);
  const checklist = useChecklist(exportOpen ? roll : null, "export", openComplianceFromExport);

  const rollRef = useRef(roll);
  rollRef.current = roll;
  const derivedRef = useRef(derived);
  derivedRef.current = derived;
  const selectedRef = useRef(selected);
  selectedRef.current = selected;
  const [fitZoom, setFitZoom] = useState(1);
  const onViewInfo = useCallback((info: { fit: number }) => setFitZoom(info.fit), []);

  useEffect(() => writeColumns(localStorage, columns), [columns]);

  const selectBlock = useCallback((id: string, opts: { seek?: boolean } = {}) => {
    setSelected(id);
    if (opts.seek !== false) {
      const time = derivedRef.current.timeline.blockTimes[id];
      if (time !== undefined) setSeek((s) => ({ time, n: (s?.n ?? 0) + 1 }));
    }
    document.getElementById(`blk-${id}`)?.scrollIntoView({ block: "nearest", behavior: "smooth" });
  }, []);

  // Full screen: one toggle at a time, none for 800 ms after the last.
  const toggling = useRef(0);
  const toggleFullscreen = useCallback(async () => {
    const now = Date.now();
    if (now - toggling.current < fullscreenGuardMs) return;
    toggling.current = now;
    const actual = await isWindowFullscreen();
    const target = !(actual ?? fullscreen);
    setFullscreen(target);
    const ok = await setWindowFullscreen(target);
    if (!ok && target) showToast(fullscreenFailed);
  }, [fullscreen, showToast]);
  useEffect(() => watchWindowFullscreen(setFullscreen), []);

  // The editor's keys; Delete waits a tick so that a field or panel can take it first.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const target = keyTargetOf(e.target);
      const overlay = overlayOpen();
      const action = editorKeyAction(e, target, overlay);
      if (action) {
        e.preventDefault();
        if (action === "undo") dispatch({ type: "undo" });
        else if (action === "redo") dispatch({ type: "redo" });
        else if (action === "zoomIn") setZoom((z) => zoomIn(z, fitZoom));
        else if (action === "zoomOut") setZoom((z) => zoomOut(z, fitZoom));
        else if (action === "fit") setZoom(null);
        else void toggleFullscreen();
        return;
      }
      if (!deleteKeyApplies(e, target, overlay, selectedRef.current !== null)) return;
      setTimeout(() => {
        if (e.defaultPrevented) return;
        const block = rollRef.current.blocks.find((b) => b.id === selectedRef.current);
        if (!block) return;
        dispatch(removeBlockAction(rollRef.current, block));
        setSelected(null);
        showToast(deletedNotice(block, undoKeys));
      }, 0);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [dispatch, toggleFullscreen, showToast, fitZoom]);

  // The field being edited marks its text; focus entering a section selects it.
  useEffect(() => {
    let clearTimer: ReturnType<typeof setTimeout> | undefined;
    const onField = (e: Event) => {
      const ref = (e as CustomEvent<FieldRef | null>).detail;
      clearTimeout(clearTimer);
      if (ref === null) {
        clearTimer = setTimeout(() => setMark(null), 120);
        return;
      }
      setMark(ref);
      if (rollRef.current.blocks.some((b) => b.id === ref.block)) selectBlock(ref.block, { seek: false });
    };
    const onFocusIn = (e: FocusEvent) => {
      const el = e.target as HTMLElement | null;
      const blk = el?.closest?.("[id^='blk-']");
      const id = blk?.id.slice(4);
      if (id && rollRef.current.blocks.some((b) => b.id === id)) setSelected(id);
    };
    window.addEventListener(focusFieldEvent, onField);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      clearTimeout(clearTimer);
      window.removeEventListener(focusFieldEvent, onField);
      document.removeEventListener("focusin", onFocusIn);
    };
  }, [selectBlock]);

  // The finish-the-roll request reaches the outline only while it is shown.
  const leftOpen = columns.leftOpen;
  useEffect(() => {
    const onFinish = (e: Event) => {
      if (leftOpen || (e as CustomEvent).detail === "again") return;
      setColumns((c) => ({ ...c, leftOpen: true }));
      setTimeout(() => window.dispatchEvent(new CustomEvent(openFinishRollEvent, { detail: "again" })), 0);
    };
    window.addEventListener(openFinishRollEvent, onFinish);
    return () => window.removeEventListener(openFinishRollEvent, onFinish);
  }, [leftOpen]);

  // Closing the window saves first; the window is the application, so it then ends.
  useEffect(() => {
    if (!inDesktopShell()) return;
    return subscribe(WINDOW_CLOSE_REQUESTED, () => {
      void flushPendingEdits().then(() => exitApp(0).catch(() => undefined));
    });
  }, []);

  const goHome = async () => {
    if (fullscreen) {
      setFullscreen(false);
      await setWindowFullscreen(false);
    }
    await autosave.flush();
    onExitToHome();
  };
  const switchEpisode = async (localId: string) => {
    await autosave.flush();
    onOpenProject(localId);
  };

  const restore = async (restored: Roll, from: RevisionSummary) => {
    await autosave.beforeRestore(restoredNote(from, Date.now()));
    const current = rollRef.current;
    dispatch({ type: "replaceRoll", roll: keepLocalIntake(current, restored) });
    setHistoryOpen(false);
    showToast("Version restored");
  };

  const searchMoves = useMemo(
    () => ({ select: setSelected, seek: (time: number) => setSeek((s) => ({ time, n: (s?.n ?? 0) + 1 })) }),
    [],
  );
  const search = useEditorSearch(roll, derived.timeline, searchMoves);
  const adoptName = useCallback(
    (taken: string) => {
      setName(taken);
      onRename(taken);
    },
    [onRename],
  );
  const showReceipt = useRef(() => {});
  const cloud = useEditorCloud({
    project,
    roll,
    dispatch,
    autosave,
    adoptName,
    showToast,
    onShowReceipt: () => showReceipt.current(),
  });
  const review = useEditorReview({
    project: { id: project.id, name },
    roll,
    sync: cloud.sync,
    reviewEdits,
    onOpenCompliance: (section) => {
      review.closeReview();
      setCompliance({ section });
    },
  });
  showReceipt.current = review.openReceipt;
  const season = useEditorSeason({
    hostedId: cloud.sync.status.projectId,
    roll,
    name,
    onSwitch: (id) => void switchEpisode(id),
    onSeasonScheduled: () => void goHome(),
  });
  const verify = useEditorVerify({
    project: { id: project.id, name, updatedAt: project.updatedAt },
    roll,
    hostedId: cloud.sync.status.projectId ?? null,
    dispatch,
    onLinked: () => void cloud.sync.refresh(),
  });
  // Notes added to a credit's sources name who wrote them.
  const account = useAccount();

  const pickBlock = useCallback((id: string) => selectBlock(id, { seek: false }), [selectBlock]);
  const toggleFs = useCallback(() => void toggleFullscreen(), [toggleFullscreen]);
  const liveRoll = useCallback(() => rollRef.current, []);
  const centreView: CentreView = {
    roll,
    liveRoll,
    derived,
    dispatch,
    selectedBlockId: selected,
    seek,
    zoom,
    setZoom,
    fullscreen,
    toggleFullscreen: toggleFs,
    mark,
    onViewInfo,
    selectBlock: pickBlock,
  };

  // What the memoised parts of the screen call; each stays the same function for the editor's life.
  const latest = useRef({ goHome, onRename, cloud });
  latest.current = { goHome, onRename, cloud };
  const onHome = useCallback(() => void latest.current.goHome(), []);
  const onName = useCallback((text: string) => {
    setName(text);
    latest.current.onRename(text);
  }, []);
  const onNameBlur = useCallback((text: string) => latest.current.cloud.onNameBlur(text), []);
  const openSheet = useCallback(() => setSheetOpen(true), []);
  const openCompliance = useCallback(() => setCompliance({}), []);
  const openHistory = useCallback(() => setHistoryOpen(true), []);
  const openSettings = useCallback(() => setSettingsOpen(true), []);
  const openExport = useCallback(() => setExportOpen(true), []);
  const setLeftW = useCallback((w: number) => setColumns((c) => ({ ...c, leftW: w })), []);
  const closeLeft = useCallback(() => setColumns((c) => ({ ...c, leftOpen: false })), []);
  const setRightW = useCallback((w: number) => setColumns((c) => ({ ...c, rightW: w })), []);
  const closeRight = useCallback(() => setColumns((c) => ({ ...c, rightOpen: false })), []);

  return (
    <div className="app editor">
      <Held held={sheetOpen}>
        <header className="topbar">
          <TopBarStart
            switcher={season.switcher}
            name={name}
            saveStatus={autosave.status}
            onHome={onHome}
            onName={onName}
            onNameBlur={onNameBlur}
            onSheet={openSheet}
          />
          <EditorIntake roll={roll} dispatch={dispatch} onNotice={showToast} verify={verify.handle} account={account} />
          <TopBarEnd
            counts={findingCounts}
            chip={cloud.chip}
            reviewButton={review.button}
            onCompliance={openCompliance}
            onHistory={openHistory}
            onSettings={openSettings}
            onExport={openExport}
          />
        </header>
        {autosave.failure && (
          <div className="save-notice" role="alert">
            {saveFailureNotice(autosave.failure, name)}
          </div>
        )}
        {cloud.notices}
        <div className="cols" style={{ gridTemplateColumns: gridColumns(columns) }}>
          {columns.leftOpen ? (
            <>
              <section className="col col-left" aria-label="Credits">
                <div className="col-scroll">
                  <SearchRow search={search} />
                  <CreditsOutline
                    roll={roll}
                    latest={newestRoll}
                    dispatch={dispatch}
                    selectedBlockId={selected}
                    lintBlockId={lint?.blockId === selected ? lint.blockId : null}
                    lintFocus={lint}
                    cardPages={derived.cardPages}
                    onSelectBlock={selectBlock}
                    choosePictures={choosePictureBlocks}
                    modKey={wording.commandKey}
                    search={search.marks}
                    season={cloud.episodeOf}
                    verify={verify.handle}
                  />
                </div>
              </section>
              <Gutter side="left" width={columns.leftW} onWidth={setLeftW} onClose={closeLeft} />
            </>
          ) : (
            <Rail side="left" onOpen={() => setColumns((c) => ({ ...c, leftOpen: true }))} />
          )}
          <section className="col col-centre" aria-label="Preview">
            <CentreColumn {...centreView} render={renderCentre} />
          </section>
          {columns.rightOpen ? (
            <>
              <Gutter side="right" width={columns.rightW} onWidth={setRightW} onClose={closeRight} />
              <section className="col col-right" aria-label="Design">
                <div className="col-scroll">
                  <DesignColumn roll={roll} dispatch={dispatch} onSelectBlock={selectBlock} />
                </div>
              </section>
            </>
          ) : (
            <Rail side="right" onOpen={() => setColumns((c) => ({ ...c, rightOpen: true }))} />
          )}
        </div>
        {landing && <EditorLanding landing={landing} roll={roll} dispatch={dispatch} />}
      </Held>
      {toast && (
        <div className="toast" role="status">
          {toast}
        </div>
      )}
      {review.sheets}
      {sheetOpen && (
        <SheetMode
          roll={roll}
          name={name}
          productionId={project.id}
          dispatch={dispatch}
          onClose={closeSheet}
          verify={verify.handle}
          account={account}
        />
      )}
      {verify.dialogs}
      {historyOpen && (
        <VersionHistoryDialog
          projectId={project.id}
          onClose={() => setHistoryOpen(false)}
          onRestore={(r, from) => void restore(r, from)}
          onSaveNamed={async (label) => {
            await autosave.snapshot(label);
            showToast("Version saved");
          }}
        />
      )}
      {compliance && (
        <ComplianceSheet
          roll={roll}
          dispatch={dispatch}
          section={compliance.section}
          onClose={() => setCompliance(null)}
          onFocusBlock={(blockId, at) => {
            selectBlock(blockId);
            setLint({ blockId, ...at, at: Date.now() });
          }}
          onFinishRoll={openFinishRoll}
        />
      )}
      {settingsOpen && (
        <ProductionSettings
          production={{ id: project.id, name, updatedAt: project.updatedAt, roll }}
          dispatch={dispatch}
          outputPanel={<OutputPanel config={roll.config} dispatch={dispatch} />}
          onClose={() => setSettingsOpen(false)}
        />
      )}
      {exportOpen && (
        <ExportSheet
          roll={roll}
          projectId={project.id}
          projectName={name}
          onClose={() => setExportOpen(false)}
          checklist={checklist}
          onStartTimecode={(timecode) => dispatch({ type: "setStartTimecode", timecode })}
        />
      )}
    </div>
  );
}

/** A restored roll without its own intake keeps the open roll's intake, music notes and sources. */
export function keepLocalIntake(current: Roll, restored: Roll): Roll {
  if (restored.intake !== undefined) return restored;
  const next: Roll = { ...restored };
  if (current.intake !== undefined) next.intake = current.intake;
  if (next.musicNotes === undefined && current.musicNotes !== undefined) next.musicNotes = current.musicNotes;
  if (next.sources === undefined && current.sources !== undefined) next.sources = current.sources;
  return next;
}
