// The export dialog: choose a format, name, start timecode and folder, render
// the open roll with a live picture and the time left, and end on what was
// delivered. ExportSheet puts it in the "Export video" sheet, locked while the
// render runs.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { buildTimeline } from "../../layout/timeline";
import type { Roll } from "../../model/roll";
import { isRendering, subscribeRendering } from "../../shell/busy";
import { encoderDownloadText, renderRoll, type RenderProgress } from "../../render/renderRoll";
import { nativeBridge } from "../../shell/nativeBridge";
import { dialogs, opener } from "../../shell/services";
import { wording } from "../../shell/wording";
import { HintDot } from "../../ui/HintDot";
import { LabeledField } from "../../ui/fields";
import { SheetFrame } from "../../ui/SheetFrame";
import {
  approvalNote,
  checkStartTimecode,
  cleanExportName,
  defaultStartTimecode,
  existingOutputsText,
  exportFormatGroups,
  exportFormats,
  formatKey,
  formatOf,
  frameSizeProblem,
  lastComponent,
  outDirKey,
  progressFigures,
  renderCancelledText,
  renderFailureText,
  renderName,
  stopText,
  storedFormat,
  storedOutDir,
  widthHint,
  type Approval,
  type ClockStart,
  type ProgressFigures,
} from "./exportModel";
import { formatRuntime } from "../preview/runtime";
import "./export.css";
import { useApprovalDrift } from "./useApprovalDrift";

/** What the host offers the dialog; the window tests and the page use the real ones. */
export interface ExportServices {
  renderRoll: typeof renderRoll;
  outputDir(): Promise<string>;
  existingExports(outDir: string, names: string[], format: string): Promise<string[]>;
  chooseFolder(current: string | null): Promise<string | null>;
  reveal(path: string): Promise<unknown>;
}

export const pageExportServices: ExportServices = {
  renderRoll,
  outputDir: () => nativeBridge.outputDir(),
  existingExports: (outDir, names, format) => nativeBridge.existingExports(outDir, names, format),
  async chooseFolder(current) {
    const picked = await dialogs.open({
      directory: true,
      title: "Choose export folder",
      defaultPath: current ?? undefined,
    });
    return typeof picked === "string" ? picked : null;
  },
  reveal: (path) => opener.revealItemInDir(path),
};

export interface ExportDialogProps {
  roll: Roll;
  projectId: string;
  projectName: string;
  onDone?: (paths: string[]) => void;
  onBusy?: (busy: boolean) => void;
  onClose: () => void;
  onStartTimecode?: (timecode: string) => void;
  /** The "Before you export" card and whether open findings make the start an "anyway". */
  checklist?: { card: ReactNode; anyway: boolean };
  approval?: Approval | null;
  services?: ExportServices;
}

interface Shown {
  progress: RenderProgress | null;
  figures: ProgressFigures;
}

const idle: Shown = { progress: null, figures: { percent: 0, timeLeft: null } };
const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

function useObjectUrl() {
  const [url, setUrl] = useState<string | null>(null);
  const current = useRef<string | null>(null);
  const show = (blob: Blob | null) => {
    if (current.current) URL.revokeObjectURL(current.current);
    current.current = blob ? URL.createObjectURL(blob) : null;
    setUrl(current.current);
  };
  useEffect(
    () => () => {
      if (current.current) URL.revokeObjectURL(current.current);
    },
    [],
  );
  return [url, show] as const;
}

