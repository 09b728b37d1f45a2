// The root's dependencies as the application runs: the production store, the
// hosted-service contract, the shell's window and message box, and the clock.
import * as cloud from "../cloud";
import { buildNewRoll } from "../model/templates";
import { flushPendingEdits } from "../shell/edits";
import { appWindow, dialogs, listen, WINDOW_RESIZED } from "../shell/services";
import {
  deleteProduction,
  importProductionFile,
  listProductions,
  newDocumentId,
  readProduction,
  saveProduction,
} from "../store/productions";
import type { OpsDeps } from "./productionOps";
import { fitWindow, screenSizeMemory } from "./windowSize";

const sizes = screenSizeMemory(localStorage);
let watching = false;
let settle: ReturnType<typeof setTimeout> | undefined;

// The window's resizes, once they have settled, outside full screen, in logical pixels.
function watchUserSizes() {
  if (watching) return;
  watching = true;
  void listen<{ width?: number; height?: number }>(WINDOW_RESIZED, (p) => {
    const scale = window.devicePixelRatio || 1;
    const size = { width: (p?.width ?? 0) / scale, height: (p?.height ?? 0) / scale };
    clearTimeout(settle);
    settle = setTimeout(() => {
      void appWindow.isFullscreen().then(
        (full) => !full && sizes.resized(size),
        () => undefined,
      );
    }, 300);
  }).catch(() => (watching = false));
}

export const frameDeps: OpsDeps = {
  listProductions,
  readProduction,
  saveProduction,
  deleteProduction,
  importProductionFile,
  newDocumentId,
  buildNewRoll,
  readCloudLinkRaw: cloud.readCloudLinkRaw,
  loadCloudLink: cloud.loadCloudLink,
  downloadPictures: cloud.downloadPictures,
  autoPutOnline: cloud.autoPutOnline,
  linkToCloudProject: cloud.linkToCloudProject,
  renameCloudProduction: cloud.renameCloudProduction,
  fitMainWindow: (size) => {
    watchUserSizes();
    return fitWindow(appWindow, sizes.sizeFor(size));
  },
  flushPendingEdits,
  showError: (title, message, detail) =>
    dialogs.message(message, { title, kind: "error", ...(detail ? { detail } : {}) }),

  now: () => Date.now(),
};
