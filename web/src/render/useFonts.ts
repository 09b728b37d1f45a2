// View hooks over the page's font loader: redraw when faces arrive, show which
// families are missing.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { Roll } from "../model";
import { ensureFonts, missingFonts, onFontLoaded, onMissingFontsChange, rollFontFamilies } from "./fonts";

/** A counter that grows each time a family finishes loading and once when the document's fonts are ready. */
export function useRollFonts(roll: Pick<Roll, "styles" | "blocks">): number {
  const families = rollFontFamilies(roll);
  const key = families.join("\n");
  const [version, setVersion] = useState(0);
  useEffect(() => onFontLoaded(() => setVersion((v) => v + 1)), []);
  useEffect(() => {
    let live = true;
    if (typeof document !== "undefined" && document.fonts) {
      document.fonts.ready.then(() => live && setVersion((v) => v + 1));
    }
    return () => {
      live = false;
    };
  }, []);
  useEffect(() => {
    void ensureFonts(key === "" ? [] : key.split("\n"));
  }, [key]);
  return version;
}

let snapshot: ReadonlySet<string> = new Set(missingFonts());
onMissingFontsChange((list) => {
  snapshot = new Set(list);
});

export function useMissingFonts(): ReadonlySet<string> {
  const subscribe = useMemo(() => (changed: () => void) => onMissingFontsChange(() => changed()), []);
  return useSyncExternalStore(subscribe, () => snapshot);
}
