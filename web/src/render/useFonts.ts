// View hooks over the page's font loader: redraw when faces arrive, show which
// families are missing.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { Roll } from "../model";
import { nativeBridge } from "../shell/nativeBridge";
import {
  clearMissingFonts,
  ensureFonts,
  missingFonts,
  onFontLoaded,
  onMissingFontsChange,
  rollFontFamilies,
  shippedFontFamilies,
} from "./fonts";

/** A counter that grows each time a family finishes loading and once when the document's fonts are ready. */
export function useRollFonts(roll: Pick<Roll, "styles" | "blocks">): number {
  const families = rollFontFamilies(roll);
  const key = families.join("\n");
  const [version, setVersion] = useState(0);
  useEffect(() => onFontLoaded(() => setVersion((v) => v + 1)), []);
  useEffect(() => {
    let live = true;
    const fonts = typeof document !== "undefined" ? document.fonts : undefined;
    if (!fonts) return;
    fonts.ready.then(() => live && setVersion((v) => v + 1));
    // Faces of the style sheet (the shipped fallback among them) arrive this way.
    const bump = () => live && setVersion((v) => v + 1);
    fonts.addEventListener?.("loadingdone", bump);
    return () => {
      live = false;
      fonts.removeEventListener?.("loadingdone", bump);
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

/** The installed families with the shipped faces, sorted; read again whenever the window gains focus. */
export function mergedFontList(installed: readonly string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const f of [...installed, ...shippedFontFamilies]) {
    const key = f.trim().toLowerCase();
    if (key === "" || seen.has(key)) continue;
    seen.add(key);
    out.push(f.trim());
  }
  return out.sort((a, b) => a.localeCompare(b));
}

export function useSystemFonts(list: () => Promise<string[]> = nativeBridge.listFonts): string[] {
  const [fonts, setFonts] = useState<string[]>(() => mergedFontList([]));
  useEffect(() => {
    let live = true;
    const read = () => {
      clearMissingFonts();
      list().then(
        (installed) => {
          if (!live) return;
          const next = mergedFontList(installed);
          setFonts((prev) => (prev.length === next.length && prev.every((f, i) => f === next[i]) ? prev : next));
        },
        () => undefined,
      );
    };
    read();
    window.addEventListener("focus", read);
    return () => {
      live = false;
      window.removeEventListener("focus", read);
    };
  }, [list]);
  return fonts;
}
