// The export dialog's pure half: the twelve delivery formats in their groups,
// the stored choices, name cleaning, the start-timecode check, the frame-size
// limits of the formats, the existing-outputs question and the progress
// figures (bar percentage and time left).
import { cleanFileName } from "../../model/fileNames";
import type { RenderProgress } from "../../render/renderRoll";

export type ExportFormatGroup = "master" | "sequence" | "review";

export interface ExportFormat {
  key: string;
  label: string;
  alpha: boolean;
  group: ExportFormatGroup;
  note: string;
}

export const exportFormats: readonly ExportFormat[] = [
  {
    key: "prores4444",
    label: "ProRes 4444",
    alpha: true,
    group: "master",
    note: "Primary delivery · with alpha channel",
  },
  {
    key: "prores4444xq",
    label: "ProRes 4444 XQ",
    alpha: true,
    group: "master",
    note: "Highest quality · with alpha channel",
  },
  { key: "prores422hq", label: "ProRes 422 HQ", alpha: false, group: "master", note: "Broadcast delivery" },
  { key: "prores422", label: "ProRes 422", alpha: false, group: "master", note: "Standard delivery" },
  { key: "dnxhr", label: "DNxHR HQX", alpha: false, group: "master", note: "QuickTime" },
  { key: "dnxhr_mxf", label: "DNxHR HQX MXF", alpha: false, group: "master", note: "Avid · MXF OP1a" },
  {
    key: "exr",
    label: "EXR sequence",
    alpha: true,
    group: "sequence",
    note: "16-bit half, linear, ZIP · with alpha channel",
  },
  {
    key: "tiff",
    label: "TIFF sequence",
    alpha: true,
    group: "sequence",
    note: "16-bit uncompressed · with alpha channel",
  },
  { key: "dpx", label: "DPX sequence", alpha: false, group: "sequence", note: "10-bit RGB, cinema/DI" },
  { key: "dpx16", label: "DPX sequence, 16-bit", alpha: false, group: "sequence", note: "16-bit RGB, full frame" },
  { key: "png", label: "PNG sequence", alpha: true, group: "sequence", note: "RGBA frames · with alpha channel" },
  { key: "h264", label: "H.264 review", alpha: false, group: "review", note: "Flattened, plays anywhere" },
];

export const exportFormatGroups: readonly { group: ExportFormatGroup; label: string }[] = [
  { group: "master", label: "Delivery masters" },
  { group: "sequence", label: "Image sequences" },
  { group: "review", label: "Review" },
];

export const formatKey = "bw_exportFormat";
export const outDirKey = "bw_outDir";
export const defaultFormat = "prores4444";
export const defaultStartTimecode = "01:00:00:00";
export const fallbackName = "end_credits";

export function formatOf(key: string): ExportFormat {
  return exportFormats.find((f) => f.key === key) ?? exportFormats[0];
}

type Store = Pick<Storage, "getItem">;

/** The stored format when it is one of the twelve, else ProRes 4444. */
export function storedFormat(store: Store): string {
  const key = store.getItem(formatKey);
  return exportFormats.some((f) => f.key === key) ? (key as string) : defaultFormat;
}

export function storedOutDir(store: Store): string | null {
  const dir = store.getItem(outDirKey);
  return dir ? dir : null;
}

/** A file name with nothing a file system or a shell would trip over, cut to a length every folder takes. */
export function cleanExportName(text: string): string {
  return cleanFileName(text, fallbackName);
}

/**
 * A failed render's message for the user: a name the folder refused becomes a
 * plain sentence instead of the writer's or encoder's log.
 */
export function renderFailureText(message: string): string {
  if (/file name too long|ENAMETOOLONG/i.test(message)) {
    return "The folder would not take a file name this long. Shorten the file name and export again.";
  }
  return message;
}

export const renderCancelledText = "Render cancelled.";

/** The name a render goes out under: the field, else the production's name. */
export function renderName(field: string, projectName: string): string {
  return cleanExportName(field.trim() ? field : projectName);
}

export const dropFrameRates = [29.97, 59.94];
const timecodeShape = /^(\d{2}):(\d{2}):(\d{2})([:;])(\d{2})$/;
const writeItAs = "Write it as 01:00:00:00.";

