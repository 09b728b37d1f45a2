// Whether a render, a review publishing or a source read holds the busy gate,
// as component state.
import { useSyncExternalStore } from "react";
import { isBusy, subscribeBusy } from "../shell/busy";

export function useBusy(): boolean {
  return useSyncExternalStore(subscribeBusy, isBusy, isBusy);
}

// The tooltip of every button that restarts the application while the gate is held.
export const busyRestartTip = "Finishing the render or the read first";
