// The one held cut of a credit, shared by every rows list: the rows held and the
// block they came from. Holding a cut also puts its text on the clipboard.
import { useSyncExternalStore } from "react";

export interface HeldCut {
  rowIds: string[];
  fromBlockId: string;
}

let held: HeldCut | null = null;
const listeners = new Set<() => void>();

function changed() {
  for (const l of [...listeners]) l();
}

export const cutCreditStore = {
  hold(cut: HeldCut, text: string) {
    held = cut;
    changed();
    try {
      void navigator.clipboard?.writeText(text).catch(() => undefined);
    } catch {
      // The cut still holds without the clipboard.
    }
  },
  clear() {
    if (held === null) return;
    held = null;
    changed();
  },
  current: (): HeldCut | null => held,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

export function useHeldCut(): HeldCut | null {
  return useSyncExternalStore(cutCreditStore.subscribe, cutCreditStore.current, cutCreditStore.current);
}