export function ExportDialog({
  roll,
  projectName,
  onDone,
  onBusy,
  onClose,
  onStartTimecode,
  checklist,
  approval,
  services = pageExportServices,
}: ExportDialogProps) {
  const { width, height, fps } = roll.config;
  const [format, setFormatState] = useState(() => storedFormat(localStorage));
  const [fileName, setFileName] = useState(() => cleanExportName(projectName));
  const rollTimecode = roll.startTimecode ?? defaultStartTimecode;
  const [timecode, setTimecode] = useState(rollTimecode);
  const [folder, setFolder] = useState<string | null>(() => storedOutDir(localStorage));
  const [rendering, setRendering] = useState(false);
  const [stopping, setStopping] = useState(false);
  const [shown, setShown] = useState<Shown>(idle);
  const [picture, showPicture] = useObjectUrl();
  const [existing, setExisting] = useState<string[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [stopPoint, setStopPoint] = useState<{ frame: number; total: number } | null>(null);
  const [result, setResult] = useState<string[] | null>(null);
  const [folderError, setFolderError] = useState<string | null>(null);
  // Said under the form after a cancelled render, until the next one starts.
  const [cancelled, setCancelled] = useState(false);

  const renderingRef = useRef(false);
  const cancelRef = useRef(false);
  const anyRendering = useSyncExternalStore(subscribeRendering, isRendering);
  const otherRendering = anyRendering && !rendering;

  useEffect(() => setTimecode(rollTimecode), [rollTimecode]);
  useEffect(() => {
    if (folder !== null) return;
    let live = true;
    services.outputDir().then(
      (dir) => live && setFolder((f) => f ?? dir),
      () => {},
    );
    return () => {
      live = false;
    };
    // Asked once when the dialog opens; a render asks again when it is still unknown.
  }, []);

  const duration = useMemo(() => buildTimeline(roll).totalDuration, [roll]);
  const chosen = formatOf(format);
  const timecodeMessage = checkStartTimecode(timecode, fps);
  const sizeProblem = frameSizeProblem(format, width, height);
  const name = renderName(fileName, projectName);

  const setFormat = (key: string) => {
    setFormatState(key);
    localStorage.setItem(formatKey, key);
    setExisting(null);
  };

  const outDir = async () => folder ?? (await services.outputDir());

  const start = async () => {
    if (renderingRef.current) return;
    renderingRef.current = true;
    cancelRef.current = false;
    setStopping(false);
    setResult(null);
    setStopPoint(null);
    setExisting(null);
    setError(null);
    setCancelled(false);
    setShown(idle);
    setRendering(true);
    onBusy?.(true);
    let clock: ClockStart | null = null;
    let last: RenderProgress | null = null;
    const onProgress = (p: RenderProgress) => {
      const now = performance.now();
      if (p.phase === "render" && !clock) clock = { frame: p.frame, at: now };
      last = p;
      if (p.preview) showPicture(p.preview);
      setShown({ progress: p, figures: progressFigures(p, clock, now) });
    };
    let delivered: string[] | null = null;
    try {
      const dir = await outDir();
      const outputs = await services.renderRoll(
        roll,
        dir,
        name,
        [format],
        onProgress,
        () => cancelRef.current,
        timecode.trim(),
      );
      delivered = outputs.map((o) => o.path);
      setResult(delivered);
    } catch (e) {
      if (e instanceof Error && e.name === "RenderCancelled") {
        setCancelled(true);
      } else {
        setError(renderFailureText(messageOf(e)));
        const l = last as RenderProgress | null;
        if (l && l.phase !== "encoder") setStopPoint({ frame: l.frame, total: l.total });
      }
    } finally {
      renderingRef.current = false;
      setRendering(false);
      setStopping(false);
      setShown(idle);
      onBusy?.(false);
    }
    if (delivered) onDone?.(delivered);
  };

  const exportNow = async () => {
    if (renderingRef.current) return;
    setExisting(null);
    try {
      const found = await services.existingExports(await outDir(), [name], format);
      if (found.length > 0) {
        setExisting(found);
        return;
      }
    } catch {
      // Not knowing what is there must not keep the user from rendering.
    }
    await start();
  };

  const chooseFolder = async () => {
    setFolderError(null);
    try {
      const picked = await services.chooseFolder(folder);
      if (!picked) return;
      localStorage.setItem(outDirKey, picked);
      setFolder(picked);
      setExisting(null);
    } catch (e) {
      setFolderError(messageOf(e));
    }
  };

  const aspect = `${width} / ${height}`;
  const frameBox = (
    <div className="exp-frame" style={{ aspectRatio: aspect }}>
      {picture ? <img src={picture} alt="" /> : <span className="exp-frame-wait">Preparing…</span>}
    </div>
  );

  if (rendering) {
    const { progress: p, figures } = shown;
    let status: string;
    if (!p) status = "Starting…";
    else if (p.phase === "encoder") status = encoderDownloadText;
    else if (p.phase === "finalize") status = `Finishing the ${chosen.label} file…`;
    else status = `Frame ${p.frame} of ${p.total}`;
    if (p && p.phase !== "encoder") {
      status += ` · ${figures.percent}%`;
      if (figures.timeLeft) status += ` · ${figures.timeLeft}`;
    }
    return (
      <div className="export-dialog exp-rendering">
        {frameBox}
        <div className="prog" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={figures.percent}>
          <div className="bar" style={{ width: `${figures.percent}%` }} />
        </div>
        <div className="exp-status" role="status">
          {status}
        </div>
        <div className="exp-actions">
          <button
            type="button"
            className="btn-ghost"
            disabled={stopping}
            onClick={() => {
              cancelRef.current = true;
              setStopping(true);
            }}
          >
            {stopping ? "Stopping" : "Cancel render"}
          </button>
        </div>
      </div>
    );
  }

  if (result) {
    return (
      <div className="export-dialog exp-done">
        {frameBox}
        <div className="exp-done-name">{lastComponent(result[0] ?? "")}</div>
        <div className="exp-done-line">
          {chosen.label} · {width}×{height} · {fps} fps
        </div>
        <div className="exp-done-line">
          {formatRuntime(duration)}
          {result.length > 1 ? ` · ${result.length} files` : ""}
        </div>
        <div className="exp-finished">Finished</div>
        <div className="exp-actions">
          <button
            type="button"
            className="btn-ghost"
            onClick={() => void services.reveal(result[0]).catch((e) => setError(messageOf(e)))}
          >
            {wording.showInFileManager}
          </button>
          <button
            type="button"
            className="btn-primary"
            onClick={() => {
              setResult(null);
              onClose();
            }}
          >
            Done
          </button>
        </div>
        {error && <p className="err exp-error">{error}</p>}
      </div>
    );
  }

  const note = approval ? approvalNote(approval) : null;
  const hint = widthHint(format, width);
  const blocked = otherRendering || !!timecodeMessage || !!sizeProblem || existing !== null;
  const label = `Export ${chosen.label}${checklist?.anyway ? " anyway" : ""}`;
  return (
    <div className="export-dialog exp-form">
      {note && (
        <div className={approval?.drifted ? "exp-approval drifted" : "exp-approval"}>
          <strong>{note.title}</strong>
          <span>{note.body}</span>
        </div>
      )}
      <div className="exp-facts">
        <span>
          {width}×{height} · {fps} fps · {formatRuntime(duration)}
        </span>
        <HintDot text="Deliver at this size. Rescaling a render adds jitter." />
      </div>
      <LabeledField label="Format">
        <div className="exp-format">
          <select className="ti" aria-label="Format" value={format} onChange={(e) => setFormat(e.target.value)}>
            {exportFormatGroups.map((g) => (
              <optgroup key={g.group} label={g.label}>
                {exportFormats
                  .filter((f) => f.group === g.group)
                  .map((f) => (
                    <option key={f.key} value={f.key}>
                      {f.label}
                    </option>
                  ))}
              </optgroup>
            ))}
          </select>
          <span className="exp-note">{chosen.note}</span>
        </div>
        {hint && <p className="exp-hint">{hint}</p>}
        {sizeProblem && <p className="exp-msg">{sizeProblem}</p>}
      </LabeledField>
      <LabeledField label="File name">
        <input
          className="ti"
          aria-label="File name"
          value={fileName}
          spellCheck={false}
          onChange={(e) => {
            setFileName(e.target.value);
            setExisting(null);
          }}
          onBlur={() => {
            if (fileName !== name) setFileName(name);
          }}
        />
      </LabeledField>
      <LabeledField label="Start timecode">
        <input
          className="ti exp-tc"
          aria-label="Start timecode"
          value={timecode}
          spellCheck={false}
          onChange={(e) => setTimecode(e.target.value)}
          onBlur={() => {
            const t = timecode.trim();
            if (!checkStartTimecode(t, fps) && t !== (roll.startTimecode ?? defaultStartTimecode)) onStartTimecode?.(t);
          }}
        />
        {timecodeMessage && <p className="exp-msg">{timecodeMessage}</p>}
      </LabeledField>
      <LabeledField label="Folder">
        <div className="exp-folder">
          <span className="exp-path" title={folder ?? undefined}>
            <bdi dir="ltr">{folder ?? "…"}</bdi>
          </span>
          <button type="button" className="btn-ghost" onClick={() => void chooseFolder()}>
            Choose
          </button>
        </div>
        {folderError && <p className="err exp-msg">{folderError}</p>}
      </LabeledField>
      {checklist?.card}
      <div className="exp-actions">
        <button
          type="button"
          className="btn-primary"
          disabled={blocked}
          title={otherRendering ? "A render is already running" : undefined}
          onClick={() => void exportNow()}
        >
          {label}
        </button>
      </div>
      {existing && (
        <div className="exp-question" role="alertdialog" aria-label="Replace existing files">
          <p>{existingOutputsText(existing)}</p>
          <div className="exp-actions">
            <button type="button" className="btn-ghost" onClick={() => setExisting(null)}>
              Cancel
            </button>
            <button
              type="button"
              className="btn-primary"
              onClick={() => {
                setExisting(null);
                void start();
              }}
            >
              Replace
            </button>
          </div>
        </div>
      )}
      {cancelled && !error && (
        <p className="exp-cancelled" role="status">
          {renderCancelledText}
        </p>
      )}
      {error && (
        <div className="exp-failed">
          <p className="err exp-error">{error}</p>
          {stopPoint && <p className="exp-stop">{stopText(stopPoint.frame, stopPoint.total)}</p>}
          <button type="button" className="btn-ghost" disabled={blocked} onClick={() => void exportNow()}>
            Try the render again
          </button>
        </div>
      )}
    </div>
  );
}

export interface ExportSheetProps extends Omit<ExportDialogProps, "onBusy"> {
  onClose: () => void;
}

/** The "Export video" sheet: the dialog, with closing held off while it renders. */
export function ExportSheet(props: ExportSheetProps) {
  const [busy, setBusy] = useState(false);
  const drift = useApprovalDrift(props.projectId, props.roll);
  return (
    <SheetFrame title="Export video" name={props.projectName} locked={busy} onClose={props.onClose}>
      <ExportDialog {...props} approval={props.approval === undefined ? drift : props.approval} onBusy={setBusy} />
    </SheetFrame>
  );
}