/** What is wrong with a start timecode at this rate, or null when nothing is. */
export function checkStartTimecode(text: string, fps: number): string | null {
  const m = timecodeShape.exec(text.trim());
  if (!m) return writeItAs;
  const [h, min, s, f] = [m[1], m[2], m[3], m[5]].map(Number);
  const rate = Math.max(1, Math.round(fps));
  if (h > 23 || min > 59 || s > 59) return writeItAs;
  if (f >= rate) return `Frames run 00 to ${String(rate - 1).padStart(2, "0")} at this rate.`;
  if (m[4] === ";") {
    const rounded = Math.round(fps * 100) / 100;
    if (!dropFrameRates.includes(rounded)) return "Drop-frame is only for 29.97 and 59.94.";
    const skipped = rate === 60 ? 4 : 2;
    if (s === 0 && min % 10 !== 0 && f < skipped) return "Drop-frame timecode skips that frame.";
  }
  return null;
}

// The DNxHR encoder takes no frame smaller than this; the output panel allows smaller.
export const dnxhrMin = { width: 256, height: 120 };

/** Why this format cannot be made at this frame size, or null when it can. */
export function frameSizeProblem(key: string, width: number, height: number): string | null {
  if (key !== "dnxhr" && key !== "dnxhr_mxf") return null;
  if (width >= dnxhrMin.width && height >= dnxhrMin.height) return null;
  return `${formatOf(key).label} needs frames at least ${dnxhrMin.width} wide and ${dnxhrMin.height} high. Make the output larger or choose another format.`;
}

/** The advice under the format menu for sequences and alpha masters below UHD width. */
export function widthHint(key: string, width: number): string | null {
  const f = formatOf(key);
  return width < 3840 && (f.group === "sequence" || f.alpha) ? "Netflix asks for titles at least 3840 wide." : null;
}

export const lastComponent = (path: string) => path.replace(/\/+$/, "").split("/").pop() ?? path;

/** The existing-outputs question: "a already exists.", "a and b already exist.", "a, b and c already exist." */
export function existingOutputsText(paths: readonly string[]): string {
  const names = paths.map(lastComponent);
  if (names.length === 1) return `${names[0]} already exists.`;
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]} already exist.`;
}

export function stopText(frame: number, total: number, locale?: string): string {
  const n = (v: number) => v.toLocaleString(locale);
  return `Stopped at frame ${n(frame)} of ${n(total)}. The unfinished file was removed. An earlier render under this name is untouched.`;
}

/** Where the time-left clock starts: the first frame the driver reported and when. */
export interface ClockStart {
  frame: number;
  at: number;
}

export interface ProgressFigures {
  percent: number;
  timeLeft: string | null;
}

export function timeLeftText(seconds: number): string | null {
  if (!(seconds >= 5)) return null;
  if (seconds < 90) return `about ${Math.round(seconds / 5) * 5}s left`;
  return `about ${Math.round(seconds / 60)} min left`;
}

// The bar stops at 96 while frames are sent and shows 97 while the files are closed.
export function progressFigures(p: RenderProgress | null, clock: ClockStart | null, now: number): ProgressFigures {
  if (!p || p.phase === "encoder") return { percent: 0, timeLeft: null };
  if (p.phase === "finalize") return { percent: 97, timeLeft: null };
  const percent = p.total > 0 ? Math.round((p.frame / p.total) * 96) : 0;
  // Measured from the first frame, not from the start: encoder checks, fonts
  // and the timeline build would otherwise inflate every estimate.
  let timeLeft: string | null = null;
  if (clock && p.frame >= 24 && p.frame > clock.frame) {
    const perFrame = (now - clock.at) / 1000 / (p.frame - clock.frame);
    timeLeft = timeLeftText(perFrame * (p.total - p.frame));
  }
  return { percent, timeLeft };
}

export interface Approval {
  version: number;
  drifted: boolean;
}

export function approvalNote(a: Approval): { title: string; body: string } {
  return a.drifted
    ? {
        title: "You are rendering unapproved changes.",
        body: `v${a.version} was approved for final. This production has changed since, so what comes out of here is not the cut anyone signed off.`,
      }
    : { title: `Approved for final: v${a.version}`, body: "This document matches the version that was signed off." };
}
