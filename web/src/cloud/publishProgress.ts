// How far a publish is, as the progress bar shows it: a percent and a label.
import { encoderDownloadText } from "../render/renderRoll";
import type { PublishProgress } from "./publish";

const labels: Record<PublishProgress["phase"], string> = {
  preparing: "Getting the production ready",
  encoder: encoderDownloadText,
  rendering: "Rendering the review copy",
  uploading: "Uploading",
  recording: "Recording the version",
  done: "Done",
};

/** Rendering takes 4 to 84 percent; the other phases stand at fixed points. */
export function publishPercent(p: PublishProgress): number {
  switch (p.phase) {
    case "preparing":
      return 2;
    case "encoder":
      return 4;
    case "rendering":
      return 4 + Math.round((p.total > 0 ? Math.min(1, Math.max(0, p.frame / p.total)) : 0) * 80);
    case "uploading":
      return 84;
    case "recording":
      return 94;
    case "done":
      return 100;
  }
}

export function publishProgressText(p: PublishProgress): string {
  return `${labels[p.phase]} · ${publishPercent(p)}%`;
}
