// The root's dependencies as the application runs: the production store, the
// hosted-service contract, the shell's window and message box, and the clock.
import * as cloud from "../cloud";
import { buildNewRoll } from "../model/templates";
import { flushPendingEdits } from "../shell/edits";
import { appWindow, dialogs } from "../shell/services";
import {
  deleteProduction,
  importProductionFile,
  listProductions,
  newDocumentId,
  readProduction,
  saveProduction,
} from "../store/productions";
import type { OpsDeps } from "./productionOps";
import { fitWindow } from "./windowSize";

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
  fitMainWindow: (size) => fitWindow(appWindow, size),
  flushPendingEdits,
  showError: (title, message, detail) => dialogs.message(message, { title, kind: "error", ...(detail ? { detail } : {}) }),

  now: () => Date.now(),
};
