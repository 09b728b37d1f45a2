// Closing a pop-up the way every pop-up of the interface closes: a pointer
// press outside it (and outside what opened it), and, where asked, Escape,
// any scroll or a window resize.
import { useEffect, useRef, type RefObject } from "react";

export interface DismissOptions {
  escape?: boolean;
  scroll?: boolean | ((e: Event) => boolean);
  resize?: boolean;
}

export function usePopoverDismiss(
  open: boolean,
  parts: readonly RefObject<HTMLElement | null>[],
  close: () => void,
  { escape = false, scroll = false, resize = false }: DismissOptions = {},
) {
  const latest = useRef(close);
  latest.current = close;
  useEffect(() => {
    if (!open) return;
    const inside = (t: EventTarget | null) => t instanceof Node && parts.some((p) => p.current?.contains(t));
    const onPress = (e: Event) => {
      if (!inside(e.target)) latest.current();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        latest.current();
      }
    };
    const onScroll = (e: Event) => {
      if (typeof scroll === "function" ? scroll(e) : !inside(e.target)) latest.current();
    };
    const onResize = () => latest.current();
    document.addEventListener("pointerdown", onPress, true);
    if (escape) document.addEventListener("keydown", onKey);
    if (scroll) window.addEventListener("scroll", onScroll, true);
    if (resize) window.addEventListener("resize", onResize);
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      document.removeEventListener("keydown", onKey);
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", onResize);
    };
    // The parts are refs, stable for the life of the component.
  }, [open, escape, resize, scroll]);
}
