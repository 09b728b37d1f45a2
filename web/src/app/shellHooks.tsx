// Start-up steps and window-wide hosts of the application menu, the updater
// and the problem report, in the form the boot calls them.
import { inDesktopShell } from "../shell/desktop";
import { quitApp } from "../shell/process";
import { startUpdater as start } from "../store/updates";
import { buildAppMenu as build } from "./appMenu";
import { watchErrorTexts as watch } from "./errorTexts";

export { UpdateNotices } from "./UpdateNotices";
export { ProblemReportHost } from "./ProblemReport";

// Records the error texts shown on the page for a later problem report.
export function watchErrorTexts(root: HTMLElement): void {
  watch(root);
}

// Builds the application menu; rejects on the first failure of the menu service.
export function buildAppMenu(): Promise<void> {
  return build(inDesktopShell, { quitApp });
}

// Starts checking for updates.
export function startUpdater(): void {
  void start();
}
