// Start-up of the main window's interface, in its fixed order: the word list,
// the picture resolver, the error recorder, the menu and then the updater,
// the ready fallback, and the root with the window-wide hosts beside it.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { setMeasureContext } from "../layout/measure";
import { registerWordListLoader } from "../lexicon/spell";
import { watchFontLoads } from "../render/fonts";
import { installAssetReader } from "../render/pictures";
import { armAppReadyTimer } from "../shell/appReady";
import { AppRoot } from "./AppRoot";
import { buildAppMenu, ProblemReportHost, startUpdater, UpdateNotices, watchErrorTexts } from "./shellHooks";
import { readSystemWordList } from "../store/wordList";

let booted = false;

export function boot(root: HTMLElement): void {
  if (booted) return;
  booted = true;
  // One shared measuring context for all layout.
  if (typeof OffscreenCanvas !== "undefined") setMeasureContext(new OffscreenCanvas(8, 8).getContext("2d"));
  watchFontLoads();

  registerWordListLoader(() => readSystemWordList());
  installAssetReader();
  watchErrorTexts(document.body);
  buildAppMenu()
    .catch(() => {})
    .finally(startUpdater);
  armAppReadyTimer();
  createRoot(root).render(
    <StrictMode>
      <AppRoot />
      <UpdateNotices />
      <ProblemReportHost />
    </StrictMode>,
  );
}
