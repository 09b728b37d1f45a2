// The one "interface is ready" signal that lets the launch window hand over to
// the main window, sent once per run by whichever screen gets there first, or
// by the fallback timer.
import { inDesktopShell } from "./desktop";
import { invoke } from "./invoke";

export const appReadyFallbackMs = 4000;

export function createAppReady(send: () => Promise<unknown>, enabled: () => boolean) {
  let sent = false;
  let armed = false;
  function signalAppReady(): void {
    if (sent || !enabled()) return;
    sent = true;
    // A mark on the page's clock: start-up figures and window tests read it.
    if (typeof performance !== "undefined" && typeof performance.mark === "function") performance.mark("app_ready");
    send().catch(() => {});
  }
  // Arming twice (a second mount under strict mode) still gives one timer.
  function armAppReadyTimer(): void {
    if (armed) return;
    armed = true;
    setTimeout(signalAppReady, appReadyFallbackMs);
  }
  return { signalAppReady, armAppReadyTimer };
}

export const { signalAppReady, armAppReadyTimer } = createAppReady(() => invoke<null>("app_ready"), inDesktopShell);
